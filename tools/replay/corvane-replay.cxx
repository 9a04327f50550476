// corvane-replay: replays a run of the Corvane arm (the tree-search chamber
// and the analytical optics, as the replay builds them) from its raw-data
// segments into tree "T" of one ROOT file, then prints a reconstruction
// summary, compared with the generator's truth when a truth file is given.

#include "ArmSetup.h"
#include "InstallLayout.h"
#include "ReconSummary.h"
#include "TriggerPlaneSummary.h"
#include "ReplayTreeReader.h"
#include "TruthReader.h"

#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxEvent.h"
#include "TOxGlobals.h"
#include "TOxMessageLimiter.h"
#include "TOxRun.h"

#include "TList.h"
#include "TStopwatch.h"
#include "TSystem.h"

#include <cerrno>
#include <climits>
#include <csignal>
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
  std::vector<std::string> files; // explicit segment files, in order
  std::string dbDir;
  std::string output;
  long nevents = -1; // below 0: all
  std::string truth;
  std::string odef = InstallLayout::DataPath(CORVANE_REPLAY_ODEF, "corvane.odef");
};

void Usage()
{
  std::fprintf(
    stderr,
    "usage: corvane-replay --run N [--raw DIR | --file SEGMENT ...] --db DIR --out FILE.root\n"
    "                      [--events N] [--truth truth_N.root] [--odef FILE]\n"
    "  --raw DIR     directory of the raw-data segments r58213_<run>.dat.<seg> (default .)\n"
    "  --file F      a segment file (repeatable, replayed in the order given)\n"
    "  --db DIR      database directory (db_CV.dat, db_CV.mwdc.dat, db_CV.optics.dat, db_run.dat)\n"
    "  --events N    analyse the first N events (default all)\n"
    "  --truth F     generator truth file: adds efficiency and resolutions to the summary\n"
    "  --odef FILE   output definition (default %s)\n"
    "exit status: 0 the whole run written, 1 failed or incomplete (the message says\n"
    "where the events are), 2 bad options, 128 + N stopped by signal N\n",
    Options().odef.c_str());
}

// A whole decimal number in [min, max]; false for anything else.
bool ParseNumber(const char* text, long min, long max, long& value)
{
  // strtol leaves end at the first character it did not use: "12a" stops at the a and an empty
  // text never moves it, so both fail. errno is cleared first because strtol sets it on overflow
  // but does not reset it. value is written only on success.
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || n < min || n > max)
    return false;
  value = n;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& opt)
{
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "corvane-replay: option %s needs a value\n", key.c_str());
      return false;
    }
    const char* value = argv[++i];
    long number = 0;
    if (key == "--run" || key == "--events") {
      if (!ParseNumber(value, 1, key == "--run" ? 999999999L : LONG_MAX, number)) {
        std::fprintf(stderr, "corvane-replay: %s needs a positive whole number, not \"%s\"\n",
                     key.c_str(), value);
        return false;
      }
      if (key == "--run")
        opt.run = static_cast<int>(number);
      else
        opt.nevents = number;
    } else if (key == "--raw")
      opt.rawDir = value;
    else if (key == "--file")
      opt.files.emplace_back(value);
    else if (key == "--db")
      opt.dbDir = value;
    else if (key == "--out")
      opt.output = value;
    else if (key == "--truth")
      opt.truth = value;
    else if (key == "--odef")
      opt.odef = value;
    else {
      std::fprintf(stderr, "corvane-replay: unknown option %s\n", key.c_str());
      return false;
    }
  }
  if (opt.output.empty() || opt.dbDir.empty() || (opt.run <= 0 && opt.files.empty())) {
    std::fprintf(stderr, "corvane-replay: --out, --db and --run or --file are required\n");
    return false;
  }
  return true;
}

// Replays the segments in turn into the one output file; the event count
// runs over the whole run.  A segment that cannot be analysed is reported
// and the later ones go on; returns the names of such segments.
std::vector<std::string> ReplaySegments(const std::vector<std::string>& files, int runNumber,
                                        long nevents, TOxAnalyzer& analyzer)
{
  std::vector<std::unique_ptr<TOxRun>> runs;
  long remaining = nevents;
  std::vector<std::string> failed;
  for (const std::string& file : files) {
    if (nevents >= 0 && remaining <= 0)
      break;
    if (TOxAnalyzer::GetInterruptSignal())
      break;
    runs.push_back(runs.empty() ? std::make_unique<TOxRun>(file.c_str(), "")
                                : std::make_unique<TOxRun>(*runs.front()));
    TOxRun& run = *runs.back();
    if (runs.size() > 1)
      run.SetDataFile(file.c_str());
    else if (runNumber > 0)
      run.SetNumber(runNumber);
    if (nevents >= 0)
      run.SetLastEvent(remaining);
    run.SetFirstEvent(0);
    std::printf("corvane-replay: analysing %s\n", file.c_str());
    if (analyzer.ProcessRun(&run) != 0) {
      std::fprintf(stderr, "corvane-replay: %s was not analysed completely\n", file.c_str());
      failed.push_back(file);
    } else {
      remaining -= analyzer.GetNread();
    }
    run.AfterProcessing();
  }
  return failed;
}

