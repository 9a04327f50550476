// 3D road matching on the roads of hand-made events: the fast and the
// general match values against a hand calculation, the match cut and the
// crossing tests at their limits, the combination count; the chamber origin
// in the tracks; disabled tracking; the search statistics; a replay with the
// event display switched on.

#include "TrackingFixture.h"

#include "ArmSetup.h"
#include "MWDC.h"
#include "Projection.h"
#include "Road.h"
#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxRun.h"
#include "TOxTrack.h"
#include "WirePlane.h"

#include "TClonesArray.h"
#include "TFile.h"
#include "TTree.h"
#include "TVector2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace TrackingTest;
using Rindle::MWDC;
using Rindle::Road;

namespace {

const Evgen::TrackAtDetector kTrack = Line(0.02, -0.03, 0.015, -0.02);

typedef std::list<std::pair<Double_t, MWDC::Rvec_t>> Combos;

std::string Exact(double v)
{
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

Road* FirstRoad(const MWDC& chamber, Rindle::EProjType type)
{
  return chamber.GetProjection(type)->GetRoad(0);
}

// Where two roads cross at z, by Cramer's rule on a1.P = pos1, a2.P = pos2.
TVector2 Crossing(const Road* r1, const Road* r2, double z)
{
  const TVector2& a = r1->GetProjection()->GetAxis();
  const TVector2& b = r2->GetProjection()->GetAxis();
  const double p1 = r1->GetPos() + r1->GetSlope() * z, p2 = r2->GetPos() + r2->GetSlope() * z;
  const double det = a.X() * b.Y() - a.Y() * b.X();
  return TVector2((p1 * b.Y() - a.Y() * p2) / det, (a.X() * p2 - p1 * b.X()) / det);
}

// The u/v crossings at the front (z = 0) and at the back plane's z, each
// taken onto the x axis, against the x road there.
double FastValue(const Road* u, const Road* v, const Road* x, double zb, double scale)
{
  const TVector2& a = x->GetProjection()->GetAxis();
  double sum = 0;
  for (double z : {0.0, zb}) {
    const TVector2 c = Crossing(u, v, z);
    const double along = (a.X() * c.X() + a.Y() * c.Y()) / (a.X() * a.X() + a.Y() * a.Y());
    const double xpos = x->GetPos() + x->GetSlope() * z;
    sum += (along - xpos) * (along - xpos) * (a.X() * a.X() + a.Y() * a.Y());
  }
  return scale * sum;
}

// The spread of the three pairwise crossings around their mean, at the
// front and at the back.
double GeneralValue(const std::vector<Road*>& roads, double zb)
{
  double sum = 0;
  for (double z : {0.0, zb}) {
    std::vector<TVector2> c;
    for (size_t i = 0; i < roads.size(); ++i)
      for (size_t j = i + 1; j < roads.size(); ++j)
        c.push_back(Crossing(roads[i], roads[j], z));
    TVector2 mean;
    for (const TVector2& p : c)
      mean += p;
    mean /= c.size();
    for (const TVector2& p : c)
      sum += (p - mean).Mod2();
  }
  return sum;
}

double BackZ(const MWDC& chamber)
{
  return chamber.GetListOfPlanes().back()->GetZ();
}

/// The arm of a scratch database with extra chamber lines, after one event of
/// the given tracks (always the same event for the same tracks).
class ArmWithEvent {
public:
  ArmWithEvent(const std::string& name, const std::string& extra,
               const std::vector<Evgen::TrackAtDetector>& tracks = {kTrack})
    : fDir(name)
  {
    WriteDatabase(fDir.Path(), extra);
    fArm = std::make_unique<Arm>(fDir.Path());
    EXPECT_TRUE(fArm->IsOK());
    HandMadeEvents events(fDir.Path());
    fArm->Process(events.Make(tracks));
  }
  Arm& operator*() { return *fArm; }
  Arm* operator->() { return fArm.get(); }
  MWDC& Chamber() { return fArm->Chamber(); }
  UInt_t Match(const std::vector<MWDC::Rvec_t>& lists, Combos& combos)
  {
    MWDC::Rset_t used;
    return Chamber().MatchRoads(lists, combos, used);
  }
  MWDC::Rvec_t Roads()
  {
    return {FirstRoad(Chamber(), Rindle::kUPlane), FirstRoad(Chamber(), Rindle::kVPlane),
            FirstRoad(Chamber(), Rindle::kXPlane)};
  }

private:
  ScratchDir fDir;
  std::unique_ptr<Arm> fArm;
};

} // namespace

TEST(RoadMatching, FastAndGeneralMatchValuesAgainstAHandCalculation)
{
  ArmWithEvent arm("values", "");
  MWDC& chamber = arm.Chamber();
  const MWDC::Rvec_t r = arm.Roads();
  ASSERT_TRUE(r[0] && r[1] && r[2]);
  ASSERT_TRUE(chamber.TestBit(MWDC::k3dFastMatch));
  Combos combos;
  MWDC::Rset_t used;
  ASSERT_EQ(chamber.MatchRoads({{r[0]}, {r[1]}, {r[2]}}, combos, used), 1u);
  const double fast = FastValue(r[0], r[1], r[2], BackZ(chamber), 4. / 3.);
  EXPECT_NEAR(combos.front().first, fast, 1e-9 * fast);
  EXPECT_GT(fast, 0);
  EXPECT_EQ(combos.front().second, r);
  EXPECT_EQ(used, MWDC::Rset_t(r.begin(), r.end()));
  EXPECT_EQ(chamber.GetNcombos(), 1u);

  chamber.ResetBit(MWDC::k3dFastMatch);
  ASSERT_EQ(chamber.MatchRoads({{r[0]}, {r[1]}, {r[2]}}, combos, used), 1u);
  const double general = GeneralValue(r, BackZ(chamber));
  EXPECT_NEAR(combos.front().first, general, 1e-9 * general);
  EXPECT_GT(general, 0);
  // the general match of two roads: their single crossing is its own mean
  ASSERT_EQ(chamber.MatchRoads({{r[0]}, {r[2]}}, combos, used), 1u);
  EXPECT_EQ(combos.front().first, 0);
}

// The cut is strict: a combination whose value equals it is refused, one a
// step below it is kept; for both match methods.
TEST(RoadMatching, ValueEqualToTheCutIsRejected)
{
  double value[2];
  {
    ArmWithEvent arm("cut", "");
    const MWDC::Rvec_t r = arm.Roads();
    for (int general = 0; general < 2; ++general) {
      if (general)
        arm.Chamber().ResetBit(MWDC::k3dFastMatch);
      Combos combos;
      ASSERT_EQ(arm.Match({{r[0]}, {r[1]}, {r[2]}}, combos), 1u);
      value[general] = combos.front().first;
    }
  }
  for (int general = 0; general < 2; ++general) {
    for (bool above : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << (general ? "general" : "fast") << (above ? ", cut above" : ", cut equal"));
      const double cut = above ? std::nextafter(value[general], 1.0) : value[general];
      ArmWithEvent arm("cut", "CV.mwdc.3d_matchcut = " + Exact(cut) + "\n");
      ASSERT_EQ(arm.Chamber().Get3dMatchCut(), cut);
      if (general)
        arm.Chamber().ResetBit(MWDC::k3dFastMatch);
      const MWDC::Rvec_t r = arm.Roads();
      Combos combos;
      EXPECT_EQ(arm.Match({{r[0]}, {r[1]}, {r[2]}}, combos), above ? 1u : 0u);
    }
  }
}

