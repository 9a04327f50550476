// bench_output_arm: the output's own cost on the Corvane arm's real
// variables.  A generated run (random noise hits in every chamber plane) is
// reconstructed event by event through the analyzer's per-event work; only
// TOxOutput::Process is timed, for the track variables, the arm's part of
// the production output and every arm variable, split into the copy into
// the branch buffers (the same selection into a tree with every branch
// switched off) and TTree::Fill into an LZ4 file as the analyzer writes it.
// Usage: bench_output_arm [events=2000] [noise hits per plane=5]

#include "ArmSetup.h"
#include "EventGenerator.h"

#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxMessageLimiter.h"
#include "TOxOutput.h"
#include "TOxRawReader.h"
#include "TOxVarList.h"

#include "TFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Selection {
  const char* label;
  const char* odef;
};

// The arm's part of scripts/replay_phys.odef, the tracks alone, everything.
const Selection kSelections[] = {
  {"track variables CV.tr.*", "block CV.tr.*\n"},
  {"production part CV.tr/tp/gold", "block CV.tr.*\nblock CV.tp.*\nblock CV.gold.*\n"},
  {"every arm variable CV.*", "block CV.*\n"},
};

/// The raw events of the generated run and its date.
std::vector<std::unique_ptr<TOxEvData>> ReadEvents(const std::string& segment, TDatime& date)
{
  std::vector<std::unique_ptr<TOxEvData>> events;
  TOxRawReader reader;
  if (!reader.Open(segment.c_str()))
    return events;
  for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
    auto event = std::make_unique<TOxEvData>();
    if (r == TOxRawReader::kEvent &&
        event->LoadEvent(reader.GetRecord(), reader.GetRecordLength()) == 0)
      events.push_back(std::move(event));
  }
  date.Set(reader.GetRunDate(), kFALSE);
  return events;
}

struct Cost {
  Int_t nbranches = 0;
  Double_t values = 0;  // per event
  Double_t process = 0; // µs per event
  Double_t copy = 0;    // µs per event
};

Cost Measure(const Selection& selection, const std::vector<std::unique_ptr<TOxEvData>>& events,
             const std::string& dir)
{
  const std::string odef = dir + "/bench.odef";
  std::ofstream(odef) << selection.odef;
  TFile file((dir + "/bench.root").c_str(), "RECREATE");
  file.SetCompressionSettings(401);
  TOxOutput output, copyOnly;
  Cost cost;
  const Int_t nvars = output.Init(odef.c_str());
  TTree muted("muted", "every branch switched off");
  muted.SetDirectory(nullptr);
  copyOnly.Init(odef.c_str(), gOxVars, &muted);
  muted.SetBranchStatus("*", kFALSE);
  cost.nbranches = output.GetTree()->GetListOfBranches()->GetEntries();
  for (const auto& event : events) {
    TOxAnalyzer::AnalyzeEvent(*event);
    auto t0 = Clock::now();
    output.Process();
    auto t1 = Clock::now();
    copyOnly.Process();
    auto t2 = Clock::now();
    cost.process += std::chrono::duration<Double_t, std::micro>(t1 - t0).count();
    cost.copy += std::chrono::duration<Double_t, std::micro>(t2 - t1).count();
  }
  for (Int_t i = 0; i < nvars; ++i)
    cost.values += output.GetNValuesWritten(i);
  const Double_t n = events.size();
  cost.values /= n;
  cost.process /= n;
  cost.copy /= n;
  output.End();
  file.Close();
  return cost;
}

} // namespace

int main(int argc, char** argv)
{
  const long nevents = argc > 1 ? std::atol(argv[1]) : 2000;
  const double noise = argc > 2 ? std::atof(argv[2]) : 5;
  if (nevents < 1 || noise < 0) {
    std::fprintf(stderr, "usage: bench_output_arm [events > 0] [noise hits per plane >= 0]\n");
    return 1;
  }
  char top[] = "/tmp/bench-output-arm-XXXXXX";
  if (!mkdtemp(top))
    return 1;
  TOxMessageLimiter limiter(0);
  Evgen::GeneratorConfig config;
  config.nevents = nevents;
  config.outdir = top;
  config.chamberNoise.randomHits = noise > 0;
  config.chamberNoise.randomPerPlane = noise;
  Evgen::EventGenerator generator(config);
  TDatime date;
  std::vector<std::unique_ptr<TOxEvData>> events;
  if (generator.Init() && generator.Run())
    events = ReadEvents(generator.GetSegmentFiles().front(), date);
  OxDB::SetDBDir((std::string(top) + "/DB").c_str());
  TOxCorvane* arm = CorvaneReplay::BuildArm();
  if (events.empty() || arm->Init(date) != 0) {
    std::fprintf(stderr, "bench_output_arm: generating or initialising failed in %s\n", top);
    return 1;
  }
  std::printf("bench_output_arm: %zu events, %g noise hits per plane; TOxOutput::Process only\n\n",
              events.size(), noise);
  std::printf("%-32s %8s %10s | %9s %9s %9s | %12s\n", "selection", "branches", "values/ev",
              "copy µs", "fill µs", "total µs", "output ev/s");
  for (const Selection& s : kSelections) {
    const Cost c = Measure(s, events, top);
    std::printf("%-32s %8d %10.0f | %9.1f %9.1f %9.1f | %12.0f\n", s.label, c.nbranches, c.values,
                c.copy, c.process - c.copy, c.process, 1e6 / c.process);
  }
  gOxApps->Delete();
  gSystem->Exec((std::string("rm -rf ") + top).c_str());
  return 0;
}
