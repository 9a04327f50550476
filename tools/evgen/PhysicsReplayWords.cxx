/*
 * Turns a reaction into the raw words of the left arm, its chambers, the coincidence electronics
 * and the beam line, and keeps the running time and trigger counts that the scaler reads report.
 * Init must succeed before the first AddEvent, since it builds the dead-wire table. AddEvent
 * advances the time and counts, then smears the electron and stores its straight line, from which
 * the chamber wires follow. AfterEvent and FinishRun write the running counts. The branch
 * variables hold the latest event only, so the tree has to be filled before the next AddEvent.
 */
#include "PhysicsReplayWords.h"

#include "ArmFrame.h"

#include "TError.h"
#include "TMath.h"
#include "TOxRawWriter.h"
#include "TOxStandInWords.h"
#include "TTree.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace Evgen {

namespace {
// Read-out places of the sample database.
constexpr int kArmCrate = 20, kArmSlot = 0;           // db_L.dat
// The 368 wires of a plane need three slots, the third using channels 0..111.
constexpr int kChamberCrate = 21, kSlotsPerPlane = 3; // db_L.vdc.dat: 128 wires per slot
constexpr int kDecCrate = 24, kTrigSlot = 0, kTdcSlot = 1, kT6Chan = 6, kT7Chan = 7; // db_DL.dat
constexpr int kBeamCrate = 26, kHelSlot = 0, kBpmSlot = 1, kRasterSlot = 2; // db_B.*, db_urb, db_rb
constexpr int kScalerBank = 1;                               // db_Left.dat: clock t1..t8 bcm
constexpr int kNhelicity = 3;                                // adchel.L, adchel2.L, q7hel.L
constexpr uint32_t kHelicityHigh = 6000, kHelicityLow = 500; // ADC values around the threshold 3000
constexpr double kRasterSlope = 1e-6, kRasterPed = 32768;    // db_rb.dat
constexpr double kClockRate = 1024;                          // Hz
constexpr double kBcmRate = 3000; // counts per second at the run's current
// Trigger bits of a coincidence: the two singles (1: left arm, 3: Corvane) and their coincidence.
constexpr int kTriggerBits[] = {1, 3, 5};
// coincidence TDCs: 0.5 ns per count from the offset 770; t7 puts true
// coincidences at 32.5 ns, t6 at -10 ns
constexpr double kTdcOffset = 770, kTdcNs = 0.5, kT7Peak = 32.5e-9, kT6Peak = -10e-9;
// the chambers: planes u1 v1 u2 v2 at these transport z (m), wires across
// u = (x + y)/sqrt2 or v = (x - y)/sqrt2, 4.24 mm apart, wire 184 at 0
constexpr double kPlaneZ[PhysicsReplayWords::kNplanes] = {1.0, 1.026, 1.335, 1.361};
constexpr double kWireSpacing = 4.24e-3;
constexpr const char* kPlaneNames[PhysicsReplayWords::kNplanes] = {"u1", "v1", "u2", "v2"};
} // namespace

// The streams are seeded with different offsets, so extra draws from one do not shift the
// sequences of the others. A cluster seed of 0 is replaced by 1 because TRandom3 takes 0 as a
// request for a seed that differs on every run.
PhysicsReplayWords::PhysicsReplayWords(const PhysicsReplaySettings& settings,
                                       const ArmSetting& leftArm, unsigned seed)
  : fSet(settings), fLeft(leftArm), fArmRng(seed * 2654435761u + 11u),
    fDaqRng(seed * 2654435761u + 12u),
    fClusterRng(seed * 2654435761u + 15u ? seed * 2654435761u + 15u : 1u), fWire(kNplanes, -1),
    fWireHit(kNplanes, 0)
{
}

