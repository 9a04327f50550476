/// bench_decdata: cost of CVDecData::Decode per event with the built-in
/// map, without the drift-chamber efficiency monitor's variables and with
/// eight planes of wire numbers (the monitor then counts every plane).
/// Events carry every built-in location (synch ADCs, times, trigger bits,
/// time-stamp headers) and 200-word banks in read-out controllers 12 and 16.
/// Prints medians of 5 repetitions; raw events are loaded outside the
/// timing.  Usage: bench_decdata [events per repetition, default 20000]

#include "CVDecData.h"

#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"
#include "TOxVarList.h"

#include "TMemFile.h"
#include "TRandom3.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

typedef std::chrono::steady_clock Clock;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<uint32_t> MakeEvent(TRandom3& rng, uint32_t evnum)
{
  TOxRawEvent ev(1 + evnum % 8, evnum);
  const int slots[][3] = {{1, 25, 16}, {2, 24, 48}, {3, 22, 0},  {4, 17, 48},
                          {14, 1, 5},  {4, 21, 48}, {2, 16, 32}, {3, 3, 7},
                          {2, 16, 50}, {2, 16, 51}, {3, 9, 81},  {2, 12, 48}};
  for (const auto& s : slots)
    ev.AddHit(s[0], s[1], s[2], rng.Integer(4000));
  for (int bit = 1; bit <= 8; ++bit)
    if (rng.Rndm() < 0.3)
      ev.AddHit(3, 5, 63 + bit, 200 + rng.Integer(1400));
  for (int crate : {1, 2, 3, 4}) {
    ev.AddWord(crate, 0xfabc0004u);
    for (int i = 0; i < 4; ++i)
      ev.AddWord(crate, 0xf8000000u + rng.Integer(1 << 20));
  }
  for (uint32_t w : {0xfca56000u, 0xf8000001u, 0xf8000000u + evnum, 0xfadcb0b4u, 0xf8000002u})
    ev.AddWord(14, w);
  for (int crate : {12, 16})
    for (int i = 0; i < 200; ++i)
      ev.AddWord(crate, 0xf8000000u + uint32_t(i));
  return ev.GetRecord();
}

double TimePerEvent(CVDecData& dd, const std::vector<TOxEvData>& events, long nevents)
{
  const auto start = Clock::now();
  for (long i = 0; i < nevents; ++i) {
    dd.Clear();
    dd.Decode(events[size_t(i) % events.size()]);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(nevents);
}

} // namespace

int main(int argc, char** argv)
{
  const long nevents = argc > 1 ? std::atol(argv[1]) : 20000;
  if (nevents <= 0) {
    std::fprintf(stderr, "usage: bench_decdata [events per repetition > 0]\n");
    return 1;
  }
  // an empty database directory: the built-in map
  char dbTemplate[] = "/tmp/corvane-bench-decdata-XXXXXX";
  const char* dbDir = mkdtemp(dbTemplate);
  if (!dbDir) {
    std::fprintf(stderr, "bench_decdata: cannot make a database directory in /tmp\n");
    return 1;
  }
  OxDB::SetDBDir(dbDir);
  TMemFile out("bench_decdata.root", "RECREATE"); // the monitor's periodic writes land here
  TRandom3 rng(4242);
  const int kDistinct = 1000; // events cycled through
  std::vector<TOxEvData> events(kDistinct);
  for (int i = 0; i < kDistinct; ++i) {
    const std::vector<uint32_t> record = MakeEvent(rng, uint32_t(i + 1));
    events[size_t(i)].LoadEvent(record.data(), record.size());
  }

  CVDecData dd("D");
  if (dd.Init(TDatime(2024, 3, 1, 12, 0, 0)) != TOxAnalysisObject::kOK) {
    std::fprintf(stderr, "bench_decdata: Init failed\n");
    return 1;
  }
  std::vector<double> bare, monitored;
  for (int rep = 0; rep < 5; ++rep)
    bare.push_back(TimePerEvent(dd, events, nevents));

  // eight planes of 12 wire numbers each, in clusters of three
  static Int_t wires[8][12];
  static Int_t nwires[8];
  const char* names[8] = {"L.vdc.u1.wire", "L.vdc.v1.wire", "L.vdc.u2.wire", "L.vdc.v2.wire",
                          "R.vdc.u1.wire", "R.vdc.v1.wire", "R.vdc.u2.wire", "R.vdc.v2.wire"};
  for (int p = 0; p < 8; ++p) {
    nwires[p] = 12;
    for (int k = 0; k < 12; ++k)
      wires[p][k] = 30 * (k / 3) + 50 + k % 3 + p;
    gOxVars->Define(names[p], "wire numbers", wires[p][0], &nwires[p], &wires);
  }
  dd.Init(TDatime(2024, 3, 1, 12, 0, 0)); // the monitor looks its variables up again
  for (int rep = 0; rep < 5; ++rep)
    monitored.push_back(TimePerEvent(dd, events, nevents));
  gOxVars->RemoveByOwner(&wires);
  rmdir(dbDir);

  std::printf("CVDecData::Decode, built-in map, %ld events per repetition, median of 5\n", nevents);
  std::printf("  %-34s %8.3f us/event\n", "without monitor variables", Median(bare));
  std::printf("  %-34s %8.3f us/event\n", "with 8 planes x 12 wires", Median(monitored));
  std::printf("  target: under 5 us/event\n");
  return 0;
}