// The segments of the listing missing before a later one, named as the
// listing names the segments ("<dir>/r58213_<run>.dat.<seg>", in order).
std::vector<std::string> MissingSegments(const std::vector<std::string>& listed, const Options& opt)
{
  std::vector<std::string> missing;
  long next = 0;
  for (const std::string& file : listed) {
    const long segment = std::strtol(file.c_str() + file.rfind('.') + 1, nullptr, 10);
    for (; next < segment; ++next)
      missing.push_back(opt.rawDir + "/r58213_" + std::to_string(opt.run) + ".dat." +
                        std::to_string(next));
    next = segment + 1;
  }
  return missing;
}

std::string Join(const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Where the events of a replay that did not put its output in place are.
std::string WhereTheEventsAre(bool written, const TString& partial, const std::string& output)
{
  if (!written)
    return "nothing was written, " + output + " is left as it was";
  return std::string("the events analysed are in ") + partial.Data() + ", " + output +
         " is left as it was";
}

// Reads the output file back from disk, so it may run only after Finish has succeeded. A replay
// without trigger-plane variables just skips that part.
void PrintSummary(const Options& opt)
{
  CorvaneReplay::PrintReplaySummary(opt.output, opt.truth, std::cout);
  CorvaneReplay::TriggerPlaneSummary tp;
  if (tp.Fill(opt.output, opt.truth))
    tp.Print(std::cout);
}

} // namespace

int main(int argc, char** argv)
{
  // the dictionaries name the build tree's headers; an installed replay
  // parses those of its prefix
  InstallLayout::PutHeadersFirst(argv);
  // a file-size limit must end in the loop's write-error path, not kill us
  std::signal(SIGXFSZ, SIG_IGN);
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    Usage();
    return 2;
  }
  if (TOxAnalyzer::IsOutputBusy(opt.output.c_str())) {
    std::fprintf(stderr,
                 "corvane-replay: another process is writing %s (it holds %s); "
                 "refused, nothing analysed\n",
                 opt.output.c_str(), TOxAnalyzer::PartialName(opt.output.c_str()).Data());
    return 1;
  }
  const std::vector<std::string> files =
    opt.files.empty() ? CorvaneReplay::SegmentFiles(opt.rawDir, opt.run) : opt.files;
  const std::vector<std::string> missing =
    opt.files.empty() ? MissingSegments(files, opt) : std::vector<std::string>();
  if (files.empty()) {
    std::fprintf(stderr, "corvane-replay: no raw-data segment r58213_%d.dat.<seg> in %s\n", opt.run,
                 opt.rawDir.c_str());
    return 1;
  }
  OxDB::SetDBDir(opt.dbDir.c_str());
  // without a beam apparatus the optics warns for every track
  auto limiter = std::make_unique<TOxMessageLimiter>();
  CorvaneReplay::BuildArm();

  auto* analyzer = new TOxAnalyzer;
  analyzer->SetOutputFileName(opt.output.c_str());
  analyzer->SetOutputDefinitionFile(opt.odef.c_str());
  analyzer->AttachEvent(new TOxEvent);
  analyzer->SetEventStep(0);
  for (const std::string& file : files)
    analyzer->AddInputFile(file.c_str());
  if (!opt.truth.empty())
    analyzer->AddInputFile(opt.truth.c_str());
  TStopwatch clock;
  const std::vector<std::string> failed = ReplaySegments(files, opt.run, opt.nevents, *analyzer);
  // what Finish keeps when the run is incomplete; a partial file that was
  // never opened by this replay is some older one's, not ours
  const TString partial = analyzer->GetPartialFileName();
  const bool opened = analyzer->GetTree() != nullptr;
  const int finished = analyzer->Finish();
  const bool written = opened && !gSystem->AccessPathName(partial);
  const int signal = TOxAnalyzer::GetInterruptSignal();
  clock.Stop();
  gOxApps->Delete();
  delete analyzer;
  limiter.reset();
  const std::string where = WhereTheEventsAre(written, partial, opt.output);
  if (signal) {
    std::fprintf(stderr, "corvane-replay: interrupted by signal %d; %s\n", signal, where.c_str());
    return 128 + signal;
  }
  if (!opened) { // every segment refused before the output was made
    std::fprintf(stderr, "corvane-replay: the run is not analysed; %s\n", where.c_str());
    return 1;
  }
  if (finished != 0) {
    std::fprintf(stderr, "corvane-replay: the run is incomplete; %s\n", where.c_str());
    return 1;
  }
  if (!failed.empty() || !missing.empty()) {
    // only segments that never reached the output (refused before it was
    // opened) or were never there leave Finish to put it in place
    std::string what;
    if (!missing.empty())
      what = "segment(s) " + Join(missing) + " missing";
    if (!failed.empty())
      what += (what.empty() ? "segment(s) " : "; segment(s) ") + Join(failed) + " not analysed";
    std::fprintf(stderr, "corvane-replay: wrote %s, but the run is incomplete: %s\n",
                 opt.output.c_str(), what.c_str());
    return 1;
  }
  std::printf("corvane-replay: wrote %s (%.1f s)\n", opt.output.c_str(), clock.RealTime());
  PrintSummary(opt);
  return 0;
}
