// TOxOptics frames: the coordinate-tagged vectors and their step-wise
// transforms, the checked operators (death tests for the assertion texts),
// the line crossings and the module look-up.

#include "CorvaneSetup.h"
#include "ForwardTracer.h"
#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxBeam.h"

#include "TEnv.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using Dir = TOxOptics::TOpticsDir;
using Pos = TOxOptics::TOpticsPos;

// Takes coordinate-tagged vectors through their frames and compares the results with numbers
// worked out by hand or from the fixture's own hall and tracking-plane placement. The chain is
// hall, transport, tracking, focal plane (HCS, TCS, TRCS, FCS), and a request for a distant frame
// walks the steps between. The transform tests call Init first, because offsets and angles come
// from the database; the line crossings and the module look-up use setup.optics without it. Where
// messages are counted, the capture starts after the set-up, so that only the calls under test
// contribute.
constexpr double kTol = 1e-12;

// The tolerance is absolute and applies to each component on its own. Tagged vectors can be passed
// directly, but their tag is not compared, so a test that cares about the frame has to check
// GetCoordSys itself.
void ExpectNear(const TVector3& got, const TVector3& want, double tol = kTol)
{
  EXPECT_NEAR(got.X(), want.X(), tol);
  EXPECT_NEAR(got.Y(), want.Y(), tol);
  EXPECT_NEAR(got.Z(), want.Z(), tol);
}

// The assertion text as a death-test pattern.
std::string Literally(const std::string& text)
{
  // EXPECT_DEATH reads its pattern as a regular expression, so the dots and parentheses of an
  // assertion text must be escaped. In the replacement, $& is the matched character and the
  // backslash before it is literal: fSpec.IsValid() becomes fSpec\.IsValid\(\).
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

/// An arm initialised from the fixture database, optionally edited.
class FramesTest : public ::testing::Test {
protected:
  // The database object lives only as long as this call, so the edits must be in place before
  // setup.Init runs. A failed ASSERT_EQ leaves this function only, not the calling test.
  void Init(const std::vector<DBEdit>& edits = {})
  {
    TestDatabase db(edits);
    ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
  }
  CorvaneSetup setup;
};

} // namespace

TEST_F(FramesTest, TransportOriginInTheHallIsTheOffset)
{
  Init();
  // A position at the transport origin has nothing to rotate, so what remains in the hall is the
  // pure shift.
  Pos origin(Dir::kTCS, setup.optics, 0, 0, 0);
  origin.TransCoordSys(Dir::kHCS);
  EXPECT_EQ(origin.GetCoordSys(), Dir::kHCS);
  ExpectNear(origin, fixture::Offset());
}

TEST_F(FramesTest, PositionsAreShiftedAndRotatedDirectionsOnlyRotated)
{
  Init();
  // transport axes in the hall for 30 degrees: x down, y = z cross x
  const TVector3 zAxis(0.5, 0, std::sqrt(3.0) / 2), xAxis(0, -1, 0);
  struct Case {
    TVector3 tcs, hallDir;
  };
  // The unit vectors each pick out one column of the rotation; y comes out as (0.866, 0, -0.5).
  // The last case mixes two columns: (2, 0, 3) gives the hall direction (1.5, -2, 2.598).
  const std::vector<Case> cases = {{{0, 0, 1}, zAxis},
                                   {{1, 0, 0}, xAxis},
                                   {{0, 1, 0}, zAxis.Cross(xAxis)},
                                   {{2, 0, 3}, 2 * xAxis + 3 * zAxis}};
  for (const auto& c : cases) {
    // The same components go in once as a direction and once as a position, so the two hall
    // results may differ by the offset alone.
    Dir d(Dir::kTCS, setup.optics, c.tcs);
    Pos p(Dir::kTCS, setup.optics, c.tcs);
    d.TransCoordSys(Dir::kHCS);
    p.TransCoordSys(Dir::kHCS);
    ExpectNear(d, c.hallDir);
    ExpectNear(p, c.hallDir + fixture::Offset());
    // and back
    d.TransCoordSys(Dir::kTCS);
    p.TransCoordSys(Dir::kTCS);
    ExpectNear(d, c.tcs);
    ExpectNear(p, c.tcs);
  }
}

