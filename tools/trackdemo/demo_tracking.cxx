// demo-tracking: the tree-search chamber and the analytical optics on
// generated events with one or two protons and 0 to 20 random noise hits
// per plane. The protons are drawn from a generated run (real kinematics
// through the magnet), combined into events by the generator's chamber
// model, and reconstructed as the replay does. The program prints
//  - efficiency, fakes per event, how often the golden track is the
//    generated one and how often the proton's is the only track, against
//    the noise, with the sample database as it is;
//  - residuals, pulls and target quantities of single tracks against the
//    truth, without noise and at 5 noise hits per plane;
//  - what selections of the 3D tracks that no database key offers would do,
//    applied to the chamber's tracks afterwards;
//  - the figures at 5 noise hits per plane (with and without plane
//    inefficiency), in the main job's chamber noise and without noise for
//    candidate values of the chamber's keys (the trade-off behind the
//    sample database);
//  - efficiency, rejected events, resolution and pulls of clean single
//    tracks against "search_depth" 6 to 15, with the sample's "maxpat" and
//    without a limit.
// Every measurement of a table uses the same generated events, so the rows
// differ by what they change only.
// Usage: demo-tracking [events per point=2000] [seed=1] [depth-scan events per depth=1000]

#include "ArmSetup.h"
#include "ChamberHits.h"
#include "EventGenerator.h"
#include "ReconSummary.h"
#include "TruthReader.h"

#include "MWDC.h"
#include "Projection.h"
#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxMessageLimiter.h"
#include "TOxRawWriter.h"

#include "TList.h"
#include "TMath.h"
#include "TRandom3.h"
#include "TStopwatch.h"
#include "TSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct PoolTrack {
  Evgen::TrackAtDetector line;    // what the chamber sees
  CorvaneReplay::TrueTrack truth; // with the target quantities
};

// Every coincidence proton of a clean generated run.
std::vector<PoolTrack> MakePool(const std::string& dir, long nevents, unsigned seed,
                                std::string& dbDir, TDatime& date)
{
  Evgen::GeneratorConfig config;
  config.run = 1;
  config.nevents = nevents;
  config.outdir = dir;
  config.seed = seed;
  Evgen::EventGenerator gen(config);
  if (!gen.Init() || !gen.Run()) {
    std::fprintf(stderr, "demo-tracking: the generator failed\n");
    std::exit(1);
  }
  dbDir = gen.GetDatabaseDir();
  date.Set(config.runDate, kFALSE);
  CorvaneReplay::TruthReader truth(gen.GetTruthFile());
  std::vector<PoolTrack> pool;
  for (long i = 0; i < truth.GetEntries(); ++i) {
    for (const CorvaneReplay::TrueTrack& t : truth.Read(i)) {
      PoolTrack p;
      p.truth = t;
      p.line.x = t.x;
      p.line.y = t.y;
      p.line.theta = t.th;
      p.line.phi = t.ph;
      pool.push_back(p);
    }
  }
  return pool;
}

/// What one measurement generates: protons per event, random hits per plane
/// (Poisson mean), the chance per track and plane of no hit, and whether
/// the track hits bring their crosstalk and afterpulses and every plane its
/// hits outside the drift window (the generator's rates).
struct EventKind {
  int protons = 1;
  double noise = 0;
  double inefficiency = 0;
  bool hitFaults = false;
};

std::unique_ptr<Evgen::ChamberHits> MakeChamber(const Evgen::ChamberGeometry& geo,
                                                const EventKind& kind, unsigned seed)
{
  Evgen::ChamberNoise noise;
  noise.randomHits = kind.noise > 0;
  noise.randomPerPlane = kind.noise;
  noise.inefficient = kind.inefficiency > 0;
  noise.inefficiency = kind.inefficiency;
  noise.crosstalk = noise.afterpulses = noise.outOfWindow = kind.hitFaults;
  return std::make_unique<Evgen::ChamberHits>(geo, noise, Evgen::ChamberTiming(), seed);
}

