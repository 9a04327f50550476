// The normalisation analysis on hand-made events and scaler reads: live
// times per trigger at the latest read, the checkpoints, and what it
// reports when its set-up or its file is wrong.

#include "CaptureMessages.h"
#include "FileContents.h"
#include "TempDir.h"

#include "CVNormAna.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxRawWriter.h"
#include "TOxScalerGroup.h"

#include "TList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class NormAnaTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Both files must exist before the group's Init here and the module's Init in the tests; the
    // second names the group that the module looks for.
    fDir.Write("DB/db_Left.dat", "Left.crate = 1\nLeft.counters = clock t1 t2 t3\n");
    fDir.Write("DB/db_N.dat", "N.scalers = Left\n");
    OxDB::SetDBDir((fDir / "DB").c_str());
    fGroup = new TOxScalerGroup("Left");
    // From here the global list owns the group, and the Delete in TearDown keeps it from reaching
    // the next test.
    gOxScalers->Add(fGroup);
    ASSERT_EQ(fGroup->Init(fDate), TOxAnalysisObject::kOK);
  }
  void TearDown() override { gOxScalers->Delete(); }

  std::unique_ptr<CVNormAna> Make(const std::string& file, Int_t ntriggers = 3)
  {
    auto norm = std::make_unique<CVNormAna>("N", "Normalization Analysis", file.c_str(), ntriggers);
    norm->Prepare();
    return norm;
  }
  // One physics event of the type through the module.
  void Event(CVNormAna& norm, int type)
  {
    TOxRawEvent raw(uint32_t(type), 1);
    raw.AddCrate(3);
    std::vector<uint32_t> words;
    raw.Serialize(words);
    ASSERT_EQ(fEvent.LoadEvent(words.data(), words.size()), 0);
    ASSERT_EQ(norm.Process(fEvent), 0);
  }
  // A scaler read of the counters clock t1 t2 t3.
  void Read(std::vector<uint32_t> counts)
  {
    TOxRawEvent raw(140, 1);
    for (uint32_t c : counts)
      raw.AddWord(1, c);
    std::vector<uint32_t> words;
    raw.Serialize(words, OxRaw::kScalerRecord);
    TOxEvData ev;
    ASSERT_EQ(ev.LoadEvent(words.data(), words.size()), 0);
    ASSERT_EQ(fGroup->LoadScalers(ev), int(counts.size()));
  }

  TempDir fDir{"normana"};
  TDatime fDate{2024, 3, 15, 12, 0, 0};
  TOxScalerGroup* fGroup = nullptr; // owned by gOxScalers
  TOxEvData fEvent;
};

} // namespace

TEST_F(NormAnaTest, LiveTimesAtTheLatestScalerRead)
{
  auto norm = Make(fDir / "NormAna/live.dat");
  ASSERT_EQ(norm->Init(fDate), TOxAnalysisObject::kOK);
  norm->Begin();
  Event(*norm, 1);
  Event(*norm, 1);
  Event(*norm, 2);
  Read({100, 4, 1, 0}); // after 2 of type 1 and 1 of type 2
  Event(*norm, 1);
  Event(*norm, 9); // beyond the trigger types: counted as an event only
  Read({200, 5, 3, 0});
  Event(*norm, 2); // after the last read: does not enter
  ASSERT_EQ(norm->End(), 0);
  EXPECT_EQ(norm->GetAccepted(1), 3u);
  EXPECT_EQ(norm->GetRaw(1), 5u);
  EXPECT_DOUBLE_EQ(norm->GetLiveTime(1), 0.6);
  EXPECT_DOUBLE_EQ(norm->GetLiveTime(2), 1.0 / 3);
  EXPECT_EQ(norm->GetLiveTime(3), -1); // no raw trigger of type 3
  EXPECT_EQ(norm->GetLiveTime(0), -1);
  EXPECT_EQ(norm->GetLiveTime(4), -1);
  const std::string text = FileText(fDir / "NormAna/live.dat"); // its directory was made
  EXPECT_NE(text.find("\nT1 3 5 0.600000\nT2 1 3 0.333333\nT3 0 0 -1.000000\n"), std::string::npos)
    << text;
  EXPECT_NE(text.find("at scaler read 2 after 5 events"), std::string::npos) << text;
}