TEST_F(FramesTest, TrackingToHallGoesThroughTransport)
{
  Init();
  const TrackingPlane plane = fixture::Tracking();
  const HallPlacement hall = fixture::Hall();
  Pos p(Dir::kTRCS, setup.optics, 0.1, -0.2, 0.3);
  Dir d(Dir::kTRCS, setup.optics, 0.1, -0.2, 0.3);
  // Built from the plane's axes, this is the rotated vector in transport components. The position
  // also needs plane.origin, added before the step to the hall because the origin is itself given
  // in the transport frame.
  const TVector3 tcsDir = 0.1 * plane.Ex() - 0.2 * plane.Ey() + 0.3 * plane.Ez();
  p.TransCoordSys(Dir::kHCS);
  d.TransCoordSys(Dir::kHCS);
  ExpectNear(p, hall.PosToHall(plane.origin + tcsDir));
  ExpectNear(d, hall.DirToHall(tcsDir));
}

TEST_F(FramesTest, TrackingRotationIsRzRyRx)
{
  // 90 degrees about each axis: Rz*Ry*Rx sends (a,b,c) to (c,b,-a); the
  // reverse order Rx*Ry*Rz would send (1,0,0) to (0,0,1) instead
  Init({SetKey("db_CV.optics.dat", "trans_rot_x", "90"),
        SetKey("db_CV.optics.dat", "trans_rot_y", "90"),
        SetKey("db_CV.optics.dat", "trans_rot_z", "90"), SetKey("db_CV.optics.dat", "trans_x", "1"),
        SetKey("db_CV.optics.dat", "trans_y", "2"), SetKey("db_CV.optics.dat", "trans_z", "3")});
  struct Case {
    TVector3 trcs, tcsDir;
  };
  // Traced for (1, 2, 3): Rx gives (1, -3, 2), Ry then (2, -3, -1), Rz then (3, 2, -1). The offset
  // is added after the rotation, so the position ends at (4, 4, 2).
  const std::vector<Case> cases = {{{1, 0, 0}, {0, 0, -1}},
                                   {{0, 1, 0}, {0, 1, 0}},
                                   {{0, 0, 1}, {1, 0, 0}},
                                   {{1, 2, 3}, {3, 2, -1}}};
  for (const auto& c : cases) {
    Dir d(Dir::kTRCS, setup.optics, c.trcs);
    Pos p(Dir::kTRCS, setup.optics, c.trcs);
    d.TransCoordSys(Dir::kTCS);
    p.TransCoordSys(Dir::kTCS);
    ExpectNear(d, c.tcsDir);
    ExpectNear(p, c.tcsDir + TVector3(1, 2, 3));
    // The way back must subtract the offset before it undoes the rotation: (4, 4, 2) - (1, 2, 3) =
    // (3, 2, -1), which turns back into (1, 2, 3).
    p.TransCoordSys(Dir::kTRCS);
    ExpectNear(p, c.trcs);
  }
}

// With kFALSE a call makes one step towards the requested frame and stops. The tag then names the
// frame reached, not the one asked for, so going from hall to tracking takes two calls.
TEST_F(FramesTest, OneStepWithoutRecursion)
{
  Init();
  Pos p(Dir::kHCS, setup.optics, fixture::Offset());
  p.TransCoordSys(Dir::kTRCS, kFALSE);
  EXPECT_EQ(p.GetCoordSys(), Dir::kTCS);
  ExpectNear(p, TVector3(0, 0, 0));
  p.TransCoordSys(Dir::kTRCS, kFALSE);
  EXPECT_EQ(p.GetCoordSys(), Dir::kTRCS);
  const TrackingPlane plane = fixture::Tracking();
  // The point is still the transport origin, which seen from the plane is -plane.origin. The
  // inverse of a rotation is its transpose, hence one dot product with each axis.
  ExpectNear(p, TVector3(-plane.origin.Dot(plane.Ex()), -plane.origin.Dot(plane.Ey()),
                         -plane.origin.Dot(plane.Ez())));
}

