// Hit groups and line fits of the group-fit chamber: plane index and
// status, validity thresholds, left/right resolution against a brute force
// over all assignments, a known track through simulated hits, and the
// straight line against an independent least-squares fit.

#include "GroupFitFixture.h"

#include "TOxMWDCGroup.h"
#include "TOxMWDCLine.h"
#include "TOxVDCWire.h"

#include "TDecompChol.h"
#include "TMatrixD.h"
#include "TMatrixDSym.h"
#include "TRandom3.h"
#include "TVectorD.h"

#include <cmath>
#include <memory>

using namespace GroupFitTest;

namespace {

constexpr int kPlanes = 12;
const double kAngles[3] = {90, -60, 60}; // x, u, v

// Twelve planes x, u, v, x, u, v, ... 5 cm apart, 64 wires of 5 mm from
// -0.16 m plus an irregular stagger (wires of one type on a straight line
// would let the mirrored left/right choice fit as well as the true one), no
// reference channels; plane 4 is shifted by (2 mm, -1 mm).
std::string TwelvePlaneDB()
{
  const double stagger[kPlanes] = {0, 1.7, 0.4, 3.1, 2.2, 0.9, 4.1, 1.3, 2.8, 0.6, 3.7, 1.9}; // mm
  std::ostringstream out;
  out << "[GF.global]\n";
  for (int k = 0; k < kPlanes; ++k)
    out << "p" << k << "\nplane " << k << "\n";
  out << "[GF.global.done]\n";
  for (int k = 0; k < kPlanes; ++k) {
    const std::string s = "GF.mwdc.p" + std::to_string(k);
    out << "[" << s << ".cratemap]\n-1 0 0 0 0 0\n2 " << k + 1 << " 0 63 1877 -1\n-1 0 0 0 0 0\n"
        << "[" << s << ".geom]\n"
        << "plane.z = " << 0.05 * k << "\nwire.1xp = " << -0.16 + 1e-3 * stagger[k]
        << "\nwire.spacing = 0.005\n"
        << "wire.angle = " << kAngles[k % 3] << "\ntdc.res = 0.5\nxp.res = 0.0002\n"
        << "drift.min = -1000\ndrift.max = 1000\ndrift.v = 5e-05\n"
        << "geo.maxx = 0.2\ngeo.minx = -0.2\ngeo.maxy = 0.2\ngeo.miny = -0.2\n"
        << "geo.minth = -0.5\ngeo.maxth = 0.5\ngeo.minph = -0.5\ngeo.maxph = 0.5\n"
        << "geo.xcorr = " << (k == 4 ? 0.002 : 0) << "\ngeo.ycorr = " << (k == 4 ? -0.001 : 0)
        << "\n"
        << "[" << s << ".offsets]\n-1 0\n";
  }
  return out.str();
}

// The least-squares construct matrix of a set of planes, written out here:
// p = (A^T W A)^-1 A^T W u with u_h = r_h c_h.
TMatrixD ConstructMatrix(TOxMWDC* mwdc, UInt_t bits)
{
  TMatrixDSym normal(4);
  TMatrixD right(4, kPlanes);
  for (int p = 0; p < kPlanes; ++p) {
    if (!(bits & (1u << p)))
      continue;
    const TOxMWDCPlane* plane = mwdc->GetPlane(p);
    const double z = plane->GetZ(), r = plane->GetPosRes();
    const double a = std::sin(std::fabs(plane->GetWAngle()));
    const double b = -std::cos(plane->GetWAngle()) * (plane->GetWAngle() < 0 ? -1 : 1);
    const double row[4] = {a, a * z, b, b * z};
    for (int i = 0; i < 4; ++i) {
      right(i, p) = row[i] / r;
      for (int j = 0; j < 4; ++j)
        normal(i, j) += row[i] * row[j] / (r * r);
    }
  }
  normal.Invert();
  return TMatrixD(normal, TMatrixD::kMult, right);
}

struct GroupSetup : public ::testing::Test {
  void SetUp() override
  {
    dir.Write("db_GF.mwdc.dat", TwelvePlaneDB());
    OxDB::SetDBDir(dir.Path().c_str());
    CaptureLog quiet;
    ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  }
  TOxMWDCPlane* Plane(int k) const { return gf.Plane(k); }
  /// Simulated hits of a straight track in every plane.
  void LoadTrack(double x, double y, double th, double ph)
  {
    for (int k = 0; k < kPlanes; ++k) {
      const double z = Plane(k)->GetZ();
      Plane(k)->LoadMCHitAt(x + z * th, y + z * ph, th, ph);
    }
  }
  /// A hit made here (not in a plane's pool) on wire w of plane k.
  TOxMWDCHit* MakeHit(int k, int w, double time = 0, bool valid = true)
  {
    own.push_back(
      std::make_unique<TOxMWDCHit>(Plane(k), Plane(k)->GetWire(w), 0, time, 0, 0, valid));
    return own.back().get();
  }

