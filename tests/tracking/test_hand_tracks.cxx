// Tracking of events made from hand-chosen straight tracks: rejected events
// (hit and pattern limits), missing and required planes, roads shared by two
// track candidates and the 3D values the fit coordinates publish, and the
// stand-alone tree-search spectrometer.

#include "TrackingFixture.h"

#include "Corvane.h"
#include "FitCoord.h"
#include "MWDC.h"
#include "Projection.h"
#include "Road.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxTrack.h"
#include "WirePlane.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace TrackingTest;

namespace {

const Evgen::TrackAtDetector kTrack = Line(0.02, -0.03, 0.015, -0.02);

} // namespace

TEST(HandTracks, OneTrackFoundWithItsParameters)
{
  ScratchDir dir("one");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  arm.Process(events.Make({kTrack}));
  ASSERT_EQ(arm.NTracks(), 1);
  const TOxTrack& t = *arm.Track(0);
  EXPECT_NEAR(t.GetX(), kTrack.x, 1e-3);
  EXPECT_NEAR(t.GetY(), kTrack.y, 1e-3);
  EXPECT_NEAR(t.GetTheta(), kTrack.theta, 2e-3);
  EXPECT_NEAR(t.GetPhi(), kTrack.phi, 2e-3);
  EXPECT_EQ(t.GetDX(), t.GetX());
  EXPECT_EQ(t.GetDTheta(), t.GetTheta());
  EXPECT_EQ(t.GetNDoF(), 12 - 4);
  EXPECT_EQ(Arm::Var("CV.mwdc.nfits"), 1);
  EXPECT_EQ(Arm::Var("CV.mwdc.ncombos"), 1);
  EXPECT_EQ(Arm::Var("CV.mwdc.fail.nhits"), 0);
  EXPECT_EQ(Arm::Var("CV.mwdc.fail.npat"), 0);
}

TEST(HandTracks, EventOverTheHitLimitIsRejected)
{
  ScratchDir dir("nhits");
  WriteDatabase(dir.Path(), "CV.mwdc.maxhits = 3\n");
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  Evgen::ChamberNoise noise;
  noise.randomHits = true;
  noise.randomPerPlane = 20; // every plane far above its limit of 3
  HandMadeEvents events(dir.Path(), noise);
  arm.Process(events.Make({kTrack}));
  EXPECT_EQ(Arm::Var("CV.mwdc.fail.nhits"), 1);
  EXPECT_EQ(arm.Chamber().CoarseTrack(*arm.Spectrometer().GetTracks()), -1);
  EXPECT_EQ(arm.NTracks(), 0);
  EXPECT_EQ(Arm::Var("CV.mwdc.fail.npat"), 0);
}

// The tree walk stops as soon as the pattern count exceeds the limit, so the
// count reads the limit plus one and no road is built.
TEST(HandTracks, EventOverThePatternLimitIsRejectedEarly)
{
  ScratchDir dir("npat");
  // a single track makes a handful of templates per projection at the
  // sample depth; a limit of 2 is well below that
  WriteDatabase(dir.Path(), "CV.mwdc.x.maxpat = 2\n");
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  arm.Process(events.Make({kTrack}));
  EXPECT_EQ(Arm::Var("CV.mwdc.fail.npat"), 1);
  EXPECT_EQ(arm.NTracks(), 0);
  EXPECT_EQ(Arm::Var("CV.mwdc.x.n_pat"), 3);
  EXPECT_EQ(Arm::Var("CV.mwdc.x.n_roads"), 0);
  // every projection still ran its search, without the x limit
  EXPECT_GT(Arm::Var("CV.mwdc.u.n_pat"), 3);
  EXPECT_GT(Arm::Var("CV.mwdc.u.ngood"), 0);
  EXPECT_GT(Arm::Var("CV.mwdc.v.ngood"), 0);
}

struct PlaneCase {
  const char* name;
  std::vector<std::string> dead;
  const char* extra;
  int ntracks;
};

class MissingPlanes : public ::testing::TestWithParam<PlaneCase> {};

