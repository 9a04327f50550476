// The left arm of a physics replay and the dead-time analysis, built from
// the stand-ins and the sample database, replayed from a hand-made run of
// two segments: what reaches tree "T" against kinematics worked out here
// with four-vectors, the run cycle of the modules across the segments, and
// the live times from the scaler reads.

#include "TempDir.h"

#include "CVNormAna.h"
#include "TOxADCHelicity.h"
#include "TOxAnalyzer.h"
#include "TOxCherenkov.h"
#include "TOxDB.h"
#include "TOxDecData.h"
#include "TOxExtTarCor.h"
#include "TOxGlobals.h"
#include "TOxGoldenTrack.h"
#include "TOxIdealBeam.h"
#include "TOxPrimaryKine.h"
#include "TOxQ7Helicity.h"
#include "TOxRasteredBeam.h"
#include "TOxRawWriter.h"
#include "TOxReactionPoint.h"
#include "TOxRun.h"
#include "TOxScalerGroup.h"
#include "TOxSecondaryKine.h"
#include "TOxShower.h"
#include "TOxStandInWords.h"
#include "TOxUnRasteredBeam.h"
#include "TOxZPN.h"

#include "TFile.h"
#include "TLeaf.h"
#include "TLorentzVector.h"
#include "TList.h"
#include "TMath.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

const char* const kSampleDB = CORVANE_TEST_DATA "/../../db/sample";
constexpr uint32_t kRunDate = 1710504000;

// Counts its run cycle calls (the object itself is gone at the end).
struct CycleCounts {
  int init = 0, begin = 0, end = 0, events = 0;
};
CycleCounts gCycle;

class CycleModule : public TOxPhysicsModule {
public:
  CycleModule() : TOxPhysicsModule("cycle", "run cycle counter") {}
  Int_t ReadDatabase(const TDatime&) override
  {
    ++gCycle.init;
    return kOK;
  }
  Int_t Begin(TOxRunBase*) override
  {
    ++gCycle.begin;
    return 0;
  }
  Int_t End(TOxRunBase*) override
  {
    ++gCycle.end;
    return 0;
  }
  Int_t Process(const TOxEvData&) override
  {
    ++gCycle.events;
    return 0;
  }
};

// The electron of every event, and a proton in the right arm's bank,
// hall frame (GeV, m).
const TVector3 kElectron(0.30, 0.01, 0.85);
const TVector3 kProton(-0.20, -0.02, 0.35);
const TVector3 kVertex(0.0, 0.0, 0.02);

void AddEvent(TOxRawEvent& ev, uint32_t number)
{
  using namespace OxStandIn;
  ev.Reset(5, number);
  const double values[kTrackChannels] = {kElectron.X(), kElectron.Y(), kElectron.Z(),
                                         kVertex.X(),   kVertex.Y(),   kVertex.Z()};
  for (int c = 0; c < kTrackChannels; ++c)
    ev.AddHit(20, 0, c, Pack(values[c], c < kVx ? kMomentumUnit : kPositionUnit));
  const double proton[kTrackChannels] = {kProton.X(), kProton.Y(), kProton.Z(),
                                         kVertex.X(), kVertex.Y(), kVertex.Z()};
  for (int c = 0; c < kTrackChannels; ++c)
    ev.AddHit(22, 0, c, Pack(proton[c], c < kVx ? kMomentumUnit : kPositionUnit));
  ev.AddHit(21, 0, 17, 1500); // L.vdc.u1 wire 17
  ev.AddHit(21, 4, 5, 1400);  // L.vdc.v1 wire 128 + 5
  ev.AddHit(24, 0, 5, 300);   // trigger bit 5
  ev.AddHit(24, 1, 7, 835);   // t7
  ev.AddHit(24, 1, 7, 900);   // a second t7 hit
  ev.AddHit(24, 1, 6, 800);   // t6
  ev.AddHit(26, 0, 0, 6000);  // helicity +
  ev.AddHit(26, 0, 1, 500);   // helicity -
  for (int c = 0; c < 4; ++c) // both monitors on the axis: beam along z
    ev.AddHit(26, 1, c, Pack(0, kPositionUnit));
  ev.AddHit(26, 2, 0, 32768 + 1000); // raster x: 1 mm
  ev.AddHit(26, 2, 1, 32768);
  ev.AddHit(27, 0, 3, 250); // one Cherenkov mirror
}

