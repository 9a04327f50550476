/*
 * Scores decoded drift-chamber hits against the generator's truth tree. The constructor resolves
 * the plane names and binds the tree's branches to members; after that, each Compare call loads
 * one truth entry into those members and checks it against the hits the chamber holds at that
 * moment. So the chamber must already have decoded the same event. Track crossings add to
 * per-plane tallies and noise hits to per-kind tallies, which Print and WorstFraction turn into
 * ratios at the end of the run.
 */
#include "DecodeCheck.h"

#include "Hit.h"
#include "MWDC.h"
#include "WirePlane.h"

#include "TClonesArray.h"
#include "TMath.h"
#include "TOxAnalysisObject.h"
#include "TOxDetMap.h"
#include "TOxString.h"
#include "TOxVar.h"
#include "TOxVarList.h"
#include "TTree.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr double kTimeMatch = 1e-9; // decoded and generated times agree within half a TDC count (s)
// Print shows this with no decimals, so a fractional value would appear rounded in the report.
constexpr double kSigmas = 3;
// Indexed by the truth's kind number, so the order must follow the generator's numbering and agree
// with the enum below.
const char* const kKindNames[] = {"track",       "random",        "cross-talk",
                                  "after-pulse", "out-of-window", "hit-limit burst"};
enum { kCrosstalk = 2, kAfterpulse = 3 };

double Percent(long part, long whole)
{
  // The double literal comes first to avoid integer division: 1 of 8 gives 12.5. An empty whole
  // gives 0 instead of a division by zero.
  return whole ? 100. * part / whole : 0;
}
} // namespace

DecodeCheck::DecodeCheck(Rindle::MWDC& chamber, TTree& truth, const std::string& planeNames)
  : fChamber(chamber), fTruth(truth)
{
  // The truth's plane numbers index this vector directly, so the names must come in the truth's
  // plane order.
  for (const std::string& name : TOxString::Split(planeNames))
    fPlanes.push_back(chamber.GetPlane(name.c_str()));
  fPlaneTally.resize(fPlanes.size());
  SetBranches();
}

void DecodeCheck::SetBranches()
{
  // The tree keeps the addresses of these members, so this object must stay in place for as long
  // as entries are read.
  fTruth.SetBranchAddress("mwdc_burst_plane", &fBurstPlane);
  fTruth.SetBranchAddress("mwdc_cr_plane", &fCrPlane);
  fTruth.SetBranchAddress("mwdc_cr_wire", &fCrWire);
  fTruth.SetBranchAddress("mwdc_cr_hit", &fCrHit);
  fTruth.SetBranchAddress("mwdc_cr_pos", &fCrPos);
  fTruth.SetBranchAddress("mwdc_cr_slope", &fCrSlope);
  fTruth.SetBranchAddress("mwdc_hit_plane", &fHitPlane);
  fTruth.SetBranchAddress("mwdc_hit_wire", &fHitWire);
  fTruth.SetBranchAddress("mwdc_hit_crate", &fHitCrate);
  fTruth.SetBranchAddress("mwdc_hit_slot", &fHitSlot);
  fTruth.SetBranchAddress("mwdc_hit_chan", &fHitChan);
  fTruth.SetBranchAddress("mwdc_hit_raw", &fHitRaw);
  fTruth.SetBranchAddress("mwdc_hit_kind", &fHitKind);
  fTruth.SetBranchAddress("mwdc_hit_time", &fHitTime);
}

bool DecodeCheck::Compare(const TOxEvData&, long entry)
{
  // GetEntry returns 0 for an absent entry and a negative value on a read error; both end here
  // before any tally changes.
  if (entry >= fTruth.GetEntries() || fTruth.GetEntry(entry) <= 0)
    return false;
  ++fEvents;
  if (fBurstPlane >= 0) {
    ++fBurstEvents;
    if (fChamber.GetFailNhits())
      ++fBurstFlagged;
  }
  for (size_t i = 0; i < fCrPlane->size(); ++i)
    CompareCrossing(i);
  // Kind 0 is a track hit, already handled through its crossing. A negative raw value marks a hit
  // with no usable TDC count.
  for (size_t i = 0; i < fHitKind->size(); ++i)
    if ((*fHitKind)[i] != 0 && (*fHitRaw)[i] >= 0)
      CompareNoiseHit(i);
  return true;
}

void DecodeCheck::CompareCrossing(size_t icr)
{
  const int ihit = (*fCrHit)[icr];
  if (ihit < 0 || (*fHitRaw)[ihit] < 0)
    return; // inefficient plane, or off the TDC range
  const int plane = (*fCrPlane)[icr];
  Rindle::WirePlane* wp = fPlanes[plane];
  PlaneTally& tally = fPlaneTally[plane];
  ++tally.ntrue;
  // Tested before the search, so a hit lost with its reference time counts as noref and not as
  // missing.
  if (!ModuleHasReference(wp, ihit)) {
    ++tally.noref;
    return;
  }
  const int idx = FindDecoded(wp, ihit);
  if (idx < 0) {
    // Missing hits stay in the denominator and so lower the plane's fraction.
    ++tally.missing;
    return;
  }
  auto* hit = static_cast<Rindle::Hit*>(wp->GetHits()->At(idx));
  const double window = kSigmas * wp->GetResolution();
  if (ClosestSide(hit, (*fCrPos)[icr], 0) < window)
    ++tally.within0;
  if (ClosestSide(hit, (*fCrPos)[icr], (*fCrSlope)[icr]) < window)
    ++tally.withinSlope;
  // CompareNoiseHit later reads positions from the same hit array, so the slope-dependent distance
  // must not remain in the hit.
  hit->ConvertTimeToDist(0); // back to what decoding gave
}