  TempDir dir{"gfgroup"};
  TestChamber gf;
  std::vector<std::unique_ptr<TOxMWDCHit>> own;
};

} // namespace

TEST_F(GroupSetup, PlaneIndexAndStatus)
{
  TMatrixD m = ConstructMatrix(gf.mwdc.get(), 0x25);
  TOxMWDCGroup group({MakeHit(0, 1), MakeHit(2, 1), MakeHit(5, 1)}, 0x25, &m);
  EXPECT_EQ(group.GetPlaneIndexForHit(0), 0);
  EXPECT_EQ(group.GetPlaneIndexForHit(1), 2);
  EXPECT_EQ(group.GetPlaneIndexForHit(2), 5);
  EXPECT_EQ(group.GetPlaneIndexForHit(3), -1);
  EXPECT_EQ(group.GetPlaneIndexForHit(19), -1);
  EXPECT_TRUE(group.IsOK());
  EXPECT_TRUE(group.IsFresh());
  EXPECT_EQ(group.GetX(), 1e9);
  EXPECT_EQ(group.GetChi2NDoF(), 1e9);
  EXPECT_EQ(group.GetChi2Cont(0), -1) << "not before a fit";

  // the count must match the plane bits, whatever the hits' data say
  TOxMWDCGroup two({MakeHit(0, 1), MakeHit(2, 1)}, 0x25, &m);
  EXPECT_FALSE(two.IsOK());
  two.CheckHitData();
  EXPECT_FALSE(two.IsOK());
  CaptureMessages messages;
  EXPECT_EQ(two.DoCoarseTracking(), -1);
  EXPECT_FALSE(two.IsCoarse());
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u);

  // and every hit must hold valid data
  TOxMWDCGroup invalid({MakeHit(0, 1), MakeHit(2, 1, 0, false), MakeHit(5, 1)}, 0x25, &m);
  EXPECT_FALSE(invalid.IsOK());
  invalid.GeneratePlaneIndex();
  EXPECT_FALSE(invalid.IsOK()) << "whichever check runs last";

  // more than 20 hits are refused
  std::vector<TOxMWDCHit*> many;
  for (int i = 0; i < 21; ++i)
    many.push_back(MakeHit(i % kPlanes, 1));
  TOxMWDCGroup big(many, 0xfffff, &m);
  EXPECT_FALSE(big.IsOK());
  EXPECT_EQ(big.DoFineTracking(0), -1);
  EXPECT_FALSE(big.IsFine());

  // a construct matrix without a column for every plane is refused too
  TMatrixD narrow(4, 3);
  TOxMWDCGroup cut({MakeHit(0, 1), MakeHit(2, 1), MakeHit(5, 1)}, 0x25, &narrow);
  EXPECT_TRUE(cut.IsOK());
  EXPECT_FALSE(cut.CanFit());
  EXPECT_EQ(cut.DoCoarseTracking(), -1);
}