// Lists of 2, 1 and 3 roads make 6 combinations, visited with the last list
// fastest; exactly those below the cut by the hand calculation are accepted,
// in that order.
TEST(RoadMatching, CombinationsOfListsOfTwoOneAndThree)
{
  ArmWithEvent arm("combos", "", {Line(-0.08, -0.05, -0.01, 0.02), Line(0.09, 0.06, 0.02, -0.01)});
  MWDC& chamber = arm.Chamber();
  const Rindle::Projection* pu = chamber.GetProjection(Rindle::kUPlane);
  const Rindle::Projection* pv = chamber.GetProjection(Rindle::kVPlane);
  const Rindle::Projection* px = chamber.GetProjection(Rindle::kXPlane);
  // the v road's own u and x roads (the pair that matches it best) and a
  // good road of each from the other track
  Road* v = pv->GetRoad(0);
  ASSERT_TRUE(v && v->IsGood());
  Road *uA = nullptr, *uB = nullptr, *xA = nullptr, *xB = nullptr;
  double best = 1e30;
  for (UInt_t i = 0; i < pu->GetNroads(); ++i)
    for (UInt_t k = 0; k < px->GetNroads(); ++k) {
      Road *u = pu->GetRoad(i), *x = px->GetRoad(k);
      if (!u->IsGood() || !x->IsGood())
        continue;
      const double value = FastValue(u, v, x, BackZ(chamber), chamber.Get3dMatchvalScalefact());
      if (value < best) {
        best = value;
        uA = u;
        xA = x;
      }
    }
  ASSERT_LT(best, chamber.Get3dMatchCut());
  const double apart = 0.004; // m: the tracks are 10 mm apart in u, 170 mm in x
  for (UInt_t i = 0; i < pu->GetNroads(); ++i)
    if (pu->GetRoad(i)->IsGood() && std::fabs(pu->GetRoad(i)->GetPos() - uA->GetPos()) > apart)
      uB = pu->GetRoad(i);
  for (UInt_t k = 0; k < px->GetNroads(); ++k)
    if (px->GetRoad(k)->IsGood() && std::fabs(px->GetRoad(k)->GetPos() - xA->GetPos()) > apart)
      xB = px->GetRoad(k);
  ASSERT_TRUE(uB && xB);
  const std::vector<MWDC::Rvec_t> lists = {{uA, uB}, {v}, {xA, xB, xA}};
  Combos combos;
  MWDC::Rset_t used;
  const UInt_t n = chamber.MatchRoads(lists, combos, used);
  EXPECT_EQ(chamber.GetNcombos(), 6u);
  Combos expected;
  MWDC::Rset_t expectedUsed;
  for (int i = 0; i < 6; ++i) {
    Road* u = lists[0][i / 3];
    Road* x = lists[2][i % 3];
    const double value = FastValue(u, v, x, BackZ(chamber), chamber.Get3dMatchvalScalefact());
    if (value < chamber.Get3dMatchCut()) {
      expected.emplace_back(value, MWDC::Rvec_t{u, v, x});
      expectedUsed.insert({u, v, x});
    }
  }
  ASSERT_EQ(n, expected.size());
  EXPECT_EQ(n, 2u); // the v road's own track, met twice through the repeated x road
  ASSERT_EQ(combos.size(), expected.size());
  for (auto a = combos.begin(), b = expected.begin(); a != combos.end(); ++a, ++b) {
    EXPECT_EQ(a->second, b->second);
    EXPECT_NEAR(a->first, b->first, 1e-9 * b->first);
  }
  EXPECT_EQ(used, expectedUsed);
}