void AddScalerRead(TOxRawEvent& ev, uint32_t number, uint32_t t5)
{
  ev.Reset(140, number);
  const uint32_t counts[10] = {1024 * number, 0, 0, 0, 0, t5, 0, 0, 0, 7};
  for (uint32_t c : counts)
    ev.AddWord(1, c);
}

class StandInReplay : public ::testing::Test {
protected:
  void SetUp() override
  {
    gCycle = CycleCounts();
    OxDB::SetDBDir(kSampleDB);
    // segment 0: 3 events, scaler read (t5 = 4), 2 events;
    // segment 1: 1 event, scaler read (t5 = 8): 6 accepted of 8 raw
    TOxRawWriter w;
    TOxRawEvent ev;
    ASSERT_TRUE(w.Open((fDir / "r58213_1001.dat.0").c_str()));
    w.WriteRunStart(1001, kRunDate);
    for (uint32_t n = 1; n <= 3; ++n) {
      AddEvent(ev, n);
      w.WriteEvent(ev);
    }
    AddScalerRead(ev, 1, 4);
    w.WriteScaler(ev);
    for (uint32_t n = 4; n <= 5; ++n) {
      AddEvent(ev, n);
      w.WriteEvent(ev);
    }
    ASSERT_TRUE(w.Close());
    ASSERT_TRUE(w.Open((fDir / "r58213_1001.dat.1").c_str()));
    w.WriteRunStart(1001, kRunDate);
    AddEvent(ev, 6);
    w.WriteEvent(ev);
    AddScalerRead(ev, 2, 8);
    w.WriteScaler(ev);
    ASSERT_TRUE(w.Close());
    fOdef = fDir.Write("phys.odef", "block L.*\nblock DL.*\nblock PriKine.*\nblock B.*\n"
                                    "block urb.*\nblock rb.*\nblock ReactPt_L.*\n"
                                    "block ExTgtCor_L.*\nblock SecKine.*\n");
  }
  void TearDown() override
  {
    gOxApps->Delete();
    gOxPhysics->Delete();
    gOxScalers->Delete();
    fAnalyzer.reset();
  }
  // The objects of the left arm's physics replay and of the dead-time
  // analysis, in the replay's order.
  void BuildLeftArm()
  {
    auto* beam = new TOxIdealBeam("B", "Idea Beam, for Test Only");
    gOxApps->Add(beam);
    beam->AddDetector(new TOxADCHelicity("adchel.L", "Beam helicity L-arm"));
    beam->AddDetector(new TOxADCHelicity("adchel2.L", "Beam helicity-2 L-arm"));
    beam->AddDetector(new TOxQ7Helicity("q7hel.L", "Left arm Q7 helicity"));
    gOxApps->Add(new TOxUnRasteredBeam("urb", "Unrastered beam", 0));
    gOxApps->Add(new TOxRasteredBeam("rb", "Rastered Beam"));
    gOxApps->Add(new TOxDecData("DL", "Misc. Decoder Data"));
    auto* arm = new TOxZPN("L", "Left ZPN");
    gOxApps->Add(arm);
    arm->AddDetector(new TOxCherenkov("cer", "Gas Cherenkov counter"));
    arm->AddDetector(new TOxShower("prl1", "Pre-shower pion rej."));
    arm->AddDetector(new TOxShower("prl2", "Show pion rej."));
    gOxPhysics->Add(new TOxGoldenTrack("L.gold", "Golden track for LZPN", "L"));
    gOxPhysics->Add(new TOxReactionPoint("ReactPt_L", "Reaction vertex for Left", "L", "B"));
    gOxPhysics->Add(
      new TOxExtTarCor("ExTgtCor_L", "Corrected for extended target, ZPN-L", "L", "ReactPt_L"));
    gOxScalers->Add(new TOxScalerGroup("Left"));
    gOxPhysics->Add(new TOxPrimaryKine("PriKine", "kinematics", "ExTgtCor_L", "B", 0.938272029));
    // the right arm stands in for the arm that sees the proton
    gOxApps->Add(new TOxZPN("R", "Right ZPN"));
    gOxPhysics->Add(new TOxSecondaryKine("SecKine", "kinematics", "R", "PriKine", 0.938272029));
    auto* norm = new CVNormAna("N", "Normalization Analysis",
                               (fDir / "NormAna/trigger_livetime_1001.dat").c_str(), 8);
    norm->Prepare();
    const Int_t checkpoints[5] = {4, 2, 5, 4000, 8000};
    norm->SetIntList(checkpoints);
    gOxPhysics->Add(norm);
    gOxPhysics->Add(new CycleModule);
  }
  // Both segments, as the replay processes them.
  void Replay()
  {
    fAnalyzer = std::make_unique<TOxAnalyzer>();
    fAnalyzer->EnableScalers(kTRUE);
    fAnalyzer->SetOutputFileName((fDir / "out.root").c_str());
    fAnalyzer->SetOutputDefinitionFile(fOdef.c_str());
    fAnalyzer->SetEventStep(0);
    TOxRun first((fDir / "r58213_1001.dat.0").c_str(), "");
    ASSERT_EQ(fAnalyzer->ProcessRun(&first), 0);
    EXPECT_EQ(fAnalyzer->GetNscalerReads(), 1u);
    TOxRun second(first);
    second.SetDataFile((fDir / "r58213_1001.dat.1").c_str());
    ASSERT_EQ(fAnalyzer->ProcessRun(&second), 0);
  }
  TempDir fDir{"standins"};
  std::string fOdef;
  std::unique_ptr<TOxAnalyzer> fAnalyzer;
};

