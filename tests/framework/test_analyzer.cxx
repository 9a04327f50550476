// The event loop end to end: a toy apparatus replayed from raw-data files
// into tree "T", read back with ROOT as the physics scripts read it.

#include "CaptureMessages.h"
#include "FileContents.h"
#include "TempDir.h"

#include "ToyDetector.h"
#include "ToyRun.h"

#include "TOxAnalyzer.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxOutput.h"
#include "TOxRawWriter.h"
#include "TOxRun.h"

#include "TFile.h"
#include "TList.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <vector>
#include <memory>
#include <string>

namespace {

struct ReadBack {
  Long64_t entries = 0;
  double nhitsTotal = 0;
  double valueTotal = 0;
  double sumTotal = 0;
};

// Reads the tree as kinecount does: scalars into a double, arrays into a
// buffer of 100 doubles.
ReadBack Read(const std::string& rootFile)
{
  ReadBack out;
  std::unique_ptr<TFile> file(TFile::Open(rootFile.c_str()));
  auto* tree = file ? file->Get<TTree>("T") : nullptr;
  if (!tree)
    return out;
  double nhits = 0, sum = 0, values[100];
  int n = 0;
  tree->SetBranchAddress("toy.det.nhits", &nhits);
  tree->SetBranchAddress("toy.det.sum", &sum);
  tree->SetBranchAddress("toy.det.hit.value", values);
  tree->SetBranchAddress("Ndata.toy.det.hit.value", &n);
  out.entries = tree->GetEntries();
  for (Long64_t i = 0; i < out.entries; ++i) {
    tree->GetEntry(i);
    out.nhitsTotal += nhits;
    out.sumTotal += sum;
    for (int k = 0; k < n && k < 100; ++k)
      out.valueTotal += values[k];
  }
  return out;
}

class AnalyzerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fOdef = fDir.Write("toy.odef", "block toy.det.*\n");
    fConfig.dir = fDir.Path();
    fConfig.nevents = 500;
    fConfig.hitsPerEvent = 10; // at most ~30 per event: fits a buffer of 100
  }
  void TearDown() override
  {
    if (fAnalyzer)
      fAnalyzer->Finish();
    fAnalyzer.reset();
    gOxApps->Delete();
  }
  /// Apparatus "toy" with detector "det" in gOxApps and an analyzer
  /// writing to out (relative to the test directory).
  TOxAnalyzer& MakeAnalyzer(const std::string& out)
  {
    OxDB::SetDBDir((fDir / "DB").c_str());
    auto* toy = new TOxApparatus("toy", "toy");
    toy->AddDetector(new ToyDetector("det", "counter"));
    gOxApps->Add(toy);
    fAnalyzer = std::make_unique<TOxAnalyzer>();
    fAnalyzer->SetOutputFileName((fDir / out).c_str());
    fAnalyzer->SetOutputDefinitionFile(fOdef.c_str());
    fAnalyzer->SetEventStep(0);
    return *fAnalyzer;
  }
  TempDir fDir;
  std::string fOdef;
  ToyRun::Config fConfig;
  std::unique_ptr<TOxAnalyzer> fAnalyzer;
};

} // namespace

TEST_F(AnalyzerTest, ReplaysEveryEventIntoTreeT)
{
  const std::string raw = ToyRun::WriteRun(fConfig);
  ASSERT_FALSE(raw.empty());
  const double written = ToyRun::LastSum();
  const std::string root = fDir / "out/toy.root";
  ASSERT_EQ(ToyRun::Replay(raw, fDir / "DB", root, fOdef), 0);
  ReadBack back = Read(root);
  EXPECT_EQ(back.entries, 500);
  EXPECT_DOUBLE_EQ(back.valueTotal, written); // every hit value arrived
  EXPECT_DOUBLE_EQ(back.sumTotal, written);   // and the per-event sums agree
  EXPECT_GT(back.nhitsTotal, 0);
}

