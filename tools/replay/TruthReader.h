#ifndef CorvaneReplay_TruthReader_h
#define CorvaneReplay_TruthReader_h

/// Reads the generator's truth file ("truth_<run>.root", tree "truth")
/// event by event: the generated tracks through the arm and whether every
/// chamber plane's hit of each reached the decoder. Which reference channel
/// a hit's module uses is not in the truth file; it comes from the
/// chamber's database the generator wrote beside it (DB/db_CV.mwdc.dat).
/// Owns the open file.

#include "TrackRecords.h"

#include <memory>
#include <string>
#include <vector>

class TFile;
class TTree;

namespace CorvaneReplay {

class TruthReader {
public:
  explicit TruthReader(const std::string& path);
  ~TruthReader();

  bool IsOpen() const { return fTree != nullptr; }
  long GetEntries() const;
  /// The tracks of entry i (raw event i of the run). A track is clean when
  /// each of its plane crossings has a hit that was written, whose module
  /// had its reference time (only known with the chamber's database), and
  /// no plane of the event was flooded over its hit limit.
  const TrueTracks& Read(long i);
  /// Whether a hit lost to a missing reference time makes its track
  /// unclean: false without a readable chamber database matching the
  /// truth file's planes.
  bool ChecksReferences() const { return !fWireRef.empty(); }
  /// Plane that was flooded over its hit limit in the last entry read, -1 none.
  int GetBurstPlane() const { return fBurstPlane; }
  /// Raw event number of the last entry read.
  int GetEventNumber() const { return fEvnum; }

private:
  void Connect();
  void ReadReferenceMap(const std::string& truthPath);
  // the hit lost to a missing reference time or never written
  bool HitLost(int hit) const;

  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr; // owned by fFile
  TrueTracks fTracks;
  int fBurstPlane = -1;
  int fEvnum = 0;
  std::vector<double>*fX = nullptr, *fY = nullptr, *fTh = nullptr, *fPh = nullptr;
  std::vector<double>*fP = nullptr, *fDp = nullptr, *fTgY = nullptr, *fTgTh = nullptr;
  std::vector<double>*fTgPh = nullptr, *fVz = nullptr;
  std::vector<int>*fCrTrack = nullptr, *fCrHit = nullptr;
  std::vector<int>*fHitPlane = nullptr, *fHitWire = nullptr, *fHitRaw = nullptr,
  *fRefNhits = nullptr;
  // per plane (truth file's order) and wire: index of the module's
  // reference channel in mwdc_ref_*, -1 none; empty when unknown
  std::vector<std::vector<int>> fWireRef;
};

} // namespace CorvaneReplay

#endif
