// A generated run replayed with the Corvane arm as the replay builds it
// (trigger plane "tp", chamber "mwdc", optics): every generated proton's dE
// and E bar hits come back within their resolution, and the chamber's best
// track is matched with the paired hit the proton made; with all noise on
// the replay runs through and the variables stay bounded.

#include "TempDir.h"

#include "ArmSetup.h"
#include "EventGenerator.h"
#include "TriggerPlaneSummary.h"

#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxRun.h"

#include "TFile.h"
#include "TList.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

/// Generates a run and replays it into dir/replay.root with every CV.tp
/// variable and the tracks (whether track 0 is the generated proton).
void GenerateAndReplay(const TempDir& dir, Evgen::GeneratorConfig config)
{
  config.outdir = dir.Path();
  {
    Evgen::EventGenerator generator(config);
    ASSERT_TRUE(generator.Init() && generator.Run());
    ASSERT_NE(generator.GetTriggerPlane(), nullptr);
  }
  OxDB::SetDBDir((dir / "DB").c_str());
  CorvaneReplay::BuildArm();
  const std::string odef = dir.Write("tp.odef", "block CV.tp.*\nblock CV.tr.*\n");
  TOxAnalyzer analyzer;
  analyzer.SetOutputFileName((dir / "replay.root").c_str());
  analyzer.SetOutputDefinitionFile(odef.c_str());
  analyzer.SetEventStep(0);
  TOxRun run(Evgen::EventGenerator::SegmentName(dir.Path(), config.run, 0).c_str());
  EXPECT_EQ(analyzer.ProcessRun(&run), 0);
  EXPECT_EQ(analyzer.GetNanalyzed(), UInt_t(config.nevents));
  analyzer.Finish();
  gOxApps->Delete();
}

} // namespace

TEST(TriggerPlaneGenerated, BarHitsAndTrackMatchesComeBack)
{
  TempDir dir("tp-generated");
  Evgen::GeneratorConfig config;
  config.run = 1012;
  config.nevents = 1500;
  config.seed = 12;
  GenerateAndReplay(dir, config);
  CorvaneReplay::TriggerPlaneSummary summary;
  ASSERT_TRUE(summary.Fill(dir / "replay.root", dir / "truth_1012.root"));
  summary.Print(std::cout);
  const auto& f = summary.Get();
  EXPECT_EQ(f.events, config.nevents);
  ASSERT_GT(f.crossed[0], config.nevents / 2);
  ASSERT_GT(f.crossed[1], config.nevents / 2);
  EXPECT_GE(f.found[0], 0.99 * f.crossed[0]);
  EXPECT_GE(f.found[1], 0.99 * f.crossed[1]);
  ASSERT_GT(f.truthWithTrack, config.nevents / 2);
  ASSERT_TRUE(f.trackVariables);
  EXPECT_GE(f.protonTracks, 0.99 * f.truthWithTrack);
  EXPECT_GE(f.trueMatches, 0.99 * f.truthWithTrack);
}

TEST(TriggerPlaneGenerated, AllNoiseReplaysThrough)
{
  TempDir dir("tp-noise");
  Evgen::GeneratorConfig config;
  config.run = 1013;
  config.nevents = 300;
  config.seed = 13;
  config.triggerPlaneNoise.darkHits = config.triggerPlaneNoise.refMissing = true;
  config.triggerPlaneNoise.deadPMT = true; // E plane, bar 3, right end
  config.triggerPlaneNoise.refMissingProb = 0.1;
  GenerateAndReplay(dir, config);
  CorvaneReplay::TriggerPlaneSummary summary;
  ASSERT_TRUE(summary.Fill(dir / "replay.root", dir / "truth_1013.root"));
  summary.Print(std::cout);
  const auto& f = summary.Get();
  EXPECT_EQ(f.events, config.nevents);
  // a tenth of the events lose a plane to its missing reference; the dead
  // PMT also removes bar 3 of the E plane, one of the two central bars
  EXPECT_GT(f.found[0], 0.8 * f.crossed[0]);
  EXPECT_LT(f.found[0], f.crossed[0]);
  EXPECT_LT(f.found[1], f.found[0]);
  EXPECT_GT(f.found[1], 0.4 * f.crossed[1]);
}
