// bench_tracking: reconstruction cost per event of the Corvane chamber on the
// frozen tracking reference (tools/bench/data/tracking_ref), after checking
// that the chamber still gives the reference's results.
//
//   bench_tracking [events=200] [repetitions=3] [noise hits per plane...=0 1 2 5 10 20]
//     1. Identity check: the reference's raw runs are dumped again by
//        tracking_reference and compared with its reference.txt line by line
//        (search statistics, roads, tracks); numbers agree when they differ
//        by at most 1e-12 of the larger magnitude. A difference is printed
//        with its run, event and field, and the program exits with 1 before
//        any figure.
//     2. Figures per noise level, medians over the repetitions: the chamber
//        alone by stage (clear, decode with hit patterns, tree search, roads,
//        road fits, 3D match and fit) and in total, then the whole arm's
//        event (chamber, trigger plane, optics); then, for the runs with at
//        most 5 noise hits per plane, the replay rate through the analyzer
//        against the bare event loop, writing every CV variable, the
//        production output (scripts/replay_phys.odef) and the track
//        variables CV.tr.* alone. The replay here is the Corvane arm alone:
//        of the production output it writes CV.tr.* and CV.tp.*; the golden
//        track, the other arms, the decoder data and the kinematics that
//        replay_phys adds are timed by bench_replaykit.
//   bench_tracking --check
//     the identity check alone (ctest runs it as TrackingReference.IdentityCheck);
//   bench_tracking --chamber-only <noise hits per plane> [events=200] [passes=1]
//     runs the chamber's stages alone over the same events, once to fill the
//     storage the chamber reuses and then <passes> times, without timing;
//     under callgrind (tools/bench/callgrind_tracking.sh) only those passes
//     are instrumented. It prints the resident memory after the first pass
//     and at the end: with many passes, whether the event loop leaks.
//
// The events: the reference's stored runs where it has the noise level (0,
// 2, 5, 10), otherwise a run generated with seed 1 from the reference's
// database; always the first <events> events. The figures use the
// reference's database, or with --db a copy of another one (e.g. db/sample)
// with "CV.mwdc.maxhits = 1000" appended, so that noisy events are tracked.

#include "ArmSetup.h"
#include "EventGenerator.h"
#include "MWDC.h"

#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxMessageLimiter.h"
#include "TOxRawReader.h"
#include "TOxRun.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include "TClonesArray.h"
#include "TDatime.h"
#include "TList.h"
#include "TSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Under callgrind with --instr-atstart=no only the counted pass is
// instrumented; without valgrind's header the mode just runs.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

typedef std::chrono::steady_clock Clock;

const std::string kReferenceDir = CORVANE_TRACKING_REF;
const std::string kReferenceDB = kReferenceDir + "/DB";
std::string gFiguresDB = kReferenceDB; // the database of the figures (--db)
const std::string kReferenceDump = kReferenceDir + "/reference.txt";
// the production output definition, in the source tree beside the reference
const std::string kProductionOdef =
  std::filesystem::path(kReferenceDir + "/../../../../scripts/replay_phys.odef")
    .lexically_normal()
    .string();
const double kTolerance = 1e-12; // relative, of the larger magnitude

double Microseconds(Clock::time_point a, Clock::time_point b)
{
  return std::chrono::duration<double, std::micro>(b - a).count();
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

//---------------------------------------------------------------------------
// Identity check

std::vector<std::string> ReadLines(const std::string& file)
{
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& line)
{
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

// The name of field i (from 0, the record letter) of a dump line.
std::string FieldName(const std::string& kind, size_t i)
{
  static const std::vector<std::pair<std::string, std::vector<const char*>>> names = {
    {"E", {"E", "run", "event", "fail.nhits", "fail.npat", "ncombos", "nfits", "ntracks"}},
    {"P",
     {"P", "projection", "n_hits", "n_test", "n_pat", "n_roads", "n_dupl", "n_badfits", "nroads",
      "ngood"}},
    {"R",
     {"R", "projection", "road", "rd.pos", "rd.slope", "rd.chi2", "rd.dof", "rd.good", "rd.nfits"}},
    {"T",
     {"T", "track", "x", "y", "th", "ph", "chi2", "ndof", "p", "dp", "tg_y", "tg_th", "tg_ph"}}};
  for (const auto& entry : names)
    if (entry.first == kind && i < entry.second.size())
      return entry.second[i];
  return "field " + std::to_string(i);
}

bool ParseNumber(const std::string& word, double& value)
{
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end && *end == '\0' && end != word.c_str();
}

// Empty when the lines agree; otherwise the first field that differs.
std::string LineDifference(const std::string& expected, const std::string& found)
{
  if (expected == found)
    return "";
  const std::vector<std::string> e = Split(expected), f = Split(found);
  if (e.empty() || f.empty() || e[0] != f[0])
    return "a different record";
  if (e.size() != f.size())
    return "a different number of fields";
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] == f[i])
      continue;
    double a, b;
    if (ParseNumber(e[i], a) && ParseNumber(f[i], b) &&
        std::fabs(a - b) <= kTolerance * std::max(std::fabs(a), std::fabs(b)))
      continue;
    return FieldName(e[0], i) + " is " + f[i] + ", expected " + e[i];
  }
  return "";
}