// The outputs count only on true: plane is written before the number is checked. "v1:140" gives
// plane 1 and wire 140.
bool PhysicsReplayWords::ParseWire(const std::string& text, int& plane, int& wire)
{
  const auto colon = text.find(':');
  if (colon == std::string::npos)
    return false;
  plane = -1;
  for (int p = 0; p < kNplanes; ++p)
    if (text.compare(0, colon, kPlaneNames[p]) == 0 && colon == std::string(kPlaneNames[p]).size())
      plane = p;
  const std::string number = text.substr(colon + 1);
  char* end = nullptr;
  const long w = std::strtol(number.c_str(), &end, 10);
  // An empty number needs its own test, since strtol returns 0 for it with end at the terminator,
  // which would pass as wire 0. The test on end refuses trailing text such as "57a".
  if (plane < 0 || number.empty() || *end != '\0' || w < 0 || w >= kNwires)
    return false;
  wire = int(w);
  return true;
}

bool PhysicsReplayWords::DeadWireTable(const std::vector<std::string>& texts,
                                       std::vector<std::vector<bool>>& dead, const char* location)
{
  // The table gets its full size even for an empty list, because the event loops index it without
  // a bounds check. After a false return it holds only the entries before the bad text.
  dead.assign(kNplanes, std::vector<bool>(kNwires, false));
  for (const auto& text : texts) {
    int plane = 0, wire = 0;
    if (!ParseWire(text, plane, wire)) {
      ::Error(location,
              "Dead wire \"%s\": expected PLANE:WIRE with a plane u1, v1, u2 or v2 "
              "and a wire 0..%d.",
              text.c_str(), kNwires - 1);
      return false;
    }
    dead[size_t(plane)][size_t(wire)] = true;
  }
  return true;
}

bool PhysicsReplayWords::Init()
{
  if (!DeadWireTable(fSet.deadWires, fDead, "PhysicsReplayWords::Init"))
    return false;
  if (fSet.clusterWires < 1) {
    ::Error("PhysicsReplayWords::Init",
            "The electron fires at least one wire per plane "
            "(have a cluster of %d).",
            fSet.clusterWires);
    return false;
  }
  // The negated comparisons also refuse NaN. A dead time of 1 would keep the trigger loop in
  // AddEvent from ending, and the rate is a divisor there.
  if (!(fSet.deadTime >= 0 && fSet.deadTime < 1) || !(fSet.triggerRate > 0) ||
      fSet.scalerInterval < 1) {
    ::Error("PhysicsReplayWords::Init",
            "Need a dead time in [0, 1), a positive trigger rate and "
            "a scaler interval of at least 1 event (have %g, %g, %ld).",
            fSet.deadTime, fSet.triggerRate, fSet.scalerInterval);
    return false;
  }
  return true;
}

void PhysicsReplayWords::DefineBranches(TTree& tree)
{
  // The tree keeps the addresses of these members, so this object must stay in place for as long
  // as the tree is filled.
  tree.Branch("L_px", &fLpx);
  tree.Branch("L_py", &fLpy);
  tree.Branch("L_pz", &fLpz);
  tree.Branch("L_wire", &fWire);
  tree.Branch("L_wire_hit", &fWireHit);
  tree.Branch("L_hit_plane", &fHitPlane);
  tree.Branch("L_hit_wire", &fHitWire);
  tree.Branch("dead_lost", &fLost);
  tree.Branch("helicity", &fHelicity);
  tree.Branch("t6", &fT6);
  tree.Branch("t7", &fT7);
}

