// What the event loop must never do with a user's data: replace an input,
// destroy an older output before the new one is complete, report a failed
// or interrupted run as a good one, or mix the events of two runs.

#include "CaptureMessages.h"
#include "TempDir.h"
#include "FileContents.h"
#include "LockHolder.h"

#include "ToyDetector.h"
#include "ToyRun.h"

#include "TOxAnalyzer.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxPhysicsModule.h"
#include "TOxRawWriter.h"
#include "TOxRun.h"

#include "TFile.h"
#include "TList.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
  return !gSystem->AccessPathName(path.c_str());
}

/// A physics module that sends a signal to its own process while the n-th
/// event is analysed, as a user pressing Ctrl-C would.
class SignalAtEvent : public TOxPhysicsModule {
public:
  SignalAtEvent(UInt_t at, int signal)
    : TOxPhysicsModule("signal", "signal sender"), fAt(at), fSignal(signal)
  {
  }
  Int_t Process(const TOxEvData&) override
  {
    if (++fCount == fAt)
      kill(getpid(), fSignal);
    return 0;
  }
  UInt_t GetCount() const { return fCount; }

private:
  UInt_t fAt, fCount = 0;
  int fSignal;
};

const char kOldContents[] = "an older replay that must survive";

class AnalyzerSafetyTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fOdef = fDir.Write("toy.odef", "block toy.det.*\n");
    fConfig.dir = fDir.Path();
    fConfig.nevents = 300;
    fConfig.hitsPerEvent = 5;
    fRaw = ToyRun::WriteRun(fConfig);
    ASSERT_FALSE(fRaw.empty());
    OxDB::SetDBDir((fDir / "DB").c_str());
  }
  void TearDown() override
  {
    if (fAnalyzer)
      fAnalyzer->Finish();
    fAnalyzer.reset();
    gOxApps->Delete();
    gOxPhysics->Delete();
  }
  TOxAnalyzer& MakeAnalyzer(const std::string& out)
  {
    auto* toy = new TOxApparatus("toy", "toy");
    toy->AddDetector(new ToyDetector("det", "counter"));
    gOxApps->Add(toy);
    fAnalyzer = std::make_unique<TOxAnalyzer>();
    fAnalyzer->SetOutputFileName(out.c_str());
    fAnalyzer->SetOutputDefinitionFile(fOdef.c_str());
    fAnalyzer->SetEventStep(0);
    return *fAnalyzer;
  }
  /// An older output at path.
  std::string OldOutput(const std::string& name) { return fDir.Write(name, kOldContents); }
  /// A run file of n events 1..n of the run, with or without run end.
  std::string WriteRaw(const std::string& name, int run, int n, bool end = true)
  {
    const std::string path = fDir / name;
    TOxRawWriter writer;
    EXPECT_TRUE(writer.Open(path.c_str()));
    writer.WriteRunStart(run, 1767225600);
    TOxRawEvent event;
    for (int i = 1; i <= n; ++i) {
      event.Reset(1, i);
      event.AddHit(1, 3, 5, 100);
      writer.WriteEvent(event);
    }
    EXPECT_TRUE(writer.Close()); // ends with the run-end record of 3 words
    if (!end)
      std::filesystem::resize_file(path, std::filesystem::file_size(path) - 12);
    return path;
  }
  TempDir fDir{"safety"};
  std::string fOdef, fRaw;
  ToyRun::Config fConfig;
  std::unique_ptr<TOxAnalyzer> fAnalyzer;
};

} // namespace