// The reference's runs, in the order its dump holds them.
std::vector<std::string> ReferenceRuns(const std::vector<std::string>& dump)
{
  std::vector<std::string> runs;
  for (const std::string& line : dump) {
    const std::vector<std::string> w = Split(line);
    if (w.size() > 1 && w[0] == "E" && std::find(runs.begin(), runs.end(), w[1]) == runs.end())
      runs.push_back(w[1]);
  }
  return runs;
}

// Dumps the reference runs with the code as built and compares; prints the
// first difference and returns false when there is one.
bool CheckAgainstReference(const std::string& top)
{
  const std::vector<std::string> expected = ReadLines(kReferenceDump);
  const std::vector<std::string> runs = ReferenceRuns(expected);
  if (runs.empty()) {
    std::fprintf(stderr, "bench_tracking: no reference runs in %s\n", kReferenceDump.c_str());
    return false;
  }
  const std::string dump = top + "/dump.txt";
  std::string command =
    std::string(CORVANE_TRACKING_REFERENCE_TOOL) + " dump " + kReferenceDB + " " + dump;
  for (const std::string& run : runs)
    command += " " + kReferenceDir + "/" + run;
  command += " > " + top + "/dump.log 2>&1";
  if (gSystem->Exec(command.c_str()) != 0) {
    std::fprintf(stderr,
                 "bench_tracking: dumping the reference runs failed (%s; see %s/dump.log)\n",
                 command.c_str(), top.c_str());
    return false;
  }
  const std::vector<std::string> found = ReadLines(dump);
  std::string event = "before the first event";
  for (size_t i = 0; i < std::max(expected.size(), found.size()); ++i) {
    if (i < expected.size() && expected[i].compare(0, 2, "E ") == 0) {
      const std::vector<std::string> w = Split(expected[i]);
      event = w.size() > 2 ? w[1] + " event " + w[2] : expected[i];
    }
    const std::string difference = i >= expected.size() ? "a line more than the reference"
                                   : i >= found.size()  ? "a line missing"
                                                        : LineDifference(expected[i], found[i]);
    if (difference.empty())
      continue;
    std::fprintf(
      stderr,
      "bench_tracking: the chamber's results differ from the frozen reference %s, line %zu (%s): %s\n"
      "  reference: %s\n  now:       %s\n",
      kReferenceDump.c_str(), i + 1, event.c_str(), difference.c_str(),
      i < expected.size() ? expected[i].c_str() : "(none)",
      i < found.size() ? found[i].c_str() : "(none)");
    return false;
  }
  std::printf(
    "identity check: %zu runs, %zu lines identical to the frozen reference (tolerance %g relative)\n\n",
    runs.size(), expected.size(), kTolerance);
  return true;
}

//---------------------------------------------------------------------------
// Events

struct Run {
  double noise = 0;
  std::string rawFile;
  std::vector<std::unique_ptr<TOxEvData>> events;
  TDatime date;
};

void ReadEvents(Run& run, long nevents)
{
  TOxRawReader reader;
  if (!reader.Open(run.rawFile.c_str())) {
    std::fprintf(stderr, "bench_tracking: cannot open %s\n", run.rawFile.c_str());
    std::exit(1);
  }
  for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF && long(run.events.size()) < nevents;
       r = reader.ReadNext()) {
    if (r != TOxRawReader::kEvent)
      continue;
    auto ev = std::make_unique<TOxEvData>();
    if (ev->LoadEvent(reader.GetRecord(), reader.GetRecordLength()) == 0)
      run.events.push_back(std::move(ev));
  }
  run.date.Set(reader.GetRunDate(), kFALSE);
}

