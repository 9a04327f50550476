#ifndef Evgen_TruthWriter_h
#define Evgen_TruthWriter_h

/// The truth file of a generated run, "truth_<run>.root": the tree "truth"
/// with one entry per raw event (the reaction, the tracks through the
/// Corvane arm and every detector piece's own branches), the optional tree
/// "outside" of reactions whose proton missed the acceptance, and the
/// generator's configuration and plane list as named strings.  Owns the
/// file and its trees.  Branches are listed in tools/evgen/README.md.

#include "Reaction.h"
#include "SpectrometerTransport.h"

#include <memory>
#include <string>
#include <vector>

class TFile;
class TTree;

namespace Evgen {

/// Common truth of one event, bound to the branches of the same names.
struct EventTruth {
  int evnum = 0;      // raw event number
  int reaction = 0;   // EReaction
  int ngen = 0;       // reactions drawn until the coincidence proton was accepted
  int accidental = 0; // 1: electron and proton from different reactions
  double ctime = 0;   // true coincidence time (s)
  double beam_E = 0, beam_px = 0, beam_py = 0, beam_pz = 0; // hall, GeV
  double vx = 0, vy = 0, vz = 0;                            // reaction vertex, hall (m)
  double e_E = 0, e_px = 0, e_py = 0, e_pz = 0;             // scattered electron
  double p_E = 0, p_px = 0, p_py = 0, p_pz = 0;             // proton of the same reaction
  double x_E = 0, x_px = 0, x_py = 0, x_pz = 0, x_m = 0;    // missing particle X
  double W = 0, Q2 = 0;
  // one entry per track through the Corvane arm, entry 0 the coincidence proton
  std::vector<double> trk_vx, trk_vy, trk_vz, trk_px, trk_py, trk_pz, trk_p, trk_dp, trk_tg_x,
    trk_tg_y, trk_tg_th, trk_tg_ph, trk_x, trk_y, trk_th, trk_ph, trk_pathl;

  void SetReaction(const ReactionEvent& ev);
  void ClearTracks();
  void AddTrack(const ReactionEvent& ev, const TrackAtDetector& track);
};

class TruthWriter {
public:
  TruthWriter();
  ~TruthWriter();

  /// Creates the file; false after an error.  keepOutside adds "outside".
  bool Open(const std::string& path, bool keepOutside);
  TTree& GetTree() { return *fTree; }
  EventTruth& Event() { return fEvent; }
  void Fill();
  /// Records a reaction whose proton was not accepted (when kept).
  void FillOutside(int evnum, const ReactionEvent& ev, ETransport status);
  /// Stores a named string (configuration, plane list).
  void AddNote(const char* name, const std::string& text);
  /// Writes the trees and closes the file; false after an error.
  bool Close();

private:
  std::unique_ptr<TFile> fFile; // owned; owns the trees
  TTree* fTree = nullptr;       // not owned (the file's)
  TTree* fOutside = nullptr;    // not owned; null unless kept
  EventTruth fEvent;
  // "outside" branches
  int fOutEvnum = 0, fOutStatus = 0;
  double fOutV[3] = {0, 0, 0}, fOutP[3] = {0, 0, 0};
};

} // namespace Evgen

#endif