// Groups that cannot be fitted: every public operation reports an error and
// gives its refusal value, touching neither the hits nor the caller's arrays.
TEST_F(GroupSetup, UnfittableGroupsAreRefused)
{
  TMatrixD m = ConstructMatrix(gf.mwdc.get(), 0xfff);
  TMatrixD threeRows(3, kPlanes);
  std::vector<TOxMWDCHit*> many;
  for (int i = 0; i < 21; ++i)
    many.push_back(MakeHit(i % kPlanes, 1 + i, 20));
  struct Case {
    const char* what;
    std::vector<TOxMWDCHit*> hits;
    UInt_t bits;
    TMatrixD* matrix;
  };
  const std::vector<Case> cases = {
    {"21 hits", many, 0xfffff, &m},
    {"no construct matrix",
     {MakeHit(0, 1, 20), MakeHit(1, 2, 20), MakeHit(2, 3, 20)},
     0x7,
     nullptr},
    {"a construct matrix of 3 rows",
     {MakeHit(0, 1, 20), MakeHit(1, 2, 20), MakeHit(2, 3, 20)},
     0x7,
     &threeRows},
    {"plane bit 25", {MakeHit(0, 1, 20)}, 1u << 25, &m},
    {"plane bits 0 and 20", {MakeHit(0, 1, 20), MakeHit(1, 1, 20)}, 0x100001, &m},
    {"two hits for three plane bits", {MakeHit(0, 1, 20), MakeHit(1, 2, 20)}, 0x7, &m},
    {"a null hit", {MakeHit(0, 1, 20), nullptr, MakeHit(2, 3, 20)}, 0x7, &m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOxMWDCGroup group(c.hits, c.bits, c.matrix);
    EXPECT_FALSE(group.CanFit());
    double contributions[30], coords[30], track[4] = {1, 2, 3, 4};
    for (int i = 0; i < 30; ++i)
      contributions[i] = coords[i] = 7;
    CaptureMessages messages;
    EXPECT_EQ(group.DoCoarseTracking(), -1);
    EXPECT_EQ(group.DoFineTracking(0), -1);
    const TOxTrack found = group.FindTrack(TOxMWDCGroup::kFineTracking, contributions, 0);
    EXPECT_EQ(found.GetX(), 1e9);
    EXPECT_EQ(found.GetY(), 1e9);
    EXPECT_EQ(found.GetTheta(), 1e9);
    EXPECT_EQ(found.GetPhi(), 1e9);
    EXPECT_EQ(found.GetChi2(), 1e9);
    EXPECT_EQ(found.GetNDoF(), 0);
    EXPECT_EQ(group.DoLRDiff(), -1);
    EXPECT_EQ(group.DoLRDiffForType(TOxMWDCPlane::kXchamber), 0);
    group.TransformCoordToTrack(coords, track);
    for (double v : track)
      EXPECT_EQ(v, 1e9);
    EXPECT_EQ(group.CalcChiSquared(TOxMWDCGroup::kCoarseTracking, coords, TOxTrack(0, 0, 0, 0),
                                   contributions),
              1e9);
    EXPECT_FALSE(group.FitsChamber());
    EXPECT_FALSE(group.IsSimilarTrack(TOxTrack(0, 0, 0, 0)));
    EXPECT_TRUE(group.GetHitsOfType(TOxMWDCPlane::kXchamber).empty());
    group.SetTrackNumber(7);
    group.SetChi2Cont();
    group.DetermineValidTrack();
    EXPECT_FALSE(group.IsValidTrack());
    EXPECT_EQ(messages.OfLevel(kError).size(), 13u) << "one per operation\n"
                                                    << messages.Text(kError);
    EXPECT_NE(messages.Text(kError).find("cannot be fitted"), std::string::npos)
      << messages.Text(kError);
    for (int i = 0; i < 30; ++i)
      EXPECT_EQ(contributions[i], 7) << "entry " << i;
    for (TOxMWDCHit* hit : c.hits) {
      if (!hit)
        continue;
      EXPECT_EQ(hit->GetLR(), TOxMWDCHit::kUnDef);
      EXPECT_FALSE(hit->IsLRFixed());
      EXPECT_EQ(hit->GetTrackNumber(), -1);
      EXPECT_EQ(hit->GetChi2Cont(), 0);
    }
    EXPECT_FALSE(group.IsCoarse() || group.IsFine());
    EXPECT_TRUE(group.IsFresh());
    EXPECT_EQ(group.GetX(), 1e9);
  }
  // plane numbers end at 19: a bit above names no plane, so kOK is not set
  TOxMWDCGroup high({MakeHit(0, 1, 20)}, 1u << 25, &m);
  EXPECT_FALSE(high.IsOK());
}

// A track with a value that is not a number lies in no plane's area.
TEST_F(GroupSetup, NotANumberTrackFitsNoChamber)
{
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(testing::Message() << "NaN in row " << row << " of the construct matrix");
    TMatrixD m(4, kPlanes);
    for (int p = 0; p < kPlanes; ++p)
      m(row, p) = std::nan("");
    std::vector<TOxMWDCHit*> hits;
    for (int k = 0; k < 6; ++k)
      hits.push_back(MakeHit(k, 32));
    TOxMWDCGroup group(hits, 0x3f, &m);
    ASSERT_EQ(group.DoCoarseTracking(), 0);
    const double values[4] = {group.GetX(), group.GetTheta(), group.GetY(), group.GetPhi()};
    EXPECT_TRUE(std::isnan(values[row]));
    EXPECT_FALSE(group.FitsChamber());
    EXPECT_FALSE(group.IsValidTrack());
  }
  // the same group with a track of zeros does fit: the test above is the NaN's
  TMatrixD zero(4, kPlanes);
  std::vector<TOxMWDCHit*> hits;
  for (int k = 0; k < 6; ++k)
    hits.push_back(MakeHit(k, 32));
  TOxMWDCGroup group(hits, 0x3f, &zero);
  ASSERT_EQ(group.DoCoarseTracking(), 0);
  EXPECT_TRUE(group.FitsChamber());
}

