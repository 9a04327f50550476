/*
 * Sets up a short run, generates it and reads its segment files back as decoded events, so a test
 * passes one directory and run number through all three steps.
 */
#include "EvgenTestRun.h"

#include "TOxRawReader.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace EvgenTest {

Evgen::GeneratorConfig SmallRun(const std::string& dir, long nevents)
{
  Evgen::GeneratorConfig c;
  c.run = 4711;
  c.nevents = nevents;
  c.outdir = dir;
  c.seed = 7;
  return c;
}

bool Generate(const Evgen::GeneratorConfig& config)
{
  Evgen::EventGenerator gen(config);
  const bool ok = gen.Init() && gen.Run();
  EXPECT_TRUE(ok) << "generator failed for " << config.outdir;
  return ok;
}

RawRun ReadRaw(const std::string& dir, int run)
{
  RawRun out;
  // Segments count up from 0, so the first name that does not exist ends the run; without segment
  // 0 the result is simply empty.
  for (int seg = 0;; ++seg) {
    const std::string name = Evgen::EventGenerator::SegmentName(dir, run, seg);
    if (!fs::exists(name))
      break;
    TOxRawReader reader;
    EXPECT_TRUE(reader.Open(name.c_str()));
    long n = 0;
    for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
      EXPECT_NE(r, TOxRawReader::kCorrupt) << name;
      EXPECT_NE(r, TOxRawReader::kTruncated) << name;
      // A corrupt or truncated record fails the test but reading goes on; only event records are
      // decoded and counted.
      if (r != TOxRawReader::kEvent)
        continue;
      auto ev = std::make_unique<TOxEvData>();
      EXPECT_EQ(ev->LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0) << name;
      out.events.push_back(std::move(ev));
      ++n;
    }
    EXPECT_TRUE(reader.HasRunStart()) << name;
    out.runNumbers.push_back(reader.GetRunNumber());
    out.runDates.push_back(reader.GetRunDate());
    out.segmentEvents.push_back(n);
  }
  return out;
}

} // namespace EvgenTest
