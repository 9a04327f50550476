// TOxOpticsAnalytical against an independent forward calculation: particles
// traced from a vertex on the beam through the wedge field (straight line,
// circular arc, straight line) to the tracking plane, handed back to the
// model as tracking-plane tracks.  Also the central radius, the degenerate
// geometries that give no result, and the cubic's helpers.

#include "CorvaneSetup.h"
#include "ForwardTracer.h"
#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxBeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dir = TOxOptics::TOpticsDir;

/// A particle of the table with its beam line (transport frame).
struct TraceCase {
  const char* name;
  Particle particle; // vertex, entry angle, dy/ds, bend-plane momentum
  TVector3 beamDir;  // transport frame; the beam passes through the vertex
  double tol;        // m, GeV, slopes
};

// The beam along the hall axis, seen in the transport frame.
TVector3 HallBeamAxis()
{
  return fixture::Hall().DirToTransport(TVector3(0, 0, 1));
}

class AnalyticalTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    TestDatabase db;
    ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
  }
  /// The model's result for the traced particle, beam handed over in the hall.
  TOxTrack Reconstruct(const Trajectory& t, const TraceCase& c, Int_t* status = nullptr)
  {
    const HallPlacement hall = fixture::Hall();
    TOxTrack track(t.x, t.y, t.theta, t.phi);
    const Int_t st = setup.optics->ApplyOptics(&track, hall.PosToHall(c.particle.vertex),
                                               hall.DirToHall(c.beamDir));
    if (status)
      *status = st;
    return track;
  }
  CorvaneSetup setup;
};

void ExpectNear(const TVector3& got, const TVector3& want, double tol, const char* what,
                const char* name)
{
  EXPECT_NEAR(got.X(), want.X(), tol) << what << " x, " << name;
  EXPECT_NEAR(got.Y(), want.Y(), tol) << what << " y, " << name;
  EXPECT_NEAR(got.Z(), want.Z(), tol) << what << " z, " << name;
}

void ExpectMatches(const TOxTrack& track, const Trajectory& t, const TraceCase& c)
{
  const HallPlacement hall = fixture::Hall();
  const double p = t.momentum.Mag();
  ExpectNear(track.GetPvect(), hall.DirToHall(t.momentum), c.tol, "momentum", c.name);
  EXPECT_NEAR(track.GetP(), p, c.tol) << c.name;
  EXPECT_NEAR(track.GetDp(), p / fixture::kPcentral - 1, c.tol) << c.name;
  ExpectNear(track.GetVertex(), hall.PosToHall(c.particle.vertex), c.tol, "vertex", c.name);
  EXPECT_NEAR(track.GetTX(), t.targetX, c.tol) << c.name;
  EXPECT_NEAR(track.GetTY(), t.targetY, c.tol) << c.name;
  EXPECT_NEAR(track.GetTTheta(), t.targetTheta, c.tol) << c.name;
  EXPECT_NEAR(track.GetTPhi(), t.targetPhi, c.tol) << c.name;
  EXPECT_NEAR(track.GetPathLen(), t.pathLength, c.tol) << c.name;
}

// Bend-plane momentum of a relative deviation from the central 1 GeV.
double PPerp(double dp)
{
  return fixture::kPcentral * (1 + dp);
}

} // namespace

TEST_F(AnalyticalTest, InPlaneTracksMatchTheForwardTrace)
{
  // In the bend plane the model is exact: tight tolerances.
  const TVector3 beam = HallBeamAxis();
  const std::vector<TraceCase> cases = {
    {"central", {{0, 0, 0}, 0, 0, PPerp(0)}, beam, 1e-9},
    {"high momentum", {{0, 0.01, -0.0173}, 0.02, 0, PPerp(0.05)}, beam, 1e-9},
    {"low momentum off centre", {{-0.003, -0.02, 0.035}, -0.03, 0, PPerp(-0.04)}, beam, 1e-9},
    {"off centre, steep", {{0.004, 0.005, 0.0}, 0.05, 0, PPerp(0.08)}, beam, 1e-9},
  };
  for (const auto& c : cases) {
    const Trajectory t = Trace(fixture::Magnet(), fixture::Tracking(), c.particle);
    ASSERT_TRUE(t.ok) << c.name;
    Int_t status = -1;
    const TOxTrack track = Reconstruct(t, c, &status);
    ASSERT_EQ(status, 0) << c.name;
    ExpectMatches(track, t, c);
  }
}

