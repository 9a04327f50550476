// The objects each replay mode builds: their classes, names, titles, the
// lists they go to, their order and the messages announcing them; the
// tear-down; scaler groups kept across calls.

#include "ReplayObjects.h"
#include "ReplayScratch.h"
#include "ReplaySetUp.h"

#include "CVNormAna.h"
#include "TOxAnalyzer.h"
#include "TOxApparatus.h"
#include "TOxCorvane.h"
#include "TOxDetector.h"
#include "TOxOptics.h"
#include "TOxGlobals.h"

#include "TList.h"

#include <gtest/gtest.h>

namespace {

// "name/Class" of each listed object, in list order
std::vector<std::string> Listed(const TList* list)
{
  std::vector<std::string> out;
  for (const TObject* obj : *list)
    out.push_back(std::string(obj->GetName()) + "/" + obj->ClassName());
  return out;
}

// A null from FindObject passes through dynamic_cast as null, so an apparatus that was not built
// gives a single entry such as "(no CV)". The comparison then fails with a readable text instead
// of dereferencing null.
std::vector<std::string> DetectorsOf(const char* apparatus)
{
  auto* app = dynamic_cast<TOxApparatus*>(gOxApps->FindObject(apparatus));
  return app ? Listed(app->GetDetectors())
             : std::vector<std::string>{"(no " + std::string(apparatus) + ")"};
}

using Names = std::vector<std::string>;

// Both arms' lists start with an apparatus named "B", so that name alone does not tell which arm
// was built; the other names do.
const Names kLeftApps = {"B/TOxIdealBeam", "urb/TOxUnRasteredBeam", "rb/TOxRasteredBeam",
                         "DL/TOxDecData", "L/TOxZPN"};
const Names kLeftPhysics = {"L.gold/TOxGoldenTrack", "ReactPt_L/TOxReactionPoint",
                            "ExTgtCor_L/TOxExtTarCor"};
const Names kRightApps = {"B/TOxIdealBeam", "Rurb/TOxUnRasteredBeam", "Rrb/TOxRasteredBeam",
                          "D/TOxDecData", "R/TOxZPN"};
const Names kRightPhysics = {"R.gold/TOxGoldenTrack", "ReactPt_R/TOxReactionPoint",
                             "ExTgtCor_R/TOxExtTarCor"};
// The captured output is compared as one string, so wording, line ends and the order of the steps
// all have to match. Scaler groups have no line here: Deadtime_Replay adds one and expects no
// output at all.
const std::string kLeftMessages = "replay: Adding L-arm Helicity\n"
                                  "replay: Adding UnRastered and Rastered Beam ...\n"
                                  "replay: Adding Decoder Data ...\n"
                                  "replay: Adding ZPN-L ...\n"
                                  "replay: adding Physics modules ...\n";
const std::string kRightMessages = "replay: Adding R-arm Helicity\n"
                                   "replay: Adding UnRastered and Rastered Beam ...\n"
                                   "replay: Adding Decoder Data ...\n"
                                   "replay: Adding ZPN-R ...\n"
                                   "replay: adding Physics modules ...\n";

Names Join(std::initializer_list<Names> parts)
{
  Names out;
  for (const Names& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// SetUp empties only the scaler list; the apparatus and physics lists are expected to be empty
// already, because the TearDown of the previous test clears them.
class ReplayObjectsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    gOxScalers->Delete();
    // The analyzer is created once and reused by later tests. The new pointer is not kept here,
    // because Build reads it back from fgAnalyzer, which the constructor has to set.
    if (!TOxAnalyzer::fgAnalyzer)
      new TOxAnalyzer;
  }
  void TearDown() override
  {
    ReplayKit::DeleteReplayObjects();
    gOxScalers->Delete();
  }
  std::string Build(const sReplaySetUp& record, Int_t run = 1001)
  {
    // The lambda runs inside the capture, so fBuilt is filled as a side effect while the returned
    // string holds what was printed. Only the modules of the record are passed on to the builder.
    return ReplayScratch::Output([&] {
      fBuilt = ReplayKit::BuildReplayObjects(record.modules, run, *TOxAnalyzer::fgAnalyzer);
    });
  }
  // Result of the latest Build, overwritten by the next one. Its normAna is also listed in
  // gOxPhysics, so it must be read before DeleteReplayObjects empties that list.
  ReplayKit::ReplayObjects fBuilt;
};

TEST_F(ReplayObjectsTest, EachModeBuildsItsObjectsInOrder)
{
  struct Mode {
    const char* name;
    sReplaySetUp record;
    std::string messages;
    Names apps, physics, scalers;
  };
  const std::string corvane = "replay: Adding Corvane ...\n";
  const std::string gold = "replay: Adding Corvane Golden Track ...\n";
  // Phys_Replay, for example, expects six apparatuses (CV and the five of kLeftApps) and six
  // physics modules (CV.gold, the three of kLeftPhysics, PriKine and SecKine). L_ZPN_Phys_Replay
  // does without CV, CV.gold and SecKine, which leaves five and four.
  const std::vector<Mode> modes = {
    {"DefaultReplay", DefaultReplay, "", {}, {}, {}},
    {"Det_Replay",
     Det_Replay,
     corvane + kLeftMessages,
     Join({{"CV/TOxCorvane"}, kLeftApps}),
     kLeftPhysics,
     {"Left/TOxScalerGroup"}},
    {"Phys_Replay",
     Phys_Replay,
     corvane + gold + kLeftMessages,
     Join({{"CV/TOxCorvane"}, kLeftApps}),
     Join({{"CV.gold/TOxGoldenTrack"},
           kLeftPhysics,
           {"PriKine/TOxPrimaryKine", "SecKine/TOxSecondaryKine"}}),
     {"Left/TOxScalerGroup"}},
    {"L_ZPN_Phys_Replay",
     L_ZPN_Phys_Replay,
     kLeftMessages,
     kLeftApps,
     Join({kLeftPhysics, {"PriKine/TOxPrimaryKine"}}),
     {"Left/TOxScalerGroup"}},
    {"L_ZPN_Det_Replay",
     L_ZPN_Det_Replay,
     kLeftMessages,
     kLeftApps,
     kLeftPhysics,
     {"Left/TOxScalerGroup"}},
    {"R_ZPN_Phys_Replay",
     R_ZPN_Phys_Replay,
     kRightMessages,
     kRightApps,
     Join({kRightPhysics, {"PriKine_r/TOxPrimaryKine"}}),
     {"Right/TOxScalerGroup"}},
    {"R_ZPN_Det_Replay",
     R_ZPN_Det_Replay,
     kRightMessages,
     kRightApps,
     kRightPhysics,
     {"Right/TOxScalerGroup"}},
    {"PED_Replay",
     PED_Replay,
     corvane + kLeftMessages,
     Join({{"CV/TOxCorvane"}, kLeftApps}),
     kLeftPhysics,
     {"Left/TOxScalerGroup"}},
    {"DEC_Replay", DEC_Replay, "replay: Adding Decoder Data ...\n", {"DL/TOxDecData"}, {}, {}},
    {"Deadtime_Replay", Deadtime_Replay, "", {}, {"N/CVNormAna"}, {"Left/TOxScalerGroup"}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    const std::string out = Build(m.record);
    EXPECT_EQ(out, m.messages);
    EXPECT_EQ(Listed(gOxApps), m.apps);
    EXPECT_EQ(Listed(gOxPhysics), m.physics);
    EXPECT_EQ(Listed(gOxScalers), m.scalers);
    // Both sides are reduced to bool, so this checks both directions: the pointer is set with the
    // bit kRepDeadtime and null without it.
    EXPECT_EQ(fBuilt.normAna != nullptr, (m.record.modules & kRepDeadtime) != 0);
    // The lists are global and Build appends to them, so without this clearing the next mode would
    // be compared with its own objects behind those of the previous mode.
    ReplayKit::DeleteReplayObjects();
    gOxScalers->Delete();
    EXPECT_EQ(gOxApps->GetSize(), 0);
    EXPECT_EQ(gOxPhysics->GetSize(), 0);
  }
}

TEST_F(ReplayObjectsTest, DetectorsOfTheArmsAndTheBeam)
{
  Build(Phys_Replay);
  EXPECT_EQ(DetectorsOf("L"),
            (Names{"vdc/TOxVDC", "cer/TOxCherenkov", "prl1/TOxShower", "prl2/TOxShower"}));
  EXPECT_EQ(DetectorsOf("B"), (Names{"adchel.L/TOxADCHelicity", "adchel2.L/TOxADCHelicity",
                                     "q7hel.L/TOxQ7Helicity"}));
  auto* cv = dynamic_cast<TOxCorvane*>(gOxApps->FindObject("CV"));
  ASSERT_NE(cv, nullptr);
  ASSERT_NE(cv->GetOptics(), nullptr);
  EXPECT_STREQ(cv->GetOptics()->GetName(), "optics");
  EXPECT_STREQ(cv->GetOptics()->ClassName(), "TOxOpticsAnalytical");
  // Needed before the second build: both arms use the name "B" and FindObject returns the first
  // match, so DetectorsOf("B") would still describe the left beam.
  ReplayKit::DeleteReplayObjects();

  Build(R_ZPN_Det_Replay);
  EXPECT_EQ(DetectorsOf("R"),
            (Names{"vdc/TOxVDC", "cer/TOxCherenkov", "ps/TOxShower", "sh/TOxShower"}));
  EXPECT_EQ(DetectorsOf("B"), (Names{"adchel.R/TOxADCHelicity", "q7hel.R/TOxQ7Helicity"}));
}

TEST_F(ReplayObjectsTest, CorvaneDetectorsFollowTheModuleBits)
{
  // trigger plane (0x1) before the chamber (0x2); the optics (0x4) is mounted, not added
  struct Row {
    const char* mode;
    sReplaySetUp record;
    Names detectors;
    bool optics;
  };
  // In terms of the bits above, the first two rows need 0x1, 0x2 and 0x4, together 0x7, and
  // PED_Replay only 0x1.
  const std::vector<Row> rows = {
    {"Det_Replay", Det_Replay, {"tp/TOxTriggerPlane", "mwdc/Rindle::MWDC"}, true},
    {"Phys_Replay", Phys_Replay, {"tp/TOxTriggerPlane", "mwdc/Rindle::MWDC"}, true},
    {"PED_Replay", PED_Replay, {"tp/TOxTriggerPlane"}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    Build(r.record);
    EXPECT_EQ(DetectorsOf("CV"), r.detectors);
    auto* cv = dynamic_cast<TOxCorvane*>(gOxApps->FindObject("CV"));
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cv->GetOptics() != nullptr, r.optics);
    if (auto* tp = cv->GetDetector("tp")) {
      EXPECT_STREQ(tp->GetTitle(), "Trigger Plane");
    }
    ReplayKit::DeleteReplayObjects();
    gOxScalers->Delete();
  }
}

TEST_F(ReplayObjectsTest, TitlesOfTheObjects)
{
  // The two builds follow each other without a tear-down, so left and right objects stand side by
  // side and one table covers both. "B" is then present twice, and FindObject gives the first, the
  // left one.
  Build(Phys_Replay);
  Build(R_ZPN_Phys_Replay);
  struct Row {
    TList* list;
    const char* name;
    const char* title;
  };
  const std::vector<Row> rows = {
    {gOxApps, "CV", "Corvane"},
    {gOxApps, "B", "Idea Beam, for Test Only"},
    {gOxApps, "urb", "Unrastered beam"},
    {gOxApps, "rb", "Rastered Beam"},
    {gOxApps, "DL", "Misc. Decoder Data"},
    {gOxApps, "L", "Left ZPN"},
    {gOxApps, "R", "Right ZPN"},
    {gOxPhysics, "CV.gold", "Golden (First) track for Corvane"},
    {gOxPhysics, "L.gold", "Golden track for LZPN"},
    {gOxPhysics, "ReactPt_L", "Reaction vertex for Left"},
    {gOxPhysics, "ExTgtCor_L", "Corrected for extended target, ZPN-L"},
    {gOxPhysics, "R.gold", "Golden track for RZPN"},
    {gOxPhysics, "ReactPt_R", "Reaction vertex for Right"},
    {gOxPhysics, "ExTgtCor_R", "Corrected for extended target, ZPN-R"},
    {gOxPhysics, "PriKine", "kinematics of scattering of the primary (beam) particle"},
    {gOxPhysics, "SecKine", "kinematics of scattering of the primary (beam) particle"},
    {gOxPhysics, "PriKine_r", "kinematics of scattering of the primary (beam) particle"},
  };
  for (const Row& r : rows) {
    const TObject* obj = r.list->FindObject(r.name);
    ASSERT_NE(obj, nullptr) << r.name;
    EXPECT_STREQ(obj->GetTitle(), r.title) << r.name;
  }
}

TEST_F(ReplayObjectsTest, ScalerGroupsAreKeptAndNotAddedTwice)
{
  Build(Deadtime_Replay);
  // The address is kept because a group deleted and rebuilt under the same name would pass a check
  // by name; only the pointer comparison below tells the two cases apart.
  TObject* left = gOxScalers->FindObject("Left");
  ASSERT_NE(left, nullptr);
  ReplayKit::DeleteReplayObjects();
  EXPECT_EQ(gOxScalers->GetSize(), 1); // the tear-down leaves the scalers
  Build(Det_Replay);
  EXPECT_EQ(Listed(gOxScalers), (Names{"Left/TOxScalerGroup"}));
  EXPECT_EQ(gOxScalers->FindObject("Left"), left);
  // The other arm adds its own group behind the existing one, so the list grows to two while
  // "Left" keeps its place.
  Build(R_ZPN_Det_Replay);
  EXPECT_EQ(Listed(gOxScalers), (Names{"Left/TOxScalerGroup", "Right/TOxScalerGroup"}));
}

TEST_F(ReplayObjectsTest, TheLiveTimeFileIsNamedAfterTheRun)
{
  // Run 0 replaces the default 1001 and must appear in the file name as the digit 0, not be
  // treated as a missing run number.
  Build(Deadtime_Replay, 0);
  ASSERT_NE(fBuilt.normAna, nullptr);
  EXPECT_STREQ(fBuilt.normAna->GetName(), "N");
  EXPECT_STREQ(fBuilt.normAna->GetTitle(), "Normalization Analysis");
  EXPECT_STREQ(fBuilt.normAna->GetLiveTimeFile(), "./NormAna/trigger_livetime_0.dat");
  EXPECT_EQ(fBuilt.normAna->GetNtriggers(), 8);
}

} // namespace