TEST_F(AnalyzerTest, SegmentsOfOneRunGoIntoOneFile)
{
  const std::string first = ToyRun::WriteRun(fConfig);
  const double sum1 = ToyRun::LastSum();
  fConfig.dir = fDir / "segment1";
  fConfig.seed = 99;
  const std::string second = ToyRun::WriteRun(fConfig);
  const double sum2 = ToyRun::LastSum();

  TOxAnalyzer& analyzer = MakeAnalyzer("both.root");
  TOxRun run(first.c_str());
  EXPECT_EQ(analyzer.ProcessRun(&run), 0);
  TOxRun next(run);
  next.SetDataFile(second.c_str());
  EXPECT_EQ(analyzer.ProcessRun(&next), 0);
  TearDown();

  ReadBack back = Read(fDir / "both.root");
  EXPECT_EQ(back.entries, 1000);
  EXPECT_DOUBLE_EQ(back.valueTotal, sum1 + sum2);
}

TEST_F(AnalyzerTest, EventRangeOfTheRun)
{
  const std::string raw = ToyRun::WriteRun(fConfig);
  TOxAnalyzer& analyzer = MakeAnalyzer("range.root");
  TOxRun run(raw.c_str());
  run.SetFirstEvent(100);
  run.SetLastEvent(130);
  EXPECT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_EQ(analyzer.GetNread(), 30u);
  TearDown();
  EXPECT_EQ(Read(fDir / "range.root").entries, 30);
}

TEST_F(AnalyzerTest, DamagedEventsAreSkippedAndTheRunGoesOn)
{
  // events 1..3 good, then garbage, then events 4..5
  ToyRun::WriteRun(fConfig); // writes the database
  const std::string raw = fDir / "damaged.dat";
  {
    TOxRawWriter writer;
    ASSERT_TRUE(writer.Open(raw.c_str()));
    writer.WriteRunStart(7, 1767225600);
    TOxRawEvent event;
    for (uint32_t i = 1; i <= 5; ++i) {
      event.Reset(1, i);
      event.AddHit(1, 3, 5, 100 * i);
      writer.WriteEvent(event);
      if (i == 3) {
        const uint32_t garbage[] = {5, 0xdeadbeef, 1, 2, 3, 4, 99, 0xffffffff};
        writer.WriteWords(garbage, 8);
      }
    }
    ASSERT_TRUE(writer.Close());
  }
  TOxAnalyzer& analyzer = MakeAnalyzer("damaged.root");
  TOxRun run(raw.c_str());
  CaptureMessages messages;
  EXPECT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_EQ(run.GetNumber(), 7);
  EXPECT_GE(analyzer.GetNskipped(), 1u);
  EXPECT_EQ(analyzer.GetNanalyzed(), 5u);
  EXPECT_NE(messages.Text(kError).find("damaged.dat"), std::string::npos) << messages.Text(kError);
  TearDown();
  EXPECT_DOUBLE_EQ(Read(fDir / "damaged.root").valueTotal, 1500);
}

TEST_F(AnalyzerTest, FailedInitialisationProcessesNothing)
{
  const std::string raw = ToyRun::WriteRun(fConfig);
  gSystem->Unlink((fDir / "DB/db_toy.det.dat").c_str());
  CaptureMessages messages;
  EXPECT_EQ(ToyRun::Replay(raw, fDir / "DB", fDir / "none.root", fOdef), -1);
  EXPECT_NE(messages.Text(kError).find("Initialization of \"toy\" failed"), std::string::npos)
    << messages.Text(kError);
}

TEST_F(AnalyzerTest, CutsAreCountedAndBadCutFilesRefused)
{
  // 5 events with 1..5 hits of value 100 each: nhits>2 passes 3 of them
  ToyRun::WriteRun(fConfig); // the database
  const std::string raw = fDir / "cuts.dat";
  {
    TOxRawWriter writer;
    ASSERT_TRUE(writer.Open(raw.c_str()));
    writer.WriteRunStart(3, 1767225600);
    TOxRawEvent event;
    for (uint32_t i = 1; i <= 5; ++i) {
      event.Reset(1, i);
      for (uint32_t h = 0; h < i; ++h)
        event.AddHit(1, 3, h, 100);
      writer.WriteEvent(event);
    }
    ASSERT_TRUE(writer.Close());
  }
  struct Case {
    std::string cuts;
    Int_t status;
    std::string message;
  };
  const std::vector<Case> cases = {
    {"# hit counts\nmany toy.det.nhits>2\nall  toy.det.sum>=100 && toy.det.nhits<10\n", 0, ""},
    {"bad toy.det.nosuch>1\n", -1, "unknown variable \"toy.det.nosuch\""},
    {"lonely\n", -1, "has no expression"},
  };
  for (const auto& c : cases) {
    TOxAnalyzer& analyzer = MakeAnalyzer("cuts.root");
    analyzer.SetCutDefinitionFile(fDir.Write("toy.cdef", c.cuts).c_str());
    analyzer.SetRunSummaryFile((fDir / "summary/run3.log").c_str());
    analyzer.SetEventStep(0);
    TOxRun run(raw.c_str());
    CaptureMessages messages;
    EXPECT_EQ(analyzer.ProcessRun(&run), c.status) << c.cuts;
    if (!c.message.empty()) {
      EXPECT_NE(messages.Text(kError).find(c.message), std::string::npos) << messages.Text(kError);
    }
    TearDown();
  }
  // the summary of the good run names both cuts with their counts
  const std::string text = FileText(fDir / "summary/run3.log");
  EXPECT_NE(text.find("5 events read"), std::string::npos) << text;
  EXPECT_NE(text.find("many"), std::string::npos) << text;
  EXPECT_NE(text.find("3 of          5 passed"), std::string::npos) << text;
  EXPECT_NE(text.find("5 of          5 passed"), std::string::npos) << text;
}

