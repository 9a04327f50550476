/*
 * Turns tracks at the detector into raw TDC and ADC hits of the two scintillator planes, dE (0)
 * and E (1), and keeps the crossings as truth. An event runs through StartEvent, AddTrack for each
 * particle, then FinishEvent. Tracks and dark noise both add calibrated times and amplitudes to
 * one signal list, which is converted to counts at the end. Smearing, dark hits and missing
 * references draw from separate random streams, so switching on either of the last two leaves the
 * smearing sequence as it was.
 */
#include "TriggerPlaneHits.h"

#include "Reaction.h"
#include "SpectrometerTransport.h"

#include "TMath.h"
#include "TOxRawWriter.h"
#include "TTree.h"

#include <cmath>
#include <ostream>

namespace Evgen {

namespace {
constexpr double kLightSpeed = 299792458.0; // m/s
constexpr int kAdcMax = 4095;               // 12-bit ADC: overflow value
} // namespace

TriggerPlaneHits::TriggerPlaneHits(const TriggerPlaneGeometry& geometry,
                                   const TriggerPlaneNoise& noise, const TriggerPlaneTiming& timing,
                                   double pcentral, unsigned seed)
  : fGeo(geometry), fNoise(noise), fTiming(timing), fPcentral(pcentral)
{
  fRng.reserve(kNumStreams);
  for (int s = 0; s < kNumStreams; ++s) {
    // streams apart from the chamber's, so its output does not change
    const unsigned streamSeed = seed * 1000033u + 31u * unsigned(s) + 7u;
    // TRandom3 takes seed 0 as a request for a seed that differs from run to run, so a sum that
    // wraps to 0 becomes 1. Seed 1 gives 1000040 for stream 0 and 1000071 for stream 1.
    fRng.emplace_back(streamSeed ? streamSeed : 1u);
  }
}

void TriggerPlaneHits::StartEvent()
{
  // The missing-reference flags need no reset here, since Digitize sets them for both planes.
  fSignals.clear();
  fCrossings.clear();
  for (auto* v : {&fTrTrack, &fTrPlane, &fTrBar})
    v->clear();
  for (auto* v : {&fTrX, &fTrY, &fTrTof, &fTrEdep})
    v->clear();
}

bool TriggerPlaneHits::IsDead(int plane, int bar, int side) const
{
  return fNoise.deadPMT && plane == fNoise.deadPlane && bar == fNoise.deadBar &&
         side == fNoise.deadSide;
}

void TriggerPlaneHits::AddTrack(int index, const TrackAtDetector& track)
{
  for (int plane = 0; plane < 2; ++plane)
    AddCrossing(index, plane, track);
}

// The track crosses the bars at their middle depth; time of flight and
// energy loss follow from the proton's velocity.
void TriggerPlaneHits::AddCrossing(int index, int plane, const TrackAtDetector& track)
{
  const ScintPlaneGeometry& geo = fGeo.GetPlane(plane);
  if (geo.bars.empty())
    return;
  // The first bar's depth serves for the whole plane.
  const double zBar = fGeo.GetOrigin().Z() + geo.bars.front().z;
  const double x = track.x + track.theta * zBar - fGeo.GetOrigin().X();
  const double y = track.y + track.phi * zBar - fGeo.GetOrigin().Y();
  const double slopeFactor = std::sqrt(1 + track.theta * track.theta + track.phi * track.phi);
  const double p = fPcentral * (1 + track.dp);
  const double beta = p / std::sqrt(p * p + Reaction::kProtonMass * Reaction::kProtonMass);
  // The path length ends at the tracking frame's z = 0; the slope factor turns the remaining depth
  // into distance along the slanted track.
  const double tof = (track.pathLength + zBar * slopeFactor) / (beta * kLightSpeed);
  // A crossing that meets no bar is still recorded, with bar -1 and zero energy.
  Crossing cr{index, plane, -1, x, y, tof, 0};
  ++fTotCrossings[plane];
  for (size_t b = 0; b < geo.bars.size(); ++b) {
    const ScintBarGeometry& bar = geo.bars[b];
    if (std::fabs(x - bar.x) > bar.wx / 2 || std::fabs(y - bar.y) > bar.wy / 2)
      continue;
    cr.bar = int(b);
    // The loss grows as 1/beta squared and with the slanted path in the bar: beta 0.5 gives four
    // times dEdx per metre. The Gaussian spread can go below zero, hence the clamp.
    const double mean = fTiming.dEdx / (beta * beta) * bar.wz * slopeFactor;
    cr.edep = std::max(0.0, mean * (1 + fTiming.landauSpread * Rng(kSmearing).Gaus()));
    ++fTotBars[plane];
    // light runs to both ends; offsets and the half-length delay are in toff
    const double u = y - bar.y;
    for (int side = 0; side < 2; ++side) {
      if (IsDead(plane, int(b), side))
        continue;
      // With u = 0.15 m and c = 1.5e8 m/s the left time is 1 ns early and the right 1 ns late.
      // Attenuation is relative to the bar's centre, so the two factors multiply to 1.
      const double sign = side == 0 ? -1 : 1; // the left end sees y > 0 earlier
      const double time = tof + sign * u / bar.c + Rng(kSmearing).Gaus(0, fTiming.timeResolution);
      const double attenuation = bar.att > 0 ? std::exp(-sign * u / bar.att) : 1;
      const double amplitude =
        cr.edep * attenuation * (1 + fTiming.adcResolution * Rng(kSmearing).Gaus());
      fSignals.push_back({plane, int(b), side, time, amplitude});
    }
    // One bar at most takes the track; a point on a shared edge goes to the bar listed first.
    break;
  }
  fCrossings.push_back(cr);
  // These vectors run in parallel, one entry per crossing, so they must be filled together.
  fTrTrack.push_back(cr.track);
  fTrPlane.push_back(cr.plane);
  fTrBar.push_back(cr.bar);
  fTrX.push_back(cr.x);
  fTrY.push_back(cr.y);
  fTrTof.push_back(cr.tof);
  fTrEdep.push_back(cr.edep);
}

void TriggerPlaneHits::AddDarkHits(int plane)
{
  const ScintPlaneGeometry& geo = fGeo.GetPlane(plane);
  if (!fNoise.darkHits || geo.bars.empty())
    return;
  // The Poisson number is drawn once, at loop start. Draws that land on the dead tube are used up
  // without a hit.
  for (int n = Rng(kDark).Poisson(fNoise.darkPerPlane); n > 0; --n) {
    const int bar = int(Rng(kDark).Integer(unsigned(geo.bars.size())));
    const int side = int(Rng(kDark).Integer(2));
    if (IsDead(plane, bar, side))
      continue;
    // a single-photoelectron pulse: a TDC hit and a small amplitude
    const double time = Rng(kDark).Uniform(0, 200e-9);
    const ScintEnd& end = side == 0 ? geo.bars[bar].left : geo.bars[bar].right;
    // Dividing by the gain later gives 20 channels above pedestal, whatever the tube.
    fSignals.push_back({plane, bar, side, time, 20 * end.gain});
    ++fTotDark;
  }
}

void TriggerPlaneHits::FinishEvent(TOxRawEvent& raw)
{
  for (int plane = 0; plane < 2; ++plane) {
    // Dark hits must join the list before their plane is digitized.
    AddDarkHits(plane);
    Digitize(plane, raw);
  }
}

// Inverts the decoding: raw TDC counts from the calibrated time, the offset
// and the reference value (both shifted by the event's trigger jitter),
// folded into the wrap-around range; raw ADC channels from the amplitude.
void TriggerPlaneHits::Digitize(int plane, TOxRawEvent& raw)
{
  const ScintPlaneGeometry& geo = fGeo.GetPlane(plane);
  // Drawn once per plane and shared by its reference and all its signals.
  const double jitter = Rng(kSmearing).Gaus(0, fTiming.jitter);
  const double refTime = (plane == 0 ? fTiming.refTimeDE : fTiming.refTimeE) + jitter;
  const long refRaw = std::lround(refTime / geo.refRes);
  fRefMissing[plane] = fNoise.refMissing && Rng(kRefMissing).Rndm() < fNoise.refMissingProb;
  if (fRefMissing[plane])
    ++fTotRefMissing;
  else
    raw.AddHit(geo.ref.crate, geo.ref.slot, geo.ref.chan, uint32_t(refRaw));
  // The rounded reference is used, not refTime, so its rounding cancels when the decoder subtracts
  // it: 100.3 ns at 0.5 ns per count is 201 counts, or 100.5 ns. It enters the signal times even
  // when the reference hit is left out.
  const double refDecoded = refRaw * geo.refRes;
  for (const Signal& s : fSignals) {
    if (s.plane != plane)
      continue;
    const ScintBarGeometry& bar = geo.bars[s.bar];
    const ScintEnd& end = s.side == 0 ? bar.left : bar.right;
    // Smearing can make an amplitude negative; then no ADC hit is written, and the -1 keeps the
    // walk term off for a non-negative pedestal.
    long adc = -1;
    if (s.amplitude >= 0) {
      adc = std::lround(s.amplitude / end.gain) + end.ped;
      if (adc > kAdcMax) {
        adc = kAdcMax;
        ++fTotOverflow;
      }
      raw.AddHit(end.adc.crate, end.adc.slot, end.adc.chan, uint32_t(std::max(0L, adc)));
    }
    // the reconstruction removes the walk of the pedestal-corrected amplitude
    double measured = s.time;
    const double pedCorrected = double(adc - end.ped);
    // Walk is measured relative to an amplitude of 1e10 channels; with exponent -0.5, 100 channels
    // add walk * (0.1 - 0.00001). Zero is excluded because a negative power of it diverges.
    if (end.walk != 0 && pedCorrected > 0)
      measured +=
        end.walk * std::pow(pedCorrected, end.walkExp) - end.walk * std::pow(1e10, end.walkExp);
    // For 10 ns measured, offset 5 ns, reference 100.5 ns and 0.5 ns per count this gives 231.
    long counts = std::lround((measured + end.toff + refDecoded) / end.res);
    if (end.wrap > 0)
      counts %= long(end.wrap);
    // The remainder keeps the sign of a negative count, which is dropped here; an ADC hit already
    // written stays.
    if (counts < 0)
      continue;
    raw.AddHit(end.tdc.crate, end.tdc.slot, end.tdc.chan, uint32_t(counts));
  }
}

// The tree keeps the addresses of these members, so this object must stay in place while the tree
// is filled, and each fill belongs after FinishEvent.
void TriggerPlaneHits::DefineBranches(TTree& tree)
{
  tree.Branch("tp_track", &fTrTrack);
  tree.Branch("tp_plane", &fTrPlane);
  tree.Branch("tp_bar", &fTrBar);
  tree.Branch("tp_x", &fTrX);
  tree.Branch("tp_y", &fTrY);
  tree.Branch("tp_tof", &fTrTof);
  tree.Branch("tp_edep", &fTrEdep);
  tree.Branch("tp_ref_missing", fRefMissing, "tp_ref_missing[2]/I");
}

void TriggerPlaneHits::PrintSummary(std::ostream& out) const
{
  out << "  trigger plane: " << fTotBars[0] << " of " << fTotCrossings[0]
      << " crossings hit a dE bar, " << fTotBars[1] << " of " << fTotCrossings[1] << " an E bar; "
      << fTotDark << " dark hits, " << fTotRefMissing << " missing reference hits, " << fTotOverflow
      << " ADC overflows\n";
}

} // namespace Evgen
