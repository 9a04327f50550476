// corvane-replay: replays a run of the Corvane arm (the tree-search chamber
// and the analytical optics, as the replay builds them) from its raw-data
// segments into tree "T" of one ROOT file, then prints a reconstruction
// summary, compared with the generator's truth when a truth file is given.

#include "ArmSetup.h"
#include "MessageLimiter.h"
#include "ReconSummary.h"
#include "ReplayTreeReader.h"
#include "TruthReader.h"

#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxEvent.h"
#include "TOxGlobals.h"
#include "TOxRun.h"

#include "TList.h"
#include "TStopwatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
  int run = 0;
  std::string rawDir = ".";
  std::vector<std::string> files;   // explicit segment files, in order
  std::string dbDir;
  std::string output;
  long nevents = -1;                // below 0: all
  std::string truth;
  std::string odef = CORVANE_REPLAY_ODEF;
};

void Usage()
{
  std::fprintf(stderr,
               "usage: corvane-replay --run N [--raw DIR | --file SEGMENT ...] --db DIR --out FILE.root\n"
               "                      [--events N] [--truth truth_N.root] [--odef FILE]\n"
               "  --raw DIR     directory of the raw-data segments r58213_<run>.dat.<seg> (default .)\n"
               "  --file F      a segment file (repeatable, replayed in the order given)\n"
               "  --db DIR      database directory (db_CV.dat, db_CV.mwdc.dat, db_CV.optics.dat, db_run.dat)\n"
               "  --events N    analyse the first N events (default all)\n"
               "  --truth F     generator truth file: adds efficiency and resolutions to the summary\n");
}

bool ParseOptions(int argc, char** argv, Options& opt)
{
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (key == "--run") opt.run = std::atoi(value);
    else if (key == "--raw") opt.rawDir = value;
    else if (key == "--file") opt.files.emplace_back(value);
    else if (key == "--db") opt.dbDir = value;
    else if (key == "--out") opt.output = value;
    else if (key == "--events") opt.nevents = std::atol(value);
    else if (key == "--truth") opt.truth = value;
    else if (key == "--odef") opt.odef = value;
    else return false;
  }
  return !opt.output.empty() && !opt.dbDir.empty() && (opt.run > 0 || !opt.files.empty());
}

// Replays the segments in turn into the one output file; the event count
// runs over the whole run.
int ReplaySegments(const std::vector<std::string>& files, long nevents, TOxAnalyzer& analyzer)
{
  std::vector<std::unique_ptr<TOxRun>> runs;
  long remaining = nevents;
  for (const std::string& file : files) {
    if (nevents >= 0 && remaining <= 0) break;
    runs.push_back(runs.empty() ? std::make_unique<TOxRun>(file.c_str(), "")
                                : std::make_unique<TOxRun>(*runs.front()));
    TOxRun& run = *runs.back();
    if (runs.size() > 1) run.SetDataFile(file.c_str());
    if (nevents >= 0) run.SetLastEvent(remaining);
    run.SetFirstEvent(0);
    std::printf("corvane-replay: analysing %s\n", file.c_str());
    if (analyzer.ProcessRun(&run) != 0) return 1;
    run.AfterProcessing();
    remaining -= analyzer.GetNread();
  }
  return 0;
}

void PrintSummary(const Options& opt)
{
  CorvaneReplay::ReplayTreeReader replay(opt.output);
  if (!replay.IsOpen()) return;
  std::unique_ptr<CorvaneReplay::TruthReader> truth;
  if (!opt.truth.empty()) {
    truth = std::make_unique<CorvaneReplay::TruthReader>(opt.truth);
    if (!truth->IsOpen()) truth.reset();
  }
  CorvaneReplay::ReconSummary summary;
  for (long i = 0; i < replay.GetEntries(); ++i) {
    const CorvaneReplay::RecoTracks& reco = replay.Read(i);
    const long entry = replay.GetEventNumber() - 1;  // events are numbered from 1
    if (truth && entry >= 0 && entry < truth->GetEntries())
      summary.AddEvent(reco, truth->Read(entry));
    else
      summary.AddEvent(reco);
  }
  summary.Print(std::cout);
}

} // namespace

int main(int argc, char** argv)
{
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    Usage();
    return 2;
  }
  const std::vector<std::string> files =
    opt.files.empty() ? CorvaneReplay::SegmentFiles(opt.rawDir, opt.run) : opt.files;
  if (files.empty()) {
    std::fprintf(stderr, "corvane-replay: no raw-data segment r58213_%d.dat.0 in %s\n", opt.run,
                 opt.rawDir.c_str());
    return 1;
  }
  OxDB::SetDBDir(opt.dbDir.c_str());
  // without a beam apparatus the optics warns for every track
  auto limiter = std::make_unique<CorvaneReplay::MessageLimiter>();
  CorvaneReplay::BuildArm();

  auto* analyzer = new TOxAnalyzer;
  analyzer->SetOutputFileName(opt.output.c_str());
  analyzer->SetOutputDefinitionFile(opt.odef.c_str());
  analyzer->AttachEvent(new TOxEvent);
  analyzer->SetEventStep(0);
  TStopwatch clock;
  const int status = ReplaySegments(files, opt.nevents, *analyzer);
  analyzer->Finish();
  clock.Stop();
  gOxApps->Delete();
  delete analyzer;
  limiter.reset();
  if (status != 0) {
    std::fprintf(stderr, "corvane-replay: the replay failed\n");
    return status;
  }
  std::printf("corvane-replay: wrote %s (%.1f s)\n", opt.output.c_str(), clock.RealTime());
  PrintSummary(opt);
  return 0;
}
