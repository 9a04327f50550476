/// bench_shower: cost of the calorimeter per event, the total shower of the
/// sample database (preshower 2 x 8, shower 5 x 6, every channel read out)
/// on events of the generator's calorimeter piece: Decode (both layers),
/// CoarseProcess (clusters and pairing) and FineProcess.  Prints medians of
/// 5 repetitions; the raw events are made and loaded outside the timing.
/// Usage: bench_shower [events per repetition, default 20000]

#include "CalorimeterHits.h"
#include "SpectrometerTransport.h"
#include "TOxCVShower.h"
#include "TOxCVTotalShower.h"

#include "TClonesArray.h"
#include "TError.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"
#include "TRandom3.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

// Sorts its own copy and needs at least one value; for the 5 repetitions it returns the third
// smallest.
double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One proton per event, spread over the shower's face.
std::vector<std::vector<uint32_t>> MakeEvents(int n, const Evgen::CalorimeterNoise& noise)
{
  // Index 0 is the preshower and index 1 the shower. A layer that can't be read ends the program,
  // as there would be nothing meaningful to time.
  std::vector<Evgen::CalorimeterLayer> layers(2);
  if (!layers[0].Read(CORVANE_SAMPLE_DB, "ps", "CV.ts.ps") ||
      !layers[1].Read(CORVANE_SAMPLE_DB, "sh", "CV.ts.sh"))
    std::exit(1);
  Evgen::CalorimeterHits hits(layers, 0.52, Evgen::CalorimeterResponse(), noise, 3);
  if (!hits.Init())
    std::exit(1);
  // The seed is fixed and the generator is local, so each call draws the same track sequence. Both
  // configurations therefore see the same protons, and a difference in cost comes from the added
  // noise.
  TRandom3 rng(11);
  std::vector<std::vector<uint32_t>> events;
  for (int i = 0; i < n; ++i) {
    hits.StartEvent();
    Evgen::TrackAtDetector track;
    track.x = rng.Uniform(-0.2, 0.2);
    track.y = rng.Uniform(-0.2, 0.2);
    track.theta = rng.Gaus(0, 0.02);
    track.phi = rng.Gaus(0, 0.02);
    track.dp = rng.Uniform(-0.04, 0.04);
    hits.AddTrack(0, track);
    // Event numbers start at 1. The raw event lives for one pass of the loop; only its finished
    // record is kept.
    TOxRawEvent raw(1, uint32_t(i + 1));
    hits.FinishEvent(raw);
    events.push_back(raw.GetRecord());
  }
  return events;
}

struct Cost {
  double decode, coarse, fine;
};

// Runs the three stages in the order they depend on each other and returns the median over
// repetitions of each stage's mean time per event, in microseconds. The event list must not be
// empty, because its size is the divisor.
Cost Time(TOxCVTotalShower& ts, const std::vector<std::vector<uint32_t>>& events, long& pairs)
{
  TOxEvData evdata;
  // Nothing here fills this array, so both processing stages are timed without any tracks.
  TClonesArray tracks("TObject");
  std::vector<double> decode, coarse, fine;
  pairs = 0;
  for (int rep = 0; rep < 5; ++rep) {
    double td = 0, tc = 0, tf = 0;
    for (const auto& record : events) {
      // Loading comes before the first clock reading, so unpacking the raw record is not charged
      // to Decode.
      evdata.LoadEvent(record.data(), record.size());
      const auto t0 = Clock::now();
      ts.Decode(evdata);
      const auto t1 = Clock::now();
      ts.CoarseProcess(tracks);
      const auto t2 = Clock::now();
      ts.FineProcess(tracks);
      const auto t3 = Clock::now();
      td += std::chrono::duration<double, std::micro>(t1 - t0).count();
      tc += std::chrono::duration<double, std::micro>(t2 - t1).count();
      tf += std::chrono::duration<double, std::micro>(t3 - t2).count();
      // The same events come round in each repetition, so pairs are counted in the first one only.
      // The sum then belongs to one pass and can be divided by the number of events.
      if (rep == 0)
        pairs += ts.GetNclust();
    }
    decode.push_back(td / events.size());
    coarse.push_back(tc / events.size());
    fine.push_back(tf / events.size());
  }
  // Each median is taken on its own, so the total printed by main is a sum of medians and not the
  // median of the totals.
  return {Median(decode), Median(coarse), Median(fine)};
}

} // namespace

int main(int argc, char** argv)
{
  // Text that is not a number gives 0 from atoi and is raised to 1, as are negative counts; this
  // keeps the per-event divisions valid.
  const int nevents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  // Has to come before Init, which reads the calorimeter's database; MakeEvents uses the same
  // directory, so generation and decoding agree on the channels.
  OxDB::SetDBDir(CORVANE_SAMPLE_DB);
  gErrorIgnoreLevel = kWarning;
  TOxApparatus arm("CV", "Corvane arm");
  // The calorimeter is given a pointer to the arm, so the arm is declared first and destroyed
  // last.
  TOxCVTotalShower ts("ts", "Corvane calorimeter", &arm);
  if (ts.Init(TDatime(2024, 3, 15, 12, 0, 0)) != TOxAnalysisObject::kOK)
    return 1;
  std::printf("Calorimeter per event: %d + %d blocks, median of 5 x %d events\n",
              ts.GetPreShower()->GetNBlocks(), ts.GetShower()->GetNBlocks(), nevents);
  std::printf("%-26s %10s %10s %10s %10s %8s %14s\n", "events", "Decode/us", "Coarse/us", "Fine/us",
              "total/us", "pairs", "target total/us");
  Evgen::CalorimeterNoise clean, noisy;
  noisy.pion = true;
  noisy.pionProb = 0.5;
  noisy.hotBlocks = {"sh:1"};
  const std::pair<const char*, Evgen::CalorimeterNoise*> configs[] = {
    {"one proton", &clean}, {"+ pion 50 %, a hot block", &noisy}};
  for (const auto& [name, noise] : configs) {
    // The events are built before Time starts, and the same initialised calorimeter serves both
    // configurations.
    const auto events = MakeEvents(nevents, *noise);
    long pairs = 0;
    const Cost c = Time(ts, events, pairs);
    // The percentage is pairs per 100 events: 19000 pairs in 20000 events print as 95.0%. An event
    // with two pairs adds two. The target is printed as fixed text and is not compared with the
    // measured total.
    std::printf("%-26s %10.3f %10.3f %10.3f %10.3f %7.1f%% %14s\n", name, c.decode, c.coarse,
                c.fine, c.decode + c.coarse + c.fine, 100. * pairs / nevents, "< 5");
  }
  return 0;
}
