/*
 * Accumulates reconstruction figures event by event and prints them, with or without generated
 * tracks to compare against. Each AddEvent goes through Count; the one with truth then pairs every
 * generated track with the nearest free reconstructed one inside a fixed window and stores the
 * differences of the pair. Print reads the accumulated counters and samples, so it belongs after
 * the last event. PrintReplaySummary drives the whole sequence from files.
 */
#include "ReconSummary.h"

#include "ReplayTreeReader.h"
#include "TruthReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

namespace CorvaneReplay {

constexpr double ReconSummary::kMatchWindow[4];

double Sample::Mean() const
{
  if (fValues.empty())
    return 0;
  double s = 0;
  for (double v : fValues)
    s += v;
  return s / fValues.size();
}

// Divides by n - 1 because the mean comes from the same values: 1, 2, 3 give sqrt(2 / 2) = 1.
// Fewer than two values give 0.
double Sample::Rms() const
{
  if (fValues.size() < 2)
    return 0;
  const double m = Mean();
  double s = 0;
  for (double v : fValues)
    s += (v - m) * (v - m);
  return std::sqrt(s / (fValues.size() - 1));
}

double Sample::RobustSigma() const
{
  if (fValues.empty())
    return 0;
  // Works on a copy, since nth_element reorders its input. For 1, 2, 3, 4, 100 the median is 3,
  // the absolute deviations are 2, 1, 0, 1, 97 with median 1, and the result is 1.4826; the
  // outlier has no pull on it. An even count uses the upper of the two middle values.
  std::vector<double> v(fValues);
  auto median = [](std::vector<double>& x) {
    std::nth_element(x.begin(), x.begin() + x.size() / 2, x.end());
    return x[x.size() / 2];
  };
  const double med = median(v);
  for (double& x : v)
    x = std::fabs(x - med);
  return 1.4826 * median(v);
}

//---------------------------------------------------------------------------
void ReconSummary::Count(const RecoTracks& reco)
{
  ++fEvents;
  if (!reco.empty())
    ++fEventsWithTracks;
  fTracks += reco.size();
  // Tracks without degrees of freedom are left out of the mean, as their ratio is undefined.
  for (const RecoTrack& r : reco)
    if (r.ndof > 0)
      fChi2PerDof.Add(r.chi2 / r.ndof);
}

void ReconSummary::AddEvent(const RecoTracks& reco)
{
  Count(reco);
}

void ReconSummary::AddEvent(const RecoTracks& reco, const TrueTracks& truth)
{
  fHasTruth = true;
  Count(reco);
  // Marks reconstructed tracks already paired, so that none is found twice. Pairing follows the
  // order of the truth list, and whatever is still unmarked at the end is a fake: three tracks
  // with two paired add one.
  std::vector<bool> taken(reco.size(), false);
  for (const TrueTrack& t : truth) {
    ++fTrue;
    if (t.clean)
      ++fCleanTrue;
    const int k = Match(t, reco, taken);
    if (k < 0)
      continue;
    taken[k] = true;
    ++fFound;
    if (t.clean)
      ++fCleanFound;
    AddResiduals(t, reco[k]);
  }
  fFakes += std::count(taken.begin(), taken.end(), false);
}

namespace {
// squared distance of r from t in units of the match window; above 1 in
// some coordinate means outside
double WindowDistance(const TrueTrack& t, const RecoTrack& r, bool& inside)
{
  const double d[4] = {r.x - t.x, r.y - t.y, r.th - t.th, r.ph - t.ph};
  double dist = 0;
  inside = true;
  for (int i = 0; i < 4; ++i) {
    // Each difference is scaled by its own window, which makes metres and slopes comparable.
    // Offsets of 1.5 mm in x and 3 mm in y give 0.25 + 0.25 = 0.5. The window is a box: four
    // scaled offsets of 0.9 sum to 3.24 and are still inside, while an offset equal to the window
    // is outside.
    const double u = d[i] / ReconSummary::kMatchWindow[i];
    inside = inside && std::fabs(u) < 1;
    dist += u * u;
  }
  return dist;
}
} // namespace

bool ReconSummary::InWindow(const TrueTrack& t, const RecoTrack& r)
{
  bool inside = false;
  WindowDistance(t, r, inside);
  return inside;
}

int ReconSummary::Match(const TrueTrack& t, const RecoTracks& reco, const std::vector<bool>& taken)
{
  int best = -1;
  double bestDist = 0;
  for (size_t k = 0; k < reco.size(); ++k) {
    if (taken[k])
      continue;
    bool inside = false;
    const double dist = WindowDistance(t, reco[k], inside);
    // The strict comparison keeps the earlier track when two are equally near.
    if (inside && (best < 0 || dist < bestDist)) {
      best = k;
      bestDist = dist;
    }
  }
  return best;
}

void ReconSummary::AddResiduals(const TrueTrack& t, const RecoTrack& r)
{
  const double d[4] = {r.x - t.x, r.y - t.y, r.th - t.th, r.ph - t.ph};
  for (int i = 0; i < 4; ++i) {
    fResidual[i].Add(d[i]);
    // Tracks read back from a tree carry no errors, so pulls fill only for records that had a
    // covariance, as from ArmTracks.
    if (r.err[i] > 0)
      fPull[i].Add(d[i] / r.err[i]);
  }
  // A huge or NaN momentum keeps all five target quantities of this track out, since one such
  // value would swamp the mean and rms. The target samples can therefore be smaller than the
  // number of found tracks.
  if (std::fabs(r.p) < 1e30) {
    fTarget[0].Add(r.p - t.p);
    fTarget[1].Add(r.tg_th - t.tg_th);
    fTarget[2].Add(r.tg_ph - t.tg_ph);
    fTarget[3].Add(r.tg_y - t.tg_y);
    fTarget[4].Add(r.vz - t.vz);
  }
}

double ReconSummary::GetEfficiency(bool cleanOnly) const
{
  const long n = cleanOnly ? fCleanTrue : fTrue;
  return n ? double(cleanOnly ? fCleanFound : fFound) / n : 0;
}

void ReconSummary::Print(std::ostream& out) const
{
  char line[200];
  auto row = [&](const char* what, double value, const char* unit) {
    std::snprintf(line, sizeof line, "  %-50s %14.6g  %s\n", what, value, unit);
    out << line;
  };
  out << "Reconstruction summary\n";
  row("events", fEvents, "");
  row("events with >= 1 track", fEventsWithTracks, "");
  row("tracks per event", fEvents ? double(fTracks) / fEvents : 0, "");
  row("mean chi2/ndof", GetMeanChi2PerDof(), "");
  if (!fHasTruth)
    return;
  row("generated tracks", fTrue, "");
  row("efficiency, all generated tracks", 100 * GetEfficiency(false), "%");
  // "decoded": generated, written, with its reference time, under the hit limit
  row(fReferencesChecked ? "efficiency, tracks with every plane hit decoded"
                         : "efficiency, every plane hit, references unchecked",
      100 * GetEfficiency(true), "%");
  row("fake tracks per event", GetFakeRate(), "");
  static const char* const names[4] = {"x", "y", "dx/dz", "dy/dz"};
  static const char* const units[4] = {"m", "m", "", ""};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(line, sizeof line, "  residual %-6s mean %11.3e  sigma %10.3e %-2s", names[i],
                  fResidual[i].Mean(), fResidual[i].RobustSigma(), units[i]);
    out << line;
    if (fPull[i].Size()) {
      std::snprintf(line, sizeof line, "  pull mean %6.3f  width %6.3f", fPull[i].Mean(),
                    fPull[i].RobustSigma());
      out << line;
    }
    out << "\n";
  }
  static const char* const tnames[5] = {"momentum", "target dx/dz", "target dy/dz", "target y",
                                        "vertex z"};
  static const char* const tunits[5] = {"GeV", "", "", "m", "m"};
  for (int i = 0; i < 5; ++i) {
    std::snprintf(line, sizeof line,
                  "  %-20s mean %11.3e  sigma %10.3e  rms %10.3e %s  (%zu tracks)\n", tnames[i],
                  fTarget[i].Mean(), fTarget[i].RobustSigma(), fTarget[i].Rms(), tunits[i],
                  fTarget[i].Size());
    out << line;
  }
}

bool PrintReplaySummary(const std::string& replayFile, const std::string& truthFile,
                        std::ostream& out)
{
  ReplayTreeReader replay(replayFile);
  if (!replay.IsOpen())
    return false;
  std::unique_ptr<TruthReader> truth;
  if (!truthFile.empty()) {
    // An unreadable truth file is not fatal; the summary is then printed without the truth part.
    truth = std::make_unique<TruthReader>(truthFile);
    if (!truth->IsOpen())
      truth.reset();
  }
  ReconSummary summary;
  summary.SetReferencesChecked(truth && truth->ChecksReferences());
  for (long i = 0; i < replay.GetEntries(); ++i) {
    const RecoTracks& reco = replay.Read(i);
    // GetEventNumber refers to the entry last read, so Read has to come first. Event 1 maps to
    // truth entry 0; without an event header the number is 0, entry becomes -1 and the event is
    // counted without truth.
    const long entry = replay.GetEventNumber() - 1; // events are numbered from 1
    if (truth && entry >= 0 && entry < truth->GetEntries())
      summary.AddEvent(reco, truth->Read(entry));
    else
      summary.AddEvent(reco);
  }
  summary.Print(out);
  return true;
}

} // namespace CorvaneReplay
