// TOxOpticsZPN: the "[matrix]" reader on small sections (each kind of
// element, duplicates, bad focal-plane elements, missing coefficients,
// long lines, the end of the section) and the target sums against the
// polynomials worked out by hand.

#include "TestDatabase.h"
#include "CaptureMessages.h"
#include "FileContents.h"

#include "TOxCorvane.h"
#include "TOxOpticsZPN.h"
#include "TOxTrack.h"

#include "TClonesArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A focal-plane track (m, slopes).
struct FP {
  // The field order is the argument order of the TOxTrack constructor, (x, y, th, ph), and the
  // brace lists such as kTrack depend on it.
  double x, y, th, ph;
};

/// The target quantities a section should give for a track.
struct Target {
  // Everything defaults to 0, so a case sets just the quantities its section feeds. The other ones
  // are still compared and must come out as 0.
  double theta = 0, phi = 0, y = 0, delta = 0, pathLen = 0;
};

bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// One arm and one optics model live through a whole test while InitWith swaps the database beneath
// them. A test can therefore read several sections in a row and see what a new read replaces and
// what it keeps.
class ZPNTest : public ::testing::Test {
protected:
  /// Appends the text to the optics file of a fresh copy of the fixtures
  /// and initialises the arm from it.
  TOxAnalysisObject::EStatus InitWith(const std::string& section)
  {
    // Assigning without the reset would build the new database first and destroy the old one
    // afterwards, so the directory would be unset again before Init looks for it.
    db.reset(); // it unsets the database directory as it goes
    db = std::make_unique<TestDatabase>();
    const std::string path = db->Dir() + "/db_CV.optics.dat";
    // The text has to be read before the next line, because opening the ofstream truncates the
    // file. That stream is a temporary, closed and flushed at the end of its statement, so Init
    // sees the complete file. The extra newline puts the section header on a line of its own.
    const std::string text = FileText(path);
    std::ofstream(path) << text << "\n" << section;
    // Cleared directly before Init, so the counts checked by the tests cover this one read and not
    // an earlier InitWith.
    messages.Clear();
    return spec.Init(TestDate());
  }
  // Runs the optics on a fresh track and collects the five target quantities. The checks are
  // EXPECT rather than ASSERT because a fatal assertion may only stand in a function returning
  // void.
  Target Apply(const FP& fp, TOxTrack* out = nullptr)
  {
    TOxTrack track(fp.x, fp.y, fp.th, fp.ph);
    EXPECT_EQ(optics->ApplyOptics(&track, TVector3(), TVector3(0, 0, 1)), 0);
    Target t;
    t.theta = track.GetTTheta();
    t.phi = track.GetTPhi();
    t.y = track.GetTY();
    t.delta = track.GetDp();
    t.pathLen = track.GetPathLen();
    EXPECT_EQ(track.GetTX(), 0);
    // Tests that need more than the five quantities, such as the momentum vector or the vertex,
    // get a copy of the whole track.
    if (out)
      *out = track;
    return t;
  }

  std::unique_ptr<TestDatabase> db;
  TOxCorvane spec{"CV", "arm"};
  // Handed to the arm in SetUp and not deleted by the fixture.
  TOxOpticsZPN* optics = new TOxOpticsZPN("optics", "matrix optics", &spec);
  CaptureMessages messages;
  // Mounting has to come before the first InitWith, since spec.Init is what makes the mounted
  // model read its section.
  void SetUp() override { spec.MountOptics(optics); }
};

// All four values are non-zero, so any power that is mixed up changes a sum. th is negative, which
// separates |th| (0.03) from th (-0.03).
const FP kTrack = {0.1, 0.02, -0.03, 0.01};

