// Every replay entry point on a generated run of three segments, with the
// objects of its mode and the sample database: the output file of the
// mode, the event count on every segment, the tear-down (lists empty,
// scaler groups kept), a second call, and an early end that tears down.

#include "ReplayScratch.h"
#include "replaykit.h"

#include "EventGenerator.h"
#include "TOxGlobals.h"

#include "TList.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const int kRun = 1001;

class ReplayModes : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    fgScratch = new ReplayScratch("modes");
    Evgen::GeneratorConfig config;
    config.run = kRun;
    config.nevents = 60;
    config.segmentEvents = 25; // segments of 25, 25 and 10 events
    config.outdir = fgScratch->Dir().Path();
    config.seed = 3;
    Evgen::EventGenerator generator(config);
    ASSERT_TRUE(generator.Init() && generator.Run());
  }
  static void TearDownTestSuite()
  {
    delete fgScratch;
    fgScratch = nullptr;
  }
  std::string Call(void (*entry)(Int_t, Int_t), Int_t run, Int_t all, const std::string& answers)
  {
    fgScratch->Answers(answers);
    return ReplayScratch::Output([&] { entry(run, all); });
  }
  static ReplayScratch* fgScratch;
};
ReplayScratch* ReplayModes::fgScratch = nullptr;

bool Has(const std::string& out, const std::string& text)
{
  return out.find(text) != std::string::npos;
}

TEST_F(ReplayModes, EveryModeReplaysEverySegmentAndTearsDown)
{
  struct Mode {
    const char* name;
    void (*entry)(Int_t, Int_t);
    const char* output;
  };
  const std::vector<Mode> modes = {
    {"replay_det", replay_det, "ROOTfiles/r58213_det_1001.root"},
    {"replay_phys", replay_phys, "ROOTfiles/r58213_phys_1001.root"},
    {"replay_phys_L", replay_phys_L, "ROOTfiles/r58213_phys_L_1001.root"},
    {"replay_det_L", replay_det_L, "ROOTfiles/r58213_det_L_1001.root"},
    {"replay_phys_R", replay_phys_R, "ROOTfiles/r58213_phys_R_1001.root"},
    {"replay_det_R", replay_det_R, "ROOTfiles/r58213_det_R_1001.root"},
    {"replay_ped", replay_ped, "ROOTfiles/r58213_ped_1001.root"},
    {"replay_dec", replay_dec, "ROOTfiles/r58213_dec_1001.root"},
    {"replay_deadtime", replay_deadtime, "ROOTfiles/r58213_dead_1001.root"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    const std::string out = Call(m.entry, kRun, 7, "");
    EXPECT_TRUE(Has(out, std::string("        Outputs : ./") + m.output + "\n"));
    for (int segment = 0; segment < 3; ++segment)
      EXPECT_TRUE(
        Has(out, "replay: Will analyze file ./r58213_1001.dat." + std::to_string(segment) + "\n"));
    EXPECT_TRUE(Has(out, "replay: YOU JUST ANALYZED RUN number 1001.\n"));
    // 7 events of each of the three segments
    EXPECT_EQ(fgScratch->TreeEntries(m.output), 3 * 7);
    EXPECT_EQ(gOxApps->GetSize(), 0);
    EXPECT_EQ(gOxPhysics->GetSize(), 0);
  }
  // the scaler groups outlive the calls, one of each name
  EXPECT_EQ(gOxScalers->GetSize(), 2);
  EXPECT_NE(gOxScalers->FindObject("Left"), nullptr);
  EXPECT_NE(gOxScalers->FindObject("Right"), nullptr);
  // the deadtime mode wrote the live-time file of the run
  EXPECT_TRUE(std::ifstream(*fgScratch / "NormAna/trigger_livetime_1001.dat").good());
}

TEST_F(ReplayModes, ASecondCallAfterAnEarlyEndBuildsOneSetOfObjects)
{
  // ended at the run-number question: what was built is gone again
  const std::string ended = Call(replay_phys, 0, 0, "-1\n");
  EXPECT_TRUE(Has(ended, "replay: Adding Corvane ...\n"));
  EXPECT_FALSE(Has(ended, "YOU JUST ANALYZED"));
  EXPECT_EQ(gOxApps->GetSize(), 0);
  EXPECT_EQ(gOxPhysics->GetSize(), 0);
  // ended at an invalid overwrite answer (the file is there from a first call)
  Call(replay_phys, kRun, 5, "y\n");
  Call(replay_phys, kRun, 5, "perhaps\n");
  EXPECT_EQ(gOxApps->GetSize(), 0);
  EXPECT_EQ(gOxPhysics->GetSize(), 0);
  const std::string again = Call(replay_phys, kRun, 4, "y\n");
  EXPECT_TRUE(Has(again, "which contains 15 events, already exists. "));
  EXPECT_TRUE(Has(again, "replay: YOU JUST ANALYZED RUN number 1001.\n"));
  EXPECT_EQ(fgScratch->TreeEntries("ROOTfiles/r58213_phys_1001.root"), 3 * 4);
}

} // namespace
