// Forward transport through the wedge dipole, checked against hand-worked
// trajectories: the sample set-up's central ray, a sector magnet whose
// corner is the centre of the central circle, and the acceptance cuts.

#include "ArmFrame.h"
#include "RunDatabase.h"
#include "SpectrometerTransport.h"

#include "EvgenTestRun.h"

#include "TMath.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Evgen;

namespace {

const TDatime kDate(2024, 3, 15, 12, 0, 0);

// Bend angle of the central circle (centre at (-R, zf)) at its crossing
// with the rear face z - zf = tan(a) (x + S), found by bisection.
double CentralBendAngle(double R, double S, double rearAngle)
{
  auto f = [&](double a) {
    return R * std::sin(a) - std::tan(rearAngle) * (R * std::cos(a) - R + S);
  };
  double lo = 0, hi = TMath::PiOver2();
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (f(lo) * f(mid) <= 0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

} // namespace

TEST(ArmFrame, AxesFollowTheHallConvention)
{
  // Corvane at 90 deg on the beam's right: transport z along hall -x,
  // x down, y = z cross x along the beam
  const TRotation r = TransportToHall(-TMath::PiOver2(), 0);
  const TVector3 z = r * TVector3(0, 0, 1), x = r * TVector3(1, 0, 0), y = r * TVector3(0, 1, 0);
  EXPECT_NEAR((z - TVector3(-1, 0, 0)).Mag(), 0, 1e-12);
  EXPECT_NEAR((x - TVector3(0, -1, 0)).Mag(), 0, 1e-12);
  EXPECT_NEAR((y - TVector3(0, 0, 1)).Mag(), 0, 1e-12);
  // tilted up by phi: z rises, x stays normal to it
  const TRotation t = TransportToHall(0.3, 0.1);
  const TVector3 zt = t * TVector3(0, 0, 1);
  EXPECT_NEAR(zt.Y(), std::sin(0.1), 1e-12);
  EXPECT_NEAR(zt.X() / zt.Z(), std::tan(0.3), 1e-12);
  EXPECT_NEAR((t * TVector3(1, 0, 0)).Dot(zt), 0, 1e-12);
}

TEST(SpectrometerTransport, CentralMomentumOnCentralRayEndsOnCentralRay)
{
  RunDatabase runDB;
  ASSERT_TRUE(runDB.Read(CORVANE_SAMPLE_DB, kDate));
  SpectrometerTransport tr;
  ASSERT_TRUE(tr.Init(CORVANE_SAMPLE_DB, kDate, runDB.GetCorvane()));
  const ArmSetting& arm = runDB.GetCorvane();
  // from the transport origin along the central ray, in hall coordinates
  const TVector3 dir = TransportToHall(arm.theta, arm.phi) * TVector3(0, 0, 1);
  const TrackAtDetector t = tr.Transport(arm.offset, arm.pcentral * dir);
  ASSERT_EQ(t.status, ETransport::kOK);
  EXPECT_NEAR(t.x, 0, 1e-7);
  EXPECT_NEAR(t.y, 0, 1e-9);
  EXPECT_NEAR(t.theta, 0, 1e-8);
  EXPECT_NEAR(t.phi, 0, 1e-9);
  EXPECT_NEAR(t.dp, 0, 1e-12);
  EXPECT_NEAR(t.tgX, 0, 1e-12);
  EXPECT_NEAR(t.tgTheta, 0, 1e-12);
  // sample geometry: zf = 1.10 + 0.35, R = 1.5, corner at 1.40, 45 deg face,
  // tracking origin 1.2 m behind the rear face
  const double bend = CentralBendAngle(1.5, 1.40, 45 * TMath::DegToRad());
  EXPECT_NEAR(bend * TMath::RadToDeg(), 42.2980496984, 1e-8);
  EXPECT_NEAR(t.pathLength, 1.45 + 1.5 * bend + 1.2, 1e-7);
  // field from the central radius: B = p / (0.2998 R)
  EXPECT_NEAR(tr.GetField(), 0.52 / (0.299792458 * 1.5), 1e-12);
}

namespace {

// A sector magnet: corner at the centre of the central circle (S = R = 2 m),
// rear face at 60 deg, front face at z = 1 m, the tracking frame at the
// central exit point rotated by the bend angle.
class SectorMagnet : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::ofstream db(fDir.Path() + "/db_CV.optics.dat");
    db.precision(17);
    db << "MagneticFieldFrontShift = 0\nMagneticFieldTopCrossing = 2\n"
          "MagneticFieldRearSlopeAngle = 60\nCurveRadiusOfCentralMomentum = 2\n"
          "trans_rot_y = -60\ntrans_x = -1\ntrans_z = "
       << 1 + std::sqrt(3.0) << "\n";
    db.close();
    ArmSetting arm;
    arm.pcentral = 1;
    arm.colldist = 1;
    AcceptanceSettings open;
    open.collHalfX = open.collHalfY = 1;
    open.momentumBite = 0.5;
    ASSERT_TRUE(fTransport.Init(fDir.Path(), kDate, arm, open));
  }
  EvgenTest::ScratchDir fDir{"sector"};
  SpectrometerTransport fTransport;
};

struct SectorCase {
  double dp;   // relative momentum
  double dydz; // initial vertical slope
};

} // namespace