TEST_F(AnalyzerSafetyTest, OutputNamedLikeAnInputIsRefusedBeforeAnythingIsOpened)
{
  const std::string db = fDir / "DB/db_toy.det.dat";
  const std::string truth = fDir.Write("truth_1.root", "truth");
  const std::string cuts = fDir.Write("toy.cdef", "all toy.det.nhits>=0\n");
  fDir.Write("DB/20260101/db_toy.det.dat", "toy.det.detmap = 1 3 0 31\n");
  struct Case {
    std::string output, input;
  };
  const std::vector<Case> cases = {
    {fRaw, fRaw},
    {fDir.Path() + "/./DB/../" + gSystem->BaseName(fRaw.c_str()), fRaw}, // another spelling
    {db, db},
    {fDir / "DB/20260101/db_toy.det.dat", fDir / "DB/20260101/db_toy.det.dat"},
    {fOdef, fOdef},
    {cuts, cuts},
    {truth, truth},
  };
  for (const auto& c : cases) {
    const std::string before = FileText(c.input);
    TOxAnalyzer& analyzer = MakeAnalyzer(c.output);
    analyzer.SetCutDefinitionFile(cuts.c_str());
    analyzer.AddInputFile(truth.c_str());
    TOxRun run(fRaw.c_str());
    CaptureMessages messages;
    EXPECT_EQ(analyzer.ProcessRun(&run), -1) << c.output;
    EXPECT_NE(messages.Text(kError).find("is the input file " + c.input), std::string::npos)
      << messages.Text(kError);
    EXPECT_EQ(analyzer.GetNread(), 0u);
    EXPECT_EQ(analyzer.Finish(), 0); // nothing was opened
    EXPECT_EQ(FileText(c.input), before) << c.input;
    EXPECT_FALSE(Exists(TOxAnalyzer::PartialName(c.output.c_str()).Data()));
    TearDown();
  }
}

TEST_F(AnalyzerSafetyTest, GoodRunReplacesTheOlderOutputOnlyAtFinish)
{
  const std::string out = OldOutput("out/toy.root");
  TOxAnalyzer& analyzer = MakeAnalyzer(out);
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_EQ(FileText(out), kOldContents); // still the old one while the run is open
  EXPECT_TRUE(Exists(TOxAnalyzer::PartialName(out.c_str()).Data()));
  EXPECT_EQ(analyzer.Finish(), 0);
  EXPECT_EQ(TreeEntries(out), 300);
  EXPECT_FALSE(Exists(TOxAnalyzer::PartialName(out.c_str()).Data()));
}

TEST_F(AnalyzerSafetyTest, FailedOutputSetUpKeepsTheOlderOutput)
{
  const std::string out = OldOutput("toy.root");
  TOxAnalyzer& analyzer = MakeAnalyzer(out);
  analyzer.SetOutputDefinitionFile(fDir.Write("bad.odef", "nonsense toy.det.*\n").c_str());
  TOxRun run(fRaw.c_str());
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&run), -1);
  EXPECT_EQ(analyzer.Finish(), -1);
  EXPECT_NE(messages.Text(kError).find("incomplete"), std::string::npos) << messages.Text(kError);
  EXPECT_EQ(FileText(out), kOldContents);
  EXPECT_TRUE(Exists(TOxAnalyzer::PartialName(out.c_str()).Data()));
}

TEST_F(AnalyzerSafetyTest, SignalStopsTheLoopAndKeepsTheOutputPartial)
{
  struct sigaction before = {};
  sigaction(SIGINT, nullptr, &before);
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string out = OldOutput("sig.root");
    const std::string summary = fDir / ("summary_" + std::to_string(signal) + ".txt");
    TOxAnalyzer& analyzer = MakeAnalyzer(out);
    analyzer.SetRunSummaryFile(summary.c_str());
    gOxPhysics->Add(new SignalAtEvent(100, signal));
    TOxRun run(fRaw.c_str());
    EXPECT_EQ(analyzer.ProcessRun(&run), -1);
    EXPECT_EQ(TOxAnalyzer::GetInterruptSignal(), signal);
    EXPECT_EQ(analyzer.GetNanalyzed(), 100u); // the current event was finished
    // a later segment of the interrupted run is not started
    TOxRun next(run);
    CaptureMessages messages;
    EXPECT_EQ(analyzer.ProcessRun(&next), -1);
    EXPECT_NE(messages.Text(kError).find("interrupted"), std::string::npos);
    EXPECT_EQ(analyzer.Finish(), -1);
    EXPECT_EQ(FileText(out), kOldContents);
    EXPECT_EQ(TreeEntries(TOxAnalyzer::PartialName(out.c_str()).Data()), 100); // closed readable
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(FileText(summary).find("interrupted by " + name + ", output incomplete"),
              std::string::npos)
      << FileText(summary);
    TearDown();
  }
  // the handlers are gone after Finish: the earlier action is back
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
}

