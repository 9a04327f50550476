// bench_trigger: trigger-plane cost per event (decode of both planes,
// coarse processing with the dE/E pairing, fine processing with the track
// matching) at 1, 5 and 20 bar hits per plane, on raw events made by the
// generator's trigger-plane piece from the sample database, one track per
// bar hit.
// The last line shows ROOT's object count and the resident memory before
// and after 100,000 further events: neither may grow.
// Usage: bench_trigger [events=2000] [repetitions=5] [hits per plane...=1 5 20]
//        bench_trigger --count <hits per plane> [events=2000]
//   runs the same events once to fill the storage the trigger plane reuses
//   and once more, untimed; under callgrind with --instr-atstart=no
//   (tools/bench/callgrind_trigger.sh) only that second pass is counted.

#include "SpectrometerTransport.h"
#include "TriggerPlaneHits.h"

#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"
#include "TOxTrack.h"
#include "TOxTriggerPlane.h"

#include "TClonesArray.h"
#include "TDatime.h"
#include "TProcessID.h"
#include "TRandom3.h"
#include "TSystem.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// Under callgrind with --instr-atstart=no only the counted pass is
// instrumented; without valgrind's header the mode just runs.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Event {
  std::vector<uint32_t> record;
  std::vector<Evgen::TrackAtDetector> tracks;
};

// Events with nhits protons spread over the plane, straight along z.
std::vector<Event> MakeEvents(const Evgen::TriggerPlaneGeometry& geo, int nhits, long nevents)
{
  Evgen::TriggerPlaneHits piece(geo, Evgen::TriggerPlaneNoise(), Evgen::TriggerPlaneTiming(), 0.52,
                                7);
  TRandom3 rng(nhits);
  std::vector<Event> events(nevents);
  for (long i = 0; i < nevents; ++i) {
    TOxRawEvent raw(1, uint32_t(i + 1));
    piece.StartEvent();
    for (int k = 0; k < nhits; ++k) {
      Evgen::TrackAtDetector t;
      t.x = rng.Uniform(-0.31, 0.31);
      t.y = rng.Uniform(-0.25, 0.25);
      t.pathLength = 10;
      piece.AddTrack(k, t);
      events[i].tracks.push_back(t);
    }
    piece.FinishEvent(raw);
    events[i].record = raw.GetRecord();
  }
  return events;
}

/// The events of one configuration, decoded and with their tracks.
struct Prepared {
  std::vector<TOxEvData> data;
  std::vector<std::unique_ptr<TClonesArray>> tracks;
};

Prepared Prepare(const std::vector<Event>& events, int nhits)
{
  Prepared p;
  p.data.resize(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    p.data[i].LoadEvent(events[i].record.data(), events[i].record.size());
    p.tracks.push_back(std::make_unique<TClonesArray>("TOxTrack", nhits));
    for (int k = 0; k < nhits; ++k) {
      const auto& t = events[i].tracks[k];
      new ((*p.tracks.back())[k]) TOxTrack(t.x, t.y, t.theta, t.phi);
    }
  }
  return p;
}

/// One pass over the events as the event loop makes it (ROOT's object count
/// reset after every event); adds the paired hits and matched fractions.
void Pass(TOxTriggerPlane& tp, Prepared& p, double& pairs, double& matched, UInt_t& maxCount)
{
  for (size_t i = 0; i < p.data.size(); ++i) {
    const UInt_t count = TProcessID::GetObjectCount();
    tp.Decode(p.data[i]);
    tp.CoarseProcess(*p.tracks[i]);
    tp.FineProcess(*p.tracks[i]);
    pairs += tp.GetNHits();
    matched += tp.GetMatchRatioTrack();
    maxCount = std::max(maxCount, TProcessID::GetObjectCount());
    TProcessID::SetObjectCount(count);
  }
}

Long_t ResidentKB()
{
  ProcInfo_t info;
  gSystem->GetProcInfo(&info);
  return info.fMemResident;
}

} // namespace

