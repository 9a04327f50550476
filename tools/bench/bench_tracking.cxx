// bench_tracking: reconstruction time per event of the Corvane chamber and
// optics on generated runs, split into clearing the previous event, decode
// (with hit-pattern filling), tree search, road building, road fits, 3D
// matching and fit, and optics, against the number of random
// noise hits per plane; then the full replay rate through the analyzer
// against the bare event loop (read and decode) on the same raw data.
// Usage: bench_tracking [events=100] [repetitions=3] [noise hits per plane...=0 5 20 50]
// The replay rates are measured on the runs with at most 5 noise hits per
// plane (on the first run when there is none).

#include "ArmSetup.h"
#include "EventGenerator.h"
#include "MessageLimiter.h"

#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxRawReader.h"
#include "TOxRun.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include "TDatime.h"
#include "TList.h"
#include "TSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

double Microseconds(Clock::time_point a, Clock::time_point b)
{
  return std::chrono::duration<double, std::micro>(b - a).count();
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The sample database with a hit limit high enough that noisy events are
// reconstructed rather than rejected.
std::string WriteSourceDB(const std::string& dir)
{
  const std::string db = dir + "/sourcedb";
  gSystem->mkdir(db.c_str(), kTRUE);
  gSystem->Exec(("cp " + std::string(CORVANE_SAMPLE_DB) + "/*.dat " + db).c_str());
  std::ofstream(db + "/db_CV.mwdc.dat", std::ios::app) << "\nCV.mwdc.maxhits = 1000\n";
  return db;
}

struct Run {
  std::string dir;
  std::vector<std::unique_ptr<TOxEvData>> events;
  TDatime date;
};

Run Generate(const std::string& top, const std::string& sourceDB, double noise, long nevents)
{
  Run run;
  run.dir = top + "/noise" + std::to_string(int(noise));
  Evgen::GeneratorConfig config;
  config.run = 1;
  config.nevents = nevents;
  config.outdir = run.dir;
  config.sourceDB = sourceDB;
  config.chamberNoise.randomHits = noise > 0;
  config.chamberNoise.randomPerPlane = noise;
  Evgen::EventGenerator gen(config);
  std::ofstream devnull("/dev/null");
  if (!gen.Init() || !gen.Run()) {
    std::fprintf(stderr, "bench_tracking: generating %s failed\n", run.dir.c_str());
    std::exit(1);
  }
  TOxRawReader reader;
  reader.Open(gen.GetSegmentFiles().front().c_str());
  for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
    if (r != TOxRawReader::kEvent) continue;
    auto ev = std::make_unique<TOxEvData>();
    if (ev->LoadEvent(reader.GetRecord(), reader.GetRecordLength()) == 0) run.events.push_back(std::move(ev));
  }
  run.date.Set(reader.GetRunDate(), kFALSE);
  return run;
}

double VarSum(const char* const names[3])
{
  double s = 0;
  for (int i = 0; i < 3; ++i) {
    TOxVar* var = gOxVars->FindByName(names[i]);
    if (var) s += var->GetValue();
  }
  return s;
}

enum EStage { kClear, kDecode, kSearch, kRoads, kFits, k3D, kOptics, kTotal, kNstages };
const char* const kStageNames[kNstages] = {"clear", "decode", "tree search", "roads", "road fits",
                                           "3D match+fit", "optics", "total"};

// Mean time per event and stage for one pass over the events.
std::vector<double> TimeStages(TOxCorvane& arm, const Run& run)
{
  static const char* const search[3] = {"CV.mwdc.u.t_rindle", "CV.mwdc.v.t_rindle", "CV.mwdc.x.t_rindle"};
  static const char* const roads[3] = {"CV.mwdc.u.t_roads", "CV.mwdc.v.t_roads", "CV.mwdc.x.t_roads"};
  static const char* const fits[3] = {"CV.mwdc.u.t_fit", "CV.mwdc.v.t_fit", "CV.mwdc.x.t_fit"};
  std::vector<double> sum(kNstages, 0.);
  for (const auto& ev : run.events) {
    const Clock::time_point t0 = Clock::now();
    arm.Clear();
    const Clock::time_point tc = Clock::now();
    arm.Decode(*ev);
    const Clock::time_point t1 = Clock::now();
    arm.CoarseTrack();
    const Clock::time_point t2 = Clock::now();
    arm.CoarseReconstruct();
    arm.Track();
    arm.Reconstruct();
    const Clock::time_point t3 = Clock::now();
    const double s = VarSum(search), r = VarSum(roads), f = VarSum(fits);
    sum[kClear] += Microseconds(t0, tc);
    sum[kDecode] += Microseconds(tc, t1);
    sum[kSearch] += s;
    sum[kRoads] += r;
    sum[kFits] += f;
    sum[k3D] += std::max(0., Microseconds(t1, t2) - s - r - f);
    sum[kOptics] += Microseconds(t2, t3);
    sum[kTotal] += Microseconds(t0, t3);
  }
  for (double& v : sum) v /= run.events.size();
  return sum;
}