TEST_F(FramesTest, FocalPlaneStepsAreHooksThatWarn)
{
  Init();
  for (bool position : {false, true}) {
    Pos p(Dir::kTRCS, setup.optics, 1, 2, 3);
    Dir d(Dir::kTRCS, setup.optics, 1, 2, 3);
    // One base reference runs the same checks on both types. The expected texts name TOpticsDir
    // for the position too, since both go through the same hooks.
    Dir& v = position ? static_cast<Dir&>(p) : d;
    CaptureMessages up;
    v.TransCoordSys(Dir::kFCS);
    EXPECT_EQ(v.GetCoordSys(), Dir::kFCS);
    ExpectNear(v, TVector3(1, 2, 3));
    ASSERT_EQ(up.OfLevel(kWarning).size(), 1u);
    EXPECT_EQ(up.OfLevel(kWarning)[0].location, "TRCS2FCS");
    EXPECT_EQ(up.OfLevel(kWarning)[0].text, "\tFunction TRCS2FCS has not been implemented. Please "
                                            "Reload TOxOptics::TOpticsDir::TRCS2FCS()");
    // Without this the size check after the return step would also count the first warning.
    up.Clear();
    v.TransCoordSys(Dir::kTRCS);
    EXPECT_EQ(v.GetCoordSys(), Dir::kTRCS);
    ExpectNear(v, TVector3(1, 2, 3));
    ASSERT_EQ(up.OfLevel(kWarning).size(), 1u);
    EXPECT_EQ(up.OfLevel(kWarning)[0].location, "FCS2TRCS");
    EXPECT_EQ(up.OfLevel(kWarning)[0].text, "\tFunction FCS2TRCS has not been implemented. Please "
                                            "Reload TOxOptics::TOpticsDir::FCS2TRCS()");
  }
}

// A refused request must leave the tag and the components as they were and warn once. The call
// goes through a Dir reference, yet the expected location follows the object's real type, so the
// position's own TransCoordSys has to run.
TEST_F(FramesTest, NoStepFromOrToNA)
{
  Init();
  const char* text =
    "\tUnexpected coordinate type encountered. Coordinate Transform request ignored.";
  struct Case {
    Dir::ECoordSys from, to;
    bool position;
    const char* location;
  };
  const std::vector<Case> cases = {{Dir::kNA, Dir::kHCS, false, "TOpticsDir::TransCoordSys"},
                                   {Dir::kNA, Dir::kFCS, true, "TOpticsPos::TransCoordSys"},
                                   {Dir::kHCS, Dir::kNA, false, "TOpticsDir::TransCoordSys"},
                                   {Dir::kHCS, Dir::kNA, true, "TOpticsPos::TransCoordSys"}};
  for (const auto& c : cases) {
    Pos p(c.from, setup.optics, 1, 2, 3);
    Dir d(c.from, setup.optics, 1, 2, 3);
    Dir& v = c.position ? static_cast<Dir&>(p) : d;
    CaptureMessages messages;
    v.TransCoordSys(c.to);
    EXPECT_EQ(v.GetCoordSys(), c.from);
    ExpectNear(v, TVector3(1, 2, 3));
    ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u) << c.location;
    EXPECT_EQ(messages.OfLevel(kWarning)[0].location, c.location);
    EXPECT_EQ(messages.OfLevel(kWarning)[0].text, text);
  }
}

TEST_F(FramesTest, OperatorsKeepTheLeftTagAndOptics)
{
  Init();
  Dir a(Dir::kTCS, setup.optics, 1, 2, 3), b(Dir::kTCS, setup.optics, 4, -5, 6);
  const TVector3 v(1, 1, 1);
  const Dir sum = a + b, diff = a - b, plus = a + v, minus = a - v, scaled = a * 2.0,
            scaled2 = 2.0 * a;
  ExpectNear(sum, TVector3(5, -3, 9));
  ExpectNear(diff, TVector3(-3, 7, -3));
  ExpectNear(plus, TVector3(2, 3, 4));
  ExpectNear(minus, TVector3(0, 1, 2));
  ExpectNear(scaled, TVector3(2, 4, 6));
  ExpectNear(scaled2, TVector3(2, 4, 6));
  for (const Dir* r : {&sum, &diff, &plus, &minus, &scaled, &scaled2}) {
    EXPECT_EQ(r->GetCoordSys(), Dir::kTCS);
    EXPECT_EQ(r->GetOptics(), setup.optics);
  }
  // Between two vectors the operator is the scalar product, here 12; with a number, as above, it
  // scales and the result keeps its frame.
  EXPECT_DOUBLE_EQ(a * b, 4 - 10 + 18);
  EXPECT_DOUBLE_EQ(a * v, 6);
  // a plain vector is added whatever the tag
  Dir c(Dir::kHCS, setup.optics, 0, 0, 0);
  c += v;
  c -= TVector3(0, 0, 2);
  ExpectNear(c, TVector3(1, 1, -1));
  // Starting from (1, 2, 3) again also shows that the free operators above did not change their
  // left operand.
  a += b;
  ExpectNear(a, TVector3(5, -3, 9));
  a -= b;
  ExpectNear(a, TVector3(1, 2, 3));
}