// A write failure is injected by a file-size limit in a child process (a
// full disk fails the same way, with ENOSPC in place of EFBIG).
TEST_F(AnalyzerSafetyTest, WriteErrorIsAFailureAndKeepsTheOlderOutput)
{
  fConfig.nevents = 20000;
  fConfig.hitsPerEvent = 20;
  fConfig.run = 2;
  const std::string big = ToyRun::WriteRun(fConfig);
  const std::string out = OldOutput("full.root");
  auto replay = [&]() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    TOxAnalyzer& analyzer = MakeAnalyzer(out);
    TOxRun run(big.c_str());
    const int processed = analyzer.ProcessRun(&run);
    const int finished = analyzer.Finish();
    std::exit(processed == -1 && finished == -1 ? 3 : 4);
  };
  EXPECT_EXIT(replay(), ::testing::ExitedWithCode(3),
              "Cannot write output file .*full.root.partial");
  EXPECT_EQ(FileText(out), kOldContents);
}

TEST_F(AnalyzerSafetyTest, ForeignRunSegmentIsRefused)
{
  const std::string other = WriteRaw("other_2.dat", 2, 10);
  TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "mixed.root");
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  CaptureMessages messages;
  // as the next segment of run 1 (a copy of its run object) ...
  TOxRun next(run);
  next.SetDataFile(other.c_str());
  EXPECT_EQ(analyzer.ProcessRun(&next), -1);
  EXPECT_NE(messages.Text(kError).find("names run 2, not run 1"), std::string::npos)
    << messages.Text(kError);
  // ... and as a run object of its own into the same output
  TOxRun separate(other.c_str());
  EXPECT_EQ(analyzer.ProcessRun(&separate), -1);
  EXPECT_NE(messages.Text(kError).find("holds run 1"), std::string::npos) << messages.Text(kError);
  // the run that was asked for is not complete: its output stays partial
  EXPECT_EQ(analyzer.Finish(), -1);
  EXPECT_FALSE(Exists(fDir / "mixed.root"));
  EXPECT_EQ(TreeEntries(fDir / "mixed.root.partial"), 300);
}

// Every way a later segment can fail leaves the run incomplete, so the
// events of the earlier segments stay under the partial name and an older
// complete output is not replaced.
TEST_F(AnalyzerSafetyTest, AFailedLaterSegmentKeepsTheOlderOutput)
{
  const std::string foreign = WriteRaw("r58213_2.dat.0", 2, 10);
  const std::string directory = fDir / "r58213_1.dat.9";
  gSystem->mkdir(directory.c_str());
  struct Case {
    const char* what;
    std::string file; // the later segment; "" for no run object at all
  };
  const std::vector<Case> cases = {
    {"another run's segment", foreign},
    {"a directory in place of the segment", directory},
    {"a segment that does not exist", fDir / "r58213_1.dat.8"},
    {"no run", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = OldOutput("older.root");
    TOxAnalyzer& analyzer = MakeAnalyzer(out);
    TOxRun run(fRaw.c_str());
    ASSERT_EQ(analyzer.ProcessRun(&run), 0);
    TOxRun next(run);
    next.SetDataFile(c.file.c_str());
    CaptureMessages messages;
    EXPECT_EQ(analyzer.ProcessRun(c.file.empty() ? nullptr : &next), -1);
    EXPECT_EQ(analyzer.Finish(), -1);
    EXPECT_EQ(FileText(out), kOldContents);
    EXPECT_EQ(TreeEntries(out + ".partial"), 300);
    EXPECT_NE(
      messages.Text(kError).find("it stays " + out + ".partial and " + out + " is left as it was"),
      std::string::npos)
      << messages.Text(kError);
    TearDown();
  }
}

// A first segment refused before the output is open leaves the run
// incomplete as well: the later segments' output stays partial.
TEST_F(AnalyzerSafetyTest, ARefusedFirstSegmentKeepsTheOlderOutput)
{
  const std::string out = OldOutput("first.root");
  TOxAnalyzer& analyzer = MakeAnalyzer(out);
  const std::string directory = fDir / "r58213_1.dat.0";
  gSystem->mkdir(directory.c_str());
  TOxRun first(directory.c_str());
  first.SetNumber(1);
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&first), -1);
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_EQ(analyzer.Finish(), -1);
  EXPECT_EQ(FileText(out), kOldContents);
  EXPECT_EQ(TreeEntries(out + ".partial"), 300);
  // Finish ends the replay: the next one starts clean
  TOxRun again(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&again), 0);
  EXPECT_EQ(analyzer.Finish(), 0);
  EXPECT_EQ(TreeEntries(out), 300);
}