/// Raw events of chosen pool tracks through one chamber model, as the
/// decoder sees them, and the truth of the event: a proton is "clean" when
/// every plane got its hit. The buffers are reused from event to event.
class EventMaker {
public:
  const TOxEvData& Make(Evgen::ChamberHits& chamber, long evnum,
                        const std::vector<const PoolTrack*>& tracks,
                        CorvaneReplay::TrueTracks& truth)
  {
    fRaw.Reset(1, evnum);
    chamber.StartEvent();
    for (size_t k = 0; k < tracks.size(); ++k)
      chamber.AddTrack(k, tracks[k]->line);
    chamber.FinishEvent(fRaw);
    fRaw.Serialize(fRecord);
    fEvdata.LoadEvent(fRecord.data(), fRecord.size());
    const size_t nplanes = chamber.GetGeometry().GetPlanes().size();
    truth.clear();
    for (size_t k = 0; k < tracks.size(); ++k) {
      fPlanesHit.clear();
      for (const Evgen::ChamberHits::Hit& h : chamber.GetHits())
        if (h.kind == Evgen::kTrackHit && h.track == int(k) && h.raw >= 0)
          fPlanesHit.insert(h.plane);
      truth.push_back(tracks[k]->truth);
      truth.back().clean = fPlanesHit.size() == nplanes;
    }
    return fEvdata;
  }

private:
  TOxRawEvent fRaw;
  std::vector<uint32_t> fRecord;
  TOxEvData fEvdata;
  std::set<int> fPlanesHit;
};

// Whether a reconstructed track is a generated one: inside the summary's
// match window in all four tracking-frame values.
bool IsGenerated(const CorvaneReplay::RecoTrack& r, const CorvaneReplay::TrueTracks& truth)
{
  for (const CorvaneReplay::TrueTrack& t : truth) {
    const double d[4] = {r.x - t.x, r.y - t.y, r.th - t.th, r.ph - t.ph};
    bool inside = true;
    for (int i = 0; i < 4; ++i)
      inside = inside && std::fabs(d[i]) < CorvaneReplay::ReconSummary::kMatchWindow[i];
    if (inside)
      return true;
  }
  return false;
}

/// The figures of one measurement.
struct Figures {
  CorvaneReplay::ReconSummary summary;
  long golden = 0;    // events whose track 0 is a generated proton
  long onlyTrue = 0;  // events with one track, a generated proton's
  long noTrack = 0;   // events without any track
  long rejected = 0;  // events the chamber rejected ("fail.nhits" or "fail.npat")
  double seconds = 0; // reconstruction time

  long Events() const { return summary.GetEvents(); }
  double Percent(long n) const { return Events() ? 100.0 * n / Events() : 0; }
  double MicrosecondsPerEvent() const { return Events() ? 1e6 * seconds / Events() : 0; }
};

/// A selection of reconstructed tracks applied after the chamber: true
/// keeps the track.
typedef std::function<bool(const CorvaneReplay::RecoTrack&)> TrackSelection;

/// Reconstructs generated events of one kind with the arm in gOxApps as
/// the replay does, keeping the tracks the selection (if any) keeps. The
/// same seed gives the same events.
Figures Measure(TOxCorvane& arm, const std::vector<PoolTrack>& pool,
                const Evgen::ChamberGeometry& geo, const EventKind& kind, long nevents,
                unsigned seed, const TrackSelection& keep = nullptr)
{
  const auto chamber = MakeChamber(geo, kind, seed);
  const auto* mwdc = static_cast<Rindle::MWDC*>(arm.GetDetector("mwdc"));
  TRandom3 rng(seed);
  EventMaker maker;
  std::vector<const PoolTrack*> chosen;
  CorvaneReplay::TrueTracks truth;
  Figures f;
  for (long ev = 0; ev < nevents; ++ev) {
    chosen.clear();
    for (int k = 0; k < kind.protons; ++k)
      chosen.push_back(&pool[rng.Integer(pool.size())]);
    const TOxEvData& evdata = maker.Make(*chamber, ev + 1, chosen, truth);
    TStopwatch reco;
    TOxAnalyzer::AnalyzeEvent(evdata);
    f.seconds += reco.RealTime();
    CorvaneReplay::RecoTracks tracks = CorvaneReplay::ArmTracks(arm);
    if (keep)
      tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                  [&](const CorvaneReplay::RecoTrack& r) { return !keep(r); }),
                   tracks.end());
    f.summary.AddEvent(tracks, truth);
    f.noTrack += tracks.empty();
    f.golden += !tracks.empty() && IsGenerated(tracks[0], truth);
    f.onlyTrue += tracks.size() == 1 && IsGenerated(tracks[0], truth);
    f.rejected += mwdc->GetFailNhits() != 0 || mwdc->GetFailNpat() != 0;
  }
  return f;
}