// A known track through the planes: one group, coarse then fine tracking
// find it again with the left/right choices of the simulated sides.
TEST_F(GroupSetup, SimulatedTrackRoundTrip)
{
  const double x = 0.0113, y = -0.0207, th = 0.051, ph = -0.032;
  LoadTrack(x, y, th, ph);
  std::vector<TOxMWDCHit*> hits;
  std::vector<TOxMWDCHit::ELR> sides;
  for (int k = 0; k < kPlanes; ++k) {
    TOxMWDCPlane* plane = Plane(k);
    ASSERT_EQ(plane->GetNHits(), 1) << k;
    TOxMWDCHit* hit = plane->GetHit(0);
    const double z = plane->GetZ();
    const double u = plane->XYtoPlaneCoord(x + z * th, y + z * ph) - plane->GetXYCorr();
    const double s = plane->XYtoPlaneCoord(th, ph);
    EXPECT_NEAR(hit->GetTime(), std::fabs(hit->GetPos() - u) / std::sqrt(1 + s * s) / 5e-5, 1e-9);
    hits.push_back(hit);
    sides.push_back(u < hit->GetPos() ? TOxMWDCHit::kL : TOxMWDCHit::kR);
  }
  TMatrixD m = ConstructMatrix(gf.mwdc.get(), 0xfff);
  TOxMWDCGroup group(hits, 0xfff, &m);
  ASSERT_TRUE(group.IsOK());
  ASSERT_EQ(group.DoCoarseTracking(), 0);
  EXPECT_TRUE(group.IsCoarse());
  EXPECT_NEAR(group.GetX(), x, 0.003) << "wire positions only";
  EXPECT_EQ(group.GetNDoF(), 8);
  ASSERT_EQ(group.DoFineTracking(0), 0);
  EXPECT_TRUE(group.IsFine());
  EXPECT_NEAR(group.GetX(), x, 1e-4);
  EXPECT_NEAR(group.GetY(), y, 1e-4);
  EXPECT_NEAR(group.GetTheta(), th, 1e-4);
  EXPECT_NEAR(group.GetPhi(), ph, 1e-4);
  EXPECT_LT(group.GetChi2NDoF(), 1e-2);
  EXPECT_TRUE(group.IsValidTrack());
  UInt_t lbits = 0;
  for (int k = 0; k < kPlanes; ++k) {
    EXPECT_EQ(hits[k]->GetLR(), sides[k]) << "plane " << k;
    if (sides[k] == TOxMWDCHit::kL)
      lbits |= 1u << k;
  }
  EXPECT_EQ(group.GetLRbits(), lbits);
  // each type had four hits: resolved by straight lines and fixed
  for (TOxMWDCHit* hit : hits)
    EXPECT_TRUE(hit->IsLRFixed());
  group.SetTrackNumber(3);
  group.SetChi2Cont();
  EXPECT_EQ(hits[5]->GetTrackNumber(), 3);
  EXPECT_EQ(hits[5]->GetChi2Cont(), group.GetChi2Cont(5));
  EXPECT_EQ(hits[5]->GetCoarseChi2Cont(), group.GetCoarseChi2Cont(5));

  TOxMWDCGroup copy(group);
  EXPECT_EQ(copy.GetX(), group.GetX());
  EXPECT_EQ(copy.GetChi2NDoF(), group.GetChi2NDoF());
  EXPECT_EQ(copy.GetPlaneIndexForHit(11), 11);
  // a coarse fit unfixes every choice again
  group.DoCoarseTracking();
  for (TOxMWDCHit* hit : hits)
    EXPECT_FALSE(hit->IsLRFixed());
}