// A combination is refused when its crossing at the front plane or the one
// at the back plane lies outside that plane's x or y size, each test alone,
// for both match methods.
TEST(RoadMatching, EachCrossingTestRefusesAlone)
{
  struct Case {
    const char* name;
    const char* lines;
    UInt_t accepted;
  };
  // front plane u1 at z = 0, back plane x2p at z = 0.634; the track crosses
  // them at (0.02, -0.03) and (0.0295, -0.0427)
  const std::vector<Case> cases = {
    {"both inside", "", 1},
    {"front x", "CV.mwdc.u1.size = 0.015 0.554 0.001\n", 0},
    {"front y", "CV.mwdc.u1.size = 0.620 0.025 0.001\n", 0},
    {"back x", "CV.mwdc.x2p.size = 0.025 0.554 0.001\n", 0},
    {"back y", "CV.mwdc.x2p.size = 0.620 0.035 0.001\n", 0},
  };
  for (const Case& c : cases) {
    for (int general = 0; general < 2; ++general) {
      SCOPED_TRACE(::testing::Message() << c.name << (general ? ", general" : ", fast"));
      ArmWithEvent arm("edge", c.lines);
      if (general)
        arm.Chamber().ResetBit(MWDC::k3dFastMatch);
      const MWDC::Rvec_t r = arm.Roads();
      ASSERT_TRUE(r[0] && r[1] && r[2]);
      Combos combos;
      EXPECT_EQ(arm.Match({{r[0]}, {r[1]}, {r[2]}}, combos), c.accepted);
    }
  }
}

