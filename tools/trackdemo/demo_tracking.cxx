// demo-tracking: the tree-search chamber and the analytical optics on
// generated events with 0 to 3 protons and 0 to 20 random noise hits per
// plane. The protons are drawn from a generated run (real kinematics through
// the magnet), combined into events by the generator's chamber model, and
// reconstructed as the replay does; the program prints the single-track
// efficiency, the fake-track rate, residuals and pulls of the chamber's
// track, and the target quantities after the optics against the truth.
// Then it scans "search_depth" 6 to 15 on clean single tracks: efficiency,
// fakes, resolution and pulls of every accepted depth.
// Usage: demo-tracking [events=10000] [seed=1] [scan events per depth=1000]

#include "ArmSetup.h"
#include "ChamberHits.h"
#include "EventGenerator.h"
#include "MessageLimiter.h"
#include "ReconSummary.h"
#include "TruthReader.h"

#include "MWDC.h"
#include "Projection.h"
#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxRawWriter.h"

#include "TList.h"
#include "TRandom3.h"
#include "TStopwatch.h"
#include "TSystem.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kMaxTracks = 3;
const int kMaxNoise = 20;

struct PoolTrack {
  Evgen::TrackAtDetector line;     // what the chamber sees
  CorvaneReplay::TrueTrack truth;  // with the target quantities
};

// Every coincidence proton of a clean generated run.
std::vector<PoolTrack> MakePool(const std::string& dir, long nevents, unsigned seed, std::string& dbDir,
                                TDatime& date)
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

// One chamber model per noise level, each with its own random streams.
std::vector<std::unique_ptr<Evgen::ChamberHits>> MakeChambers(const Evgen::ChamberGeometry& geo, unsigned seed)
{
  std::vector<std::unique_ptr<Evgen::ChamberHits>> chambers;
  for (int n = 0; n <= kMaxNoise; ++n) {
    Evgen::ChamberNoise noise;
    noise.randomHits = n > 0;
    noise.randomPerPlane = n;
    chambers.push_back(std::make_unique<Evgen::ChamberHits>(geo, noise, Evgen::ChamberTiming(), seed + 7 * n));
  }
  return chambers;
}

void PrintLine(const char* what, const CorvaneReplay::ReconSummary& s)
{
  std::printf("  %-34s %7ld events  efficiency %7.3f %%  (%ld of %ld)  fakes/event %.4f\n", what, s.GetEvents(),
              100 * s.GetEfficiency(true), s.GetFoundTracks(true), s.GetTrueTracks(true), s.GetFakeRate());
}

/// Raw events of chosen pool tracks through one chamber model, as the
/// decoder sees them; the buffers are reused from event to event.
class EventMaker {
public:
  const TOxEvData& Make(Evgen::ChamberHits& chamber, long evnum, const std::vector<const PoolTrack*>& tracks)
  {
    fRaw.Reset(1, evnum);
    chamber.StartEvent();
    for (size_t k = 0; k < tracks.size(); ++k) chamber.AddTrack(k, tracks[k]->line);
    chamber.FinishEvent(fRaw);
    fRaw.Serialize(fRecord);
    fEvdata.LoadEvent(fRecord.data(), fRecord.size());
    return fEvdata;
  }

private:
  TOxRawEvent fRaw;
  std::vector<uint32_t> fRecord;
  TOxEvData fEvdata;
};

// Reconstructs one event as the replay does (the arm is in gOxApps);
// returns the seconds it took.
double Reconstruct(const TOxEvData& evdata)
{
  TStopwatch reco;
  TOxAnalyzer::AnalyzeEvent(evdata); // the arm is in gOxApps
  return reco.RealTime();
}

// Clean single tracks reconstructed at every accepted search depth; the
// chamber's database gets the depth appended (later lines win) and the arm
// is built and initialised anew for each.
void DepthScan(const std::string& dbDir, const TDatime& date, const std::vector<PoolTrack>& pool,
               Evgen::ChamberHits& chamber, long nevents, unsigned seed)
{
  const std::string file = dbDir + "/db_CV.mwdc.dat";
  std::string original;
  {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    original = text.str();
  }
  std::printf("\nClean single tracks against the search depth (%ld events each)\n", nevents);
  std::printf("  depth  efficiency     fakes/event  sigma(x) sigma(dx/dz)  pull widths x, y, dx/dz, dy/dz"
              "   us/event  over maxpat  no road u, v, x\n");
  EventMaker maker;
  for (int depth = 6; depth <= 15; ++depth) {
    std::ofstream(file) << original << "\nCV.mwdc.search_depth = " << depth << "\n";
    gOxApps->Delete();
    TOxCorvane* arm = CorvaneReplay::BuildArm();
    if (arm->Init(date) != 0) {
      std::printf("  %5d  initialisation refused\n", depth);
      continue;
    }
    TRandom3 rng(seed + depth);
    CorvaneReplay::ReconSummary summary;
    double seconds = 0;
    const auto* mwdc = static_cast<Rindle::MWDC*>(arm->GetDetector("mwdc"));
    long overLimit = 0, noRoad[Rindle::kTypeEnd] = {};
    for (long ev = 0; ev < nevents; ++ev) {
      const PoolTrack& p = pool[rng.Integer(pool.size())];
      seconds += Reconstruct(maker.Make(chamber, ev + 1, {&p}));
      summary.AddEvent(CorvaneReplay::ArmTracks(*arm), {p.truth});
      overLimit += mwdc->GetFailNpat() != 0;
      for (Rindle::EProjType t = Rindle::kTypeBegin; t < Rindle::kTypeEnd; ++t)
        noRoad[t] += mwdc->GetProjection(t)->GetNgoodRoads() == 0;
    }
    std::printf("  %5d  %7.3f %%  %10.4f  %7.3f mm %7.3f mrad   %5.2f %5.2f %5.2f %5.2f   %8.1f  %10ld  %ld %ld %ld\n",
                depth,
                100 * summary.GetEfficiency(true), summary.GetFakeRate(), 1e3 * summary.GetResidual(0).RobustSigma(),
                1e3 * summary.GetResidual(2).RobustSigma(), summary.GetPull(0).RobustSigma(),
                summary.GetPull(1).RobustSigma(), summary.GetPull(2).RobustSigma(),
                summary.GetPull(3).RobustSigma(), 1e6 * seconds / nevents, overLimit, noRoad[Rindle::kUPlane],
                noRoad[Rindle::kVPlane], noRoad[Rindle::kXPlane]);
  }
  std::ofstream(file) << original;
}

} // namespace