TEST_F(AnalyticalTest, OutOfPlaneTracksMatchTheForwardTrace)
{
  // Exact where the model's two simplifications hold: the track leaves
  // along the tracking axis in the bend plane (its dy/dz there is dy/ds)
  // and enters the field straight along z (the vertex plane's slope dy/dz
  // is dy/ds).  The central momentum from the beam line at x = z = 0.
  const TVector3 alongY(0, 1, 0);
  const std::vector<TraceCase> cases = {
    {"up", {{0, 0.01, 0}, 0, 0.04, PPerp(0)}, alongY, 1e-9},
    {"down", {{0, -0.02, 0}, 0, -0.06, PPerp(0)}, alongY, 1e-9},
  };
  for (const auto& c : cases) {
    const Trajectory t = Trace(fixture::Magnet(), fixture::Tracking(), c.particle);
    ASSERT_TRUE(t.ok) << c.name;
    ASSERT_NEAR(t.theta, 0, 1e-12) << c.name;
    Int_t status = -1;
    ExpectMatches(Reconstruct(t, c, &status), t, c);
    EXPECT_EQ(status, 0);
  }
}

TEST_F(AnalyticalTest, GeneralOutOfPlaneTracksStayCloseToTheForwardTrace)
{
  // Off the exact case the model's errors are of second order in the
  // angles: up to about 5e-5 (m, GeV) for these slopes of 0.02 to 0.04.
  const TVector3 beam = HallBeamAxis();
  const std::vector<TraceCase> cases = {
    {"up, high momentum", {{-0.002, 0.01, -0.0173}, 0.02, 0.03, PPerp(0.03)}, beam, 2e-4},
    {"down, low momentum", {{0.001, -0.01, 0.0173}, -0.02, -0.04, PPerp(-0.03)}, beam, 2e-4},
  };
  for (const auto& c : cases) {
    const Trajectory t = Trace(fixture::Magnet(), fixture::Tracking(), c.particle);
    ASSERT_TRUE(t.ok) << c.name;
    ExpectMatches(Reconstruct(t, c), t, c);
  }
}

TEST_F(AnalyticalTest, PathLengthIsArcLengthPlusStraightPieces)
{
  // Central ray: 1.2 m to the front face, a 30 degree arc of radius 2 m,
  // 1 m to the tracking frame.  Out of the bend plane every piece is longer
  // by sqrt(1 + slope^2) for a constant dy/ds.
  struct Case {
    double pitch, path;
  };
  const double inPlane = 1.2 + 2 * TMath::Pi() / 6 + 1.0;
  const std::vector<Case> cases = {{0, inPlane}, {0.05, inPlane * std::sqrt(1 + 0.05 * 0.05)}};
  for (const auto& c : cases) {
    const TraceCase tc{"central", {{0, 0, 0}, 0, c.pitch, PPerp(0)}, TVector3(0, 1, 0), 1e-9};
    const Trajectory t = Trace(fixture::Magnet(), fixture::Tracking(), tc.particle);
    ASSERT_NEAR(t.pathLength, c.path, 1e-9); // the tracer agrees with the hand value
    EXPECT_NEAR(Reconstruct(t, tc).GetPathLen(), c.path, 1e-9) << c.pitch;
  }
}

TEST_F(AnalyticalTest, TrackFromTheBeamApparatus)
{
  // The beam apparatus' line is used; without one the hall's axis, with a
  // warning for every track.
  const TraceCase c{"on the hall axis",
                    {fixture::Hall().PosToTransport(TVector3(0, 0, 0.02)), 0.01, 0, PPerp(0.02)},
                    HallBeamAxis(),
                    1e-9};
  const Trajectory t = Trace(fixture::Magnet(), fixture::Tracking(), c.particle);
  {
    CaptureMessages messages;
    TOxTrack track(t.x, t.y, t.theta, t.phi);
    EXPECT_EQ(setup.optics->ApplyOptics(&track), 0);
    ExpectMatches(track, t, c);
    ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
    EXPECT_EQ(messages.OfLevel(kWarning)[0].text,
              "\t No beam detector setting. Assuming a beam on exact center line of the hall.");
  }
  TOxBeam beam("B", "beam");
  const TVector3 shifted(0, 0.002, 0); // 2 mm up in the hall: x = -2 mm in transport
  beam.SetBeam(shifted, TVector3(0, 0, 2));
  ASSERT_TRUE(setup.optics->SetBeamName("B"));
  TraceCase up = c;
  up.particle.vertex = fixture::Hall().PosToTransport(shifted + TVector3(0, 0, 0.02));
  const Trajectory tu = Trace(fixture::Magnet(), fixture::Tracking(), up.particle);
  CaptureMessages messages;
  TOxTrack track(tu.x, tu.y, tu.theta, tu.phi);
  EXPECT_EQ(setup.optics->ApplyOptics(&track), 0);
  ExpectMatches(track, tu, up);
  EXPECT_TRUE(messages.OfLevel(kWarning).empty());
}