// The reference's stored run of this noise level, or one generated from its
// database.
Run GetRun(const std::string& top, double noise, long nevents)
{
  Run run;
  run.noise = noise;
  const std::string stored = kReferenceDir + "/noise" + std::to_string(int(noise)) + ".dat";
  if (noise == int(noise) && !gSystem->AccessPathName(stored.c_str())) {
    run.rawFile = stored;
  } else {
    Evgen::GeneratorConfig config;
    config.run = 1;
    config.seed = 1;
    config.nevents = nevents;
    config.outdir = top + "/noise" + std::to_string(noise);
    config.sourceDB = kReferenceDB;
    config.chamberNoise.randomHits = noise > 0;
    config.chamberNoise.randomPerPlane = noise;
    Evgen::EventGenerator gen(config);
    if (!gen.Init() || !gen.Run() || gen.GetSegmentFiles().empty()) {
      std::fprintf(stderr, "bench_tracking: generating %g noise hits per plane failed\n", noise);
      std::exit(1);
    }
    run.rawFile = gen.GetSegmentFiles().front();
  }
  ReadEvents(run, nevents);
  return run;
}

TOxCorvane* BuildArm(const Run& run)
{
  OxDB::SetDBDir(gFiguresDB.c_str());
  TOxCorvane* arm = CorvaneReplay::BuildArm();
  if (arm->Init(run.date) != 0) {
    std::fprintf(stderr, "bench_tracking: initialisation failed\n");
    std::exit(1);
  }
  return arm;
}

Rindle::MWDC& Chamber(TOxCorvane& arm)
{
  return *static_cast<Rindle::MWDC*>(arm.GetDetector("mwdc"));
}

//---------------------------------------------------------------------------
// The chamber's stages without timing, for instruction counts

void ChamberEvent(Rindle::MWDC& chamber, TClonesArray& tracks, const TOxEvData& ev)
{
  tracks.Clear("C");
  chamber.Clear();
  chamber.Decode(ev);
  chamber.CoarseTrack(tracks);
}

void ChamberPass(Rindle::MWDC& chamber, TClonesArray& tracks, const Run& run)
{
  for (const auto& ev : run.events)
    ChamberEvent(chamber, tracks, *ev);
}

// The resident set of the process (MB); 0 when /proc does not tell.
double ResidentMegabytes()
{
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident))
    return 0;
  return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

int ChamberOnly(const std::string& top, double noise, long nevents, long passes)
{
  const Run run = GetRun(top, noise, nevents);
  TOxCorvane* arm = BuildArm(run);
  Rindle::MWDC& chamber = Chamber(*arm);
  ChamberPass(chamber, *arm->GetTracks(), run); // fills the storage the chamber reuses
  const double before = ResidentMegabytes();
  CALLGRIND_START_INSTRUMENTATION;
  for (long p = 0; p < passes; ++p)
    ChamberPass(chamber, *arm->GetTracks(), run);
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf(
    "chamber-only: %zu events, %g noise hits per plane, %ld passes; resident %.1f MB after the first pass, "
    "%.1f MB after the last\n",
    run.events.size() * passes, noise, passes, before, ResidentMegabytes());
  gOxApps->Delete();
  return 0;
}

//---------------------------------------------------------------------------
// Timing

double VarSum(const char* const names[3])
{
  double s = 0;
  for (int i = 0; i < 3; ++i) {
    TOxVar* var = gOxVars->FindByName(names[i]);
    if (var)
      s += var->GetValue();
  }
  return s;
}

enum EStage { kClear, kDecode, kSearch, kRoads, kFits, k3D, kChamber, kArm, kNstages };
const char* const kStageNames[kNstages] = {
  "clear",     "decode + hit patterns", "tree search",   "roads",
  "road fits", "3D match + fit",        "chamber total", "whole arm (+ trigger plane, optics)"};

