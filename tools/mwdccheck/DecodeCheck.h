#ifndef Tools_DecodeCheck_h
#define Tools_DecodeCheck_h

/// Compares the tree-search chamber's decoded hits, event by event, with
/// the event generator's truth: per plane, how many true track hits come
/// out within 3 sigma of the true crossing; per noise kind, how many noise
/// hits the decoder rejects or flags.  Reads the truth tree it is given
/// (not owned) and the chamber it is given (not owned).

#include <array>
#include <string>
#include <vector>

class TTree;
class TOxEvData;
namespace Rindle {
class Hit;
class MWDC;
class WirePlane;
} // namespace Rindle

class DecodeCheck {
public:
  DecodeCheck(Rindle::MWDC& chamber, TTree& truth, const std::string& planeNames);

  /// Compares the event just decoded with its truth entry; false when the
  /// truth has no entry for it.
  bool Compare(const TOxEvData& evdata, long entry);
  void Print() const;
  /// Smallest fraction of true hits within 3 sigma (with the track slope)
  /// over the planes.
  double WorstFraction() const;

private:
  /// True track hits of one plane.
  struct PlaneTally {
    long ntrue = 0;       // track hits written
    long within0 = 0;     // decoded within 3 sigma, distance at slope 0
    long withinSlope = 0; // within 3 sigma, distance at the true track slope
    long noref = 0;       // lost with their module's reference time
    long burst = 0;       // in a plane over its hit limit (event rejected)
    long missing = 0;     // no decoded hit on the wire otherwise
  };
  /// Noise hits of one kind.
  struct NoiseTally {
    long generated = 0; // written to the raw data
    long rejected = 0;  // not among the decoded hits
    long flagged = 0;   // decoded and flagged (cluster or multi-hit)
    long nearTrack = 0; // decoded within 3 sigma of a true crossing of its plane
  };
  static constexpr int kKinds = 6;

  void SetBranches();
  void CompareCrossing(size_t icr);
  void CompareNoiseHit(size_t ihit);
  // index in the plane's hit array of the decoded hit of truth hit ihit, -1 none
  int FindDecoded(const Rindle::WirePlane* wp, size_t ihit) const;
  double ClosestSide(Rindle::Hit* hit, double pos, double slope) const;
  bool ModuleHasReference(const Rindle::WirePlane* wp, size_t ihit) const;
  bool NearCrossing(int plane, double posL, double posR, double window) const;
  double Flag(const Rindle::WirePlane* wp, const char* var, int index) const;

  Rindle::MWDC& fChamber;
  TTree& fTruth;
  std::vector<Rindle::WirePlane*> fPlanes; // in truth order; not owned
  std::vector<PlaneTally> fPlaneTally;
  std::array<NoiseTally, kKinds> fNoise;
  long fEvents = 0, fBurstEvents = 0, fBurstFlagged = 0;

  // truth branches of the current entry
  int fBurstPlane = -1;
  std::vector<int>* fCrPlane = nullptr;
  std::vector<int>* fCrWire = nullptr;
  std::vector<int>* fCrHit = nullptr;
  std::vector<double>* fCrPos = nullptr;
  std::vector<double>* fCrSlope = nullptr;
  std::vector<int>* fHitPlane = nullptr;
  std::vector<int>* fHitWire = nullptr;
  std::vector<int>* fHitCrate = nullptr;
  std::vector<int>* fHitSlot = nullptr;
  std::vector<int>* fHitChan = nullptr;
  std::vector<int>* fHitRaw = nullptr;
  std::vector<int>* fHitKind = nullptr;
  std::vector<double>* fHitTime = nullptr;
};

#endif
