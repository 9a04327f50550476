/*
 * Turns tracks into the drift chamber's raw TDC words and keeps the truth beside them. An event
 * runs through StartEvent, which empties the lists and draws the reference times, then AddTrack
 * for each track, then FinishEvent, which adds the noise, digitizes and writes. Track and noise
 * hits gather in one list, fHits, so that both take the same path to a raw value. Each random draw
 * comes from the stream of its own purpose, and the run totals grow from event to event for the
 * summary.
 */
#include "ChamberHits.h"

#include "SpectrometerTransport.h"

#include "TMath.h"
#include "TOxRawWriter.h"
#include "TTree.h"

#include <algorithm>
#include <ostream>

namespace Evgen {

namespace {
const double kNotSet = 1e38; // the framework's kBig: an open drift window
const double kMargin = 1e-9; // noise keeps this far from the window edges (s)
} // namespace

ChamberHits::ChamberHits(const ChamberGeometry& geometry, const ChamberNoise& noise,
                         const ChamberTiming& timing, unsigned seed)
  : fGeo(geometry), fNoise(noise), fTiming(timing)
{
  fRng.reserve(kNumStreams);
  for (int s = 0; s < kNumStreams; ++s) {
    // Spreads one seed over the streams: seed 1 gives stream 2 the value 1000003 + 34 + 1 =
    // 1000038. The unsigned arithmetic may wrap, which is harmless except when it lands on 0.
    const unsigned streamSeed = seed * 1000003u + 17u * unsigned(s) + 1u;
    fRng.emplace_back(streamSeed ? streamSeed : 1u); // TRandom3 takes 0 as "seed from the clock"
  }
  fDead.assign(fGeo.GetPlanes().size(), 0);
  for (const auto& name : fNoise.deadPlanes) {
    // A name that matches no plane has no effect.
    const int i = fGeo.FindPlane(name);
    if (i >= 0)
      fDead[i] = 1;
  }
}

double ChamberHits::DriftTime(const WirePlaneGeometry& plane, double distance, double slope)
{
  // With 5 mm and 50000 m/s a track along the normal takes 100 ns; at slope 0.75 the factor is
  // 1.25 and the time 80 ns. Below 0.01 the factor would differ from 1 by less than 0.00005. The
  // distance must not be negative.
  const double factor = TMath::Abs(slope) < 0.01 ? 1 : TMath::Sqrt(1 + slope * slope);
  return distance / (plane.driftVelocity * factor);
}

// A track counts only if its unsmeared crossing lies on the wires of every plane, dead planes
// included. No random number is drawn, so testing a track does not shift the streams.
bool ChamberHits::Accepts(const TrackAtDetector& track) const
{
  for (const auto& plane : fGeo.GetPlanes()) {
    const double x = track.x + track.theta * plane.Z(), y = track.y + track.phi * plane.Z();
    if (plane.NearestWire(x * TMath::Cos(plane.angle) + y * TMath::Sin(plane.angle)) < 0)
      return false;
  }
  return true;
}

void ChamberHits::StartEvent()
{
  fHits.clear();
  for (auto* v : {&fCrTrack, &fCrPlane, &fCrWire, &fCrHit})
    v->clear();
  for (auto* v : {&fCrX, &fCrY, &fCrPos, &fCrSlope, &fCrDist, &fCrSdist, &fCrTime})
    v->clear();
  fBurstPlane = -1;
  fNdropped = 0;
  // The references are drawn before any hit is digitized, since Digitize takes its reference time
  // from them.
  DrawReferences();
}

// Every reference channel fires at the reference time shifted by one
// trigger jitter common to the event; its value is time / resolution.
void ChamberHits::DrawReferences()
{
  const auto& refs = fGeo.GetReferences();
  // Drawn once, outside the loop, so that all references of the event move together.
  const double jitter = Rng(kSmearing).Gaus(0, fTiming.refJitter);
  fRefRaw.assign(refs.size(), 0);
  fRefNhits.assign(refs.size(), 1);
  fRefTimeS.assign(refs.size(), 0);
  for (size_t i = 0; i < refs.size(); ++i) {
    // The time is rounded to whole counts and then computed back: 200.3 ns at 0.5 ns per count
    // gives 400.6, so 401 counts and 200.5 ns. Keeping the rounded time makes the wire values
    // agree with what a decoder computes.
    fRefRaw[i] = int(TMath::Nint((fTiming.refTime + jitter) / refs[i].resolution));
    fRefTimeS[i] = fRefRaw[i] * refs[i].resolution;
    // A missing reference keeps its value and time and loses only its written hits; it cannot be
    // repeated in the same event.
    if (fNoise.refMissing && Rng(kRefMissing).Rndm() < fNoise.refMissingProb) {
      fRefNhits[i] = 0;
      ++fTotRefMissing;
    } else if (fNoise.refRepeated && Rng(kRefRepeated).Rndm() < fNoise.refRepeatedProb) {
      // Integer(2) yields 0 or 1, so there are 2 or 3 hits, the true one among them.
      fRefNhits[i] = 2 + int(Rng(kRefRepeated).Integer(2));
      ++fTotRefRepeated;
    }
  }
}

void ChamberHits::AddHit(int plane, int wire, double time, int kind, int track)
{
  // ModuleOf finds a module for wires 0 to nwires - 1, as CheckPlane has made sure; callers must
  // stay in that range because the pointer is used unchecked. The raw value stays -1 until
  // Digitize.
  const TdcModule* m = fGeo.GetPlanes()[plane].ModuleOf(wire);
  fHits.push_back({plane, wire, m->crate, m->slot, m->ChannelOf(wire), -1, time, kind, track});
}

void ChamberHits::AddTrack(int index, const TrackAtDetector& track)
{
  for (size_t p = 0; p < fGeo.GetPlanes().size(); ++p)
    AddCrossing(index, int(p), track);
}

void ChamberHits::AddCrossing(int index, int p, const TrackAtDetector& track)
{
  const WirePlaneGeometry& plane = fGeo.GetPlanes()[p];
  const double cosa = TMath::Cos(plane.angle), sina = TMath::Sin(plane.angle);
  const double x = track.x + track.theta * plane.Z(), y = track.y + track.phi * plane.Z();
  const double pos = x * cosa + y * sina;
  const double slope = track.theta * cosa + track.phi * sina;
  const int wire = plane.NearestWire(pos);
  double dist = 0, sdist = 0, time = 0;
  int hit = -1;
  // A track that misses the wires still gets a crossing entry, with wire and hit -1 and zero
  // distances and time.
  if (wire >= 0) {
    const double wpos = plane.WirePos(wire);
    dist = TMath::Abs(pos - wpos);
    // The noise is added to the position before the absolute value is taken, so a crossing 0.1 mm
    // above the wire with noise -0.3 mm ends up 0.2 mm away on the other side. The wire stays the
    // one nearest to the true position.
    sdist = TMath::Abs(pos + Rng(kSmearing).Gaus(0, plane.resolution) - wpos);
    time = DriftTime(plane, sdist, slope);
    // Drawn before the dead test, so that declaring a plane dead does not shift the inefficiency
    // of the other planes.
    const bool lost = fNoise.inefficient && Rng(kInefficiency).Rndm() < fNoise.inefficiency;
    if (!IsDead(p) && !lost) {
      // The index is taken before the hit is appended; the noise hits made from it come after it
      // in the list.
      hit = int(fHits.size());
      AddHit(p, wire, time, kTrackHit, index);
      AddTrackNoise(p, wire, time, index);
    }
  }
  // These lists run in parallel, one entry per track and plane, and must all be filled together.
  fCrTrack.push_back(index);
  fCrPlane.push_back(p);
  fCrWire.push_back(wire);
  fCrHit.push_back(hit);
  fCrX.push_back(x);
  fCrY.push_back(y);
  fCrPos.push_back(pos);
  fCrSlope.push_back(slope);
  fCrDist.push_back(dist);
  fCrSdist.push_back(sdist);
  fCrTime.push_back(time);
}

void ChamberHits::AddTrackNoise(int p, int wire, double time, int track)
{
  const int nwires = fGeo.GetPlanes()[p].nwires;
  if (fNoise.crosstalk && Rng(kCrosstalk).Rndm() < fNoise.crosstalkProb) {
    int next = wire + (Rng(kCrosstalk).Rndm() < 0.5 ? -1 : 1);
    // At an edge the hit goes to the other neighbour: from wire 0, -1 becomes 1; from wire 31 of
    // 32, 32 becomes 30. A plane with a single wire has no neighbour, and the next test drops the
    // hit.
    if (next < 0 || next >= nwires)
      next = 2 * wire - next;
    if (next >= 0 && next < nwires)
      AddHit(p, next, time + Rng(kCrosstalk).Uniform(1e-9, 5e-9), kCrosstalkHit, track);
  }
  // The later time is not held against the drift window, so an afterpulse may fall beyond its end.
  if (fNoise.afterpulses && Rng(kAfterpulse).Rndm() < fNoise.afterpulseProb)
    AddHit(p, wire, time + Rng(kAfterpulse).Uniform(30e-9, 150e-9), kAfterpulseHit, track);
}

// Each side is chosen on its own, so a plane with only drift.max set takes its lower edge from the
// timing settings.
void ChamberHits::Window(const WirePlaneGeometry& plane, double& lo, double& hi) const
{
  lo = plane.minTime > -kNotSet ? plane.minTime : fTiming.openWindowMin;
  hi = plane.maxTime < kNotSet ? plane.maxTime : fTiming.openWindowMax;
}

double ChamberHits::InWindowTime(const WirePlaneGeometry& plane)
{
  double lo, hi;
  Window(plane, lo, hi);
  return Rng(kRandom).Uniform(lo + kMargin, hi - kMargin);
}

double ChamberHits::OutOfWindowTime(const WirePlaneGeometry& plane)
{
  double lo, hi;
  Window(plane, lo, hi);
  TRandom3& rng = Rng(kOutOfWindow);
  // Both sides are equally likely. For a window of 0 to 300 ns the times fall between -100 and -1
  // ns or between 301 and 500 ns.
  return rng.Rndm() < 0.5 ? rng.Uniform(lo - 100e-9, lo - kMargin)
                          : rng.Uniform(hi + kMargin, hi + 200e-9);
}

void ChamberHits::AddPlaneNoise()
{
  const auto& planes = fGeo.GetPlanes();
  for (size_t p = 0; p < planes.size(); ++p) {
    if (IsDead(int(p)))
      continue;
    const int nwires = planes[p].nwires;
    // The number of hits is Poisson distributed, so a plane may get none. Track -1 marks hits that
    // no track caused.
    if (fNoise.randomHits)
      for (int n = Rng(kRandom).Poisson(fNoise.randomPerPlane); n > 0; --n)
        AddHit(int(p), int(Rng(kRandom).Integer(nwires)), InWindowTime(planes[p]), kRandomHit, -1);
    if (fNoise.outOfWindow)
      for (int n = Rng(kOutOfWindow).Poisson(fNoise.outOfWindowPerPlane); n > 0; --n)
        AddHit(int(p), int(Rng(kOutOfWindow).Integer(nwires)), OutOfWindowTime(planes[p]),
               kOutOfWindowHit, -1);
  }
}

// One live plane gets one in-window hit more than its limit on top of what
// it has, so the decoder is sure to see it over the limit.
void ChamberHits::AddBurst()
{
  if (!fNoise.hitLimit || Rng(kBurst).Rndm() >= fNoise.hitLimitProb)
    return;
  std::vector<int> live;
  // A plane without a limit holds the largest unsigned value and is left out here; flooding it
  // would take billions of hits.
  for (size_t p = 0; p < fDead.size(); ++p)
    if (!fDead[p] && fGeo.GetPlanes()[p].maxHits < 100000)
      live.push_back(int(p));
  if (live.empty())
    return;
  fBurstPlane = live[Rng(kBurst).Integer(live.size())];
  const WirePlaneGeometry& plane = fGeo.GetPlanes()[fBurstPlane];
  double lo, hi;
  Window(plane, lo, hi);
  // The loop includes maxHits itself: a limit of 40 gives 41 hits.
  for (unsigned n = 0; n <= plane.maxHits; ++n)
    AddHit(fBurstPlane, int(Rng(kBurst).Integer(plane.nwires)),
           Rng(kBurst).Uniform(lo + kMargin, hi - kMargin), kBurstHit, -1);
  ++fTotBursts;
}

// raw = floor((reftime + offset - time) / resolution) inverts the decoding
// formula to within half a count; the reference time is the one the
// decoder will see (reference value x resolution), also when its hit is
// missing, so that the wire signals keep their place in the TDC.
void ChamberHits::Digitize()
{
  const auto& planes = fGeo.GetPlanes();
  for (auto& h : fHits) {
    const WirePlaneGeometry& plane = planes[h.plane];
    const TdcModule* m = plane.ModuleOf(h.wire);
    const double ref = m->refIndex >= 0 ? fRefTimeS[m->refIndex] : 0;
    // With reference 200 ns, offset 1000 ns, drift time 100.2 ns and 0.5 ns per count, 1099.8 /
    // 0.5 = 2199.6 becomes 2199, which decodes to 1200 - 2199.5 * 0.5 = 100.25 ns. A longer drift
    // time gives a smaller raw value.
    const double raw = TMath::Floor((ref + plane.offsets[h.wire] - h.time) / m->resolution);
    // The range is tested on the double, before the conversion to int, so a huge value cannot
    // overflow.
    h.raw = (raw >= 0 && raw <= OxRaw::kValueMask) ? int(raw) : -1;
    if (h.raw < 0)
      ++fNdropped;
  }
  fTotHits += long(fHits.size());
  fTotDropped += fNdropped;
  // The branch lists are rebuilt in the order of fHits, dropped hits included with raw -1;
  // otherwise the hit index stored with a crossing would point to the wrong entry.
  for (auto* v : {&fHitPlane, &fHitWire, &fHitCrate, &fHitSlot, &fHitChan, &fHitKind, &fHitTrack,
                  &fHitNoise, &fHitRaw})
    v->clear();
  fHitTime.clear();
  for (const auto& h : fHits) {
    fHitPlane.push_back(h.plane);
    fHitWire.push_back(h.wire);
    fHitCrate.push_back(h.crate);
    fHitSlot.push_back(h.slot);
    fHitChan.push_back(h.chan);
    fHitKind.push_back(h.kind);
    fHitTrack.push_back(h.track);
    fHitNoise.push_back(h.kind != kTrackHit);
    fHitRaw.push_back(h.raw);
    fHitTime.push_back(h.time);
    fTotNoise += h.kind != kTrackHit;
  }
}

// Words go out sorted by crate, slot and channel as a TDC reads them; hits
// of one channel in time order, a repeated reference's true hit last (the
// decoder takes the last one).
void ChamberHits::WriteWords(TOxRawEvent& raw) const
{
  struct Word {
    int crate, slot, chan;
    double order;
    uint32_t value;
  };
  std::vector<Word> words;
  for (const auto& h : fHits)
    if (h.raw >= 0)
      words.push_back({h.crate, h.slot, h.chan, h.time, uint32_t(h.raw)});
  const auto& refs = fGeo.GetReferences();
  for (size_t i = 0; i < refs.size(); ++i)
    for (int k = 0; k < fRefNhits[i]; ++k) {
      const bool last = k == fRefNhits[i] - 1;
      // Three hits on a reference of 401 counts are written as 531, 631 and 401. Larger counts
      // mean earlier signals, and the true value comes last.
      const int extra = last ? 0 : 30 + 100 * (k + 1); // earlier, spurious stop signals
      // The order here is a counter while wire hits use a time in seconds. The two are never
      // compared, because AssignReferences refuses a reference on a data channel.
      words.push_back(
        {refs[i].crate, refs[i].slot, refs[i].chan, double(k), uint32_t(fRefRaw[i] + extra)});
    }
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    if (a.crate != b.crate)
      return a.crate < b.crate;
    if (a.slot != b.slot)
      return a.slot < b.slot;
    if (a.chan != b.chan)
      return a.chan < b.chan;
    return a.order < b.order;
  });
  for (const auto& w : words)
    raw.AddHit(w.crate, w.slot, w.chan, w.value);
}