double Leaf(TTree& tree, const char* name, int index = 0)
{
  TLeaf* leaf = tree.GetLeaf(name);
  return leaf ? leaf->GetValue(index) : -999;
}

} // namespace

TEST_F(StandInReplay, ModulesInitialiseOnceAndEndOnceAcrossSegments)
{
  BuildLeftArm();
  Replay();
  EXPECT_EQ(gCycle.init, 1);
  EXPECT_EQ(gCycle.begin, 1);
  EXPECT_EQ(gCycle.end, 0); // the run goes on until it is torn down
  EXPECT_EQ(gCycle.events, 6);
  gOxApps->Delete(); // the tear-down ends the run first
  EXPECT_EQ(gCycle.end, 1);
  gOxPhysics->Delete();
  fAnalyzer->Finish(); // touches nothing of the deleted modules
  EXPECT_EQ(gCycle.end, 1);
  EXPECT_FALSE(fAnalyzer->IsRunOpen());
}

TEST_F(StandInReplay, LiveTimeFileFromScalerReads)
{
  BuildLeftArm();
  Replay();
  gOxApps->Delete();
  std::ifstream in(fDir / "NormAna/trigger_livetime_1001.dat");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  // 6 accepted type-5 events over 8 raw t5 triggers; no raw t1 counts
  EXPECT_NE(text.str().find("\nT5 6 8 0.750000\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\nT1 0 0 -1.000000\n"), std::string::npos) << text.str();
  // checkpoints 2 and 5: the first reads after them came at 3 (3/4) and 6 events (6/8)
  EXPECT_NE(text.str().find("\nafter 3 -1.000000 -1.000000 -1.000000 -1.000000 0.750000"),
            std::string::npos)
    << text.str();
  EXPECT_NE(text.str().find("\nafter 6 -1.000000 -1.000000 -1.000000 -1.000000 0.750000"),
            std::string::npos)
    << text.str();
}

TEST_F(StandInReplay, ScalerReadsIgnoredWithoutScalers)
{
  gOxScalers->Add(new TOxScalerGroup("Left"));
  OxDB::SetDBDir(kSampleDB);
  auto analyzer = std::make_unique<TOxAnalyzer>();
  analyzer->SetOutputFileName((fDir / "plain.root").c_str());
  analyzer->SetOutputDefinitionFile(fDir.Write("none.odef", "").c_str());
  analyzer->SetEventStep(0);
  TOxRun run((fDir / "r58213_1001.dat.0").c_str(), "");
  ASSERT_EQ(analyzer->ProcessRun(&run), 0);
  EXPECT_EQ(analyzer->GetNscalerReads(), 0u);
  EXPECT_EQ(analyzer->GetNread(), 5u); // scaler reads are not events
  EXPECT_EQ(static_cast<TOxScalerGroup*>(gOxScalers->First())->GetNreads(), 0);
  analyzer->Finish();
}