// A run refused for another output name than the open one says nothing
// about the open output, which is complete.
TEST_F(AnalyzerSafetyTest, ARunForAnotherOutputLeavesTheOpenOneComplete)
{
  TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "first.root");
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  analyzer.SetOutputFileName(fRaw.c_str()); // an input: refused
  TOxRun next(run);
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&next), -1);
  analyzer.SetOutputFileName((fDir / "first.root").c_str());
  EXPECT_EQ(analyzer.Finish(), 0);
  EXPECT_EQ(TreeEntries(fDir / "first.root"), 300);
}

TEST_F(AnalyzerSafetyTest, ASignalBetweenSegmentsIsInTheRunSummary)
{
  const std::string summary = fDir / "summary.txt";
  TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "between.root");
  analyzer.SetRunSummaryFile(summary.c_str());
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  kill(getpid(), SIGINT); // caught: the analyzer's handler is installed until Finish
  TOxRun next(run);
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&next), -1);
  EXPECT_EQ(analyzer.Finish(), -1);
  const std::string text = FileText(summary);
  const size_t first = text.find("Run 1 (");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("not analysed; interrupted by SIGINT, output incomplete", first),
            std::string::npos)
    << text;
  EXPECT_EQ(TreeEntries(fDir / "between.root.partial"), 300);

  // after the last segment, before the output is closed
  TearDown();
  const std::string last = fDir / "last.txt";
  TOxAnalyzer& again = MakeAnalyzer(fDir / "last.root");
  again.SetRunSummaryFile(last.c_str());
  TOxRun only(fRaw.c_str());
  ASSERT_EQ(again.ProcessRun(&only), 0);
  kill(getpid(), SIGTERM);
  EXPECT_EQ(again.Finish(), -1);
  EXPECT_NE(FileText(last).find("Run 1: interrupted by SIGTERM before the output was closed, "
                                "output incomplete"),
            std::string::npos)
    << FileText(last);
  EXPECT_EQ(TreeEntries(fDir / "last.root.partial"), 300);
}

/// A physics module whose End fails, as one that cannot write its file.
class FailingEnd : public TOxPhysicsModule {
public:
  FailingEnd() : TOxPhysicsModule("failing", "End fails") {}
  Int_t Process(const TOxEvData&) override { return 0; }
  Int_t End(TOxRunBase*) override { return -1; }
};

TEST_F(AnalyzerSafetyTest, AFailedEndIsReportedByTheEndOfTheRun)
{
  TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "ended.root");
  gOxPhysics->Add(new FailingEnd);
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_EQ(analyzer.GetEndStatus(), 0);
  CaptureMessages messages;
  gOxPhysics->Delete(); // the replay's tear-down: the run ends here
  EXPECT_EQ(analyzer.GetEndStatus(), -1);
  EXPECT_NE(messages.Text(kError).find("End of \"failing\" failed for run 1"), std::string::npos)
    << messages.Text(kError);
  EXPECT_EQ(analyzer.Finish(), 0); // the tree itself is complete
  EXPECT_EQ(analyzer.GetEndStatus(), -1);
  // the next run starts afresh
  gOxPhysics->Add(new FailingEnd);
  TOxRun again(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&again), 0);
  EXPECT_EQ(analyzer.GetEndStatus(), 0);
}

// No file but the analyzer's own partial file may appear in the directory.
std::vector<std::string> LeftOvers(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(".new.") != std::string::npos)
      names.push_back(entry.path().string());
  return names;
}