// Works in the arm's transport frame, where the two slopes and the magnitude are smeared
// independently, then rotates back to the hall. The vertex goes out unsmeared.
void PhysicsReplayWords::AddLeftArm(const ReactionEvent& ev, TOxRawEvent& raw)
{
  using namespace OxStandIn;
  const TRotation toHall = TransportToHall(fLeft.theta, fLeft.phi);
  const TRotation toTransport = toHall.Inverse();
  const TVector3 p = toTransport * ev.electron.Vect();
  const double th = p.X() / p.Z() + fArmRng.Gaus(0, fSet.angleResolution);
  const double ph = p.Y() / p.Z() + fArmRng.Gaus(0, fSet.angleResolution);
  const double mag = p.Mag() * (1 + fArmRng.Gaus(0, fSet.momentumResolution));
  // Unit() removes the length of the slope vector, so the slopes set the direction alone and the
  // magnitude stays mag.
  const TVector3 smeared = toHall * (mag * TVector3(th, ph, 1).Unit());
  fLpx = smeared.X();
  fLpy = smeared.Y();
  fLpz = smeared.Z();
  const double values[kTrackChannels] = {fLpx,          fLpy,          fLpz,
                                         ev.vertex.X(), ev.vertex.Y(), ev.vertex.Z()};
  for (int c = 0; c < kTrackChannels; ++c)
    raw.AddHit(kArmCrate, kArmSlot, c, Pack(values[c], c < kVx ? kMomentumUnit : kPositionUnit));
  // the electron's straight line at transport z = 0, for the chambers
  const TVector3 v = toTransport * ev.vertex;
  // The smeared slopes are used here too, so the fired wires agree with the banked momentum. A
  // vertex at x = 0, z = 0.02 m with th = 0.05 gives fTrackX = -0.001 m.
  fTrackTh = th;
  fTrackPh = ph;
  fTrackX = v.X() - v.Z() * th;
  fTrackY = v.Y() - v.Z() * ph;
}

void PhysicsReplayWords::AddChamber(TOxRawEvent& raw)
{
  fHitPlane.clear();
  fHitWire.clear();
  for (int plane = 0; plane < kNplanes; ++plane) {
    const double x = fTrackX + kPlaneZ[plane] * fTrackTh, y = fTrackY + kPlaneZ[plane] * fTrackPh;
    const double coord = (plane % 2 == 0 ? x + y : x - y) / TMath::Sqrt2();
    // For x + y = 0.06 m on a u plane, coord is 0.0424 m, 10 spacings, hence wire 194.
    const long wire = std::lround(coord / kWireSpacing) + kNwires / 2;
    const bool inside = wire >= 0 && wire < kNwires;
    // The crossed wire is recorded even when it is dead or inefficient; fWireHit tells whether it
    // fired.
    fWire[size_t(plane)] = inside ? int(wire) : -1;
    // The inside test must come first, as it guards the table index. A dead wire takes no random
    // number, so changing the dead-wire list shifts the later draws.
    const bool fires =
      inside && !fDead[size_t(plane)][size_t(wire)] && fArmRng.Rndm() >= fSet.wireInefficiency;
    fWireHit[size_t(plane)] = fires ? 1 : 0;
    if (fires)
      AddWireHit(plane, int(wire), 1500 + uint32_t(fArmRng.Integer(200)), raw);
    if (!inside)
      continue;
    // a cluster around the crossed wire, its other wires from a stream of their own
    const long first = wire - (fSet.clusterWires - 1) / 2;
    // Three wires around 100 are 99..101; an even cluster of 4 reaches one further up, 99..102.
    // Wires beyond the plane's edge are dropped, not moved inward.
    for (long w = first; w < first + fSet.clusterWires; ++w)
      if (w != wire && w >= 0 && w < kNwires && !fDead[size_t(plane)][size_t(w)] &&
          fClusterRng.Rndm() >= fSet.wireInefficiency)
        AddWireHit(plane, int(w), 1500 + uint32_t(fClusterRng.Integer(200)), raw);
  }
}

void PhysicsReplayWords::AddWireHit(int plane, int wire, uint32_t value, TOxRawEvent& raw)
{
  // Wire 200 of plane 2 lands in slot 7, channel 72.
  raw.AddHit(kChamberCrate, plane * kSlotsPerPlane + wire / 128, wire % 128, value);
  fHitPlane.push_back(plane);
  fHitWire.push_back(wire);
}