TEST_F(NormAnaTest, CheckpointsTakeTheFirstReadAfterTheirCount)
{
  auto norm = Make(fDir / "live.dat");
  const Int_t list[] = {2, 2, 3};
  norm->SetIntList(list);
  ASSERT_EQ(norm->Init(fDate), TOxAnalysisObject::kOK);
  norm->Begin();
  Event(*norm, 1);
  Read({1, 2, 0, 0}); // 1 event: before the first checkpoint
  Event(*norm, 1);
  Event(*norm, 1);
  Event(*norm, 1);
  Read({2, 8, 0, 0}); // 4 events: past both, one row for the first
  ASSERT_EQ(norm->End(), 0);
  const std::string text = FileText(fDir / "live.dat");
  EXPECT_NE(text.find("\nafter 4 0.500000 -1.000000 -1.000000\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nafter 1 "), std::string::npos) << text;
}

TEST_F(NormAnaTest, BadCheckpointListsAreReportedAndCut)
{
  auto norm = Make(fDir / "live.dat");
  CaptureMessages messages;
  // Three checkpoints follow the count; the second, 5, is below the 10 before it.
  const Int_t descending[] = {3, 10, 5, 20};
  norm->SetIntList(descending);
  EXPECT_NE(messages.Text(kError).find("Checkpoint 2 (5 events) is not above"), std::string::npos)
    << messages.Text(kError);
  const Int_t negative[] = {-1};
  norm->SetIntList(negative);
  EXPECT_NE(messages.Text(kError).find("Negative number -1 of checkpoints"), std::string::npos);
  norm->SetIntList(nullptr); // no checkpoints, no message
}

TEST_F(NormAnaTest, MissingScalerGroupFailsInit)
{
  // Replaces the file from SetUp with one naming a group that was never added to the list.
  fDir.Write("DB/db_N.dat", "N.scalers = Right\n");
  auto norm = Make(fDir / "live.dat");
  CaptureMessages messages;
  EXPECT_NE(norm->Init(fDate), TOxAnalysisObject::kOK);
  EXPECT_NE(messages.Text(kError).find("No scaler group named \"Right\""), std::string::npos)
    << messages.Text(kError);
}

TEST_F(NormAnaTest, NoTriggerTypesIsRefused)
{
  // Capture starts before Make, since the message is expected by the time the module is built and
  // prepared.
  CaptureMessages messages;
  auto norm = Make(fDir / "live.dat", 0);
  EXPECT_NE(messages.Text(kError).find("0 trigger types"), std::string::npos);
  EXPECT_NE(norm->Init(fDate), TOxAnalysisObject::kOK);
}

TEST_F(NormAnaTest, UnwritableOrUnnamedFileIsAnError)
{
  // A plain file in place of the directory makes it impossible to create the output path.
  fDir.Write("blocker", "a file where a directory should be\n");
  auto norm = Make(fDir / "blocker/live.dat");
  // Init and Begin do not need a writable path; the failure shows in End.
  ASSERT_EQ(norm->Init(fDate), TOxAnalysisObject::kOK);
  norm->Begin();
  CaptureMessages messages;
  EXPECT_EQ(norm->End(), -1);
  EXPECT_NE(messages.Text(kError).find("Cannot write the live-time file"), std::string::npos);
  norm->SetLiveTimeFile("");
  EXPECT_EQ(norm->End(), -1);
  EXPECT_NE(messages.Text(kError).find("No live-time file name"), std::string::npos);
  // End can be repeated on the same module, so a new name after a failure still gets the results
  // written.
  norm->SetLiveTimeFile((fDir / "named_later.dat").c_str());
  EXPECT_EQ(norm->End(), 0);
  EXPECT_STREQ(norm->GetLiveTimeFile(), (fDir / "named_later.dat").c_str());
}

TEST_F(NormAnaTest, BeginForgetsTheLastRun)
{
  auto norm = Make(fDir / "live.dat");
  ASSERT_EQ(norm->Init(fDate), TOxAnalysisObject::kOK);
  norm->Begin();
  Event(*norm, 1);
  Read({1, 1, 0, 0});
  Event(*norm, 1);
  // The second event follows the only read, so 1 is accepted and not 2.
  EXPECT_EQ(norm->GetAccepted(1), 1u);
  norm->Begin();
  fGroup->Clear(); // the analyzer clears the groups when a run begins
  Read({1, 2, 0, 0});
  Event(*norm, 1);
  // The new run's read comes before its first event, so nothing is accepted yet; an event count
  // kept from the first run would show here. The raw count is the new run's 2.
  EXPECT_EQ(norm->GetAccepted(1), 0u);
  EXPECT_EQ(norm->GetRaw(1), 2u);
}