// With fewer than three hits per type every choice is free: DoLRDiff must
// pick the assignment of least chi-square over all 2^6, found here by an
// independent weighted least-squares fit of each assignment.
TEST_F(GroupSetup, LeftRightAgainstBruteForce)
{
  TRandom3 random(11);
  for (int trial = 0; trial < 5; ++trial) {
    const double x = random.Uniform(-0.05, 0.05), y = random.Uniform(-0.05, 0.05);
    const double th = random.Uniform(-0.1, 0.1), ph = random.Uniform(-0.1, 0.1);
    LoadTrack(x, y, th, ph);
    std::vector<TOxMWDCHit*> hits;
    for (int k = 0; k < 6; ++k) {
      TOxMWDCHit* hit = Plane(k)->GetHit(0);
      hit->SetTime(hit->GetTime() + random.Gaus(0, 4)); // 200 um of smearing
      hits.push_back(hit);
    }
    TMatrixD m = ConstructMatrix(gf.mwdc.get(), 0x3f);
    TOxMWDCGroup group(hits, 0x3f, &m);
    ASSERT_EQ(group.DoCoarseTracking(), 0);
    const TOxTrack coarse = group.GetTrack();

    UInt_t best = 0;
    double bestChi2 = 1e9;
    for (UInt_t pattern = 0; pattern < 64; ++pattern) {
      TMatrixDSym normal(4);
      TVectorD rhs(4);
      std::vector<double> u(6), rows(24);
      for (int k = 0; k < 6; ++k) {
        const TOxMWDCPlane* plane = Plane(k);
        const double s = plane->XYtoPlaneCoord(coarse.GetTheta(), coarse.GetPhi());
        const double d = std::fabs(hits[k]->GetTime() * 5e-5 * std::sqrt(1 + s * s));
        u[k] = plane->GetXYCorr() + hits[k]->GetPos() + ((pattern >> k) & 1 ? -d : d);
        const double a = plane->XYtoPlaneCoord(1, 0), b = plane->XYtoPlaneCoord(0, 1),
                     z = plane->GetZ();
        const double row[4] = {a, a * z, b, b * z};
        for (int i = 0; i < 4; ++i) {
          rows[4 * k + i] = row[i];
          rhs(i) += row[i] * u[k] / 4e-8;
          for (int j = 0; j < 4; ++j)
            normal(i, j) += row[i] * row[j] / 4e-8;
        }
      }
      TDecompChol chol(normal);
      ASSERT_TRUE(chol.Decompose());
      TVectorD p = rhs;
      ASSERT_TRUE(chol.Solve(p));
      double chi2 = 0;
      for (int k = 0; k < 6; ++k) {
        double predicted = 0;
        for (int i = 0; i < 4; ++i)
          predicted += rows[4 * k + i] * p(i);
        chi2 += (u[k] - predicted) * (u[k] - predicted) / 4e-8;
      }
      if (chi2 < bestChi2) {
        bestChi2 = chi2;
        best = pattern;
      }
    }
    ASSERT_EQ(group.DoFineTracking(0), 0);
    EXPECT_EQ(group.GetLRbits(), best) << "trial " << trial;
    EXPECT_NEAR(group.GetChi2(), bestChi2, 1e-6 * (1 + bestChi2)) << "trial " << trial;
    for (TOxMWDCHit* hit : hits)
      EXPECT_FALSE(hit->IsLRFixed()) << "free choices stay unfixed";
  }
}