int main(int argc, char** argv)
{
  const long nevents = argc > 1 ? std::atol(argv[1]) : 10000;
  const unsigned seed = argc > 2 ? std::atoi(argv[2]) : 1;
  const long scanEvents = argc > 3 ? std::atol(argv[3]) : 1000;
  char top[] = "/tmp/demo-tracking-XXXXXX";
  if (!mkdtemp(top)) return 1;
  CorvaneReplay::MessageLimiter limiter(1);

  std::string dbDir;
  TDatime date;
  const std::vector<PoolTrack> pool = MakePool(top, std::max(100L, nevents / 2), seed, dbDir, date);
  Evgen::ChamberGeometry geo;
  if (!geo.Read(dbDir, date)) return 1;
  auto chambers = MakeChambers(geo, seed);

  OxDB::SetDBDir(dbDir.c_str());
  TOxCorvane* arm = CorvaneReplay::BuildArm();
  if (arm->Init(date) != 0) {
    std::fprintf(stderr, "demo-tracking: initialisation failed\n");
    return 1;
  }

  TRandom3 rng(seed);
  CorvaneReplay::ReconSummary all, single[4];  // single tracks at noise 0, 1-5, 6-10, 11-20
  const char* const singleNames[4] = {"1 track, no noise", "1 track, 1-5 noise/plane", "1 track, 6-10 noise/plane",
                                      "1 track, 11-20 noise/plane"};
  CorvaneReplay::ReconSummary byTracks[kMaxTracks + 1];
  EventMaker maker;
  std::vector<const PoolTrack*> chosen;
  TStopwatch clock;
  double recoSeconds = 0;
  for (long ev = 0; ev < nevents; ++ev) {
    const int ntracks = rng.Integer(kMaxTracks + 1);
    const int noise = rng.Integer(kMaxNoise + 1);
    Evgen::ChamberHits& chamber = *chambers[noise];
    CorvaneReplay::TrueTracks truth;
    chosen.clear();
    for (int k = 0; k < ntracks; ++k) {
      chosen.push_back(&pool[rng.Integer(pool.size())]);
      truth.push_back(chosen.back()->truth);
    }
    recoSeconds += Reconstruct(maker.Make(chamber, ev + 1, chosen));
    const CorvaneReplay::RecoTracks tracks = CorvaneReplay::ArmTracks(*arm);
    all.AddEvent(tracks, truth);
    byTracks[ntracks].AddEvent(tracks, truth);
    if (ntracks == 1) single[noise == 0 ? 0 : noise <= 5 ? 1 : noise <= 10 ? 2 : 3].AddEvent(tracks, truth);
  }
  clock.Stop();

  std::printf("\ndemo-tracking: %ld events, 0-%d protons and 0-%d random hits per plane each\n", nevents, kMaxTracks,
              kMaxNoise);
  std::printf("  pool of %zu generated protons; reconstruction %.1f us/event on average (%.1f s in all)\n\n",
              pool.size(), 1e6 * recoSeconds / nevents, clock.RealTime());
  std::printf("Single-track efficiency (tracks with every plane hit) and fakes\n");
  for (int i = 0; i < 4; ++i) PrintLine(singleNames[i], single[i]);
  for (int k = 0; k <= kMaxTracks; ++k) {
    const std::string what = std::to_string(k) + " protons, any noise";
    PrintLine(what.c_str(), byTracks[k]);
  }
  std::printf("\nAll events\n");
  all.Print(std::cout);
  std::printf("\nSingle tracks without noise\n");
  single[0].Print(std::cout);
  if (scanEvents > 0) DepthScan(dbDir, date, pool, *chambers[0], scanEvents, seed);
  gOxApps->Delete();
  gSystem->Exec((std::string("rm -rf ") + top).c_str());
  return 0;
}