TEST_F(FramesTest, AssignmentAndCopies)
{
  Init();
  Dir d(Dir::kTRCS, setup.optics, 1, 2, 3);
  d = TVector3(7, 8, 9); // components only
  EXPECT_EQ(d.GetCoordSys(), Dir::kTRCS);
  EXPECT_EQ(d.GetOptics(), setup.optics);
  ExpectNear(d.GetVector(), TVector3(7, 8, 9));
  // Starts with another tag and a null optics, so the checks below can tell that the assignment
  // replaced both.
  Dir other(Dir::kHCS, nullptr, 0, 0, 0);
  other = d; // everything
  EXPECT_EQ(other.GetCoordSys(), Dir::kTRCS);
  EXPECT_EQ(other.GetOptics(), setup.optics);
  Pos p(d);
  EXPECT_EQ(p.GetCoordSys(), Dir::kTRCS);
  ExpectNear(p, TVector3(7, 8, 9));
  p += TVector3(1, 0, 0);
  ExpectNear(p, TVector3(8, 8, 9));
  Pos q;
  q = d;
  EXPECT_EQ(q.GetOptics(), setup.optics);
  // A null optics is accepted here and replaces the pointer held before.
  d.SetAll(Dir::kFCS, nullptr, 1, 0, 0);
  EXPECT_EQ(d.GetCoordSys(), Dir::kFCS);
  EXPECT_EQ(d.GetOptics(), nullptr);
}

TEST_F(FramesTest, PrintShowsTitleComponentsAndTag)
{
  Init();
  Dir d(Dir::kTCS, setup.optics, 1, 2, 2); // |v| = 3, theta = acos(2/3), phi = atan(2)
  testing::internal::CaptureStdout();
  d.Print();
  // Print may leave its text in the stdio buffer; flushing moves it into the capture before that
  // is read.
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  // Angles are printed in degrees, and the tag as the number of its enumerator, so renumbering
  // ECoordSys changes this text.
  EXPECT_EQ(out,
            "TOxOptics::TOpticsDir direction vector with coordinate info attached    "
            "(x,y,z)=(1.000000,2.000000,2.000000) (rho,theta,phi)=(3.000000,48.189685,63.434949)"
            " fCoordSys=2\n");
}

// Assertions: the program stops with ROOT's assertion message.
using FramesDeathTest = FramesTest;

TEST_F(FramesDeathTest, MixedTagsOrOpticsStopTheProgram)
{
  // Keeps ROOT from producing a stack trace for each child process that aborts.
  gEnv->SetValue("Root.Stacktrace", "no");
  Init();
  // Shares the spectrometer with setup.optics, so the two differ as objects only: the operators
  // compare optics pointers.
  TOxOpticsAnalytical second("second", "other optics", setup.spec.get());
  Dir tcs(Dir::kTCS, setup.optics), hcs(Dir::kHCS, setup.optics), otherOptics(Dir::kTCS, &second);
  // Differs from tcs in both frame and optics, so the assertion that fires reveals which check
  // comes first.
  Dir otherBoth(Dir::kHCS, &second);
  EXPECT_DEATH(tcs += hcs, Literally("fCoordSys==p.fCoordSys violated"));
  EXPECT_DEATH(tcs -= otherOptics, Literally("GetOptics()==p.GetOptics() violated"));
  // the free operators check the optics first
  EXPECT_DEATH(tcs + otherBoth, Literally("a.GetOptics()==b.GetOptics() violated"));
  EXPECT_DEATH(tcs - hcs, Literally("a.GetCoordSys()==b.GetCoordSys() violated"));
  EXPECT_DEATH((void)(tcs * otherBoth), Literally("a.GetOptics()==b.GetOptics() violated"));
  EXPECT_DEATH((void)(tcs * hcs), Literally("a.GetCoordSys()==b.GetCoordSys() violated"));
}

TEST(OpticsDeathTest, NullSpectrometerStopsTheProgram)
{
  gEnv->SetValue("Root.Stacktrace", "no");
  EXPECT_DEATH(TOxOptics("o", "no spectrometer", nullptr),
               Literally("fSpec.IsValid() violated at line"));
}