TEST_F(ZPNTest, SectionsAgainstHandWorkedSums)
{
  // The expectation is a function of the track and not a fixed number, so one section can be
  // checked on several tracks.
  struct Case {
    const char* name;
    std::string section;
    std::function<Target(const FP&)> expected;
    std::vector<std::string> warnings; // parts of the expected warnings, in order
  };
  // The tag, three powers and seven coefficients take 27 characters, and " 7" is appended until
  // the line has 1001. Seven coefficients are all an element holds, so the 7s must not reach
  // delta.
  const std::string longLine = [] {
    // the coefficients first, then ignored words far beyond any fixed buffer
    std::string l = "D 0 0 0 0.01 0.02 0 0 0 0 0";
    while (l.size() < 1000)
      l += " 7";
    return l;
  }();
  // Element lines give a tag, the powers and then the coefficients of x^0, x^1 and so on. T, Y, P
  // and D have the powers of th, y and ph; YTA and PTA add a fourth, for |th|. L has the powers of
  // x, th, y and ph, and its coefficients are summed instead of forming a polynomial in x.
  const std::vector<Case> cases = {
    {"one element of each kind",
     "[matrix]\n"
     "T 1 0 0 0.5 0.1\n"
     "D 0 0 0 0.01 0.2 0.3\n"
     "Y 0 1 0 -1.5\n"
     "YTA 0 0 0 1 0.25\n"
     "P 0 0 1 2\n"
     "PTA 0 0 0 1 1.0\n"
     "L 1 0 0 0 2 3\n"
     "t 0 0 0 1\ny 0 0 0 2\np 0 0 0 3\n"
     "XF 0 0 0 0 0 1\n",
     [](const FP& f) {
       Target t;
       t.theta = (0.5 + 0.1 * f.x) * f.th;
       t.delta = 0.01 + 0.2 * f.x + 0.3 * f.x * f.x;
       // YTA adds to the same sum as Y, and PTA to that of P. For kTrack this gives y = -1.5 *
       // 0.02 + 0.25 * 0.03 = -0.0225 and phi = 2 * 0.01 + 0.03 = 0.05.
       t.y = -1.5 * f.y + 0.25 * std::fabs(f.th);
       t.phi = 2 * f.ph + std::fabs(f.th);
       // The two coefficients 2 and 3 of L add up to 5, so kTrack has a path length of 5 * 0.1 =
       // 0.5.
       t.pathLen = 5 * f.x;
       return t;
     },
     {}},
    {"mixed powers of one element",
     "[matrix]\nT 2 1 3 4\nY 1 0 2 1 1\nL 2 1 0 1 0.5\n",
     [](const FP& f) {
       Target t;
       // The powers 2, 1 and 3 all differ, so exchanging two variables would show. For kTrack the
       // term is 4 * 0.0009 * 0.02 * 0.000001 = 7.2e-11, still well above the tolerance of 1e-14.
       t.theta = 4 * f.th * f.th * f.y * f.ph * f.ph * f.ph;
       t.y = (1 + f.x) * f.th * f.ph * f.ph;
       t.pathLen = 0.5 * f.x * f.x * f.th * f.ph;
       return t;
     },
     {}},
    {"duplicates keep the first",
     "[matrix]\nT 1 0 0 0.5\nT 1 0 0 0.7\nT 0 1 0 0.2\n",
     [](const FP& f) {
       Target t;
       // Only the repeated powers 1 0 0 are dropped; the T line after them still counts. For
       // kTrack: 0.5 * -0.03 + 0.2 * 0.02 = -0.011.
       t.theta = 0.5 * f.th + 0.2 * f.y;
       return t;
     },
     {"Duplicate definition of matrix element: T 1 0 0 0.7. Using first definition."}},
    {"bad and duplicate focal-plane elements",
     "[matrix]\nt 0 0 1 1\nt 0 0 0 1\nt 0 0 0 2\nT 1 0 0 1\n",
     [](const FP& f) {
       Target t;
       // A focal-plane element with a non-zero power is rejected with a warning, not an error. The
       // accepted t 0 0 0 1 does not shift the result either: theta comes from the T line alone.
       t.theta = f.th;
       return t;
     },
     {"Bad coefficients of focal plane matrix element t 0 0 1 1",
      "Duplicate definition of focal plane matrix element: t 0 0 0 2. Using first definition."}},
    {"all-zero coefficients are dropped silently",
     "[matrix]\nT 1 0 0 0 0\nP 0 0 1 0.0 0.0 0.0\n",
     [](const FP&) { return Target(); },
     {}},
    {"more than seven coefficients",
     "[matrix]\nD 0 0 0 1 1 1 1 1 1 1 1000\n",
     [](const FP& f) {
       Target t;
       // Seven coefficients of 1 give 1.111111 at x = 0.1. An eighth one of 1000 would add 1000 *
       // 0.1^7 = 0.0001, which the tolerance would catch.
       for (int i = 0; i < 7; ++i)
         t.delta += std::pow(f.x, i);
       return t;
     },
     {}},
    {"a line of 1000 characters arrives whole",
     "[matrix]\n" + longLine + "\nP 0 0 1 2\n",
     [](const FP& f) {
       Target t;
       t.delta = 0.01 + 0.02 * f.x;
       t.phi = 2 * f.ph;
       return t;
     },
     {}},
    {"the next bracketed section ends the list",
     "[matrix]\nT 1 0 0 0.5\n\n[ other ]\nP 0 0 1 2\n",
     [](const FP& f) {
       Target t;
       // The blank line does not end the list but the bracketed line does, so phi stays 0 although
       // a P element follows it.
       t.theta = 0.5 * f.th;
       return t;
     },
     {}},
    {"a tag in the wrong case ends the list",
     "[matrix]\nP 0 0 1 2\nd 0 0 0 1\nT 1 0 0 0.5\n",
     [](const FP& f) {
       Target t;
       // Tags are case sensitive. An unknown tag such as d stops the reading without any message,
       // so the T line after it is lost, whereas the known but unstored XF in the first case is
       // stepped over.
       t.phi = 2 * f.ph;
       return t;
     },
     {}},
    {"header with blanks and capitals",
     "  [ MaTrIx ]  \nT 1 0 0 0.5\n",
     [](const FP& f) {
       Target t;
       t.theta = 0.5 * f.th;
       return t;
     },
     {}},
    {"no elements", "[matrix]\n", [](const FP&) { return Target(); }, {}},
  };
  // The second track has the opposite sign in all four coordinates, so odd and even powers are
  // told apart.
  const std::vector<FP> tracks = {kTrack, {-0.2, -0.01, 0.04, -0.02}};
  // All cases go through the same optics object, so elements left over from the previous section
  // would spoil the sums of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InitWith(c.section), TOxAnalysisObject::kOK) << messages.Text(kError);
    const auto warnings = messages.OfLevel(kWarning);
    // Fatal on purpose: the loop below indexes c.warnings with the number of messages received.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << messages.Text(kWarning);
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_EQ(warnings[i].text, c.warnings[i]);
    for (const FP& fp : tracks) {
      const Target want = c.expected(fp);
      const Target got = Apply(fp);
      EXPECT_NEAR(got.theta, want.theta, 1e-14);
      EXPECT_NEAR(got.phi, want.phi, 1e-14);
      EXPECT_NEAR(got.y, want.y, 1e-14);
      EXPECT_NEAR(got.delta, want.delta, 1e-14);
      EXPECT_NEAR(got.pathLen, want.pathLen, 1e-14);
    }
  }
}