// Mean time per event and stage for one pass over the events: the chamber
// alone, then the whole arm as the analyzer calls it.
std::vector<double> TimeStages(TOxCorvane& arm, const Run& run)
{
  static const char* const search[3] = {"CV.mwdc.u.t_rindle", "CV.mwdc.v.t_rindle",
                                        "CV.mwdc.x.t_rindle"};
  static const char* const roads[3] = {"CV.mwdc.u.t_roads", "CV.mwdc.v.t_roads",
                                       "CV.mwdc.x.t_roads"};
  static const char* const fits[3] = {"CV.mwdc.u.t_fit", "CV.mwdc.v.t_fit", "CV.mwdc.x.t_fit"};
  Rindle::MWDC& chamber = Chamber(arm);
  TClonesArray& tracks = *arm.GetTracks();
  std::vector<double> sum(kNstages, 0.);
  for (const auto& ev : run.events) {
    tracks.Clear("C");
    const Clock::time_point t0 = Clock::now();
    chamber.Clear();
    const Clock::time_point t1 = Clock::now();
    chamber.Decode(*ev);
    const Clock::time_point t2 = Clock::now();
    chamber.CoarseTrack(tracks);
    const Clock::time_point t3 = Clock::now();
    const double s = VarSum(search), r = VarSum(roads), f = VarSum(fits);
    sum[kClear] += Microseconds(t0, t1);
    sum[kDecode] += Microseconds(t1, t2);
    sum[kSearch] += s;
    sum[kRoads] += r;
    sum[kFits] += f;
    sum[k3D] += std::max(0., Microseconds(t2, t3) - s - r - f);
    sum[kChamber] += Microseconds(t0, t3);
  }
  for (const auto& ev : run.events) {
    const Clock::time_point t0 = Clock::now();
    arm.Clear();
    arm.Decode(*ev);
    arm.CoarseTrack();
    arm.CoarseReconstruct();
    arm.Track();
    arm.Reconstruct();
    sum[kArm] += Microseconds(t0, Clock::now());
  }
  for (double& v : sum)
    v /= run.events.size();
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
    if (r == TOxRawReader::kEvent &&
        evdata.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) == 0)
      ++n;
  return n / (Microseconds(t0, Clock::now()) * 1e-6);
}

// An output definition written into top/name, e.g. "block CV.*" for every
// variable of the arm; its path.
std::string WriteOdef(const std::string& top, const std::string& name, const std::string& odefText)
{
  const std::string odef = top + "/" + name;
  std::ofstream(odef) << odefText << "\n";
  return odef;
}

double ReplayRate(const Run& run, const std::string& top, const std::string& odef)
{
  OxDB::SetDBDir(gFiguresDB.c_str());
  CorvaneReplay::BuildArm();
  auto* analyzer = new TOxAnalyzer;
  analyzer->SetOutputFileName((top + "/replay.root").c_str());
  analyzer->SetOutputDefinitionFile(odef.c_str());
  analyzer->SetEventStep(0);
  TOxRun raw(run.rawFile.c_str());
  analyzer->ProcessRun(&raw);
  const double rate = analyzer->GetRate();
  analyzer->Finish();
  gOxApps->Delete();
  delete analyzer;
  return rate;
}