double ReadOnlyRate(const std::string& file)
{
  TOxRawReader reader;
  TOxEvData evdata;
  reader.Open(file.c_str());
  const Clock::time_point t0 = Clock::now();
  unsigned n = 0;
  for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext())
    if (r == TOxRawReader::kEvent && evdata.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) == 0) ++n;
  return n / (Microseconds(t0, Clock::now()) * 1e-6);
}

// odef: the output definition, e.g. "block CV.*" for every variable of the arm
double ReplayRate(const Run& run, const std::string& odefText)
{
  OxDB::SetDBDir((run.dir + "/DB").c_str());
  CorvaneReplay::BuildArm();
  const std::string odef = run.dir + "/bench.odef";
  std::ofstream(odef) << odefText << "\n";
  auto* analyzer = new TOxAnalyzer;
  analyzer->SetOutputFileName((run.dir + "/replay.root").c_str());
  analyzer->SetOutputDefinitionFile(odef.c_str());
  analyzer->SetEventStep(0);
  TOxRun raw((run.dir + "/r58213_1.dat.0").c_str());
  analyzer->ProcessRun(&raw);
  const double rate = analyzer->GetRate();
  analyzer->Finish();
  gOxApps->Delete();
  delete analyzer;
  return rate;
}

} // namespace

int main(int argc, char** argv)
{
  const long nevents = argc > 1 ? std::atol(argv[1]) : 100;
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  char top[] = "/tmp/bench-tracking-XXXXXX";
  if (!mkdtemp(top)) return 1;
  CorvaneReplay::MessageLimiter limiter(0);
  const std::string sourceDB = WriteSourceDB(top);
  std::vector<double> noises = {0, 5, 20, 50};
  if (argc > 3) {
    noises.clear();
    for (int i = 3; i < argc; ++i) noises.push_back(std::atof(argv[i]));
  }

  std::printf("%-32s", "noise hits per plane");
  for (double n : noises) std::printf(" %10.0f", n);
  std::printf("  unit\n");
  std::vector<std::vector<double>> table(kNstages);
  std::list<std::pair<double, Run>> replayRuns;  // (noise, run); Run moves only
  for (double noise : noises) {
    Run run = Generate(top, sourceDB, noise, nevents);
    OxDB::SetDBDir((run.dir + "/DB").c_str());
    TOxCorvane* arm = CorvaneReplay::BuildArm();
    if (arm->Init(run.date) != 0) {
      std::fprintf(stderr, "bench_tracking: initialisation failed\n");
      return 1;
    }
    std::vector<std::vector<double>> passes(kNstages);
    for (int r = 0; r < reps; ++r) {
      const std::vector<double> t = TimeStages(*arm, run);
      for (int s = 0; s < kNstages; ++s) passes[s].push_back(t[s]);
    }
    for (int s = 0; s < kNstages; ++s) table[s].push_back(Median(passes[s]));
    gOxApps->Delete();
    if (noise <= 5 || replayRuns.empty()) replayRuns.emplace_back(noise, std::move(run));
  }
  for (int s = 0; s < kNstages; ++s) {
    std::printf("%-32s", kStageNames[s]);
    for (double v : table[s]) std::printf(" %10.1f", v);
    std::printf("  us/event\n");
  }

  for (const auto& [noise, run] : replayRuns) {
    std::vector<double> bare, full, tracks;
    const std::string raw = run.dir + "/r58213_1.dat.0";
    for (int r = 0; r < reps; ++r) {
      bare.push_back(ReadOnlyRate(raw));
      full.push_back(ReplayRate(run, "block CV.*"));
      tracks.push_back(ReplayRate(run, "block CV.tr.*"));
    }
    std::printf("\n%g noise hits per plane\n", noise);
    std::printf("  %-48s %10.0f %10s\n", "bare loop: read + decode", Median(bare), "events/s");
    std::printf("  %-48s %10.0f %10s\n", "replay writing every CV variable", Median(full), "events/s");
    std::printf("  %-48s %10.0f %10s\n", "replay writing the track variables CV.tr.*", Median(tracks), "events/s");
  }
  gSystem->Exec((std::string("rm -rf ") + top).c_str());
  return 0;
}
