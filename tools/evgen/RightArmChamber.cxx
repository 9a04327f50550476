/*
 * Fires in each right-arm plane a cluster of neighbouring wires at a random place, independent of
 * the generated reaction. Init has to succeed first: it builds the dead-wire table and checks the
 * limits that AddEvent relies on for its draw and its indices. The hit lists describe the latest
 * event, while the hit and miss counts add up over the run.
 */
#include "RightArmChamber.h"

#include "PhysicsReplayWords.h"

#include "TError.h"
#include "TOxRawWriter.h"
#include "TTree.h"

#include <ostream>
#include <sstream>

namespace Evgen {

namespace {
// db_R.vdc.dat: three 128-channel slots per plane, planes in slots 0-2, 3-5, 6-8, 9-11
constexpr int kCrate = 23, kSlotsPerPlane = 3, kChannelsPerSlot = 128;
} // namespace

RightArmChamber::RightArmChamber(const RightChamberSettings& settings, unsigned seed)
  : fSet(settings), fRng(seed * 2654435761u + 14u ? seed * 2654435761u + 14u : 1u),
    fFirst(kNplanes, -1)
{
}

bool RightArmChamber::Init()
{
  if (!PhysicsReplayWords::DeadWireTable(fSet.deadWires, fDead, "RightArmChamber::Init"))
    return false;
  // The last condition makes the illuminated range hold at least one whole cluster, so AddEvent
  // has one or more places to draw from.
  if (!(fSet.wireInefficiency >= 0 && fSet.wireInefficiency <= 1) || fSet.clusterWires < 1 ||
      fSet.firstWire < 0 || fSet.lastWire >= PhysicsReplayWords::kNwires ||
      fSet.lastWire - fSet.firstWire + 1 < fSet.clusterWires) {
    ::Error("RightArmChamber::Init",
            "Need an inefficiency in [0, 1] and clusters of at least "
            "one wire inside the illuminated wires 0..%d (have %g, %d wires in %d..%d).",
            PhysicsReplayWords::kNwires - 1, fSet.wireInefficiency, fSet.clusterWires,
            fSet.firstWire, fSet.lastWire);
    return false;
  }
  return true;
}

void RightArmChamber::DefineBranches(TTree& tree)
{
  tree.Branch("R_cluster", &fFirst);
  tree.Branch("R_hit_plane", &fHitPlane);
  tree.Branch("R_hit_wire", &fHitWire);
}

void RightArmChamber::AddEvent(TOxRawEvent& raw)
{
  fHitPlane.clear();
  fHitWire.clear();
  // Number of first wires that keep the cluster in range: wires 100..109 with a cluster of 4 give
  // 7 places, 100..106.
  const int places = fSet.lastWire - fSet.firstWire - fSet.clusterWires + 2;
  for (int plane = 0; plane < kNplanes; ++plane) {
    const int first = fSet.firstWire + int(fRng.Integer(unsigned(places)));
    // The start is stored even if that wire then gives no hit.
    fFirst[size_t(plane)] = first;
    for (int wire = first; wire < first + fSet.clusterWires; ++wire) {
      // A dead wire is skipped without drawing a random number, and counts as missed like an
      // inefficient one.
      if (fDead[size_t(plane)][size_t(wire)] || fRng.Rndm() < fSet.wireInefficiency) {
        ++fMissed;
        continue;
      }
      // Wire 300 of plane 1 goes to slot 5, channel 44.
      raw.AddHit(kCrate, plane * kSlotsPerPlane + wire / kChannelsPerSlot, wire % kChannelsPerSlot,
                 1500 + uint32_t(fRng.Integer(200)));
      fHitPlane.push_back(plane);
      fHitWire.push_back(wire);
      ++fHits;
    }
  }
}

// Each dead wire is followed by a comma, the last one too, and a space ends the list.
std::string RightArmChamber::ConfigText() const
{
  std::ostringstream s;
  s << "right_wire_inefficiency=" << fSet.wireInefficiency << " right_dead_wires=";
  for (const auto& d : fSet.deadWires)
    s << d << ",";
  s << " right_cluster=" << fSet.clusterWires << " right_wires=" << fSet.firstWire << ":"
    << fSet.lastWire;
  return s.str();
}

void RightArmChamber::PrintSummary(std::ostream& out) const
{
  out << "  right-arm chamber: " << fHits << " wires fired, " << fMissed
      << " missed (inefficient or dead)\n";
}

} // namespace Evgen
