// Raw-data throughput: building and writing events, reading them back and
// decoding them with TOxEvData.  Prints medians over repetitions.
// Usage: bench_rawdata [events (100000)] [hits per event (200)] [repetitions (5)]
// The file goes to $TMPDIR (default /tmp) and is removed at the end; it is
// read back from the page cache, so the read rates are those of the code.

#include "TOxEvData.h"
#include "TOxRawReader.h"
#include "TOxRawWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Config {
  long events = 100000;
  int hits = 200;
  int repetitions = 5;
};

// Cheap deterministic generator, so that building costs little next to writing.
struct XorShift {
  uint32_t s = 2463534242u;
  uint32_t operator()()
  {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Four crates, each with a header word and a quarter of the hits spread
// over its slots and channels, as a typical physics event.
void BuildEvent(TOxRawEvent& raw, uint32_t number, int nhits, XorShift& rng)
{
  raw.Reset(1, number);
  const int crates[4] = {1, 2, 3, 14};
  for (int c : crates) {
    raw.AddWord(c, 0xfabc0004u);
    for (int h = 0; h < nhits / 4; ++h) {
      uint32_t r = rng();
      raw.AddHit(c, int(r % 20), int((r >> 8) % 128), (r >> 12) & 0xFFF);
    }
  }
}

double Seconds(const std::function<void()>& work)
{
  auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Row {
  std::string name;
  double seconds;
};

void PrintTable(const std::vector<Row>& rows, const Config& cfg, double megabytes)
{
  std::printf("\n%ld events of ~%d hits, %.1f MB, median of %d repetitions\n", cfg.events, cfg.hits,
              megabytes, cfg.repetitions);
  std::printf("%-32s %12s %14s %10s\n", "step", "time (s)", "events/s", "MB/s");
  for (const auto& r : rows)
    std::printf("%-32s %12.3f %14.0f %10.1f\n", r.name.c_str(), r.seconds,
                double(cfg.events) / r.seconds, megabytes / r.seconds);
}

// Visits every hit the way a detector's Decode does.
uint64_t TouchAllHits(const TOxEvData& ev)
{
  uint64_t sum = 0;
  for (int crate : {1, 2, 3, 14})
    for (int slot = 0; slot < 27; ++slot)
      for (int k = 0, n = ev.GetNumChan(crate, slot); k < n; ++k) {
        int chan = ev.GetNextChan(crate, slot, k);
        for (int h = 0, nh = ev.GetNumHits(crate, slot, chan); h < nh; ++h)
          sum += ev.GetData(crate, slot, chan, h);
      }
  return sum;
}

enum class Depth { kRead, kLoad, kTouch };

uint64_t ReadBack(const std::string& path, Depth depth)
{
  TOxRawReader reader;
  TOxEvData ev;
  uint64_t sum = 0, nevents = 0;
  if (!reader.Open(path.c_str()))
    std::exit(1);
  for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
    if (r != TOxRawReader::kEvent)
      continue;
    ++nevents;
    if (depth == Depth::kRead) {
      sum += reader.GetRecord()[reader.GetRecordLength() - 1];
      continue;
    }
    if (ev.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) != 0)
      std::exit(1);
    sum += depth == Depth::kTouch ? TouchAllHits(ev) : ev.GetRocLength(1);
  }
  return sum + nevents;
}

} // namespace

int main(int argc, char** argv)
{
  Config cfg;
  if (argc > 1)
    cfg.events = std::max(1L, std::atol(argv[1]));
  if (argc > 2)
    cfg.hits = std::max(4, std::atoi(argv[2]));
  if (argc > 3)
    cfg.repetitions = std::max(1, std::atoi(argv[3]));
  const char* tmp = std::getenv("TMPDIR");
  std::string path =
    std::string(tmp ? tmp : "/tmp") + "/bench_rawdata_" + std::to_string(getpid()) + ".dat";

  std::vector<double> build, write, read, load, touch;
  double megabytes = 0;
  volatile uint64_t sink = 0;
  TOxRawEvent raw;
  for (int rep = 0; rep < cfg.repetitions; ++rep) {
    build.push_back(Seconds([&] {
      XorShift rng;
      for (long i = 0; i < cfg.events; ++i) {
        BuildEvent(raw, uint32_t(i), cfg.hits, rng);
        sink = sink + raw.GetRecordLength();
      }
    }));
    write.push_back(Seconds([&] {
      XorShift rng;
      TOxRawWriter writer;
      if (!writer.Open(path.c_str()) || !writer.WriteRunStart(1, 1700000000u))
        std::exit(1);
      for (long i = 0; i < cfg.events; ++i) {
        BuildEvent(raw, uint32_t(i), cfg.hits, rng);
        if (!writer.WriteEvent(raw))
          std::exit(1);
      }
      if (!writer.Close())
        std::exit(1);
      megabytes = double(writer.GetBytesWritten()) / 1e6;
    }));
    read.push_back(Seconds([&] { sink = sink + ReadBack(path, Depth::kRead); }));
    load.push_back(Seconds([&] { sink = sink + ReadBack(path, Depth::kLoad); }));
    touch.push_back(Seconds([&] { sink = sink + ReadBack(path, Depth::kTouch); }));
  }
  std::remove(path.c_str());
  PrintTable({{"build events (no I/O)", Median(build)},
              {"build + write", Median(write)},
              {"read records", Median(read)},
              {"read + LoadEvent", Median(load)},
              {"read + LoadEvent + visit hits", Median(touch)}},
             cfg, megabytes);
  return 0;
}