TEST_F(ZPNTest, MomentumVectorAlongTheTargetRay)
{
  ASSERT_EQ(InitWith("[matrix]\nT 1 0 0 0.5\nP 0 0 1 2\nD 0 0 0 0.01 0.2\n"),
            TOxAnalysisObject::kOK);
  TOxTrack track(0, 0, 0, 0);
  const Target t = Apply(kTrack, &track);
  // delta is 0.01 + 0.2 * 0.1 = 0.03 here, so the momentum is 1.03 times the central one.
  const double p = spec.GetPcentral() * (1 + 0.01 + 0.2 * kTrack.x);
  EXPECT_NEAR(track.GetP(), p, 1e-14);
  EXPECT_NEAR(track.GetDp(), t.delta, 1e-14);
  TVector3 hall;
  // The T and P lines give the slopes 0.5 * -0.03 = -0.015 and 2 * 0.01 = 0.02. The arm's own
  // conversion turns them into the hall vector that the optics must have stored.
  spec.TransportToLab(p, 0.5 * kTrack.th, 2 * kTrack.ph, hall);
  EXPECT_NEAR((track.GetPvect() - hall).Mag(), 0, 1e-14);
  EXPECT_EQ(track.GetVertex(), TVector3(0, 0, 0));
}

TEST_F(ZPNTest, AbsoluteThetaTermsIgnoreItsSign)
{
  // PTA uses the fourth power, that of |th|, so phi is 0.02 for both signs. YTA uses its first
  // power, that of th itself, so y follows the sign.
  ASSERT_EQ(InitWith("[matrix]\nPTA 0 0 0 1 1.0\nYTA 1 0 0 0 1.0\n"), TOxAnalysisObject::kOK);
  const Target minus = Apply({0, 0, -0.02, 0});
  const Target plus = Apply({0, 0, 0.02, 0});
  EXPECT_NEAR(minus.phi, 0.02, 1e-15);
  EXPECT_NEAR(plus.phi, 0.02, 1e-15);
  EXPECT_NEAR(minus.y, -0.02, 1e-15);
  EXPECT_NEAR(plus.y, 0.02, 1e-15);
}

