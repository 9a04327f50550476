#ifndef Evgen_EvgenTestRun_h
#define Evgen_EvgenTestRun_h

// Helpers of the generator tests: a scratch directory per test, a small
// generated run, and the raw events of a run read back through the
// framework's reader and event decoder.

#include "EventGenerator.h"

#include "TOxEvData.h"

#include "FileContents.h"
#include "TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace EvgenTest {

/// A fresh directory under the system's temporary directory, removed when
/// the object goes.
using ScratchDir = TempDir;

/// Configuration of a short run into dir (seed 7, 50 events, one segment).
Evgen::GeneratorConfig SmallRun(const std::string& dir, long nevents = 50);

/// Runs the generator; fails the calling test when Init or Run fails.
bool Generate(const Evgen::GeneratorConfig& config);

/// Every event record of the run's segments in order, decoded.
struct RawRun {
  std::vector<std::unique_ptr<TOxEvData>> events;
  std::vector<uint32_t> runNumbers, runDates; // per segment, from the run-start record
  std::vector<long> segmentEvents;            // per segment
};
RawRun ReadRaw(const std::string& dir, int run);

} // namespace EvgenTest

#endif