void DecodeCheck::CompareNoiseHit(size_t ihit)
{
  const int kind = (*fHitKind)[ihit];
  NoiseTally& tally = fNoise[kind];
  ++tally.generated;
  const Rindle::WirePlane* wp = fPlanes[(*fHitPlane)[ihit]];
  const int idx = FindDecoded(wp, ihit);
  if (idx < 0) {
    ++tally.rejected;
    return;
  }
  // Only these two kinds have a flag to look for; the others keep a flagged count of 0. A hit may
  // count both as flagged and as near a track.
  if ((kind == kCrosstalk && Flag(wp, "hit.iscl", idx)) ||
      (kind == kAfterpulse && Flag(wp, "hit.ismulti", idx)))
    ++tally.flagged;
  const auto* hit = static_cast<const Rindle::Hit*>(wp->GetHits()->At(idx));
  if (NearCrossing((*fHitPlane)[ihit], hit->GetPosL(), hit->GetPosR(),
                   kSigmas * wp->GetResolution()))
    ++tally.nearTrack;
}

int DecodeCheck::FindDecoded(const Rindle::WirePlane* wp, size_t ihit) const
{
  const TClonesArray* hits = wp->GetHits();
  // GetLast is -1 for an empty array, so the loop is skipped. The first hit matching in wire and
  // time wins.
  for (int i = 0; i <= hits->GetLast(); ++i) {
    const auto* hit = static_cast<const Rindle::Hit*>(hits->UncheckedAt(i));
    if (hit->GetWireNum() == (*fHitWire)[ihit] &&
        TMath::Abs(hit->GetDriftTime() - (*fHitTime)[ihit]) < kTimeMatch)
      return i;
  }
  return -1;
}

// Distance of the nearer of the hit's two positions to the true crossing,
// with the drift distance for this track slope.
double DecodeCheck::ClosestSide(Rindle::Hit* hit, double pos, double slope) const
{
  // This changes the hit itself, and the positions read next depend on it.
  hit->ConvertTimeToDist(slope);
  return std::min(TMath::Abs(hit->GetPosL() - pos), TMath::Abs(hit->GetPosR() - pos));
}

bool DecodeCheck::ModuleHasReference(const Rindle::WirePlane* wp, size_t ihit) const
{
  const TOxDetMap::Module* m =
    wp->GetDetMap()->Find((*fHitCrate)[ihit], (*fHitSlot)[ihit], (*fHitChan)[ihit]);
  // A negative refchan means the module needs no reference, so its hits are usable. A channel
  // absent from the detector map counts as having none.
  return m && (m->refchan < 0 || !TOxAnalysisObject::IsBig(fChamber.GetRefTime(m->refindex)));
}

bool DecodeCheck::NearCrossing(int plane, double posL, double posR, double window) const
{
  // Looks at every crossing of the plane, including those that left no hit.
  for (size_t i = 0; i < fCrPlane->size(); ++i)
    if ((*fCrPlane)[i] == plane &&
        std::min(TMath::Abs(posL - (*fCrPos)[i]), TMath::Abs(posR - (*fCrPos)[i])) < window)
      return true;
  return false;
}

double DecodeCheck::Flag(const Rindle::WirePlane* wp, const char* var, int index) const
{
  const TOxVar* v = gOxVars->FindByName((std::string(wp->GetPrefix()) + var).c_str());
  // An undefined variable reads as 0, that is, as not flagged.
  return v ? v->GetValue(index) : 0;
}

double DecodeCheck::WorstFraction() const
{
  double worst = 1;
  for (const PlaneTally& t : fPlaneTally) {
    const long usable = t.ntrue - t.noref;
    // Planes without usable hits are skipped, so with none at all the result is 1. Example: 1000
    // true hits, 20 without reference and 970 within the window give 970/980, about 0.990.
    if (usable > 0)
      worst = std::min(worst, double(t.withinSlope) / usable);
  }
  return worst;
}

void DecodeCheck::Print() const
{
  std::printf("\nTrue track hits decoded within %.0f sigma of the true crossing (%ld events)\n",
              kSigmas, fEvents);
  std::printf("%-6s %9s %12s %14s %10s %9s\n", "plane", "hits", "slope 0 (%)", "track slope (%)",
              "no ref", "missing");
  for (size_t p = 0; p < fPlanes.size(); ++p) {
    const PlaneTally& t = fPlaneTally[p];
    const long usable = t.ntrue - t.noref;
    std::printf("%-6s %9ld %12.2f %14.2f %10ld %9ld\n", fPlanes[p]->GetName(), t.ntrue,
                Percent(t.within0, usable), Percent(t.withinSlope, usable), t.noref, t.missing);
  }
  std::printf(
    "(percentages of the hits whose module had a reference time; \"no ref\" hits are rejected)\n");
  std::printf("\nInjected noise\n%-16s %10s %13s %12s %16s\n", "kind", "generated", "rejected (%)",
              "flagged (%)", "near track (%)");
  // Starts at 1 because kind 0, the track hits, is covered by the plane table.
  for (int k = 1; k < kKinds; ++k) {
    const NoiseTally& t = fNoise[k];
    std::printf("%-16s %10ld %13.2f %12.2f %16.2f\n", kKindNames[k], t.generated,
                Percent(t.rejected, t.generated), Percent(t.flagged, t.generated),
                Percent(t.nearTrack, t.generated));
  }
  std::printf("hit-limit bursts: %ld events, %ld flagged \"fail.nhits\"\n", fBurstEvents,
              fBurstFlagged);
  std::printf(
    "(flagged: cross-talk with a neighbour hit, after-pulses as multi-hits; near track: a kept noise hit\n"
    " within %.0f sigma of a true crossing of its plane, which tracking cannot tell from a track hit)\n",
    kSigmas);
}