TEST_F(GroupSetup, LeftRightSpecialCases)
{
  TMatrixD m = ConstructMatrix(gf.mwdc.get(), 0xfff);
  // two hits of a type: nothing resolved
  TOxMWDCGroup two({MakeHit(0, 30, 20), MakeHit(1, 30, 20), MakeHit(2, 30, 20), MakeHit(3, 30, 20)},
                   0xf, &m);
  EXPECT_EQ(two.DoLRDiffForType(TOxMWDCPlane::kXchamber), 0);
  EXPECT_EQ(two.GetHit(0)->GetLR(), TOxMWDCHit::kUnDef);
  // three: resolved and fixed
  TOxMWDCGroup three({MakeHit(0, 30, 20), MakeHit(3, 31, 20), MakeHit(6, 32, 20)}, 0x49, &m);
  EXPECT_EQ(three.DoLRDiffForType(TOxMWDCPlane::kXchamber), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(three.GetHit(i)->IsLRFixed());
  // no free hit: choices kept, bits from them
  TOxMWDCGroup fixed({MakeHit(0, 30, 20), MakeHit(1, 30, 20)}, 0x3, &m);
  fixed.GetHit(0)->FixLR(TOxMWDCHit::kL);
  fixed.GetHit(1)->FixLR(TOxMWDCHit::kR);
  EXPECT_EQ(fixed.DoLRDiff(), 0);
  EXPECT_EQ(fixed.GetHit(0)->GetLR(), TOxMWDCHit::kL);
  EXPECT_EQ(fixed.GetLRbits(), 0x1u);
  // drift distance 0: every pattern ties, the first (all kR) is kept
  TOxMWDCGroup ties(
    {MakeHit(1, 30, 0), MakeHit(2, 30, 0), MakeHit(4, 30, 0), MakeHit(5, 30, 0), MakeHit(7, 30, 0)},
    0xb6, &m);
  EXPECT_EQ(ties.DoLRDiff(), 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(ties.GetHit(i)->GetLR(), TOxMWDCHit::kR);
  EXPECT_EQ(ties.GetLRbits(), 0u);
  const std::vector<TOxMWDCHit*> us = ties.GetHitsOfType(TOxMWDCPlane::kUchamber);
  ASSERT_EQ(us.size(), 3u); // planes 1, 4, 7
  EXPECT_EQ(us[0], ties.GetHit(0));
  EXPECT_EQ(us[1], ties.GetHit(2));
  EXPECT_EQ(us[2], ties.GetHit(4));
}

// With a construct matrix of zeros the track is (0, 0, 0, 0) and each
// coarse contribution is (plane coordinate of the wire / (w/2))^2; the
// plane's x correction moves the coordinate where a test wants it.
TEST_F(GroupSetup, ValidityThresholds)
{
  TMatrixD zero(4, kPlanes);
  auto groupWith = [&](const std::vector<double>& contributions, bool valid = true) {
    std::vector<TOxMWDCHit*> hits;
    UInt_t bits = 0;
    for (size_t k = 0; k < contributions.size(); ++k) {
      TOxMWDCPlane* plane = Plane(int(k));
      const double u = 0.0025 * std::sqrt(contributions[k]);
      plane->SetXCorr((u - plane->GetWire(32)->GetPos()) / plane->XYtoPlaneCoord(1, 0));
      plane->SetYCorr(0);
      hits.push_back(MakeHit(int(k), 32, 0, valid || k != 0));
      bits |= 1u << k;
    }
    return std::make_unique<TOxMWDCGroup>(hits, bits, &zero);
  };
  struct Case {
    const char* what;
    std::vector<double> contributions;
    bool dataValid, expected;
  };
  const std::vector<Case> cases = {
    {"every contribution 4.9", {4.9, 4.9, 4.9, 4.9, 4.9}, true, true},
    {"one at 4.999", {4.9, 4.999, 4.9, 4.9, 4.9}, true, true},
    {"one at 5.0625", {4.9, 4.9, 5.0625, 4.9, 4.9}, true, false},
    {"one at 5.001", {4.9, 4.9, 4.9, 4.9, 5.001}, true, false},
    {"four hits: no degree of freedom", {1, 1, 1, 1}, true, false},
    {"a hit without valid data", {1, 1, 1, 1, 1}, false, false},
  };
  for (const Case& c : cases) {
    auto group = groupWith(c.contributions, c.dataValid);
    ASSERT_EQ(group->DoCoarseTracking(), 0) << c.what;
    EXPECT_EQ(group->GetX(), 0);
    for (size_t k = 0; k < c.contributions.size(); ++k)
      EXPECT_NEAR(group->GetChi2Cont(int(k)), c.contributions[k], 1e-9) << c.what;
    EXPECT_EQ(group->IsValidTrack(), c.expected) << c.what;
  }
  // the track must fit every plane's active area and slope ranges
  auto group = groupWith({1, 1, 1, 1, 1});
  Plane(2)->SetActAreaMinX(0.001);
  group->DoCoarseTracking();
  EXPECT_FALSE(group->FitsChamber());
  EXPECT_FALSE(group->IsValidTrack());
  Plane(2)->SetActAreaMinX(0);
  group->DoCoarseTracking();
  EXPECT_TRUE(group->FitsChamber()) << "bounds included";
  EXPECT_TRUE(group->IsValidTrack());
  Plane(2)->SetActAreaMinX(-0.2);
}

TEST_F(GroupSetup, SimilarTracks)
{
  TMatrixD zero(4, kPlanes);
  std::vector<TOxMWDCHit*> hits;
  for (int k = 0; k < 7; ++k)
    hits.push_back(MakeHit(k, 32));
  TOxMWDCGroup seven(hits, 0x7f, &zero);
  seven.DoCoarseTracking();
  const TOxTrack near(0.004, 0, 0, 0), far(0.006, 0, 0, 0);
  EXPECT_TRUE(seven.IsSimilarTrack(near));
  // x planes see 6 mm, u and v planes 6 mm x sin 60 deg = 5.2 mm: none counts
  EXPECT_FALSE(seven.IsSimilarTrack(far));
  hits.pop_back();
  TOxMWDCGroup six(hits, 0x3f, &zero);
  six.DoCoarseTracking();
  EXPECT_FALSE(six.IsSimilarTrack(near)) << "more than six planes are needed";
}

TEST(GroupFitLine, AgainstLeastSquares)
{
  double z3[] = {0, 1, 2}, y3[] = {1, 3, 5};
  TOxMWDCLine exact(z3, y3, 3, 7.5);
  EXPECT_DOUBLE_EQ(exact.GetSlope(), 2);
  EXPECT_DOUBLE_EQ(exact.GetIntercept(), 1);
  EXPECT_DOUBLE_EQ(exact.GetChiSquared(), 0);
  EXPECT_EQ(exact.GetTimeOffset(), 7.5);
  EXPECT_DOUBLE_EQ(exact.Y(3), 7);

  TRandom3 random(5);
  const int n = 10;
  double z[n], y[n];
  for (int i = 0; i < n; ++i) {
    z[i] = 0.05 * i + random.Uniform(0, 0.01);
    y[i] = 0.3 - 0.7 * z[i] + random.Gaus(0, 0.01);
  }
  // normal equations of y = a + b z
  TMatrixDSym normal(2);
  TVectorD rhs(2);
  for (int i = 0; i < n; ++i) {
    normal(0, 0) += 1;
    normal(0, 1) += z[i];
    normal(1, 1) += z[i] * z[i];
    rhs(0) += y[i];
    rhs(1) += z[i] * y[i];
  }
  normal(1, 0) = normal(0, 1);
  normal.Invert();
  const TVectorD ab = normal * rhs;
  double chi2 = 0;
  for (int i = 0; i < n; ++i)
    chi2 += std::pow(y[i] - ab(0) - ab(1) * z[i], 2);
  TOxMWDCLine line(z, y, n, 0);
  EXPECT_NEAR(line.GetIntercept(), ab(0), 1e-12);
  EXPECT_NEAR(line.GetSlope(), ab(1), 1e-12);
  EXPECT_NEAR(line.GetChiSquared(), chi2, 1e-14);
}

TEST(GroupFitLine, DegenerateLines)
{
  double z[] = {0.5, 0.5, 0.5}, y[] = {1, 2, 6};
  CaptureLog log;
  TOxMWDCLine same(z, y, 3, 0);
  EXPECT_EQ(log.Text(), "Considered 3\nDivide by zero in TOxMWDCLine::TOxMWDCLine\n");
  EXPECT_EQ(same.GetSlope(), 0);
  EXPECT_DOUBLE_EQ(same.GetIntercept(), 3);
  TOxMWDCLine none(z, y, 0, 0);
  EXPECT_EQ(none.GetSlope(), 0);
  EXPECT_EQ(none.GetIntercept(), 0);
  EXPECT_EQ(log.Text(), "Considered 3\nDivide by zero in TOxMWDCLine::TOxMWDCLine\n")
    << "nothing for no points";
}
