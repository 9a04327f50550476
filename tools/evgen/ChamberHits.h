#ifndef Evgen_ChamberHits_h
#define Evgen_ChamberHits_h

/// The drift chamber's part of the generator: for every track the crossing
/// wire of every plane, the drift distance smeared by the plane resolution,
/// the drift time from the inverse of the plane's linear converter and the
/// raw TDC value from the chamber's decoding formula
///   time = reftime + offset - (raw + 0.5) * resolution,
/// with the wire's TDC offset and the module's reference channel (hit at a
/// fixed time with a common jitter), plus the switchable noise sources.
/// Owned by the event generator; owns its geometry and random generator.

#include "ChamberGeometry.h"
#include "DetectorPiece.h"

#include "TRandom3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Evgen {

/// Noise sources of the chamber; each is off unless its switch is set.
struct ChamberNoise {
  bool randomHits = false;
  double randomPerPlane = 1.0; // mean random hits per plane and event (in the window)
  bool crosstalk = false;
  double crosstalkProb = 0.05; // per track hit: a hit on a neighbouring wire
  bool afterpulses = false;
  double afterpulseProb = 0.05; // per track hit: a later hit on the same wire
  bool outOfWindow = false;
  double outOfWindowPerPlane = 0.5; // mean hits per plane outside the drift window
  bool inefficient = false;
  double inefficiency = 0.05;          // per track crossing: no hit
  std::vector<std::string> deadPlanes; // planes without any hit
  bool refMissing = false;
  double refMissingProb = 0.02; // per reference channel and event: no hit
  bool refRepeated = false;
  double refRepeatedProb = 0.02; // per reference channel and event: extra earlier hits
  bool hitLimit = false;
  double hitLimitProb = 0.01; // per event: one plane gets more hits than its limit
};

/// Timing of the read-out.
struct ChamberTiming {
  double refTime = 200e-9;  // reference-channel hit time (s)
  double refJitter = 1e-9;  // Gaussian trigger jitter common to all references (s)
  double openWindowMin = 0; // noise window when the database leaves the window open (s)
  double openWindowMax = 300e-9;
};

/// Kinds of chamber hit in the truth.
enum EHitKind {
  kTrackHit = 0,
  kRandomHit,
  kCrosstalkHit,
  kAfterpulseHit,
  kOutOfWindowHit,
  kBurstHit
};

class ChamberHits : public DetectorPiece {
public:
  ChamberHits(const ChamberGeometry& geometry, const ChamberNoise& noise,
              const ChamberTiming& timing, unsigned seed);

  const char* GetName() const override { return "mwdc"; }
  bool Accepts(const TrackAtDetector& track) const override;
  void StartEvent() override;
  void AddTrack(int index, const TrackAtDetector& track) override;
  void FinishEvent(TOxRawEvent& raw) override;
  void DefineBranches(TTree& tree) override;
  void PrintSummary(std::ostream& out) const override;

  /// The generated hits of the current event (truth, in creation order).
  struct Hit {
    int plane, wire, crate, slot, chan;
    int raw;     // TDC value written, -1 when it did not fit the TDC range
    double time; // generated drift time (s)
    int kind;    // EHitKind
    int track;   // track whose hit made it (-1 for pure noise)
  };
  const std::vector<Hit>& GetHits() const { return fHits; }
  const ChamberGeometry& GetGeometry() const { return fGeo; }
  /// Reference value (TDC counts) of reference channel i in this event.
  int GetRefValue(int i) const { return fRefRaw[i]; }
  int GetRefHitCount(int i) const { return fRefNhits[i]; }
  int GetBurstPlane() const { return fBurstPlane; }
  /// The drift time of a drift distance along the axis at a projected
  /// slope: the inverse of the linear converter (slope factor above 0.01).
  static double DriftTime(const WirePlaneGeometry& plane, double distance, double slope);

private:
  bool IsDead(int plane) const { return fDead[plane]; }
  void AddHit(int plane, int wire, double time, int kind, int track);
  void AddCrossing(int index, int plane, const TrackAtDetector& track);
  void AddTrackNoise(int plane, int wire, double time, int track);
  void AddPlaneNoise();
  void AddBurst();
  void DrawReferences();
  double InWindowTime(const WirePlaneGeometry& plane);
  double OutOfWindowTime(const WirePlaneGeometry& plane);
  void Window(const WirePlaneGeometry& plane, double& lo, double& hi) const;
  void Digitize();
  void WriteWords(TOxRawEvent& raw) const;

  // One random stream for the smearing and the trigger jitter and one per
  // noise source, so that switching a source on changes only its own hits.
  enum EStream {
    kSmearing = 0,
    kInefficiency,
    kCrosstalk,
    kAfterpulse,
    kRandom,
    kOutOfWindow,
    kRefMissing,
    kRefRepeated,
    kBurst,
    kNumStreams
  };
  TRandom3& Rng(EStream s) { return fRng[s]; }

  ChamberGeometry fGeo;
  ChamberNoise fNoise;
  ChamberTiming fTiming;
  std::vector<TRandom3> fRng; // indexed by EStream
  std::vector<char> fDead;    // per plane: dead

  // truth of the current event (branches)
  std::vector<Hit> fHits;
  std::vector<int> fHitPlane, fHitWire, fHitCrate, fHitSlot, fHitChan, fHitKind, fHitTrack,
    fHitNoise, fHitRaw;
  std::vector<double> fHitTime;
  std::vector<int> fCrTrack, fCrPlane, fCrWire, fCrHit;
  std::vector<double> fCrX, fCrY, fCrPos, fCrSlope, fCrDist, fCrSdist, fCrTime;
  std::vector<int> fRefRaw;      // per reference channel: its true value (counts)
  std::vector<int> fRefNhits;    // per reference channel: hits written (0, 1, 2, 3)
  std::vector<double> fRefTimeS; // per reference channel: value x resolution (s)
  int fBurstPlane = -1;          // plane flooded over its limit, -1 none
  int fNdropped = 0;             // hits whose value fell outside the TDC range

  // run totals
  long fTotHits = 0, fTotNoise = 0, fTotDropped = 0, fTotBursts = 0, fTotRefMissing = 0,
       fTotRefRepeated = 0;
};

} // namespace Evgen

#endif
