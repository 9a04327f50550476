// TOxOpticsTulm: keys and presets, the momentum of the presets for a given
// deflection, bend point, vertex, target ray and path length against a
// calculation by hand with the tracking frame equal to the transport frame,
// the degenerate geometries that give no result, and the warning for a
// tracking frame that is not the transport frame.
//
// The arm stands at 90 degrees so that the beam along the hall axis runs
// along transport -y: transport (x, y, z) = (-y, -z, x) of the hall.

#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxCorvane.h"
#include "TOxOpticsTulm.h"
#include "TOxTrack.h"

#include "TMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// The tracking frame at the transport frame, the arm at 90 degrees.
std::vector<DBEdit> IdentityFrames(std::vector<DBEdit> more = {})
{
  std::vector<DBEdit> edits = {
    SetKey("db_run.dat", "CV.theta", "90"),         SetKey("db_run.dat", "CV.off_x", "0"),
    SetKey("db_run.dat", "CV.off_y", "0"),          SetKey("db_run.dat", "CV.off_z", "0"),
    SetKey("db_CV.optics.dat", "trans_rot_y", "0"), SetKey("db_CV.optics.dat", "trans_x", "0"),
    SetKey("db_CV.optics.dat", "trans_z", "0"),
  };
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

TVector3 HallToTransport(const TVector3& h)
{
  return TVector3(-h.Y(), -h.Z(), h.X());
}
TVector3 TransportToHall(const TVector3& t)
{
  return TVector3(t.Z(), -t.X(), -t.Y());
}

/// The bend-plane model worked out step by step in the transport frame
/// (= tracking frame) with plain vectors.
struct HandTulm {
  TVector3 bend;   // bend-plane point (m)
  double tilt = 0; // rad
  double c[6] = {0.3, 0, 0, 0, 0, 0};
  double cv[5] = {1, 0, 0, 0, 0};

  struct Result {
    TVector3 P, vertex, bendPoint;
    double tx, ty, tth, tph, pathLen, deflection, p;
  };
  Result Apply(double x0, double y0, double xp, double yp, const TVector3& beamPosHall,
               const TVector3& beamDirHall) const
  {
    const TVector3 d = HallToTransport(beamDirHall);
    TVector3 b = HallToTransport(beamPosHall);
    const double dxdy = d.X() / d.Y(), dzdy = d.Z() / d.Y();
    b = TVector3(b.X() - dxdy * b.Y(), 0, b.Z() - dzdy * b.Y());
    const double t = std::tan(tilt);
    const double zb = ((x0 - bend.X()) * t + bend.Z()) / (1 - t * xp);
    const TVector3 bendPoint(x0 + xp * zb, y0 + yp * zb, zb);

    const double y1 = (b.Z() * yp + y0) / (1 - dzdy * yp);
    // hall z of the first vertex becomes y1, i.e. its transport y is -y1
    const TVector3 v1(b.X() + dxdy * y1, -y1, b.Z() + dzdy * y1);
    const TVector3 pdirold = (bendPoint - v1).Unit();
    const double defl = std::acos(pdirold.Dot(TVector3(xp, yp, 1).Unit()));

    const double ypb = yp / std::cos(defl);
    const double y2 = ((b.Z() - zb) * ypb + bendPoint.Y()) / (1 - dzdy * ypb);
    TVector3 v2(b.X() + dxdy * y2, y2, b.Z() + dzdy * y2);
    const double hallZ =
      cv[0] * TransportToHall(v2).Z() + cv[1] * x0 + cv[2] * xp + cv[3] * y0 + cv[4] * yp;
    v2.SetY(-hallZ);

    Result r;
    const TVector3 dir = (bendPoint - v2).Unit();
    r.tth = dir.X() / dir.Z();
    r.tph = dir.Y() / dir.Z();
    r.tx = v2.X() - r.tth * v2.Z();
    r.ty = v2.Y() - r.tph * v2.Z();
    r.deflection = defl;
    r.p =
      (c[0] + c[1] * bendPoint.X()) / defl + c[2] * std::atan(r.tth) + c[3] * y0 + c[4] * yp + c[5];
    r.P = TransportToHall(pdirold) * r.p;
    r.vertex = TransportToHall(v2);
    r.bendPoint = bendPoint;
    r.pathLen = (bendPoint - v2).Mag() + (TVector3(x0, y0, 0) - bendPoint).Mag();
    return r;
  }
};

class TulmTest : public ::testing::Test {
protected:
  TOxAnalysisObject::EStatus Init(const std::vector<DBEdit>& edits)
  {
    db.reset(); // it unsets the database directory as it goes
    db = std::make_unique<TestDatabase>(edits);
    messages.Clear();
    return spec.Init(TestDate());
  }
  void SetUp() override { spec.MountOptics(optics); }

  std::unique_ptr<TestDatabase> db;
  TOxCorvane spec{"CV", "arm"};
  TOxOpticsTulm* optics = new TOxOpticsTulm("optics", "bend-plane optics", &spec);
  CaptureMessages messages;
};

const TVector3 kBeamPos(-2, 0, 0); // transport (0, 0, -2)
const TVector3 kBeamDir(0, 0, 1);  // transport (0, -1, 0)

TEST_F(TulmTest, PresetsWithoutKeys)
{
  ASSERT_EQ(Init(IdentityFrames()), TOxAnalysisObject::kOK) << messages.Text(kError);
  // the arm's rotation is the one the hand calculation assumes
  EXPECT_NEAR(
    (spec.GetToTraRot() * TVector3(0.1, 0.2, 0.3) - HallToTransport(TVector3(0.1, 0.2, 0.3))).Mag(),
    0, 1e-15);
  EXPECT_EQ(optics->GetBendPlaneCenter(), TVector3(0, 0, 0));
  EXPECT_EQ(optics->GetBendTheta(), 0);
  const double c[6] = {0.3, 0, 0, 0, 0, 0}, cv[5] = {1, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(optics->GetMomentumCoefficient(i), c[i]) << i;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(optics->GetVertexCoefficient(i), cv[i]) << i;
  EXPECT_TRUE(messages.OfLevel(kWarning).empty()) << messages.Text(kWarning);
}

TEST_F(TulmTest, PresetMomentumFromTheDeflection)
{
  // the particle leaves the vertex (transport (0,0,-2)) along z, bends at the
  // plane z = -1 and reaches the tracking plane with slope tan(deflection)
  ASSERT_EQ(Init(IdentityFrames({SetKey("db_CV.optics.dat", "effbendz", "-1")})),
            TOxAnalysisObject::kOK);
  for (const double deflection : {0.3, 0.6}) {
    SCOPED_TRACE(deflection);
    const double slope = std::tan(deflection);
    TOxTrack track(slope, 0, slope, 0);
    ASSERT_EQ(optics->ApplyOptics(&track, kBeamPos, kBeamDir), 0);
    EXPECT_NEAR(track.GetP(), 0.3 / deflection, 1e-14); // 1 GeV, 0.5 GeV
    EXPECT_NEAR((track.GetPvect() - TVector3(0.3 / deflection, 0, 0)).Mag(), 0, 1e-14);
    EXPECT_NEAR((track.GetVertex() - kBeamPos).Mag(), 0, 1e-15);
    EXPECT_NEAR(track.GetTX(), 0, 1e-15);
    EXPECT_NEAR(track.GetTY(), 0, 1e-15);
    EXPECT_NEAR(track.GetTTheta(), 0, 1e-15);
    EXPECT_NEAR(track.GetTPhi(), 0, 1e-15);
    EXPECT_NEAR(track.GetPathLen(), 1 + 1 / std::cos(deflection), 1e-14);
    EXPECT_NEAR(track.GetDp(), 0.3 / deflection / spec.GetPcentral() - 1, 1e-14);
  }
}

TEST_F(TulmTest, TiltedPlaneAndCoefficientsAgainstTheHandCalculation)
{
  ASSERT_EQ(Init(IdentityFrames({
              SetKey("db_CV.optics.dat", "effbendx", "0.05"),
              SetKey("db_CV.optics.dat", "effbendy", "0.01"),
              SetKey("db_CV.optics.dat", "effbendz", "-1.0"),
              SetKey("db_CV.optics.dat", "effbendplanetheta", "10"),
              SetKey("db_CV.optics.dat", "ciDef", "0.31"),
              SetKey("db_CV.optics.dat", "ciDefXbend", "0.1"),
              SetKey("db_CV.optics.dat", "cThetaTarg", "0.05"),
              SetKey("db_CV.optics.dat", "cY", "0.2"),
              SetKey("db_CV.optics.dat", "cPhi", "-0.1"),
              SetKey("db_CV.optics.dat", "ca", "0.01"),
              SetKey("db_CV.optics.dat", "cV", "0.9"),
              SetKey("db_CV.optics.dat", "cVX", "0.1"),
              SetKey("db_CV.optics.dat", "cVXp", "0.2"),
              SetKey("db_CV.optics.dat", "cVY", "0.3"),
              SetKey("db_CV.optics.dat", "cVYp", "0.4"),
            })),
            TOxAnalysisObject::kOK);
  EXPECT_EQ(optics->GetBendPlaneCenter(), TVector3(0.05, 0.01, -1.0));
  EXPECT_NEAR(optics->GetBendTheta(), 10 * TMath::Pi() / 180, 1e-15);

  HandTulm hand;
  hand.bend.SetXYZ(0.05, 0.01, -1.0);
  hand.tilt = 10 * TMath::Pi() / 180;
  const double c[6] = {0.31, 0.1, 0.05, 0.2, -0.1, 0.01}, cv[5] = {0.9, 0.1, 0.2, 0.3, 0.4};
  std::copy(c, c + 6, hand.c);
  std::copy(cv, cv + 5, hand.cv);

  struct Case {
    double x0, y0, xp, yp;
    TVector3 beamPos, beamDir;
  };
  const std::vector<Case> cases = {
    {0.02, -0.01, 0.36, 0.02, kBeamPos, kBeamDir},
    {-0.03, 0.015, 0.25, -0.03, TVector3(-2.1, 0.003, 0.1), TVector3(0.01, 0.002, 1)},
    {0.0, 0.0, 0.4, 0.0, TVector3(-1.9, -0.002, -0.05), TVector3(-0.02, 0.01, 1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.x0);
    const HandTulm::Result want = hand.Apply(k.x0, k.y0, k.xp, k.yp, k.beamPos, k.beamDir);
    ASSERT_GT(want.deflection, 0.1);
    TOxTrack track(k.x0, k.y0, k.xp, k.yp);
    ASSERT_EQ(optics->ApplyOptics(&track, k.beamPos, k.beamDir), 0);
    EXPECT_NEAR(track.GetP(), std::fabs(want.p), 1e-12);
    EXPECT_NEAR((track.GetPvect() - want.P).Mag(), 0, 1e-12);
    EXPECT_NEAR((track.GetVertex() - want.vertex).Mag(), 0, 1e-12);
    EXPECT_NEAR(track.GetTX(), want.tx, 1e-12);
    EXPECT_NEAR(track.GetTY(), want.ty, 1e-12);
    EXPECT_NEAR(track.GetTTheta(), want.tth, 1e-12);
    EXPECT_NEAR(track.GetTPhi(), want.tph, 1e-12);
    EXPECT_NEAR(track.GetPathLen(), want.pathLen, 1e-12);
  }
}

TEST_F(TulmTest, DegenerateGeometriesLeaveTheTrackAlone)
{
  const double tilt = 45 * TMath::DegToRad();
  const double parallel = 1 / std::tan(tilt);
  ASSERT_EQ(1 - std::tan(tilt) * parallel, 0); // exactly parallel in double precision
  struct Case {
    const char* name;
    std::vector<DBEdit> edits;
    double x0, y0, xp, yp;
    TVector3 beamDir;
  };
  const std::vector<Case> cases = {
    {"beam without a y component",
     {SetKey("db_CV.optics.dat", "effbendz", "-1")},
     0.3,
     0,
     0.3,
     0,
     TVector3(1, 0, 0)},
    {"track parallel to the bend plane",
     {SetKey("db_CV.optics.dat", "effbendz", "-1"),
      SetKey("db_CV.optics.dat", "effbendplanetheta", "45")},
     0.3,
     0,
     parallel,
     0,
     kBeamDir},
    {"track parallel to the beam",
     {SetKey("db_CV.optics.dat", "effbendz", "-1")},
     0.3,
     0,
     0.3,
     1,
     TVector3(1, 0, -1)},
    {"no deflection", {SetKey("db_CV.optics.dat", "effbendz", "-1")}, 0, 0, 0, 0, kBeamDir},
    {"deflection of 90 degrees",
     {SetKey("db_CV.optics.dat", "effbendz", "-2")},
     1,
     0,
     0,
     0,
     kBeamDir},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Init(IdentityFrames(c.edits)), TOxAnalysisObject::kOK);
    TOxTrack track(c.x0, c.y0, c.xp, c.yp);
    EXPECT_NE(optics->ApplyOptics(&track, kBeamPos, c.beamDir), 0);
    EXPECT_EQ(track.GetP(), TOxTrack::kBig);
    EXPECT_EQ(track.GetTTheta(), TOxTrack::kBig);
    EXPECT_EQ(track.GetPathLen(), TOxTrack::kBig);
  }
}

TEST_F(TulmTest, WarnsOnceWhenTheTrackingFrameIsNotTheTransportFrame)
{
  // the fixture's tracking frame: rotated and shifted
  ASSERT_EQ(Init({}), TOxAnalysisObject::kOK);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u) << messages.Text(kWarning);
  EXPECT_TRUE(Contains(messages.OfLevel(kWarning)[0].text, "not the transport frame"));
  EXPECT_TRUE(Contains(messages.OfLevel(kWarning)[0].location, "ReadDatabase[CV.optics]"));
  // the rotation about y alone also adds to the bend plane's tilt
  ASSERT_EQ(Init(IdentityFrames({SetKey("db_CV.optics.dat", "trans_rot_y", "5"),
                                 SetKey("db_CV.optics.dat", "effbendplanetheta", "10")})),
            TOxAnalysisObject::kOK);
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_NEAR(optics->GetBendTheta(), 15 * TMath::Pi() / 180, 1e-15);
  // a shift alone
  ASSERT_EQ(Init(IdentityFrames({SetKey("db_CV.optics.dat", "trans_z", "1")})),
            TOxAnalysisObject::kOK);
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 1u);
}