/// The chamber's database file of the generated run, with lines appended
/// for a measurement (later lines win) and restored afterwards.
class DatabaseVariant {
public:
  DatabaseVariant(const std::string& dbDir, const TDatime& date)
    : fFile(dbDir + "/db_CV.mwdc.dat"), fDate(date)
  {
    std::ifstream in(fFile);
    std::ostringstream text;
    text << in.rdbuf();
    fOriginal = text.str();
  }
  ~DatabaseVariant() { std::ofstream(fFile) << fOriginal; }

  /// Builds and initialises the arm anew with the lines appended; null
  /// when the chamber refuses them.
  TOxCorvane* Arm(const std::string& lines)
  {
    std::ofstream(fFile) << fOriginal << "\n" << lines << "\n";
    gOxApps->Delete();
    TOxCorvane* arm = CorvaneReplay::BuildArm();
    // the pattern trees report their sizes on standard output as they are
    // built; the tables here would drown in them (errors still show)
    std::fflush(stdout);
    std::cout.flush();
    const int saved = dup(STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    if (saved >= 0 && devnull >= 0)
      dup2(devnull, STDOUT_FILENO);
    const bool ok = arm->Init(fDate) == 0;
    std::fflush(stdout);
    std::cout.flush();
    if (saved >= 0) {
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
    if (devnull >= 0)
      close(devnull);
    return ok ? arm : nullptr;
  }

private:
  std::string fFile, fOriginal;
  TDatime fDate;
};

void PrintDefinitions()
{
  const double* w = CorvaneReplay::ReconSummary::kMatchWindow;
  std::printf(
    "Definitions\n"
    "  found:    a generated proton with a reconstructed track within %.0f mm in x, %.0f mm in y,\n"
    "            %.0f mrad in dx/dz and %.0f mrad in dy/dz of it at z = 0 of the tracking frame\n"
    "            (each track counts for one proton at most, the nearest)\n"
    "  efficiency: found protons over generated protons with a hit on every plane (\"all\":\n"
    "            over every generated proton, also those missing a plane)\n"
    "  fake:     a reconstructed track that is no generated proton's; fakes/event = fakes over events\n"
    "  golden correct: events whose track 0 (the golden track, lowest chi2/ndof) lies within the\n"
    "            same window of a generated proton, over all events\n"
    "  one true: events with exactly one track, a generated proton's, over all events (the events\n"
    "            the missing-mass histograms keep, which ask for one Corvane track)\n"
    "  no track: events without any track; rejected: events over \"maxhits\" or \"maxpat\"\n",
    1e3 * w[0], 1e3 * w[1], 1e3 * w[2], 1e3 * w[3]);
}

const char* const kTableHead =
  "  efficiency  all         fakes/event  golden correct  one true   no track  rejected  us/event\n";

void PrintFigures(const Figures& f)
{
  const CorvaneReplay::ReconSummary& s = f.summary;
  std::printf(
    "  %7.2f %%   %7.2f %%   %9.4f    %7.2f %%       %6.2f %%   %6.2f %%  %6.2f %%  %8.1f\n",
    100 * s.GetEfficiency(true), 100 * s.GetEfficiency(false), s.GetFakeRate(), f.Percent(f.golden),
    f.Percent(f.onlyTrue), f.Percent(f.noTrack), f.Percent(f.rejected), f.MicrosecondsPerEvent());
}

// Efficiency, fakes and the golden track against the noise, with the
// sample database as it stands.
void NoiseTable(TOxCorvane& arm, const std::vector<PoolTrack>& pool,
                const Evgen::ChamberGeometry& geo, long nevents, unsigned seed)
{
  std::printf(
    "\nAgainst the noise, sample database (%ld events per row; \"faults\": with crosstalk, afterpulses"
    " and hits outside the drift window)\n",
    nevents);
  std::printf("  protons  noise/plane  plane ineff.  faults%s", kTableHead);
  const EventKind rows[] = {{1, 0, 0},          {1, 1, 0},          {1, 2, 0},    {1, 5, 0},
                            {1, 10, 0},         {1, 20, 0},         {1, 0, 0.05}, {1, 5, 0.05},
                            {1, 1, 0.05, true}, {1, 5, 0.05, true}, {2, 0, 0},    {2, 5, 0},
                            {2, 5, 0.05}};
  for (const EventKind& kind : rows) {
    const Figures f = Measure(arm, pool, geo, kind, nevents, seed);
    std::printf("  %7d  %11g  %9g %%  %6s", kind.protons, kind.noise, 100 * kind.inefficiency,
                kind.hitFaults ? "yes" : "no");
    PrintFigures(f);
  }
}

// The candidate key values: each appends its lines to the sample database
// (later lines win), so every row sets the keys the tuning changed. The
// first row is the set the sample chamber had before it was tuned for
// noise.
struct Candidate {
  std::string label;
  std::string lines;
};

std::string TunedKeys(const char* maxslope, int depth, int clusterMaxdist)
{
  return std::string("CV.mwdc.maxslope = ") + maxslope +
         "\nCV.mwdc.search_depth = " + std::to_string(depth) +
         "\nCV.mwdc.cluster_maxdist = " + std::to_string(clusterMaxdist) + "\n";
}

const std::vector<Candidate> kCandidates = {
  {"before tuning: maxslope 0.1, search_depth 10, cluster_maxdist 1", TunedKeys("0.1", 10, 1)},
  {"maxslope 0.08, search_depth 10, cluster_maxdist 1", TunedKeys("0.08", 10, 1)},
  {"maxslope 0.07, search_depth 10, cluster_maxdist 1", TunedKeys("0.07", 10, 1)},
  {"maxslope 0.08, search_depth 9, cluster_maxdist 1", TunedKeys("0.08", 9, 1)},
  {"maxslope 0.08, search_depth 8, cluster_maxdist 1", TunedKeys("0.08", 8, 1)},
  {"maxslope 0.08, search_depth 7, cluster_maxdist 1", TunedKeys("0.08", 7, 1)},
  {"maxslope 0.08, search_depth 6, cluster_maxdist 1", TunedKeys("0.08", 6, 1)},
  {"maxslope 0.08, search_depth 10, cluster_maxdist 0", TunedKeys("0.08", 10, 0)},
  {"maxslope 0.08, search_depth 9, cluster_maxdist 0", TunedKeys("0.08", 9, 0)},
  {"maxslope 0.08, search_depth 8, cluster_maxdist 0", TunedKeys("0.08", 8, 0)},
  {"maxslope 0.08, search_depth 7, cluster_maxdist 0", TunedKeys("0.08", 7, 0)},
  {"maxslope 0.07, search_depth 8, cluster_maxdist 0", TunedKeys("0.07", 8, 0)},
  {"maxslope 0.08, search_depth 8, cluster_maxdist 2", TunedKeys("0.08", 8, 2)},
  {"maxslope 0.07, search_depth 8, cluster_maxdist 1", TunedKeys("0.07", 8, 1)},
  {"maxslope 0.07, search_depth 7, cluster_maxdist 1 (the sample database)",
   TunedKeys("0.07", 7, 1)},
  {"maxslope 0.07, search_depth 6, cluster_maxdist 1", TunedKeys("0.07", 6, 1)},
  {"sample database, 3d_matchcut 3e-5", TunedKeys("0.07", 7, 1) + "CV.mwdc.3d_matchcut = 3e-5"},
  {"sample database, 3d_matchcut 1e-5", TunedKeys("0.07", 7, 1) + "CV.mwdc.3d_matchcut = 1e-5"},
  {"sample database, 3d_matchcut 3e-6", TunedKeys("0.07", 7, 1) + "CV.mwdc.3d_matchcut = 3e-6"},
  {"sample database, 3d_matchcut 1e-6", TunedKeys("0.07", 7, 1) + "CV.mwdc.3d_matchcut = 1e-6"},
  {"sample database, chi2_conflevel 1e-3",
   TunedKeys("0.07", 7, 1) + "CV.mwdc.chi2_conflevel = 1e-3"},
  {"sample database, chi2_conflevel 1e-2",
   TunedKeys("0.07", 7, 1) + "CV.mwdc.chi2_conflevel = 1e-2"},
  {"sample database, u1 v1 x1 required",
   TunedKeys("0.07", 7, 1) +
     "CV.mwdc.u1.required = 1\nCV.mwdc.v1.required = 1\nCV.mwdc.x1.required = 1"},
  {"sample database, maxmiss 0", TunedKeys("0.07", 7, 1) + "CV.mwdc.maxmiss = 0"},
  {"sample database, min_fit_planes 4", TunedKeys("0.07", 7, 1) + "CV.mwdc.min_fit_planes = 4"},
  {"sample database, pairsonly", TunedKeys("0.07", 7, 1) + "CV.mwdc.pairsonly = 1"},
  {"sample database, pairsonly, maxslope 0.1 (wider partner reach)",
   TunedKeys("0.1", 7, 1) + "CV.mwdc.pairsonly = 1"},
  {"pairsonly, maxslope 0.1, search_depth 10, cluster_maxdist 1",
   TunedKeys("0.1", 10, 1) + "CV.mwdc.pairsonly = 1"},
};

// The rows of a candidate: one proton at 5 noise hits per plane with
// efficient planes and with 5 % plane inefficiency, in the main job's mix
// of chamber noise, and without noise.
void CandidateRows(TOxCorvane& arm, const std::vector<PoolTrack>& pool,
                   const Evgen::ChamberGeometry& geo, long nevents, unsigned seed,
                   const TrackSelection& keep = nullptr)
{
  const EventKind kinds[4] = {{1, 5, 0}, {1, 5, 0.05}, {1, 1, 0.05, true}, {1, 0, 0}};
  const char* const names[4] = {"5 noise", "5 noise, 5 %", "replay mix", "clean"};
  for (int i = 0; i < 4; ++i) {
    const Figures f = Measure(arm, pool, geo, kinds[i], nevents, seed, keep);
    std::printf("    %-12s", names[i]);
    PrintFigures(f);
  }
}

const char* const kCandidateHead =
  "  (per candidate: \"5 noise\" 1 proton at 5 noise hits per plane, \"5 noise, 5 %\" the same with 5 % plane\n"
  "  inefficiency, \"replay mix\" the main job's chamber: 1 noise hit per plane, 5 % plane inefficiency,\n"
  "  crosstalk, afterpulses and hits outside the drift window; \"clean\" 1 proton without noise)\n";

void KeyScan(DatabaseVariant& db, const std::vector<PoolTrack>& pool,
             const Evgen::ChamberGeometry& geo, long nevents, unsigned seed)
{
  std::printf("\nCandidate values of the chamber's keys (%ld events per row)\n%s                %s",
              nevents, kCandidateHead, kTableHead);
  for (const Candidate& c : kCandidates) {
    std::printf("  %s\n", c.label.c_str());
    TOxCorvane* arm = db.Arm(c.lines);
    if (arm)
      CandidateRows(*arm, pool, geo, nevents, seed);
    else
      std::printf("    initialisation refused\n");
  }
}

// What selections of the 3D tracks that no key of the chamber offers would
// do, applied to the chamber's tracks afterwards (a removed track frees no
// road, so this is the least they would gain).
void SelectionScan(TOxCorvane& arm, const std::vector<PoolTrack>& pool,
                   const Evgen::ChamberGeometry& geo, long nevents, unsigned seed)
{
  std::printf(
    "\nSelections of the tracks no key offers, applied afterwards, sample database (%ld events per row)\n"
    "%s                %s",
    nevents, kCandidateHead, kTableHead);
  struct Selection {
    const char* label;
    TrackSelection keep;
  };
  auto prob = [](const CorvaneReplay::RecoTrack& r) {
    return r.ndof > 0 ? TMath::Prob(r.chi2, r.ndof) : 0.0;
  };
  const Selection selections[] = {
    {"none", nullptr},
    {"at most one plane missing on the track (ndof >= 7)",
     [](const CorvaneReplay::RecoTrack& r) { return r.ndof >= 7; }},
    {"3D fit chi2 probability >= 1e-3",
     [&](const CorvaneReplay::RecoTrack& r) { return prob(r) >= 1e-3; }},
    {"both", [&](const CorvaneReplay::RecoTrack& r) { return r.ndof >= 7 && prob(r) >= 1e-3; }},
  };
  for (const Selection& sel : selections) {
    std::printf("  %s\n", sel.label);
    CandidateRows(arm, pool, geo, nevents, seed, sel.keep);
  }
}

// Clean single tracks reconstructed at every search depth from 6 to 15, with
// the sample's "maxpat" and with a limit that no event reaches: deep trees
// record more templates per track than the sample's limit allows.
void DepthScan(DatabaseVariant& db, const std::vector<PoolTrack>& pool,
               const Evgen::ChamberGeometry& geo, long nevents, unsigned seed)
{
  std::printf(
    "\nClean single tracks against the search depth (%ld events each; \"rejected\": events over"
    " \"maxpat\")\n",
    nevents);
  std::printf(
    "  depth  maxpat  efficiency  rejected  fakes/event  sigma(x) sigma(dx/dz)  pull widths x, y, dx/dz,"
    " dy/dz   us/event\n");
  struct Limit {
    const char* label;
    const char* lines;
  };
  const Limit limits[2] = {{"sample", ""}, {"none", "\nCV.mwdc.maxpat = 4294967295"}};
  for (int depth = 6; depth <= 15; ++depth) {
    for (const Limit& limit : limits) {
      TOxCorvane* arm = db.Arm("CV.mwdc.search_depth = " + std::to_string(depth) + limit.lines);
      if (!arm) {
        std::printf("  %5d  %-6s  initialisation refused\n", depth, limit.label);
        continue;
      }
      const Figures f = Measure(*arm, pool, geo, {1, 0, 0}, nevents, seed + depth);
      const CorvaneReplay::ReconSummary& s = f.summary;
      std::printf(
        "  %5d  %-6s  %7.3f %%  %6.2f %%  %10.4f  %7.3f mm %7.3f mrad   %5.2f %5.2f %5.2f %5.2f   %8.1f\n",
        depth, limit.label, 100 * s.GetEfficiency(true), f.Percent(f.rejected), s.GetFakeRate(),
        1e3 * s.GetResidual(0).RobustSigma(), 1e3 * s.GetResidual(2).RobustSigma(),
        s.GetPull(0).RobustSigma(), s.GetPull(1).RobustSigma(), s.GetPull(2).RobustSigma(),
        s.GetPull(3).RobustSigma(), f.MicrosecondsPerEvent());
    }
  }
}

} // namespace

int main(int argc, char** argv)
{
  const long nevents = argc > 1 ? std::atol(argv[1]) : 2000;
  const unsigned seed = argc > 2 ? std::atoi(argv[2]) : 1;
  const long depthEvents = argc > 3 ? std::atol(argv[3]) : 1000;
  if (nevents <= 0 || depthEvents < 0) {
    std::fprintf(
      stderr,
      "usage: demo-tracking [events per point > 0] [seed] [depth-scan events per depth >= 0]\n");
    return 2;
  }
  char top[] = "/tmp/demo-tracking-XXXXXX";
  if (!mkdtemp(top))
    return 1;
  TOxMessageLimiter limiter(1);

  std::string dbDir;
  TDatime date;
  const std::vector<PoolTrack> pool = MakePool(top, std::max(100L, nevents / 2), seed, dbDir, date);
  Evgen::ChamberGeometry geo;
  if (!geo.Read(dbDir, date))
    return 1;
  OxDB::SetDBDir(dbDir.c_str());
  TStopwatch clock;
  {
    DatabaseVariant db(dbDir, date);
    TOxCorvane* arm = db.Arm("");
    if (!arm) {
      std::fprintf(stderr, "demo-tracking: initialisation failed\n");
      return 1;
    }
    std::printf(
      "\ndemo-tracking: single protons and pairs from a pool of %zu generated protons\n\n",
      pool.size());
    PrintDefinitions();
    NoiseTable(*arm, pool, geo, nevents, seed);

    std::printf("\nSingle protons without noise\n");
    Measure(*arm, pool, geo, {1, 0, 0}, nevents, seed).summary.Print(std::cout);
    std::printf("\nSingle protons at 5 noise hits per plane\n");
    Measure(*arm, pool, geo, {1, 5, 0}, nevents, seed).summary.Print(std::cout);

    SelectionScan(*arm, pool, geo, nevents, seed);
    KeyScan(db, pool, geo, nevents, seed);
    if (depthEvents > 0)
      DepthScan(db, pool, geo, depthEvents, seed);
  }
  std::printf("\n%.1f s in all\n", clock.RealTime());
  gOxApps->Delete();
  gSystem->Exec((std::string("rm -rf ") + top).c_str());
  return 0;
}