// |pb.y - origin.y| equal to the back plane's y size is outside. The back
// plane measures x, so moving its origin in y changes no hit: the roads stay
// the same and the back crossing can be put exactly on the edge.
TEST(RoadMatching, CrossingExactlyAtThePlaneEdgeIsOutside)
{
  const float size = 0.25f;
  double pby = 0, oy = 0;
  double pos[3], slope[3];
  {
    ArmWithEvent arm("exact", "");
    const MWDC::Rvec_t r = arm.Roads();
    pby = r[0]->Intersect(r[1], BackZ(arm.Chamber())).Y();
    for (int k = 0; k < 3; ++k) {
      pos[k] = r[k]->GetPos();
      slope[k] = r[k]->GetSlope();
    }
  }
  oy = pby - size;
  for (int step = 0; step < 8 && std::fabs(pby - oy) != double(size); ++step)
    oy = std::nextafter(oy, std::fabs(pby - oy) > size ? pby : -1.0);
  ASSERT_EQ(std::fabs(pby - oy), double(size));
  for (bool wider : {false, true}) {
    SCOPED_TRACE(wider ? "size a step wider" : "size equal to the distance");
    const float ysize = wider ? std::nextafter(size, 1.0f) : size;
    ArmWithEvent arm("exact", "CV.mwdc.x2p.position = 0.0020 " + Exact(oy) +
                                " 0.6340\nCV.mwdc.x2p.size = 0.620 " + Exact(ysize) + " 0.001\n");
    const MWDC::Rvec_t r = arm.Roads();
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(r[k]->GetPos(), pos[k]);
      ASSERT_EQ(r[k]->GetSlope(), slope[k]);
    }
    ASSERT_EQ(r[0]->Intersect(r[1], BackZ(arm.Chamber())).Y(), pby);
    Combos combos;
    EXPECT_EQ(arm.Match({{r[0]}, {r[1]}, {r[2]}}, combos), wider ? 1u : 0u);
  }
}

// The chamber's origin shifts the track to the spectrometer frame's z = 0,
// x = ox + x0 - mx oz and y = oy + y0 - my oz, with the slopes unchanged (no
// rotation); the detector coordinates are the same numbers.
TEST(TrackCoordinates, ChamberOriginShiftsTheTrackWithoutRotation)
{
  double x0, y0, mx, my;
  {
    ArmWithEvent arm("origin0", "");
    ASSERT_EQ(arm->NTracks(), 1);
    const TOxTrack& t = *arm->Track(0);
    x0 = t.GetX();
    y0 = t.GetY();
    mx = t.GetTheta();
    my = t.GetPhi();
  }
  const double ox = 0.01, oy = -0.02, oz = 0.3;
  ArmWithEvent arm("origin", "CV.mwdc.position = 0.01 -0.02 0.3\n");
  EXPECT_EQ(arm.Chamber().GetOrigin(), TVector3(ox, oy, oz));
  ASSERT_EQ(arm->NTracks(), 1);
  const TOxTrack& t = *arm->Track(0);
  EXPECT_EQ(t.GetTheta(), mx);
  EXPECT_EQ(t.GetPhi(), my);
  EXPECT_NEAR(t.GetX(), ox + x0 - mx * oz, 1e-15);
  EXPECT_NEAR(t.GetY(), oy + y0 - my * oz, 1e-15);
  EXPECT_EQ(t.GetDX(), t.GetX());
  EXPECT_EQ(t.GetDY(), t.GetY());
  EXPECT_EQ(t.GetDTheta(), t.GetTheta());
  EXPECT_EQ(t.GetDPhi(), t.GetPhi());
}

TEST(CoarseTrack, DisabledTrackingRunsNoProjectionAndAddsNoTrack)
{
  ArmWithEvent arm("notrack", "CV.mwdc.disable_tracking = 1\n");
  EXPECT_FALSE(arm.Chamber().TestBit(MWDC::kDoCoarse));
  EXPECT_EQ(arm->NTracks(), 0);
  EXPECT_GT(Arm::Var("CV.mwdc.u1.nhits"), 0); // decoding still ran
  for (const char* p : {"u", "v", "x"}) {
    SCOPED_TRACE(p);
    for (const char* var : {"n_test", "n_pat", "n_roads", "nroads", "t_rindle", "t_track"})
      EXPECT_EQ(Arm::Var((std::string("CV.mwdc.") + p + "." + var).c_str()), 0) << var;
  }
  EXPECT_EQ(arm.Chamber().CoarseTrack(*arm->Spectrometer().GetTracks()), 0);
  EXPECT_EQ(arm->NTracks(), 0);
  EXPECT_EQ(Arm::Var("CV.mwdc.nfits"), 0);
  EXPECT_EQ(Arm::Var("CV.mwdc.ncombos"), 0);
}