void PhysicsReplayWords::AddEvent(const ReactionEvent& ev, double ctime, TOxRawEvent& raw)
{
  using namespace OxStandIn;
  // the triggers that found the acquisition busy, then this one
  fLost = 0;
  // Lost triggers advance the clock and the raw count as well, so the scalers see them although no
  // event is written. With a dead time of 0.1, about 0.11 triggers are lost per accepted one.
  for (;;) {
    fTime += fDaqRng.Exp(1 / fSet.triggerRate);
    ++fRaw;
    if (fDaqRng.Rndm() >= fSet.deadTime)
      break;
    ++fLost;
  }
  ++fAccepted;
  AddLeftArm(ev, raw);
  AddChamber(raw);
  for (int bit : kTriggerBits)
    raw.AddHit(kDecCrate, kTrigSlot, bit, 300);
  // A ctime of 0 gives t7 = 770 + 65 = 835 and t6 = 770 - 20 = 750; 5 ns more adds 10 counts to
  // both. The raw words are cut at 0, the branch values are not.
  fT7 = int(std::lround(kTdcOffset + (kT7Peak + ctime) / (kTdcNs * 1e-9)));
  fT6 = int(std::lround(kTdcOffset + (kT6Peak + ctime) / (kTdcNs * 1e-9)));
  raw.AddHit(kDecCrate, kTdcSlot, kT6Chan, uint32_t(std::max(fT6, 0)));
  raw.AddHit(kDecCrate, kTdcSlot, kT7Chan, uint32_t(std::max(fT7, 0)));
  fHelicity = fDaqRng.Rndm() < 0.5 ? -1 : +1;
  for (int c = 0; c < kNhelicity; ++c)
    raw.AddHit(kBeamCrate, kHelSlot, c, fHelicity > 0 ? kHelicityHigh : kHelicityLow);
  // the beam through the vertex along the hall z axis: both monitors see its x, y
  const double bpm[4] = {ev.vertex.X(), ev.vertex.Y(), ev.vertex.X(), ev.vertex.Y()};
  for (int c = 0; c < 4; ++c)
    raw.AddHit(kBeamCrate, kBpmSlot, c, Pack(bpm[c], kPositionUnit));
  // A vertex 1 mm off centre shifts the ADC by 1000 counts from the pedestal.
  raw.AddHit(kBeamCrate, kRasterSlot, 0,
             uint32_t(std::lround(kRasterPed + ev.vertex.X() / kRasterSlope)));
  raw.AddHit(kBeamCrate, kRasterSlot, 1,
             uint32_t(std::lround(kRasterPed + ev.vertex.Y() / kRasterSlope)));
}

// The counts run from the start of the run and are not reset between reads. After 2 s the clock
// shows 2048 and the bcm 6000.
bool PhysicsReplayWords::WriteScalerRead(TOxRawWriter& writer)
{
  TOxRawEvent read(kScalerType, uint32_t(++fNreads));
  // clock t1..t8 bcm: only the coincidence trigger t5 counts
  const uint32_t counts[10] = {uint32_t(fTime * kClockRate), 0, 0, 0, 0, uint32_t(fRaw), 0, 0, 0,
                               uint32_t(fTime * kBcmRate)};
  for (uint32_t c : counts)
    read.AddWord(kScalerBank, c);
  return writer.WriteScaler(read);
}

// eventsWritten is the total of the whole run, not of a segment; FinishRun compares it with the
// number of AddEvent calls.
bool PhysicsReplayWords::AfterEvent(TOxRawWriter& writer, long eventsWritten)
{
  if (eventsWritten - fLastRead < fSet.scalerInterval)
    return true;
  fLastRead = eventsWritten;
  return WriteScalerRead(writer);
}

bool PhysicsReplayWords::FinishRun(TOxRawWriter& writer)
{
  // Skips the read when the last event already had one. With an interval of 1000, a run of 2500
  // events is read at 1000, 2000 and 2500, and a run without events has no read.
  return long(fAccepted) == fLastRead || WriteScalerRead(writer);
}

double PhysicsReplayWords::GetLiveTime() const
{
  // Returns 1 before the first trigger to avoid dividing by zero.
  return fRaw > 0 ? double(fAccepted) / double(fRaw) : 1;
}

void PhysicsReplayWords::PrintSummary(std::ostream& out) const
{
  out << "  data acquisition: " << fRaw << " coincidence triggers, " << fAccepted
      << " accepted, live time " << GetLiveTime() << ", " << fNreads << " scaler reads, " << fTime
      << " s of beam\n";
}

} // namespace Evgen
