// bench_eventloop: events per second of the bare event loop on a toy run
// (read and decode only; and read, decode, a toy detector and tree "T"),
// the baseline that reconstruction costs are compared with.
// Usage: bench_eventloop [events=100000] [repetitions=3]

#include "ToyRun.h"

#include "TOxEvData.h"
#include "TOxRawReader.h"

#include "TStopwatch.h"
#include "TSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Takes a copy so that sorting leaves the caller's vector alone. It needs at least one value; for
// an even count it returns the upper middle one, such as the third smallest of four.
double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ReadOnlyRate(const std::string& raw)
{
  TOxRawReader reader;
  TOxEvData evdata;
  reader.Open(raw.c_str());
  // The stopwatch starts on construction, so opening the file is not timed.
  TStopwatch clock;
  unsigned n = 0;
  // Records that are not events, or for which LoadEvent returns nonzero, add to the time but not
  // to the count.
  for (TOxRawReader::EResult r; (r = reader.ReadNext()) != TOxRawReader::kEOF;)
    if (r == TOxRawReader::kEvent &&
        evdata.LoadEvent(reinterpret_cast<const UInt_t*>(reader.GetRecord()),
                         reader.GetRecordLength()) == 0)
      ++n;
  clock.Stop();
  return n / clock.RealTime();
}

} // namespace

int main(int argc, char** argv)
{
  ToyRun::Config config;
  config.nevents = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
  char dir[] = "/tmp/bench-eventloop-XXXXXX";
  // mkdtemp overwrites the X's in place, so dir has to be a writable array.
  if (!mkdtemp(dir))
    return 1;
  config.dir = dir;
  const std::string raw = ToyRun::WriteRun(config);
  const std::string odef = config.dir + "/toy.odef";
  // The temporary stream closes at the end of this statement, so the definitions are written out
  // before Replay gets their path.
  std::ofstream(odef) << "block toy.*\n";

  std::vector<double> readRates, loopRates;
  // Alternating the two measurements spreads slow changes in machine load over both.
  for (int i = 0; i < reps; ++i) {
    readRates.push_back(ReadOnlyRate(raw));
    double rate = 0;
    ToyRun::Replay(raw, config.dir + "/DB", config.dir + "/toy.root", odef, &rate);
    loopRates.push_back(rate);
  }
  std::printf("%-44s %14s %10s\n", "configuration", "figure", "unit");
  std::printf("%-44s %14u %10s\n", "events per run (~20 hits each)", config.nevents, "events");
  std::printf("%-44s %14.0f %10s\n", "read + decode (median)", Median(readRates), "events/s");
  std::printf("%-44s %14.0f %10s\n", "event loop: decode, toy detector, tree T", Median(loopRates),
              "events/s");
  gSystem->Exec((std::string("rm -rf ") + dir).c_str());
  return 0;
}
