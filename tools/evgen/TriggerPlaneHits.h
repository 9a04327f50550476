#ifndef Evgen_TriggerPlaneHits_h
#define Evgen_TriggerPlaneHits_h

/// The trigger plane's part of the generator: every proton crosses one bar
/// of the dE plane and one of the E plane (if it hits them), with its time
/// of flight from the vertex, light travelling to both ends (time and
/// attenuation), energy loss in each plane, and the raw TDC and ADC values
/// that the reconstruction's decoding formulas turn back into these times,
/// positions and energies:
///   time = res * raw - toff - reference time (with the TDC wrap-around),
///   amplitude = gain * (raw - pedestal).
/// Noise sources (dark hits, a dead photomultiplier, a missing reference
/// hit) are switched on one by one.  Owned by the event generator; owns its
/// geometry and random generators.

#include "DetectorPiece.h"
#include "TriggerPlaneGeometry.h"

#include "TRandom3.h"

#include <string>
#include <vector>

namespace Evgen {

struct TriggerPlaneNoise {
  bool darkHits = false;
  double darkPerPlane = 0.5; // mean dark pulses per plane and event
  bool deadPMT = false;
  int deadPlane = 1; // 0 dE, 1 E
  int deadBar = 3;
  int deadSide = 1; // 0 left, 1 right
  bool refMissing = false;
  double refMissingProb = 0.02; // per plane and event: no reference hit
};

struct TriggerPlaneTiming {
  double refTimeDE = 405e-9;       // dE reference time: near the 4096-count wrap (s)
  double refTimeE = 200e-9;        // E reference time (s)
  double jitter = 1e-9;            // trigger jitter common to the event (s)
  double timeResolution = 100e-12; // per photomultiplier (s)
  double adcResolution = 0.05;     // relative spread of an amplitude
  double dEdx = 0.2;          // energy loss of a minimum-ionising particle (GeV/m), times 1/beta^2
  double landauSpread = 0.08; // relative spread of the deposited energy
};

class TriggerPlaneHits : public DetectorPiece {
public:
  TriggerPlaneHits(const TriggerPlaneGeometry& geometry, const TriggerPlaneNoise& noise,
                   const TriggerPlaneTiming& timing, double pcentral, unsigned seed);

  const char* GetName() const override { return "tp"; }
  void StartEvent() override;
  void AddTrack(int index, const TrackAtDetector& track) override;
  void FinishEvent(TOxRawEvent& raw) override;
  void DefineBranches(TTree& tree) override;
  void PrintSummary(std::ostream& out) const override;

  /// Truth of one plane crossing of one track.
  struct Crossing {
    int track, plane, bar; // plane 0 dE, 1 E; bar -1 when no bar was hit
    double x, y;           // crossing in the trigger plane's frame (m)
    double tof;            // time of flight from the vertex (s)
    double edep;           // deposited energy (GeV)
  };
  const std::vector<Crossing>& GetCrossings() const { return fCrossings; }
  const TriggerPlaneGeometry& GetGeometry() const { return fGeo; }

private:
  /// One photomultiplier signal before digitisation.
  struct Signal {
    int plane, bar, side;
    double time;      // calibrated time the decoding must give back (s)
    double amplitude; // gain-corrected amplitude (GeV), < 0 for none
  };
  void AddCrossing(int index, int plane, const TrackAtDetector& track);
  void AddDarkHits(int plane);
  bool IsDead(int plane, int bar, int side) const;
  void Digitize(int plane, TOxRawEvent& raw);

  enum EStream { kSmearing = 0, kDark, kRefMissing, kNumStreams };
  TRandom3& Rng(EStream s) { return fRng[s]; }

  TriggerPlaneGeometry fGeo;
  TriggerPlaneNoise fNoise;
  TriggerPlaneTiming fTiming;
  double fPcentral;           // central momentum (GeV)
  std::vector<TRandom3> fRng; // indexed by EStream

  std::vector<Signal> fSignals;     // of the current event
  std::vector<Crossing> fCrossings; // of the current event
  // truth branches
  std::vector<int> fTrTrack, fTrPlane, fTrBar;
  std::vector<double> fTrX, fTrY, fTrTof, fTrEdep;
  int fRefMissing[2] = {0, 0}; // per plane: reference hit left out this event

  long fTotCrossings[2] = {0, 0}, fTotBars[2] = {0, 0}, fTotDark = 0, fTotRefMissing = 0,
       fTotOverflow = 0;
};

} // namespace Evgen

#endif