//--------------------------------------------------------------------------

TEST_F(FramesTest, CrossingOfTwoLines)
{
  struct Case {
    TVector2 o1, d1, o2, d2, crossing;
  };
  // Directions need not be unit vectors. In the second case 2t = 3 - (1 + t) gives t = 2/3, and
  // (1, 0) + t (1, 2) = (5/3, 4/3).
  const std::vector<Case> cases = {
    {{0, 0}, {1, 1}, {2, 0}, {0, 1}, {2, 2}},
    {{1, 0}, {1, 2}, {0, 3}, {1, -1}, {5.0 / 3, 4.0 / 3}}, // 1+t = s, 2t = 3-s
  };
  for (const auto& c : cases) {
    const TVector2 got = setup.optics->CrossingLineLine2D(c.o1, c.d1, c.o2, c.d2);
    EXPECT_NEAR(got.X(), c.crossing.X(), kTol);
    EXPECT_NEAR(got.Y(), c.crossing.Y(), kTol);
  }
  CaptureMessages messages;
  // The directions are multiples of each other, so the determinant 1*4 - 2*2 is zero. The returned
  // (0, 0) could also be a real crossing; only the warning tells the two apart.
  const TVector2 parallel = setup.optics->CrossingLineLine2D({0, 0}, {1, 2}, {1, 0}, {2, 4});
  EXPECT_EQ(parallel.X(), 0);
  EXPECT_EQ(parallel.Y(), 0);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_NE(messages.OfLevel(kWarning)[0].location.find("Crossing"), std::string::npos);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text, "the two input line have crossing.");
}

TEST_F(FramesTest, CrossingOfLineAndPlane)
{
  struct Case {
    TVector3 oSurf, nSurf, oLine, dLine, crossing;
  };
  // In the first case the line reaches z = 2 at t = 2, which gives (3, 1, 2). The second uses a
  // normal of length sqrt(2), so normals need not be normalised.
  const std::vector<Case> cases = {
    {{0, 0, 2}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {3, 1, 2}},
    {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}}, // x + y = 1
  };
  for (const auto& c : cases)
    ExpectNear(setup.optics->CrossingSurfLine3D(c.oSurf, c.nSurf, c.oLine, c.dLine), c.crossing);
}

TEST_F(FramesTest, FindModuleByNameAndClass)
{
  TOxBeam beam("B", "beam");
  TOxCorvane clash("B2", "an arm with the beam's name");
  TOxBeam beam2("B2", "second beam");
  struct Case {
    const char* name;
    const char* classname;
    TOxAnalysisObject* found;
  };
  // The class may be a base class, and an empty one matches any. Two objects share the name B2, so
  // the search must not give up at a name match of the wrong class.
  const std::vector<Case> cases = {{"B", "TOxBeam", &beam},
                                   {"B", "", &beam},
                                   {"CV", "TOxBeam", nullptr},
                                   {"CV", "TOxAnalysisObject", setup.spec.get()},
                                   {"CV", "TOxSpectrometer", setup.spec.get()},
                                   {"nothing", "", nullptr},
                                   {"B2", "TOxBeam", &beam2},
                                   {"B2", "TOxCorvane", &clash}};
  for (const auto& c : cases) {
    CaptureMessages messages;
    EXPECT_EQ(setup.optics->FindModuleNoCheck(c.name, c.classname), c.found) << c.name;
    EXPECT_TRUE(messages.All().empty());
  }
  // The cast gives both list elements the type const char*, without which the loop's list type
  // could not be deduced. Unlike a name that is not found, a missing name is reported as an error.
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    CaptureMessages messages;
    EXPECT_EQ(setup.optics->FindModuleNoCheck(empty, "TOxBeam"), nullptr);
    ASSERT_EQ(messages.OfLevel(kError).size(), 1u);
    EXPECT_EQ(messages.OfLevel(kError)[0].text, "No module name given.");
    EXPECT_NE(messages.OfLevel(kError)[0].location.find("FindModuleNoCheck()"), std::string::npos);
  }
  EXPECT_TRUE(setup.optics->SetBeamName("B"));
  // An object named CV exists, but it is an arm and not a beam, so the name is refused.
  EXPECT_FALSE(setup.optics->SetBeamName("CV"));
}
