// bench_replaykit: the physics replay's rate against the bare event loop on
// the same generated run, and kinecount's rate in entries per second.
// replay_phys runs through replaykit as a physicist calls it (all objects
// of the mode, the production output definition) on one core; the bare
// loop is the default replay mode (no objects: read, event header, tree
// fill).  kinecount runs on a hand-made tree laid out as the replay writes
// it, with every entry or one in five passing the track-count cut (the
// rest of an entry is read only after that cut).  kinecount's safe
// update alone (copying the file beside it, syncing the copy and renaming
// it over the file, nothing written) is measured on the same file.
// Usage: bench_replaykit [events=20000] [repetitions=3] [kinecount entries=1000000]
//
// bench_replaykit --long [events=500000] [events per segment=100000]: one
// long run replayed once with the production output and once writing every
// CV variable, with the loop rate and the resident memory (VmRSS) at the
// end of every segment, to show that neither drifts over the run; then
// kinecount's rate on the production output of that run and the cost of its
// safe update alone on that file.

#include "KineFileUpdate.h"
#include "ReplayConsole.h"
#include "RawDataPaths.h"
#include "kinecount.h"
#include "replaykit.h"

#include "EventGenerator.h"
#include "TOxAnalyzer.h"

#include "TFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the call with its standard output thrown away.
template <class Call>
void Quietly(Call call)
{
  std::fflush(stdout);
  const int saved = dup(1);
  FILE* null = std::fopen("/dev/null", "w");
  dup2(fileno(null), 1);
  call();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(null);
}

void Generate(const std::string& dir, long events, bool noise,
              long segmentEvents = Evgen::GeneratorConfig().segmentEvents)
{
  Evgen::GeneratorConfig config;
  config.run = 1001;
  config.nevents = events;
  config.outdir = dir;
  config.segmentEvents = segmentEvents;
  if (noise) {
    config.chamberNoise.randomHits = config.chamberNoise.crosstalk = true;
    config.chamberNoise.afterpulses = config.chamberNoise.outOfWindow = true;
    config.chamberNoise.inefficient = true;
    config.accidentals = config.multiTrack = true;
  }
  Evgen::EventGenerator generator(config);
  if (!generator.Init() || !generator.Run()) {
    std::fprintf(stderr, "bench_replaykit: the generator failed in %s\n", dir.c_str());
    std::exit(1);
  }
}

struct Rates {
  double loop = 0; // events/s of the analyzer's event loop
  double call = 0; // events/s of the whole call (set-up, initialisation, tear-down)
};

// One replay of the run in the current directory, all events.
Rates ReplayOnce(const sReplaySetUp& mode, long events)
{
  std::filesystem::remove_all("ROOTfiles");
  const auto start = Clock::now();
  Quietly([&] { replay(1001, -1, mode); });
  const auto stop = Clock::now();
  return {TOxAnalyzer::fgAnalyzer ? TOxAnalyzer::fgAnalyzer->GetRate() : 0,
          events / Seconds(start, stop)};
}

// The output- and cut-definition files of the replays, into the run's directory.
void CopyDefinitions(const std::string& dir)
{
  for (const char* def :
       {"replay_test.odef", "replay_test.cdef", "replay_phys.odef", "replay_phys.cdef"})
    std::filesystem::copy_file(std::string(CORVANE_SCRIPTS_DIR) + "/" + def, dir + "/" + def);
}

