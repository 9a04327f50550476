#ifndef Evgen_RightArmChamber_h
#define Evgen_RightArmChamber_h

/// The right arm's drift chambers (planes u1, v1, u2, v2 of db_R.vdc.dat,
/// crate 23): the arm is not in coincidence in the sample runs, so no
/// reaction feeds it; in every event a particle of its own crosses each
/// plane inside an illuminated wire range at an angle that fires a cluster
/// of adjacent wires, each with a chosen inefficiency, dead wires never.
/// This is what the decoder-data apparatus' efficiency monitor measures
/// (wire w counts when w - 1 and w + 1 fired), so the wires fired are kept
/// as truth.  Owned by the event generator; draws from a random stream of
/// its own.

#include "TRandom3.h"

#include <iosfwd>
#include <string>
#include <vector>

class TOxRawEvent;
class TTree;

namespace Evgen {

struct RightChamberSettings {
  bool enabled = false;           // write the right arm's wires at all (--right-chamber)
  double wireInefficiency = 0.03; // chance that a wire of a cluster gives no hit
  std::vector<std::string> deadWires = {"u1:180", "v1:172", "u2:191", "v2:185"}; // PLANE:WIRE
  int clusterWires = 5;                // adjacent wires a particle fires in each plane
  int firstWire = 160, lastWire = 207; // illuminated range: every cluster lies inside
};

class RightArmChamber {
public:
  static constexpr int kNplanes = 4; // u1 v1 u2 v2, 368 wires each (the left arm's layout)

  RightArmChamber(const RightChamberSettings& settings, unsigned seed);

  /// False (reported) for a dead wire that names no plane or wire, or a
  /// cluster that does not fit the illuminated range.
  bool Init();
  void AddEvent(TOxRawEvent& raw);
  void DefineBranches(TTree& tree);
  void PrintSummary(std::ostream& out) const;
  /// The settings as "key=value" words for the truth's configuration note.
  std::string ConfigText() const;

private:
  RightChamberSettings fSet;
  TRandom3 fRng;
  std::vector<std::vector<bool>> fDead; // per plane and wire
  long fHits = 0, fMissed = 0;          // run totals of cluster wires fired and not
  // truth of the event
  std::vector<int> fFirst;              // per plane the cluster's first wire
  std::vector<int> fHitPlane, fHitWire; // every wire fired, in write order
};

} // namespace Evgen

#endif