// Without hits the root template matches no allowed plane pattern: one test,
// no pattern, no road, only the search timer runs. With one track every
// stage runs and no road fit fails.
TEST(SearchStatistics, EmptyEventAndOneTrackEvent)
{
  ScratchDir dir("stats");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  auto var = [](const char* p, const char* name) {
    return Arm::Var((std::string("CV.mwdc.") + p + "." + name).c_str());
  };

  arm.Process(events.Make({}));
  EXPECT_EQ(arm.NTracks(), 0);
  for (const char* p : {"u", "v", "x"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(var(p, "n_test"), 1);
    EXPECT_EQ(var(p, "n_pat"), 0);
    EXPECT_EQ(var(p, "n_roads"), 0);
    EXPECT_EQ(var(p, "n_badfits"), 0);
    EXPECT_GE(var(p, "t_rindle"), 0);
    EXPECT_EQ(var(p, "t_roads"), 0);
    EXPECT_EQ(var(p, "t_fit"), 0);
    EXPECT_EQ(var(p, "t_track"), 0);
  }

  arm.Process(events.Make({kTrack}));
  ASSERT_EQ(arm.NTracks(), 1);
  for (const char* p : {"u", "v", "x"}) {
    SCOPED_TRACE(p);
    EXPECT_GE(var(p, "n_pat"), 1);
    EXPECT_GT(var(p, "n_test"), var(p, "n_pat"));
    EXPECT_GE(var(p, "n_roads"), 1);
    EXPECT_EQ(var(p, "n_badfits"), var(p, "n_roads") - var(p, "ngood"));
    EXPECT_EQ(var(p, "n_badfits"), 0);
    EXPECT_GT(var(p, "t_track"), 0);
    for (const char* stage : {"t_rindle", "t_roads", "t_fit"})
      EXPECT_LE(var(p, stage), var(p, "t_track")) << stage;
  }
}

// A replay through the framework's analyzer with the event display on: every
// event's road-corner pool holds one record per road, written beside the
// roads into tree "T".
TEST(EventDisplay, ReplayKeepsOneCornerRecordPerRoad)
{
  ScratchDir dir("display");
  WriteDatabase(dir.Path() + "/src", "CV.mwdc.event_display = 1\n");
  Evgen::GeneratorConfig config;
  config.run = 9;
  config.nevents = 60;
  config.outdir = dir.Path() + "/run";
  config.sourceDB = dir.Path() + "/src";
  config.seed = 3;
  config.multiTrack = true;
  config.multiTrackProb = 0.5;
  config.chamberNoise.randomHits = true;
  config.chamberNoise.randomPerPlane = 3;
  Evgen::EventGenerator gen(config);
  ASSERT_TRUE(gen.Init());
  ASSERT_TRUE(gen.Run());
  ASSERT_EQ(gen.GetSegmentFiles().size(), 1u);

  const std::string odef = dir.Path() + "/display.odef", out = dir.Path() + "/replay.root";
  std::ofstream(odef) << "block CV.mwdc.*.rd.*\n";
  OxDB::SetDBDir(gen.GetDatabaseDir().c_str());
  CorvaneReplay::BuildArm(); // listed in gOxApps, which owns it
  {
    TOxAnalyzer analyzer;
    analyzer.SetOutputFileName(out.c_str());
    analyzer.SetOutputDefinitionFile(odef.c_str());
    analyzer.SetEventStep(0);
    TOxRun run(gen.GetSegmentFiles().front().c_str());
    ASSERT_EQ(analyzer.ProcessRun(&run), 0);
    EXPECT_EQ(analyzer.GetNanalyzed(), UInt_t(config.nevents));
    analyzer.Finish();
  }
  gOxApps->Delete();

  std::unique_ptr<TFile> file(TFile::Open(out.c_str()));
  ASSERT_TRUE(file && !file->IsZombie());
  auto* tree = file->Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetEntries(), config.nevents);
  for (const char* p : {"u", "v", "x"}) {
    SCOPED_TRACE(p);
    const std::string base = std::string("CV.mwdc.") + p + ".rd.";
    Int_t nroads = 0, ncorners = 0;
    ASSERT_NE(tree->GetBranch(("Ndata." + base + "pos").c_str()), nullptr);
    ASSERT_NE(tree->GetBranch(("Ndata." + base + "xLL").c_str()), nullptr);
    tree->SetBranchAddress(("Ndata." + base + "pos").c_str(), &nroads);
    tree->SetBranchAddress(("Ndata." + base + "xLL").c_str(), &ncorners);
    long total = 0;
    for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
      tree->GetEntry(i);
      EXPECT_EQ(ncorners, nroads) << "event " << i;
      total += nroads;
    }
    EXPECT_GT(total, config.nevents);
    tree->ResetBranchAddresses();
  }
}