int Figures(const std::string& top, long nevents, int reps, const std::vector<double>& noises)
{
  if (gSystem->AccessPathName(kProductionOdef.c_str())) {
    std::fprintf(stderr, "bench_tracking: no production output definition %s\n",
                 kProductionOdef.c_str());
    return 1;
  }
  std::vector<std::vector<double>> table(kNstages);
  std::list<Run> replayRuns;
  for (double noise : noises) {
    Run run = GetRun(top, noise, nevents);
    TOxCorvane* arm = BuildArm(run);
    std::vector<std::vector<double>> passes(kNstages);
    for (int r = 0; r < reps; ++r) {
      const std::vector<double> t = TimeStages(*arm, run);
      for (int s = 0; s < kNstages; ++s)
        passes[s].push_back(t[s]);
    }
    for (int s = 0; s < kNstages; ++s)
      table[s].push_back(Median(passes[s]));
    gOxApps->Delete();
    if (noise <= 5 || replayRuns.empty())
      replayRuns.push_back(std::move(run));
  }
  std::printf("%-38s", "noise hits per plane");
  for (double n : noises)
    std::printf(" %9g", n);
  std::printf("  unit\n");
  for (int s = 0; s < kNstages; ++s) {
    std::printf("%-38s", kStageNames[s]);
    for (double v : table[s])
      std::printf(" %9.1f", v);
    std::printf("  us/event\n");
  }

  const std::string everyCV = WriteOdef(top, "every_cv.odef", "block CV.*");
  const std::string trackOdef = WriteOdef(top, "tracks.odef", "block CV.tr.*");
  for (const Run& run : replayRuns) {
    std::vector<double> bare, full, production, tracks;
    for (int r = 0; r < reps; ++r) {
      bare.push_back(ReadOnlyRate(run.rawFile));
      full.push_back(ReplayRate(run, top, everyCV));
      production.push_back(ReplayRate(run, top, kProductionOdef));
      tracks.push_back(ReplayRate(run, top, trackOdef));
    }
    std::printf("\n%g noise hits per plane\n", run.noise);
    std::printf("  %-60s %10.0f %10s\n", "bare loop: read + decode", Median(bare), "events/s");
    std::printf("  %-60s %10.0f %10s\n", "replay writing every CV variable", Median(full),
                "events/s");
    std::printf("  %-60s %10.0f %10s\n", "replay writing the production output (replay_phys.odef)",
                Median(production), "events/s");
    std::printf("  %-60s %10.0f %10s\n", "replay writing the track variables CV.tr.*",
                Median(tracks), "events/s");
  }
  std::printf("\n(the Corvane arm alone: of replay_phys.odef it writes CV.tr.* and CV.tp.*; "
              "bench_replaykit times the whole replay_phys)\n");
  return 0;
}

int Usage()
{
  std::fprintf(
    stderr,
    "usage: bench_tracking --check\n"
    "       bench_tracking [--db <dir>] [events=200] [repetitions=3] [noise hits per plane...="
    "0 1 2 5 10 20]\n"
    "       bench_tracking [--db <dir>] --chamber-only <noise hits per plane> [events=200] "
    "[passes=1]\n");
  return 2;
}

// A copy of the database in dir with a hit limit high enough that noisy
// events are reconstructed rather than rejected.
bool UseDatabase(const std::string& dir, const std::string& top)
{
  if (gSystem->AccessPathName((dir + "/db_CV.mwdc.dat").c_str())) {
    std::fprintf(stderr, "bench_tracking: no db_CV.mwdc.dat in %s\n", dir.c_str());
    return false;
  }
  gFiguresDB = top + "/db";
  std::error_code error;
  std::filesystem::create_directories(gFiguresDB, error);
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() != ".dat" || !entry.is_regular_file())
      continue;
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(gFiguresDB) / entry.path().filename(), error);
    if (error)
      break;
  }
  if (error) {
    std::fprintf(stderr, "bench_tracking: cannot copy the database %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return false;
  }
  std::ofstream(gFiguresDB + "/db_CV.mwdc.dat", std::ios::app) << "\nCV.mwdc.maxhits = 1000\n";
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  char top[] = "/tmp/bench-tracking-XXXXXX";
  if (!mkdtemp(top))
    return 1;
  TOxMessageLimiter limiter(0);
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = 0;
  if (args.size() >= 2 && args[0] == "--db") {
    if (!UseDatabase(args[1], top))
      status = 1;
    args.erase(args.begin(), args.begin() + 2);
  }
  if (status != 0) {
  } else if (args.size() == 1 && args[0] == "--check") {
    status = CheckAgainstReference(top) ? 0 : 1; // the identity check alone (a test)
  } else if (!args.empty() && args[0] == "--chamber-only") {
    const long nevents = args.size() > 2 ? std::atol(args[2].c_str()) : 200;
    const long passes = args.size() > 3 ? std::atol(args[3].c_str()) : 1;
    status = args.size() < 2 || nevents < 1 || passes < 1
               ? Usage()
               : ChamberOnly(top, std::atof(args[1].c_str()), nevents, passes);
  } else {
    const long nevents = args.size() > 0 ? std::atol(args[0].c_str()) : 200;
    const int reps = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 3;
    std::vector<double> noises = {0, 1, 2, 5, 10, 20};
    if (args.size() > 2) {
      noises.clear();
      for (size_t i = 2; i < args.size(); ++i)
        noises.push_back(std::atof(args[i].c_str()));
    }
    if (nevents < 1)
      status = Usage();
    else
      status = CheckAgainstReference(top) ? Figures(top, nevents, reps, noises) : 1;
  }
  gSystem->Exec((std::string("rm -rf ") + top).c_str());
  return status;
}