TEST_F(TulmTest, DatabaseFailures)
{
  EXPECT_EQ(Init(IdentityFrames({RemoveFile("db_CV.optics.dat")})), TOxAnalysisObject::kFileError);
  EXPECT_EQ(Init(IdentityFrames({SetKey("db_CV.optics.dat", "ciDef", "strong")})),
            TOxAnalysisObject::kInitError);
  EXPECT_TRUE(Contains(messages.Text(kError), "ciDef")) << messages.Text(kError);
  // a missing frame key is 0 and the model goes on; a refused frame value
  // fails it, since the step runs through the frames
  EXPECT_EQ(Init(IdentityFrames({DropKey("db_CV.optics.dat", "trans_x")})), TOxAnalysisObject::kOK);
  EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
  for (const char* value : {"nan", "1e3"}) {
    EXPECT_EQ(Init(IdentityFrames({SetKey("db_CV.optics.dat", "trans_x", value)})),
              TOxAnalysisObject::kInitError)
      << value;
    EXPECT_TRUE(Contains(messages.Text(kError), "trans_x")) << messages.Text(kError);
  }
}

// A file without any key: neither the Tulm keys nor the tracking frame's.
TEST_F(TulmTest, DatabaseWithoutTheTulmKeysKeepsThePresets)
{
  db.reset();
  db = std::make_unique<TestDatabase>(IdentityFrames());
  std::ofstream(db->Dir() + "/db_CV.optics.dat") << "# bend-plane optics: every value preset\n";
  messages.Clear();
  ASSERT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kOK) << messages.Text(kError);
  EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
  EXPECT_EQ(optics->GetBendPlaneCenter(), TVector3(0, 0, 0));
  EXPECT_EQ(optics->GetBendTheta(), 0);
  const double c[6] = {0.3, 0, 0, 0, 0, 0}, cv[5] = {1, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(optics->GetMomentumCoefficient(i), c[i]) << i;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(optics->GetVertexCoefficient(i), cv[i]) << i;
  // the frame's keys are named once; the tracking frame is the transport
  // frame, so the frame warning of the model stays away
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u) << messages.Text(kWarning);
  EXPECT_TRUE(Contains(messages.OfLevel(kWarning)[0].text,
                       "trans_rot_x, trans_rot_y, trans_rot_z, trans_x, trans_y, trans_z missing"));

  // the particle leaves the vertex (transport (0,0,-2)) along z and bends
  // by 0.3 rad at the plane z = 0 through the transport origin, where the
  // tracking plane is: 0.3 GeV / 0.3 rad = 1 GeV over a path of 2 m
  const double deflection = 0.3;
  TOxTrack track(0, 0, std::tan(deflection), 0);
  ASSERT_EQ(optics->ApplyOptics(&track, kBeamPos, kBeamDir), 0);
  EXPECT_NEAR(track.GetP(), 1, 1e-14);
  EXPECT_NEAR((track.GetVertex() - kBeamPos).Mag(), 0, 1e-15);
  EXPECT_NEAR(track.GetTTheta(), 0, 1e-15);
  EXPECT_NEAR(track.GetPathLen(), 2, 1e-14);
}

} // namespace