namespace {

/// Counts the analyzer's once-per-output and once-per-run calls; stands for a
/// sub-detector that no apparatus list holds.
class OutputWatcher : public TOxAnalysisObject {
public:
  OutputWatcher() : TOxAnalysisObject("watcher", "output watcher") {}
  Int_t InitOutput(TOxOutput* output) override
  {
    if (fOutputReady)
      return 0;
    ++fCalls;
    fHadTree = output && output->GetOutputTree();
    fOutputReady = kTRUE;
    return fFail ? -2 : 0;
  }
  int fCalls = 0;
  bool fHadTree = false;
  bool fFail = false;
};

/// Apparatus that counts Begin(run) and remembers the run's number.
class BeginCounter : public TOxApparatus {
public:
  BeginCounter() : TOxApparatus("toy", "toy") {}
  Int_t Begin(TOxRunBase* run) override
  {
    ++fCalls;
    fRun = run ? run->GetNumber() : -1;
    return 0;
  }
  int fCalls = 0;
  int fRun = 0;
};

} // namespace

TEST_F(AnalyzerTest, EveryObjectSeesTheOutputOnceAndEveryRunBegins)
{
  const std::string first = ToyRun::WriteRun(fConfig);
  fConfig.dir = fDir / "segment1"; // a second segment of run 1
  fConfig.seed = 99;
  const std::string second = ToyRun::WriteRun(fConfig);
  OxDB::SetDBDir((fDir / "DB").c_str());
  auto* toy = new BeginCounter;
  toy->AddDetector(new ToyDetector("det", "counter"));
  gOxApps->Add(toy);
  OutputWatcher watcher; // in no list: reached as an analysis object
  fAnalyzer = std::make_unique<TOxAnalyzer>();
  fAnalyzer->SetOutputFileName((fDir / "out/watch.root").c_str());
  fAnalyzer->SetOutputDefinitionFile(fOdef.c_str());
  fAnalyzer->SetEventStep(0);
  {
    TOxRun run(first.c_str());
    ASSERT_EQ(fAnalyzer->ProcessRun(&run), 0);
  }
  EXPECT_EQ(watcher.fCalls, 1);
  EXPECT_TRUE(watcher.fHadTree);
  EXPECT_EQ(toy->fCalls, 1);
  {
    TOxRun run(second.c_str()); // same output file: the output stays ready
    ASSERT_EQ(fAnalyzer->ProcessRun(&run), 0);
  }
  EXPECT_EQ(watcher.fCalls, 1);
  EXPECT_EQ(toy->fCalls, 1); // a later segment of the same run: the run goes on
  EXPECT_EQ(toy->fRun, 1);
  // a new output file is prepared for again, and a refusal stops the run
  fAnalyzer->Finish();
  fAnalyzer->SetOutputFileName((fDir / "out/watch2.root").c_str());
  watcher.fFail = true;
  TOxRun run(first.c_str());
  CaptureMessages messages;
  EXPECT_EQ(fAnalyzer->ProcessRun(&run), -1);
  EXPECT_EQ(watcher.fCalls, 2);
  EXPECT_NE(messages.Text(kError).find("Output initialization of \"watcher\" failed"),
            std::string::npos)
    << messages.Text(kError);
}