TEST_F(AnalyticalTest, CentralRadiusFromTheCentralTrack)
{
  // Without a radius in the database it is that of the track along the
  // tracking axis: the sector's design radius, 2 m; with the central
  // momentum as scale that track has the central momentum.
  TestDatabase db({DropKey("db_CV.optics.dat", "CurveRadiusOfCentralMomentum"),
                   DropKey("db_CV.optics.dat", "K")});
  CaptureMessages messages;
  ASSERT_EQ(setup.optics->Init(TestDate()), TOxAnalysisObject::kOK);
  EXPECT_NEAR(setup.optics->GetCurveRadiusOfCentralMomentum(), 2.0, 1e-9);
  EXPECT_NE(messages.Text(kInfo).find("The CurveRadiusOfCentralMomentum do not have a valid "
                                      "value. So it will be calculated according to definition."),
            std::string::npos);
  TOxTrack central(0, 0, 0, 0);
  const HallPlacement hall = fixture::Hall();
  ASSERT_EQ(
    setup.optics->ApplyOptics(&central, hall.PosToHall({0, 0, 0}), hall.DirToHall({0, 1, 0})), 0);
  EXPECT_NEAR(central.GetP(), fixture::kPcentral, 1e-9);
  EXPECT_NEAR(central.GetDp(), 0, 1e-9);
  // a stored radius is kept
  setup.optics->SetCurveRadiusOfCentralMomentum(3.5);
  EXPECT_EQ(setup.optics->SetRCentral(), 3.5);
}

TEST_F(AnalyticalTest, DegenerateGeometryLeavesTheTrackUnchanged)
{
  const HallPlacement hall = fixture::Hall();
  struct Case {
    const char* name;
    TVector3 beamDirTransport;
    double x, theta;
  };
  const std::vector<Case> cases = {
    // the beam parallel to the track's bend plane (along transport x)
    {"beam in the bend plane", {1, 0, 0}, 0, 0},
    // a track that left the rear face behind the front face: no real
    // entry point
    {"no real entry point", {0, 1, 0}, -1.5, 1.5},
  };
  for (const auto& c : cases) {
    TOxTrack track(c.x, 0, c.theta, 0);
    const TOxTrack before = track;
    CaptureMessages messages;
    EXPECT_NE(setup.optics->ApplyOptics(&track, hall.PosToHall({0, 0, 0}),
                                        hall.DirToHall(c.beamDirTransport)),
              0)
      << c.name;
    EXPECT_EQ(track.GetP(), before.GetP()) << c.name;
    EXPECT_EQ(track.GetTX(), before.GetTX()) << c.name;
    EXPECT_EQ(track.GetPathLen(), before.GetPathLen()) << c.name;
    EXPECT_EQ(track.GetVertex(), before.GetVertex()) << c.name;
  }
}

TEST_F(AnalyticalTest, ZeroCentralMomentumGivesNoResult)
{
  setup.spec->SetPcentral(0);
  TOxTrack track(0, 0, 0, 0);
  const HallPlacement hall = fixture::Hall();
  EXPECT_NE(setup.optics->ApplyOptics(&track, hall.PosToHall({0, 0, 0}), hall.DirToHall({0, 1, 0})),
            0);
  EXPECT_EQ(track.GetDp(), TOxTrack::kBig);
  EXPECT_EQ(track.GetP(), TOxTrack::kBig);
}

TEST_F(AnalyticalTest, NullTrackIsSkippedWithAWarning)
{
  CaptureMessages messages;
  EXPECT_EQ(setup.optics->ApplyOptics(nullptr, TVector3(), TVector3(0, 0, 1)), 2);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text, "\tEmpty track input");
}