void ChamberHits::FinishEvent(TOxRawEvent& raw)
{
  // The noise must be complete before Digitize, which gives the raw values that WriteWords needs;
  // hits added later would be neither digitized nor written.
  AddPlaneNoise();
  AddBurst();
  Digitize();
  WriteWords(raw);
}

void ChamberHits::DefineBranches(TTree& tree)
{
  // The tree keeps the addresses of these members, so this object must stay in place while the
  // tree is filled.
  tree.Branch("mwdc_hit_plane", &fHitPlane);
  tree.Branch("mwdc_hit_wire", &fHitWire);
  tree.Branch("mwdc_hit_crate", &fHitCrate);
  tree.Branch("mwdc_hit_slot", &fHitSlot);
  tree.Branch("mwdc_hit_chan", &fHitChan);
  tree.Branch("mwdc_hit_raw", &fHitRaw);
  tree.Branch("mwdc_hit_time", &fHitTime);
  tree.Branch("mwdc_hit_kind", &fHitKind);
  tree.Branch("mwdc_hit_track", &fHitTrack);
  tree.Branch("mwdc_hit_noise", &fHitNoise);
  tree.Branch("mwdc_cr_track", &fCrTrack);
  tree.Branch("mwdc_cr_plane", &fCrPlane);
  tree.Branch("mwdc_cr_x", &fCrX);
  tree.Branch("mwdc_cr_y", &fCrY);
  tree.Branch("mwdc_cr_pos", &fCrPos);
  tree.Branch("mwdc_cr_slope", &fCrSlope);
  tree.Branch("mwdc_cr_wire", &fCrWire);
  tree.Branch("mwdc_cr_dist", &fCrDist);
  tree.Branch("mwdc_cr_sdist", &fCrSdist);
  tree.Branch("mwdc_cr_time", &fCrTime);
  tree.Branch("mwdc_cr_hit", &fCrHit);
  tree.Branch("mwdc_ref_raw", &fRefRaw);
  tree.Branch("mwdc_ref_time", &fRefTimeS);
  tree.Branch("mwdc_ref_nhits", &fRefNhits);
  tree.Branch("mwdc_burst_plane", &fBurstPlane, "mwdc_burst_plane/I");
  tree.Branch("mwdc_ndropped", &fNdropped, "mwdc_ndropped/I");
}

void ChamberHits::PrintSummary(std::ostream& out) const
{
  // The hit total includes the noise and the dropped hits, so the numbers in brackets are parts of
  // it and may overlap.
  out << "  mwdc: " << fGeo.GetPlanes().size() << " planes, " << fGeo.GetReferences().size()
      << " reference channels; " << fTotHits << " hits (" << fTotNoise << " noise, " << fTotDropped
      << " outside the TDC range), " << fTotBursts << " events over a hit limit, " << fTotRefMissing
      << " missing and " << fTotRefRepeated << " repeated reference hits\n";
}

} // namespace Evgen