TEST_F(ZPNTest, ReadingFailures)
{
  struct Case {
    const char* name;
    std::string section;
    TOxAnalysisObject::EStatus status;
    std::vector<std::string> errors;
  };
  // The header rule ignores blanks but neither tabs nor carriage returns, so those headers are not
  // found. Powers beyond int are reported at the limit they are held to, for example 4294967296 as
  // 2147483647.
  const std::vector<Case> cases = {
    {"a tag with powers only",
     "[matrix]\nT 1 0 0 0.5\nT 1 0 2\nP 0 0 1 1\n",
     TOxAnalysisObject::kInitError,
     {"Could not read in Matrix Element T102!", "Line looks like: T 1 0 2"}},
    {"no section",
     "T 1 0 0 0.5\n",
     TOxAnalysisObject::kInitError,
     {"Database entry [matrix] not found!"}},
    {"a carriage return in the header",
     "[matrix]\r\nT 1 0 0 0.5\n",
     TOxAnalysisObject::kInitError,
     {"Database entry [matrix] not found!"}},
    {"a tab in the header",
     "[\tmatrix]\nT 1 0 0 0.5\n",
     TOxAnalysisObject::kInitError,
     {"Database entry [matrix] not found!"}},
    {"a power beyond 9",
     "[matrix]\nT 10 0 0 0.5\n",
     TOxAnalysisObject::kInitError,
     {"Power 10 of matrix element T outside 0..9"}},
    {"a negative power",
     "[matrix]\nL 0 -1 0 0 0.5\n",
     TOxAnalysisObject::kInitError,
     {"Power -1 of matrix element L outside 0..9"}},
    // a power beyond int must not wrap into 0..9 (2^32 would become 0)
    {"a power of 2^32",
     "[matrix]\nT 4294967296 0 0 0.5\n",
     TOxAnalysisObject::kInitError,
     {"Power 2147483647 of matrix element T outside 0..9 in db_CV.optics.dat. Line looks like: "
      "T 4294967296 0 0 0.5"}},
    {"a power below int",
     "[matrix]\nP 0 0 -99999999999 1\n",
     TOxAnalysisObject::kInitError,
     {"Power -2147483648 of matrix element P outside 0..9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InitWith(c.section), c.status);
    const auto errors = messages.OfLevel(kError);
    ASSERT_EQ(errors.size(), c.errors.size()) << messages.Text(kError);
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_TRUE(Contains(errors[i].text, c.errors[i])) << errors[i].text;
      EXPECT_TRUE(Contains(errors[i].location, "ReadDatabase[CV.optics]"));
    }
  }
}

TEST_F(ZPNTest, HalfReadMatrixIsNotApplied)
{
  // The T element is good and the P element has powers but no coefficient, so the read fails with
  // part of the matrix already seen.
  ASSERT_EQ(InitWith("[matrix]\nT 1 0 0 0.5\nP 0 0 1\n"), TOxAnalysisObject::kInitError);
  TClonesArray& tracks = *spec.GetTracks();
  // Two events without a new Init in between: both leave the track without target values, but only
  // the first one warns.
  for (int event = 0; event < 2; ++event) {
    tracks.Clear("C");
    // Placement new builds the track in slot 0 of the array, which owns it, so it is not deleted
    // here.
    auto* track = new (tracks[0]) TOxTrack(kTrack.x, kTrack.y, kTrack.th, kTrack.ph);
    messages.Clear();
    EXPECT_EQ(spec.FindVertices(tracks), 0);
    EXPECT_EQ(track->GetTTheta(), TOxTrack::kBig);
    EXPECT_EQ(track->GetP(), TOxTrack::kBig);
    // A track without a momentum still becomes the golden track when it is the only one.
    EXPECT_EQ(spec.GetGoldenTrack(), track);
    // said once per run
    EXPECT_EQ(messages.OfLevel(kWarning).size(), event == 0 ? 1u : 0u) << messages.Text(kWarning);
  }
  // a later good read is applied again
  ASSERT_EQ(InitWith("[matrix]\nT 1 0 0 0.5\n"), TOxAnalysisObject::kOK);
  // A fresh track is needed so that the value checked below can only come from the matrix just
  // read.
  tracks.Clear("C");
  auto* track = new (tracks[0]) TOxTrack(kTrack.x, kTrack.y, kTrack.th, kTrack.ph);
  spec.FindVertices(tracks);
  EXPECT_NEAR(track->GetTTheta(), 0.5 * kTrack.th, 1e-15);
}

TEST_F(ZPNTest, ElementRecordsAsRead)
{
  // The order is one more than the index of the last non-zero coefficient: 0 2 0 gives 2, and so
  // does 0 1. The polynomial keeps all seven places whatever the line holds.
  ASSERT_EQ(InitWith("[matrix]\nD 0 0 0 0 2 0\nt 0 0 0 0 1\nL 0 1 0 0 2 3\nYTA 1 2 3 4 1\n"),
            TOxAnalysisObject::kOK);
  ASSERT_EQ(optics->GetDMatrix().size(), 1u);
  const auto& d = optics->GetDMatrix()[0];
  EXPECT_FALSE(d.iszero);
  EXPECT_EQ(d.order, 2);
  EXPECT_EQ(d.poly.size(), 7u);
  EXPECT_EQ(d.pw, (std::vector<int>{0, 0, 0}));
  // The focal-plane list has its three records even when the section names only one of them; those
  // not named stay at order 0.
  ASSERT_EQ(optics->GetFPMatrix().size(), 3u);
  EXPECT_EQ(optics->GetFPMatrix()[TOxOpticsZPN::T000].order, 2);
  EXPECT_EQ(optics->GetFPMatrix()[TOxOpticsZPN::Y000].order, 0);
  ASSERT_EQ(optics->GetLMatrix().size(), 1u);
  EXPECT_EQ(optics->GetLMatrix()[0].v, 5); // the sum of its coefficients
  ASSERT_EQ(optics->GetYTAMatrix().size(), 1u);
  EXPECT_EQ(optics->GetYTAMatrix()[0].pw, (std::vector<int>{1, 2, 3, 4}));
  // a second read starts afresh
  ASSERT_EQ(InitWith("[matrix]\nT 1 0 0 1\n"), TOxAnalysisObject::kOK);
  EXPECT_TRUE(optics->GetDMatrix().empty());
  EXPECT_EQ(optics->GetTMatrix().size(), 1u);
  // a read without a section keeps them
  EXPECT_EQ(InitWith(""), TOxAnalysisObject::kInitError);
  EXPECT_EQ(optics->GetTMatrix().size(), 1u);
}

TEST(ZPNMatch, SamePowersInTheSameOrder)
{
  TOxOpticsZPN::TOxMatrixElement a, b;
  a.pw = {1, 0, 0};
  b.pw = {1, 0, 0};
  EXPECT_TRUE(a.match(b));
  b.pw = {0, 1, 0};
  EXPECT_FALSE(a.match(b));
  // The number of powers counts too: a fourth power of 0 already makes the elements different.
  b.pw = {1, 0, 0, 0};
  EXPECT_FALSE(a.match(b));
  TOxOpticsZPN::TOxMatrixElement fresh;
  EXPECT_TRUE(fresh.iszero);
  EXPECT_EQ(fresh.order, 0);
  EXPECT_EQ(fresh.pw, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(fresh.poly, std::vector<double>(7, 0.0));
}

} // namespace

namespace {

TEST_F(ZPNTest, UnstoredTagsAreNamedAboveDebugLevelZero)
{
  const std::string section = "[matrix]\nXF 1 0 0 0 0 0.5\nTF 0 0 0 0 0 1\nT 1 0 0 1\n";
  ASSERT_EQ(InitWith(section), TOxAnalysisObject::kOK);
  EXPECT_TRUE(messages.OfLevel(kWarning).empty()) << messages.Text(kWarning);
  // The same section was read silently just before, so the debug level alone makes the difference.
  // It stays set through the next InitWith because the optics object is the same.
  optics->SetDebug(1);
  ASSERT_EQ(InitWith(section), TOxAnalysisObject::kOK);
  const auto warnings = messages.OfLevel(kWarning);
  ASSERT_EQ(warnings.size(), 2u) << messages.Text(kWarning);
  EXPECT_EQ(warnings[0].text, "Not storing matrix for: XF !");
  EXPECT_EQ(warnings[1].text, "Not storing matrix for: TF !");
  EXPECT_EQ(optics->GetTMatrix().size(), 1u); // the section goes on after them
}

} // namespace

namespace {

// Elements that are dropped or never stored are not checked: their powers
// and coefficients reach no sum, and the section goes on after them.
TEST_F(ZPNTest, ElementsThatAreNotStoredKeepTheStatus)
{
  struct Case {
    const char* line;
    std::vector<std::string> warnings;
  };
  // XF and TF are not stored at all, the Y and L lines are dropped for having only zero
  // coefficients, and t and p are rejected for their powers. All of this comes before the range
  // and finiteness checks: a stored T with a power of 10 fails Init.
  const std::vector<Case> cases = {
    {"XF 12 0 0 0 0 1.0", {}},
    {"XF -1 0 0 0 0 1.0", {}},
    {"TF 99999999999 0 0 0 0 nan", {}},
    {"Y 15 0 0 0 0", {}},
    {"L 0 -3 0 0 0 0 0", {}},
    {"t 12 0 0 1", {"Bad coefficients of focal plane matrix element t 12 0 0 1"}},
    {"p 0 -1 0 inf", {"Bad coefficients of focal plane matrix element p 0 -1 0 inf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(InitWith(std::string("[matrix]\n") + c.line + "\nT 1 0 0 0.5\n"),
              TOxAnalysisObject::kOK)
      << messages.Text(kError);
    EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
    const auto warnings = messages.OfLevel(kWarning);
    ASSERT_EQ(warnings.size(), c.warnings.size()) << messages.Text(kWarning);
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_EQ(warnings[i].text, c.warnings[i]);
    EXPECT_NEAR(Apply(kTrack).theta, 0.5 * kTrack.th, 1e-15);
    EXPECT_TRUE(optics->GetYMatrix().empty());
    EXPECT_TRUE(optics->GetLMatrix().empty());
  }
}

// A coefficient that is not finite would leave every track without a
// result: the model is refused at Init with an error naming the element,
// its line and the file.  The largest finite coefficient is accepted.
TEST_F(ZPNTest, CoefficientsThatAreNotFiniteAreRefused)
{
  struct Case {
    const char* line;
    const char* error;
  };
  // The exponent in the message is the index of the coefficient, counted from 0 after the powers.
  // In D 0 0 0 0.01 inf the second coefficient is at fault, hence x^1; YTA, PTA and L have four
  // powers to skip first.
  const std::vector<Case> cases = {
    {"T 1 0 0 nan", "Coefficient of x^0 of matrix element T in db_CV.optics.dat is not finite. "
                    "Line looks like: T 1 0 0 nan"},
    {"D 0 0 0 0.01 inf", "Coefficient of x^1 of matrix element D"},
    {"Y 0 1 0 -inf", "Coefficient of x^0 of matrix element Y"},
    {"P 0 0 1 0 0 1e309", "Coefficient of x^2 of matrix element P"}, // overflows to inf
    {"YTA 0 0 0 1 NAN", "Coefficient of x^0 of matrix element YTA"},
    {"PTA 0 0 0 1 0 infinity", "Coefficient of x^1 of matrix element PTA"},
    {"L 0 0 0 0 nan", "Coefficient of x^0 of matrix element L"},
    {"t 0 0 0 inf", "Coefficient of x^0 of matrix element t"},
    // each finite, their sum (the path length of every track) is not
    {"L 0 0 0 0 1.7976931348623157e308 1.7976931348623157e308",
     "The coefficients of matrix element L in db_CV.optics.dat sum beyond the largest number. "
     "Line looks like: L 0 0 0 0 1.7976931348623157e308 1.7976931348623157e308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The good T line in front shows that one bad element is enough to refuse the section.
    EXPECT_EQ(InitWith(std::string("[matrix]\nT 0 1 0 0.5\n") + c.line + "\n"),
              TOxAnalysisObject::kInitError);
    const auto errors = messages.OfLevel(kError);
    ASSERT_EQ(errors.size(), 1u) << messages.Text(kError);
    EXPECT_TRUE(Contains(errors[0].text, c.error)) << errors[0].text;
    EXPECT_TRUE(Contains(errors[0].location, "ReadDatabase[CV.optics]"));
  }

  // the largest coefficient reads; a track whose sum stays finite gets it,
  // one whose sum overflows gets no result and keeps its unset values
  const double largest = 1.7976931348623157e308;
  ASSERT_EQ(InitWith("[matrix]\nT 1 0 0 1.7976931348623157e308\n"), TOxAnalysisObject::kOK)
    << messages.Text(kError);
  // Multiplying by 0.25 only lowers the binary exponent, so the product is exact and can be
  // compared with EXPECT_EQ. With th = 2 below, the same product overflows to infinity.
  EXPECT_EQ(Apply({0, 0, 0.25, 0}).theta, largest * 0.25);
  TOxTrack steep(0, 0, 2, 0);
  EXPECT_NE(optics->ApplyOptics(&steep, TVector3(), TVector3(0, 0, 1)), 0);
  EXPECT_EQ(steep.GetTTheta(), TOxTrack::kBig);
}

} // namespace