TEST_F(AnalyzerSafetyTest, APartialFileAnotherReplayWritesIsNeverTouched)
{
  const std::string out = fDir / "busy.root";
  const std::string partial = fDir.Write("busy.root.partial", "the other replay's events");
  LockHolder other(partial);
  EXPECT_TRUE(TOxAnalyzer::IsOutputBusy(out.c_str()));
  TOxAnalyzer& analyzer = MakeAnalyzer(out);
  TOxRun run(fRaw.c_str());
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&run), -1);
  EXPECT_NE(messages.Text(kError).find("Output file " + partial +
                                       " is being written by another "
                                       "process; refused"),
            std::string::npos)
    << messages.Text(kError);
  EXPECT_EQ(analyzer.Finish(), 0); // nothing was opened
  EXPECT_EQ(FileText(partial), "the other replay's events");
  EXPECT_FALSE(Exists(out));
  EXPECT_TRUE(LeftOvers(fDir.Path()).empty());

  // beside it, a partial file of this process's own
  analyzer.SetOwnPartialFile();
  const std::string own = partial + "." + std::to_string(getpid());
  EXPECT_EQ(analyzer.GetPartialFileName().Data(), own);
  TOxRun again(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&again), 0);
  EXPECT_TRUE(Exists(own));
  EXPECT_EQ(analyzer.Finish(), 0);
  EXPECT_EQ(TreeEntries(out), 300);
  EXPECT_FALSE(Exists(own));
  EXPECT_EQ(FileText(partial), "the other replay's events");
  // Finish forgets the choice
  EXPECT_EQ(analyzer.GetPartialFileName().Data(), partial);
}

TEST_F(AnalyzerSafetyTest, TheOutputIsLockedWhileWrittenAndALeftOverIsReplaced)
{
  const std::string out = fDir / "locked.root";
  const std::string partial = fDir.Write("locked.root.partial", "left by a failed replay");
  EXPECT_FALSE(TOxAnalyzer::IsOutputBusy(out.c_str()));
  TOxAnalyzer& analyzer = MakeAnalyzer(out);
  TOxRun run(fRaw.c_str());
  ASSERT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_TRUE(TOxAnalyzer::IsOutputBusy(out.c_str())); // from any other open file
  EXPECT_TRUE(LeftOvers(fDir.Path()).empty());
  EXPECT_EQ(analyzer.GetPartialFileName().Data(), partial);
  EXPECT_EQ(analyzer.Finish(), 0);
  EXPECT_FALSE(TOxAnalyzer::IsOutputBusy(out.c_str()));
  EXPECT_EQ(TreeEntries(out), 300);
  EXPECT_FALSE(Exists(partial));
}

TEST_F(AnalyzerSafetyTest, DamagedRunStartTakesTheRunNumberFromCallerOrFileName)
{
  // a run start whose tag is damaged, then 5 good events
  auto write = [&](const std::string& name) {
    const std::string path = fDir / name;
    TOxRawWriter writer;
    EXPECT_TRUE(writer.Open(path.c_str()));
    // run start of run 17 with a damaged format version in its tag
    const uint32_t damaged[] = {3, 0xC0A1FF01u, 17, 1767225600};
    writer.WriteWords(damaged, 4);
    TOxRawEvent event;
    for (uint32_t i = 1; i <= 5; ++i) {
      event.Reset(1, i);
      event.AddHit(1, 3, 5, 100);
      writer.WriteEvent(event);
    }
    EXPECT_TRUE(writer.Close());
    return path;
  };
  struct Case {
    std::string file;
    Int_t given, expected;
    std::string message;
  };
  const std::vector<Case> cases = {
    {"r58213_4711.dat.0", 0, 4711, "using run 4711 (from the file name)"},
    {"r58213_4711.dat.0", 17, 17, "using run 17 (as given)"},
    {"damaged.dat", 17, 17, "using run 17 (as given)"},
    {"damaged.dat", 0, -1, "no run number given"},
  };
  for (const auto& c : cases) {
    const std::string raw = write(c.file);
    TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "damaged.root");
    TOxRun run(raw.c_str());
    if (c.given)
      run.SetNumber(c.given);
    CaptureMessages messages;
    const Int_t status = analyzer.ProcessRun(&run);
    EXPECT_EQ(status, c.expected < 0 ? -1 : 0) << c.file;
    EXPECT_NE((messages.Text(kWarning) + messages.Text(kError)).find(c.message), std::string::npos)
      << messages.Text(kWarning) << messages.Text(kError);
    if (c.expected > 0) {
      EXPECT_EQ(run.GetNumber(), c.expected);
      EXPECT_EQ(analyzer.GetNanalyzed(), 5u);
      EXPECT_EQ(analyzer.GetNskipped(), 0u); // the damaged run start is no event
    }
    TearDown();
  }
}