TEST_F(AnalyticalTest, EntryPointAndRadiusOfTheBend)
{
  // CalxA and CalR alone, on traced bends (relative to the front-face centre)
  const WedgeMagnet m = fixture::Magnet();
  const std::vector<Particle> particles = {
    {{0, 0, 0}, 0, 0, 1.0}, {{-0.003, 0, 0.035}, -0.03, 0, 0.96}, {{0.004, 0, 0.0}, 0.05, 0, 1.08}};
  for (const auto& p : particles) {
    const Trajectory t = Trace(m, fixture::Tracking(), p);
    const TVector3 exitDir = t.atTracking - t.exit;
    const double TanF = -exitDir.X() / exitDir.Z();
    const double xx = p.vertex.X(), zz = p.vertex.Z() - m.frontZ;
    const double xB = t.exit.X(), zB = t.exit.Z() - m.frontZ;
    const double xA = setup.optics->CalxA(xB, zB, TanF, xx, zz);
    EXPECT_NEAR(xA, t.entry.X(), 1e-10);
    EXPECT_NEAR(setup.optics->CalR(xA, xB, zB, TanF, xx, zz), p.pPerp / m.pPerpPerR, 1e-9);
  }
  // an exit behind the front face: the chosen root of the cubic is complex
  // (about -1.386 + 0.865i)
  EXPECT_EQ(setup.optics->CalxA(-2.866025403784439, -0.5, -0.4944465005348651, 0, -1.2),
            TOxAnalysisObject::kBig);
}

TEST(AnalyticalComplex, PrincipalRootsAndPowers)
{
  using A = TOxOpticsAnalytical;
  struct Case {
    const char* what;
    TComplex got, want;
  };
  const double s3 = std::sqrt(3.0);
  const std::vector<Case> cases = {
    {"sqrt(-4)", A::CSqrt(-4.0), {0, 2}},
    {"sqrt(4)", A::CSqrt(4.0), {2, 0}},
    {"sqrt(2i)", A::CSqrt(A::Complex(0, 2)), {1, 1}},
    {"sqrt(-2i)", A::CSqrt(A::Complex(0, -2)), {1, -1}},
    {"cbrt(-8)", A::Power(A::Complex(-8, 0), 1.0 / 3), {1, s3}},
    {"cbrt(8i)", A::Power(A::Complex(0, 8), 1.0 / 3), {s3, 1}},
    {"0^(1/2)", A::Power(A::Complex(0, 0), 0.5), {0, 0}},
    {"(-i)^1", A::Power(A::Complex(0, -1), 1.0), {0, -1}},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.got.Re(), c.want.Re(), 1e-12) << c.what;
    EXPECT_NEAR(c.got.Im(), c.want.Im(), 1e-12) << c.what;
  }
  EXPECT_DOUBLE_EQ(A::Power(2.0, 10.0), 1024.0);
  EXPECT_NEAR(A::Power(2.0, 1.0 / 3), 1.2599210498948732, 1e-15);
}

TEST(OpticsBase, BaseStepSendsTheCentralMomentumAlongTheAxis)
{
  TestDatabase db;
  TOxCorvane spec("CV", "arm");
  ASSERT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kOK);
  TOxOptics base("optics", "base model", &spec);
  ASSERT_EQ(base.Init(TestDate()), TOxAnalysisObject::kOK);
  TOxTrack track(0.1, 0.2, 0.3, 0.4);
  ASSERT_EQ(base.ApplyOptics(&track, TVector3(), TVector3(0, 0, 1)), 0);
  const HallPlacement hall = fixture::Hall();
  EXPECT_NEAR((track.GetPvect() - hall.DirToHall({0, 0, fixture::kPcentral})).Mag(), 0, 1e-12);
  EXPECT_NEAR((track.GetVertex() - fixture::Offset()).Mag(), 0, 1e-12);
  EXPECT_EQ(track.GetPathLen(), 2 * fixture::kCollDist);
  EXPECT_EQ(track.GetTX(), 0);
  EXPECT_EQ(track.GetTPhi(), 0);
  EXPECT_NEAR(track.GetP(), 1.0, 1e-12);
  EXPECT_NEAR(track.GetDp(), 0, 1e-12);
}