TEST_F(SectorMagnet, TracksFollowHandWorkedCircles)
{
  const double s3 = std::sqrt(3.0);
  const SectorCase cases[] = {{0, 0}, {0.1, 0}, {-0.08, 0}, {0, 0.02}, {0.05, -0.03}};
  for (const auto& c : cases) {
    const TVector3 dir = TVector3(0, c.dydz, 1).Unit();
    const TrackAtDetector t = fTransport.TransportInArm(TVector3(0, 0, 0), (1 + c.dp) * dir);
    ASSERT_EQ(t.status, ETransport::kOK) << c.dp;
    // projected radius from the momentum normal to the field
    const double dxz = dir.Z();
    const double R = 2 * (1 + c.dp) * dxz;
    // circle centre (-R, 1): 2R sin(a - 60) = sqrt3 (2 - R)
    const double a = TMath::Pi() / 3 + std::asin(s3 * (2 - R) / (2 * R));
    const double ex = -R + R * std::cos(a), ez = 1 + R * std::sin(a);
    const double ey = c.dydz + R * a * dir.Y() / dxz; // y at the front face plus the rise
    // tracking axes: x = (cos 60, 0, sin 60), z = (-sin 60, 0, cos 60), origin (-1, 0, 1 + sqrt3)
    const double dx = ex + 1, dz = ez - 1 - s3;
    const double px = 0.5 * dx + 0.5 * s3 * dz, pz = -0.5 * s3 * dx + 0.5 * dz;
    const double slope = std::tan(TMath::Pi() / 3 - a);
    const double vslope = dir.Y() / (dxz * std::cos(TMath::Pi() / 3 - a));
    EXPECT_NEAR(t.theta, slope, 1e-10) << c.dp << " " << c.dydz;
    EXPECT_NEAR(t.x, px - pz * slope, 1e-10) << c.dp << " " << c.dydz;
    EXPECT_NEAR(t.phi, vslope, 1e-10) << c.dp << " " << c.dydz;
    EXPECT_NEAR(t.y, ey - pz * vslope, 1e-10) << c.dp << " " << c.dydz;
    EXPECT_NEAR(t.dp, c.dp, 1e-12);
  }
}

TEST_F(SectorMagnet, CentralPathIsLineArcAndNothingElse)
{
  const TrackAtDetector t = fTransport.TransportInArm(TVector3(0, 0, 0), TVector3(0, 0, 1));
  ASSERT_EQ(t.status, ETransport::kOK);
  EXPECT_NEAR(t.x, 0, 1e-12);
  EXPECT_NEAR(t.theta, 0, 1e-12);
  EXPECT_NEAR(t.pathLength, 1 + 2 * TMath::Pi() / 3, 1e-12);
}

TEST(SpectrometerTransport, AcceptanceCuts)
{
  RunDatabase runDB;
  ASSERT_TRUE(runDB.Read(CORVANE_SAMPLE_DB, kDate));
  SpectrometerTransport tr;
  ASSERT_TRUE(tr.Init(CORVANE_SAMPLE_DB, kDate, runDB.GetCorvane()));
  struct Case {
    double dxdz, dydz, dp;
    ETransport expected;
  };
  // collimator 0.066 m x 0.033 m at 1.10 m: slopes 0.06 and 0.03
  const Case cases[] = {{0.059, 0.029, 0, ETransport::kOK},
                        {0.061, 0, 0, ETransport::kCollimator},
                        {0, -0.031, 0, ETransport::kCollimator},
                        {0, 0, 0.044, ETransport::kOK},
                        {0, 0, -0.046, ETransport::kMomentumBite}};
  for (const auto& c : cases) {
    const TVector3 p = 0.52 * (1 + c.dp) * TVector3(c.dxdz, c.dydz, 1).Unit();
    EXPECT_EQ(tr.TransportInArm(TVector3(0, 0, 0), p).status, c.expected)
      << c.dxdz << " " << c.dydz << " " << c.dp;
  }
  EXPECT_EQ(tr.TransportInArm(TVector3(0, 0, 0), TVector3(0, 0, -0.5)).status,
            ETransport::kCollimator);
}

TEST(SpectrometerTransport, MissingGeometryKeyIsAnError)
{
  EvgenTest::ScratchDir dir("optics");
  std::ofstream(dir.Path() + "/db_CV.optics.dat") << "MagneticFieldFrontShift = 0.35\n";
  ArmSetting arm;
  arm.pcentral = 1;
  SpectrometerTransport tr;
  EXPECT_FALSE(tr.Init(dir.Path(), kDate, arm));
  EXPECT_FALSE(tr.Init(dir.Path() + "/nowhere", kDate, arm));
}