// CPU time of this process so far (s).
double CpuSeconds()
{
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Resident memory of this process (kB), 0 when unknown.
long ResidentKB()
{
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kB = 0;
      status >> kB;
      return kB;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

struct SegmentFigures {
  long events = 0;    // events read
  double rate = 0;    // events/s of the analyzer's loop, from its run summary
  double cpuRate = 0; // events per CPU second of this process, from the first progress line on
  long rssEnd = 0;    // kB at the segment's run summary
  long rssPeak = 0;   // kB, the highest seen at the lines printed during the segment
};

// Reads what the replay prints while it lives, through a pipe in place of
// standard output: every line (a progress line comes every 1000 events)
// samples the resident memory, a run summary line ends a segment.  Standard
// output must be line-buffered for the lines to come as they are printed.
class SegmentWatch {
public:
  SegmentWatch()
  {
    std::fflush(stdout);
    if (pipe(fPipe) != 0) {
      std::perror("bench_replaykit: pipe");
      std::exit(1);
    }
    fSaved = dup(1);
    dup2(fPipe[1], 1);
    close(fPipe[1]);
    fReader = std::thread([this] { Read(); });
  }
  SegmentWatch(const SegmentWatch&) = delete;
  SegmentWatch& operator=(const SegmentWatch&) = delete;
  ~SegmentWatch()
  {
    if (fReader.joinable())
      Stop();
  }

  std::vector<SegmentFigures> Stop()
  {
    std::fflush(stdout);
    dup2(fSaved, 1); // closes the pipe's only write end: the reader sees its end
    close(fSaved);
    fReader.join();
    return fSegments;
  }

private:
  void Read()
  {
    static const std::regex summary("^Run [0-9]+ \\(.*\\): ([0-9]+) events read, .*, ([0-9]+) "
                                    "events/s");
    static const std::regex progress("^([0-9]+) events read$");
    FILE* in = fdopen(fPipe[0], "r");
    char line[4096];
    SegmentFigures current;
    // CPU time stands up better than wall time to the other work of a shared
    // machine; it is counted from the segment's first progress line, after
    // the opening of the segment (and the initialisation with the first one)
    long firstProgress = 0;
    double cpuStart = 0;
    while (std::fgets(line, sizeof line, in)) {
      current.rssPeak = std::max(current.rssPeak, ResidentKB());
      line[std::strcspn(line, "\n")] = '\0';
      std::cmatch match;
      if (firstProgress == 0 && std::regex_search(line, match, progress)) {
        firstProgress = std::atol(match[1].str().c_str());
        cpuStart = CpuSeconds();
      } else if (std::regex_search(line, match, summary)) {
        current.events = std::atol(match[1].str().c_str());
        current.rate = std::atof(match[2].str().c_str());
        if (firstProgress > 0 && current.events > firstProgress)
          current.cpuRate = (current.events - firstProgress) / (CpuSeconds() - cpuStart);
        firstProgress = 0;
        current.rssEnd = ResidentKB();
        current.rssPeak = std::max(current.rssPeak, current.rssEnd);
        fSegments.push_back(current);
        current = SegmentFigures();
      }
    }
    std::fclose(in);
  }

  int fPipe[2] = {-1, -1};
  int fSaved = -1; // the real standard output
  std::thread fReader;
  std::vector<SegmentFigures> fSegments; // the reader's until Stop
};

// One replay of the long run in the current directory, segment by segment.
void ReplaySegments(const char* config, const sReplaySetUp& mode, long events)
{
  std::filesystem::remove_all("ROOTfiles");
  SegmentWatch watch;
  const auto start = Clock::now();
  replay(1001, -1, mode);
  const double seconds = Seconds(start, Clock::now());
  const std::vector<SegmentFigures> segments = watch.Stop();
  for (size_t i = 0; i < segments.size(); ++i)
    std::printf("%-32s %7zu %9ld %10.0f %10.0f %10.1f %10.1f\n", config, i, segments[i].events,
                segments[i].rate, segments[i].cpuRate, segments[i].rssEnd / 1024.0,
                segments[i].rssPeak / 1024.0);
  std::error_code ec;
  const auto bytes = std::filesystem::file_size("ROOTfiles/r58213_phys_1001.root", ec);
  std::printf("%-32s %7s %9ld %10.0f   (whole call, set-up and closing included; output "
              "%.0f MB)\n",
              config, "all", events, events / seconds, ec ? 0.0 : bytes / 1e6);
  std::fflush(stdout);
}

// The part of a kinecount call that its update through a copy adds, on an
// existing file with nothing written into it: the copy (with opening it),
// then closing, syncing and renaming it; medians of the repetitions.
struct UpdateCost {
  double megabytes = 0;                                       // the file's size
  double copy = 0;                                            // s
  double commit = 0;                                          // s
  double Rate() const { return megabytes / (copy + commit); } // MB/s
};

UpdateCost MeasureSafeUpdate(const std::string& path, int repetitions)
{
  std::vector<double> copy, commit;
  for (int r = 0; r < repetitions; ++r) {
    KineCount::KineFileUpdate update(path);
    const auto t0 = Clock::now();
    if (!update.Open(1))
      std::exit(1);
    const auto t1 = Clock::now();
    if (!update.Commit())
      std::exit(1);
    copy.push_back(Seconds(t0, t1));
    commit.push_back(Seconds(t1, Clock::now()));
  }
  return {std::filesystem::file_size(path) / 1e6, Median(copy), Median(commit)};
}

// kinecount on the physics replay's output in the current directory.
void KinecountOnReplay()
{
  std::string file = "ROOTfiles/r58213_phys_1001.root";
  Long64_t entries = 0;
  {
    std::unique_ptr<TFile> in(TFile::Open(file.c_str()));
    auto* tree = in ? in->Get<TTree>("T") : nullptr;
    entries = tree ? tree->GetEntries() : 0;
  }
  const auto start = Clock::now();
  Quietly([&] { do_calculation(file.data(), 0); });
  std::printf("%-32s %7s %9lld %10.0f   entries/s\n", "kinecount on the production output", "all",
              entries, entries / Seconds(start, Clock::now()));
  const UpdateCost cost = MeasureSafeUpdate(file, 3);
  std::printf("%-32s %7s %9lld %10.3f   s copy, %.3f s close, sync, rename (%.0f MB, %.0f MB/s)\n",
              "kinecount's safe update alone", "all", entries, cost.copy, cost.commit,
              cost.megabytes, cost.Rate());
}

// The long run: generated once into dir, replayed with the production output
// and with every CV variable.
void LongReplay(const std::string& dir, long events, long segmentEvents)
{
  Generate(dir, events, false, segmentEvents);
  CopyDefinitions(dir);
  std::ofstream(dir + "/every_cv.odef") << "block CV.*\n";
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  setenv("CORVANE_DB_DIR", (dir + "/DB").c_str(), 1);
  sReplaySetUp everyCV = Phys_Replay;
  everyCV.odef = "./every_cv.odef";
  std::printf("%-32s %7s %9s %10s %10s %10s %10s\n", "configuration", "segment", "events",
              "events/s", "per CPU s", "VmRSS MB", "peak MB");
  ReplaySegments("replay_phys, production output", Phys_Replay, events);
  KinecountOnReplay(); // before the next replay writes over the output
  ReplaySegments("replay_phys, every CV variable", everyCV, events);
  std::filesystem::current_path(start);
}

void WriteKinecountTree(const std::string& path, long entries, int passEvery)
{
  TFile file(path.c_str(), "RECREATE");
  auto* tree = new TTree("T", "replay layout");
  const char* arrays[] = {"DL.t7",   "DL.t6",   "L.tr.p",   "L.tr.px",  "L.tr.py",
                          "L.tr.pz", "CV.tr.p", "CV.tr.px", "CV.tr.py", "CV.tr.pz",
                          "CV.tr.x", "CV.tr.y", "CV.tr.th", "CV.tr.ph"};
  int count = 1;
  double values[14] = {830,     830,   1.0,   0.2164, 0, 0.9763, 0.30,
                       -0.2108, 0.015, 0.213, 0,      0, 0,      0.01};
  for (int i = 0; i < 14; ++i) {
    const std::string name = arrays[i];
    tree->Branch(("Ndata." + name).c_str(), &count, ("Ndata." + name + "/I").c_str());
    tree->Branch(name.c_str(), &values[i], (name + "[Ndata." + name + "]/D").c_str());
  }
  double bits = 0x20, nL = 1, nCV = 1;
  tree->Branch("DL.evtypebits", &bits, "DL.evtypebits/D");
  tree->Branch("L.tr.n", &nL, "L.tr.n/D");
  tree->Branch("CV.tr.n", &nCV, "CV.tr.n/D");
  for (long i = 0; i < entries; ++i) {
    nCV = (i % passEvery == 0) ? 1 : 2; // one in passEvery has one Corvane track
    values[0] = 780 + (i % 50);         // signal, background and neither window
    tree->Fill();
  }
  tree->Write();
  file.Close();
}

} // namespace

int main(int argc, char** argv)
{
  const bool longRun = argc > 1 && std::string(argv[1]) == "--long";
  if (longRun) // before anything is printed: the segment watch reads whole lines as they come
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const long events = argc > 1 ? std::atol(argv[1]) : 20000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
  const long entries = argc > 3 ? std::atol(argv[3]) : 1000000;

  char pattern[] = "/tmp/bench_replaykit-XXXXXX";
  const char* top = mkdtemp(pattern);
  if (!top) {
    std::perror("bench_replaykit: mkdtemp");
    return 1;
  }
  const std::filesystem::path start = std::filesystem::current_path();
  std::FILE* noInput = std::fopen("/dev/null", "r");
  ReplayKit::SetConsoleInput(noInput);
  ReplayKit::SetRawDataPaths(".");

  if (longRun) {
    LongReplay(std::string(top) + "/long", argc > 2 ? std::atol(argv[2]) : 500000,
               argc > 3 ? std::atol(argv[3]) : 100000);
    ReplayKit::SetConsoleInput(nullptr);
    std::fclose(noInput);
    std::filesystem::remove_all(top);
    return 0;
  }

  std::printf("%-34s %14s %14s\n", "configuration", "figure", "unit");
  for (bool noise : {false, true}) {
    const std::string dir = std::string(top) + (noise ? "/noise" : "/clean");
    Generate(dir, events, noise);
    CopyDefinitions(dir);
    std::filesystem::current_path(dir);
    setenv("CORVANE_DB_DIR", (dir + "/DB").c_str(), 1);
    std::vector<double> bareLoop, physLoop, physCall;
    for (int r = 0; r < repetitions; ++r) {
      bareLoop.push_back(ReplayOnce(DefaultReplay, events).loop);
      const Rates phys = ReplayOnce(Phys_Replay, events);
      physLoop.push_back(phys.loop);
      physCall.push_back(phys.call);
    }
    const char* tag = noise ? "all noise" : "no noise";
    std::printf("%-34s %14.0f %14s\n", (std::string("bare event loop, ") + tag).c_str(),
                Median(bareLoop), "events/s");
    std::printf("%-34s %14.0f %14s\n", (std::string("replay_phys loop, ") + tag).c_str(),
                Median(physLoop), "events/s");
    std::printf("%-34s %14.0f %14s\n", (std::string("replay_phys whole call, ") + tag).c_str(),
                Median(physCall), "events/s");
    std::fflush(stdout);
    std::filesystem::current_path(start);
  }

  const std::string kinefile = std::string(top) + "/kine.root";
  for (int passEvery : {1, 5}) {
    std::vector<double> kineRates;
    for (int r = 0; r < repetitions; ++r) {
      WriteKinecountTree(kinefile, entries, passEvery);
      const auto t0 = Clock::now();
      Quietly([&] { do_calculation(const_cast<char*>(kinefile.c_str()), 0); });
      kineRates.push_back(entries / Seconds(t0, Clock::now()));
    }
    const std::string tag =
      passEvery == 1 ? "kinecount, every entry passes" : "kinecount, 1 in 5 passes";
    std::printf("%-34s %14.0f %14s\n", tag.c_str(), Median(kineRates), "entries/s");
  }
  const UpdateCost cost = MeasureSafeUpdate(kinefile, repetitions);
  std::printf("%-34s %14.1f %14s\n", "kinecount file", cost.megabytes, "MB");
  std::printf("%-34s %14.3f %14s\n", "safe update alone: copy", cost.copy, "s");
  std::printf("%-34s %14.3f %14s\n", "  close, sync, rename", cost.commit, "s");
  std::printf("%-34s %14.0f %14s\n", "  whole", cost.Rate(), "MB/s");

  ReplayKit::SetConsoleInput(nullptr);
  std::fclose(noInput);
  std::filesystem::remove_all(top);
  return 0;
}