TEST_F(AnalyzerSafetyTest, MissingOrDamagedRunEndIsReportedOnceNotSkipped)
{
  const std::string missing = WriteRaw("noend.dat", 1, 5, false);
  std::string damaged = WriteRaw("badend.dat", 1, 5, false);
  {
    // a run end claiming more words than the file has
    std::ofstream out(damaged, std::ios::binary | std::ios::app);
    const uint32_t end[] = {9, 0xC0A10103u, 5};
    out.write(reinterpret_cast<const char*>(end), sizeof(end));
  }
  struct Case {
    std::string file, message;
  };
  for (const Case& c :
       {Case{missing, "no run-end record"}, Case{damaged, "the run-end record is damaged"}}) {
    TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "end.root");
    TOxRun run(c.file.c_str());
    CaptureMessages messages;
    EXPECT_EQ(analyzer.ProcessRun(&run), 0);
    EXPECT_EQ(analyzer.GetNanalyzed(), 5u);
    EXPECT_EQ(analyzer.GetNskipped(), 0u);
    const std::string warnings = messages.Text(kWarning);
    const size_t first = warnings.find(c.message);
    EXPECT_NE(first, std::string::npos) << warnings;
    EXPECT_EQ(warnings.find(c.message, first + 1), std::string::npos) << warnings;
    EXPECT_EQ(analyzer.Finish(), 0);
    TearDown();
  }
}

TEST_F(AnalyzerSafetyTest, UnreadableSegmentFailsTheRun)
{
  // a directory where the segment should be: it opens but cannot be read
  const std::string dir = fDir / "r58213_1.dat.1";
  gSystem->mkdir(dir.c_str());
  TOxAnalyzer& analyzer = MakeAnalyzer(fDir / "unreadable.root");
  TOxRun run(dir.c_str());
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&run), -1);
  EXPECT_NE(messages.Text(kError).find(dir), std::string::npos) << messages.Text(kError);
}

// Tools that hold their events themselves go through the loop's own
// per-event work: physics triggers only, every apparatus and physics module.
TEST_F(AnalyzerSafetyTest, AnalyzeEventIsTheLoopsWorkForOnePhysicsTrigger)
{
  auto* toy = new TOxApparatus("toy", "toy");
  auto* det = new ToyDetector("det", "counter");
  toy->AddDetector(det);
  gOxApps->Add(toy);
  auto* counter = new SignalAtEvent(0, 0); // counts, never signals
  gOxPhysics->Add(counter);
  ASSERT_EQ(toy->Init(TDatime()), TOxAnalysisObject::kOK);
  struct Case {
    uint32_t type;
    bool analysed;
  };
  for (const Case& c : {Case{1, true}, Case{14, true}, Case{17, false}, Case{0, false}}) {
    TOxRawEvent raw;
    raw.Reset(c.type, 1);
    raw.AddHit(1, 3, 5, 100);
    raw.AddHit(1, 4, 7, 200);
    std::vector<uint32_t> words;
    raw.Serialize(words);
    TOxEvData event;
    ASSERT_EQ(event.LoadEvent(words.data(), words.size()), 0);
    toy->Clear();
    const UInt_t before = counter->GetCount();
    EXPECT_EQ(TOxAnalyzer::AnalyzeEvent(event), c.analysed) << c.type;
    EXPECT_EQ(det->GetNhits(), c.analysed ? 2 : 0) << c.type;
    EXPECT_EQ(counter->GetCount(), before + (c.analysed ? 1 : 0)) << c.type;
  }
}