// maxmiss 1 and req1of2 in the sample database: one plane of a projection
// may be missing, but not both planes of a partner pair, and never a
// required plane.
TEST_P(MissingPlanes, TrackFoundOnlyWhereAllowed)
{
  const PlaneCase& c = GetParam();
  ScratchDir dir(std::string("miss_") + c.name);
  WriteDatabase(dir.Path(), c.extra);
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  Evgen::ChamberNoise noise;
  noise.deadPlanes = c.dead;
  HandMadeEvents events(dir.Path(), noise);
  arm.Process(events.Make({kTrack}));
  ASSERT_EQ(arm.NTracks(), c.ntracks);
  if (c.ntracks == 1) {
    EXPECT_NEAR(arm.Track(0)->GetX(), kTrack.x, 1e-3);
    EXPECT_EQ(arm.Track(0)->GetNDoF(), int(12 - c.dead.size()) - 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Planes, MissingPlanes,
  ::testing::Values(PlaneCase{"none", {}, "", 1}, PlaneCase{"x1", {"x1"}, "", 1},
                    PlaneCase{"u2p", {"u2p"}, "", 1}, PlaneCase{"pair", {"x1", "x1p"}, "", 0},
                    PlaneCase{"two_of_x", {"x1", "x2"}, "", 0},
                    PlaneCase{"required", {"x1"}, "CV.mwdc.x1.required = 1\n", 0},
                    PlaneCase{"required_present", {"x2"}, "CV.mwdc.x1.required = 1\n", 1}),
  [](const ::testing::TestParamInfo<PlaneCase>& param) { return std::string(param.param.name); });

// Two tracks with the same x(z) share their x road. Only the better
// combination becomes a track (the other lacks an x road once it is used).
// Every fit writes its 3D values into its roads' fit coordinates and the kept
// track writes its own again last: the kept roads hold the kept track's
// values, the dropped combination's own u and v roads the values of its fit.
TEST(HandTracks, SharedRoadGivesOneTrackAndEveryFitWritesIts3DValues)
{
  ScratchDir dir("shared");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  const Evgen::TrackAtDetector a = Line(0.02, -0.06, 0.015, -0.02);
  const Evgen::TrackAtDetector b = Line(0.02, 0.07, 0.015, 0.03);
  arm.Process(events.Make({a, b}));
  Rindle::MWDC& mwdc = arm.Chamber();
  ASSERT_EQ(Arm::Var("CV.mwdc.x.ngood"), 1);
  ASSERT_EQ(Arm::Var("CV.mwdc.u.ngood"), 2);
  ASSERT_EQ(Arm::Var("CV.mwdc.v.ngood"), 2);
  EXPECT_EQ(Arm::Var("CV.mwdc.nfits"), 2);
  ASSERT_EQ(arm.NTracks(), 1);
  const TOxTrack& kept = *arm.Track(0);

  // the values as CoarseTrack left them, before the checks below refit
  std::map<const Rindle::FitCoord*, std::pair<double, double>> written;
  for (Rindle::WirePlane* plane : mwdc.GetListOfPlanes()) {
    TClonesArray* coords = plane->GetCoords();
    for (int i = 0; i <= coords->GetLast(); ++i) {
      const auto* c = static_cast<Rindle::FitCoord*>(coords->At(i));
      if (c->GetRank() == 0)
        written[c] = {c->Get3DTrkPos(), c->Get3DTrkSlope()};
    }
  }
  // which u and v roads go with which track: the pairing whose fit has the
  // kept track's slopes is the kept one
  Rindle::Road* x = mwdc.GetProjection(Rindle::kXPlane)->GetRoad(0);
  Rindle::Road* u[2] = {mwdc.GetProjection(Rindle::kUPlane)->GetRoad(0),
                        mwdc.GetProjection(Rindle::kUPlane)->GetRoad(1)};
  Rindle::Road* v[2] = {mwdc.GetProjection(Rindle::kVPlane)->GetRoad(0),
                        mwdc.GetProjection(Rindle::kVPlane)->GetRoad(1)};
  std::vector<double> coef[2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double chi2 = 0;
      mwdc.FitTrack({u[i], v[j], x}, coef[i][j], chi2);
    }
  int ku = -1, kv = -1;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      if (std::abs(coef[i][j][1] - kept.GetTheta()) < 1e-12 &&
          std::abs(coef[i][j][3] - kept.GetPhi()) < 1e-12) {
        ku = i;
        kv = j;
      }
  ASSERT_GE(ku, 0);
  const std::vector<double>& dropped = coef[1 - ku][1 - kv];
  EXPECT_GT(std::abs(dropped[3] - kept.GetPhi()), 0.01); // really the other track

  auto check = [&written](const Rindle::Road* rd, const std::vector<double>& line) {
    const TVector2& axis = rd->GetProjection()->GetAxis();
    int n = 0;
    for (const Rindle::Road::Point* p : rd->GetPoints(0)) {
      const double slope = axis.X() * line[1] + axis.Y() * line[3];
      const double pos = axis.X() * line[0] + axis.Y() * line[2] + slope * p->z;
      const auto& w = written.at(p->coord.front());
      EXPECT_NEAR(w.first, pos, 1e-9) << rd->GetProjection()->GetName();
      EXPECT_NEAR(w.second, slope, 1e-9) << rd->GetProjection()->GetName();
      ++n;
    }
    return n;
  };
  int n = check(u[ku], coef[ku][kv]) + check(v[kv], coef[ku][kv]) + check(x, coef[ku][kv]);
  EXPECT_EQ(n, 12); // one rank-0 coordinate per plane of the kept track
  n = check(u[1 - ku], dropped) + check(v[1 - kv], dropped);
  EXPECT_EQ(n, 8); // the dropped fit's own u and v roads
  for (const auto& w : written)
    EXPECT_LT(w.second.first, Rindle::kBig);
}

TEST(HandTracks, TwoSeparateTracksBothFoundBestFirst)
{
  ScratchDir dir("two");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  arm.Process(events.Make({Line(-0.08, -0.05, -0.01, 0.02), Line(0.09, 0.06, 0.02, -0.01)}));
  ASSERT_EQ(arm.NTracks(), 2);
  EXPECT_LE(arm.Track(0)->GetChi2() / arm.Track(0)->GetNDoF(),
            arm.Track(1)->GetChi2() / arm.Track(1)->GetNDoF());
}

// The u and v roads of one track cross where the track is: with axes at
// -60 and +60 degrees, x = u1 + u2 and y = (u2 - u1) / (2 sin 60 deg).
TEST(HandTracks, RoadsOfTwoProjectionsIntersectAtTheTrack)
{
  ScratchDir dir("intersect");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  arm.Process(events.Make({kTrack}));
  const Rindle::Road* u = arm.Chamber().GetProjection(Rindle::kUPlane)->GetRoad(0);
  const Rindle::Road* v = arm.Chamber().GetProjection(Rindle::kVPlane)->GetRoad(0);
  ASSERT_TRUE(u && v);
  for (double z : {0.0, 0.3, 0.634}) {
    const TVector2 p = u->Intersect(v, z);
    const double u1 = u->GetPos(z), u2 = v->GetPos(z);
    EXPECT_NEAR(p.X(), u1 + u2, 1e-12);
    EXPECT_NEAR(p.Y(), (u2 - u1) / (2 * std::sin(M_PI / 3)), 1e-12);
    EXPECT_NEAR(p.X(), kTrack.x + kTrack.theta * z, 1e-3);
    EXPECT_NEAR(p.Y(), kTrack.y + kTrack.phi * z, 1e-3);
  }
}

// The road's fits are ordered by chi-square and the fit coordinates of
// fit j carry rank j.
TEST(HandTracks, RoadFitsRankedByChi2)
{
  ScratchDir dir("ranks");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  HandMadeEvents events(dir.Path());
  arm.Process(events.Make({kTrack}));
  const Rindle::Road* rd = arm.Chamber().GetProjection(Rindle::kXPlane)->GetRoad(0);
  ASSERT_TRUE(rd);
  ASSERT_TRUE(rd->IsGood());
  ASSERT_GE(rd->GetNfits(), 1u);
  EXPECT_EQ(rd->GetDof(), 2u); // four planes with points
  for (UInt_t j = 1; j < rd->GetNfits(); ++j)
    EXPECT_LE(rd->GetChi2(j - 1), rd->GetChi2(j));
  EXPECT_EQ(rd->GetChi2(), rd->GetChi2(0));
  for (UInt_t j = 0; j < rd->GetNfits(); ++j)
    for (const Rindle::Road::Point* p : rd->GetPoints(j)) {
      ASSERT_EQ(p->coord.size() > 0, true);
      bool ranked = false;
      for (const Rindle::FitCoord* c : p->coord)
        ranked = ranked || c->GetRank() == j;
      EXPECT_TRUE(ranked);
    }
  // the road polygon encloses the points of its best fit
  for (const Rindle::Road::Point* p : rd->GetPoints(0)) {
    EXPECT_GT(p->z, rd->GetZL());
    EXPECT_LT(p->z, rd->GetZU());
  }
}

// The stand-alone spectrometer holds exactly its chamber and leaves the
// tracks as the chamber made them: no target quantities.
TEST(TreeSearchSpectrometer, HoldsOneChamberAndLeavesTracksAlone)
{
  ScratchDir dir("spectro");
  WriteDatabase(dir.Path());
  OxDB::SetDBDir(dir.Path().c_str());
  TClass* cl = TClass::GetClass("Rindle::Corvane");
  ASSERT_TRUE(cl);
  std::unique_ptr<Rindle::Corvane> spec(new Rindle::Corvane("CV", "Corvane spectrometer"));
  ASSERT_EQ(spec->GetNumDets(), 1);
  EXPECT_STREQ(spec->GetDetectors()->First()->GetName(), "mwdc");
  ASSERT_EQ(spec->Init(RunDate()), 0);
  HandMadeEvents events(dir.Path());
  const TOxEvData& ev = events.Make({kTrack});
  spec->Clear();
  spec->Decode(ev);
  spec->CoarseTrack();
  spec->CoarseReconstruct();
  spec->Track();
  spec->Reconstruct();
  ASSERT_EQ(spec->GetNTracks(), 1);
  const auto* t = static_cast<TOxTrack*>(spec->GetTracks()->At(0));
  EXPECT_NEAR(t->GetX(), kTrack.x, 1e-3);
  EXPECT_EQ(t->GetDY(), t->GetY());
  EXPECT_LT(t->GetChi2(), 1e30);
  EXPECT_GE(t->GetP(), TOxTrack::kBig);
  EXPECT_GE(t->GetTTheta(), TOxTrack::kBig);
  EXPECT_EQ(spec->FindVertices(*spec->GetTracks()), 0);
  EXPECT_EQ(spec->GetGoldenTrack(), nullptr);
}