TEST_F(StandInReplay, TreeHoldsTheArmAndItsKinematics)
{
  BuildLeftArm();
  Replay();
  fAnalyzer->Finish();
  std::unique_ptr<TFile> file(TFile::Open((fDir / "out.root").c_str()));
  ASSERT_TRUE(file);
  auto* tree = file->Get<TTree>("T");
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->GetEntries(), 6);
  tree->GetEntry(5);
  // packed to 10 keV and 10 um: the values come back within half a unit
  const double tol = 0.5e-5 * 1.0001;
  EXPECT_EQ(Leaf(*tree, "L.tr.n"), 1);
  EXPECT_NEAR(Leaf(*tree, "L.tr.px"), kElectron.X(), tol);
  EXPECT_NEAR(Leaf(*tree, "L.tr.pz"), kElectron.Z(), tol);
  EXPECT_NEAR(Leaf(*tree, "L.tr.p"), kElectron.Mag(), 2 * tol);
  EXPECT_NEAR(Leaf(*tree, "ReactPt_L.z"), kVertex.Z(), 1e-4);
  EXPECT_EQ(Leaf(*tree, "DL.evtypebits"), 0x20);
  EXPECT_EQ(Leaf(*tree, "DL.t7", 0), 835);
  EXPECT_EQ(Leaf(*tree, "DL.t7", 1), 900);
  EXPECT_EQ(Leaf(*tree, "DL.t6", 0), 800);
  EXPECT_EQ(Leaf(*tree, "L.vdc.u1.wire", 0), 17);
  EXPECT_EQ(Leaf(*tree, "L.vdc.v1.wire", 0), 133);
  EXPECT_EQ(Leaf(*tree, "L.vdc.u2.nhit"), 0);
  EXPECT_EQ(Leaf(*tree, "L.cer.asum"), 250);
  EXPECT_EQ(Leaf(*tree, "L.cer.a", 3), 250);
  EXPECT_EQ(Leaf(*tree, "L.cer.a", 2), 0);
  EXPECT_EQ(Leaf(*tree, "B.adchel.L.helicity"), 1);
  EXPECT_EQ(Leaf(*tree, "B.adchel2.L.helicity"), -1);
  EXPECT_EQ(Leaf(*tree, "B.q7hel.L.helicity"), 0); // no value in its channel
  EXPECT_NEAR(Leaf(*tree, "rb.x"), 1e-3, 1e-12);
  EXPECT_NEAR(Leaf(*tree, "urb.x"), 0, 1e-12);

  // kinematics with four-vectors, electron mass included
  const double me = TOxPrimaryKine::kElectronMass, M = 0.938272029, E = 1.195;
  const TLorentzVector k(0, 0, std::sqrt(E * E - me * me), E);
  const TLorentzVector kp(kElectron, std::sqrt(kElectron.Mag2() + me * me));
  const TLorentzVector q = k - kp, target(0, 0, 0, M);
  const double Q2 = -q.M2(), W = (q + target).M();
  const double ptol = 1e-4; // from the 10 keV packing
  EXPECT_NEAR(Leaf(*tree, "PriKine.Q2"), Q2, ptol);
  EXPECT_NEAR(Leaf(*tree, "PriKine.nu"), q.E(), ptol);
  EXPECT_NEAR(Leaf(*tree, "PriKine.W"), W, ptol);
  EXPECT_NEAR(Leaf(*tree, "PriKine.x_bj"), Q2 / (2 * M * q.E()), ptol);
  EXPECT_NEAR(Leaf(*tree, "PriKine.q_x"), q.X(), ptol);
  EXPECT_NEAR(Leaf(*tree, "PriKine.q_z"), q.Z(), ptol);
  const TLorentzVector p(kProton, std::sqrt(kProton.Mag2() + M * M));
  const TLorentzVector missing = q + target - p;
  EXPECT_NEAR(Leaf(*tree, "SecKine.Emiss"), missing.E(), ptol);
  EXPECT_NEAR(Leaf(*tree, "SecKine.pmiss"), missing.P(), ptol);
  EXPECT_NEAR(Leaf(*tree, "SecKine.Mmiss2"), missing.M2(), 4 * ptol);
  if (missing.M2() >= 0)
    EXPECT_NEAR(Leaf(*tree, "SecKine.Mmiss"), missing.M(), 0.01);
  else
    EXPECT_EQ(Leaf(*tree, "SecKine.Mmiss"), TOxAnalysisObject::kBig);
  EXPECT_NEAR(Leaf(*tree, "SecKine.th_xq"), kProton.Angle(q.Vect()), ptol);
}