/// The trigger plane "tp" of a spectrometer "CV", initialised from the sample database.
struct Bench {
  Evgen::TriggerPlaneGeometry geo;
  TOxApparatus cv{"CV", "bench arm"};
  TOxTriggerPlane* tp = nullptr; // owned by cv

  bool Init()
  {
    if (!geo.Read(CORVANE_SAMPLE_DB))
      return false;
    OxDB::SetDBDir(CORVANE_SAMPLE_DB);
    tp = new TOxTriggerPlane("tp", "Corvane trigger plane", nullptr);
    cv.AddDetector(tp);
    return tp->Init(TDatime(2024, 3, 15, 12, 0, 0)) == TOxAnalysisObject::kOK;
  }
};

int Count(int nhits, long nevents)
{
  Bench bench;
  if (nhits < 1 || nevents < 1 || !bench.Init())
    return 1;
  Prepared p = Prepare(MakeEvents(bench.geo, nhits, nevents), nhits);
  double pairs = 0, matched = 0;
  UInt_t maxCount = 0;
  Pass(*bench.tp, p, pairs, matched, maxCount); // fills the storage the plane reuses
  pairs = matched = 0;
  CALLGRIND_START_INSTRUMENTATION;
  Pass(*bench.tp, p, pairs, matched, maxCount);
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("count: %ld events, %d hits per plane, %.3f pairs and %.3f matched per event\n",
              nevents, nhits, pairs / nevents, matched / nevents);
  return 0;
}

int main(int argc, char** argv)
{
  if (argc > 2 && std::strcmp(argv[1], "--count") == 0)
    return Count(std::atoi(argv[2]), argc > 3 ? std::atol(argv[3]) : 2000);
  const long nevents = argc > 1 ? std::atol(argv[1]) : 2000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
  if (nevents < 1 || reps < 1) {
    std::fprintf(stderr, "bench_trigger: need at least one event and one repetition\n");
    return 1;
  }
  std::vector<int> hitCounts;
  for (int i = 3; i < argc; ++i)
    hitCounts.push_back(std::atoi(argv[i]));
  if (hitCounts.empty())
    hitCounts = {1, 5, 20};

  Bench bench;
  if (!bench.Init())
    return 1;
  const Evgen::TriggerPlaneGeometry& geo = bench.geo;
  TOxTriggerPlane* tp = bench.tp;

  std::printf("trigger plane: decode + coarse + fine per event (processor time), %ld events, "
              "median of %d\n",
              nevents, reps);
  std::printf("%10s %12s %12s %12s %14s\n", "hits/plane", "pairs/event", "matched", "us/event",
              "events/s");
  UInt_t maxCount = 0;
  for (int nhits : hitCounts) {
    Prepared p = Prepare(MakeEvents(geo, nhits, nevents), nhits);
    std::vector<double> times;
    double pairs = 0, matched = 0;
    for (int r = 0; r < reps; ++r) {
      pairs = matched = 0;
      // processor time: on a shared machine wall times swing with the load
      const std::clock_t start = std::clock();
      Pass(*tp, p, pairs, matched, maxCount);
      times.push_back(1e6 * double(std::clock() - start) / CLOCKS_PER_SEC / nevents);
    }
    const double us = Median(times);
    std::printf("%10d %12.2f %12.3f %12.2f %14.0f\n", nhits, pairs / nevents, matched / nevents, us,
                1e6 / us);
  }

  // memory and object count over 100,000 events of 5 hits per plane
  Prepared p = Prepare(MakeEvents(geo, 5, nevents), 5);
  double pairs = 0, matched = 0;
  Pass(*tp, p, pairs, matched, maxCount);
  const Long_t before = ResidentKB();
  const UInt_t countBefore = TProcessID::GetObjectCount();
  long total = 0;
  for (; total < 100000; total += nevents)
    Pass(*tp, p, pairs, matched, maxCount);
  std::printf("%ld further events at 5 hits per plane: ROOT object count %u before, %u after "
              "(at most %u within an event); resident memory %ld kB before, %ld kB after\n",
              total, countBefore, TProcessID::GetObjectCount(), maxCount, before, ResidentKB());
  return 0;
}
