// bench_replaykit: the physics replay's rate against the bare event loop on
// the same generated run, and kinecount's rate in entries per second.
// replay_phys runs through replaykit as a physicist calls it (all objects
// of the mode, the production output definition) on one core; the bare
// loop is the default replay mode (no objects: read, event header, tree
// fill).  kinecount runs on a hand-made tree laid out as the replay writes
// it, with every entry or one in five passing the track-count cut (the
// rest of an entry is read only after that cut).
// Usage: bench_replaykit [events=20000] [repetitions=3] [kinecount entries=1000000]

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
#include <filesystem>
#include <string>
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

void Generate(const std::string& dir, long events, bool noise)
{
  Evgen::GeneratorConfig config;
  config.run = 1001;
  config.nevents = events;
  config.outdir = dir;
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
  double loop = 0;  // events/s of the analyzer's event loop
  double call = 0;  // events/s of the whole call (set-up, initialisation, tear-down)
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

void WriteKinecountTree(const std::string& path, long entries, int passEvery)
{
  TFile file(path.c_str(), "RECREATE");
  auto* tree = new TTree("T", "replay layout");
  const char* arrays[] = {"DL.t7",    "DL.t6",    "L.tr.p",   "L.tr.px",  "L.tr.py",
                          "L.tr.pz",  "CV.tr.p",  "CV.tr.px", "CV.tr.py", "CV.tr.pz",
                          "CV.tr.x",  "CV.tr.y",  "CV.tr.th", "CV.tr.ph"};
  int count = 1;
  double values[14] = {830, 830, 1.0, 0.2164, 0, 0.9763, 0.30, -0.2108, 0.015, 0.213, 0, 0, 0, 0.01};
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
    values[0] = 780 + (i % 50);  // signal, background and neither window
    tree->Fill();
  }
  tree->Write();
  file.Close();
}

} // namespace

int main(int argc, char** argv)
{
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

  std::printf("%-34s %14s %14s\n", "configuration", "figure", "unit");
  for (bool noise : {false, true}) {
    const std::string dir = std::string(top) + (noise ? "/noise" : "/clean");
    Generate(dir, events, noise);
    for (const char* def : {"replay_test.odef", "replay_test.cdef", "replay_phys.odef",
                            "replay_phys.cdef"})
      std::filesystem::copy_file(std::string(CORVANE_SCRIPTS_DIR) + "/" + def, dir + "/" + def);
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
    const std::string tag = passEvery == 1 ? "kinecount, every entry passes"
                                           : "kinecount, 1 in 5 passes";
    std::printf("%-34s %14.0f %14s\n", tag.c_str(), Median(kineRates), "entries/s");
  }

  ReplayKit::SetConsoleInput(nullptr);
  std::fclose(noInput);
  std::filesystem::remove_all(top);
  return 0;
}
