// Calibration fit of the analytical optics: the table reader Fitter and the
// objective FunToMin, with tracks of known momentum from the forward tracer.

#include "CorvaneSetup.h"
#include "ForwardTracer.h"
#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each test writes a small table into a private temporary directory and hands it to Fitter, which
// fills the global sSwapInfo that FunToMin reads afterwards. That global outlives a test, so a
// test must load its own table, or reset the pointer, before it relies on the objective.
class CalibrationTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    TestDatabase db;
    ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/corvane_calib_XXXXXX";
    dir = mkdtemp(templ);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& content)
  {
    const std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // Fitter opens the path.
    std::ofstream(path) << content;
    return path;
  }
  /// Rows "x,y,theta,phi,p,vz" of in-plane tracks from vertices on the
  /// hall's beam axis, the beam FunToMin assumes.
  std::string TracedTable()
  {
    const HallPlacement hall = fixture::Hall();
    std::string table;
    for (double zv : {-0.03, 0.0, 0.04})
      for (double alpha : {-0.03, 0.0, 0.02})
        for (double dp : {-0.04, 0.0, 0.05}) {
          // A zero dy/ds keeps the particle in the bend plane, where the model is exact. The
          // objective can therefore reach zero at the true parameters.
          const Particle p{hall.PosToTransport({0, 0, zv}), alpha, 0, 1 + dp};
          const Trajectory t = Trace(fixture::Magnet(), fixture::Tracking(), p);
          char row[200];
          // 17 significant digits bring each double back unchanged when it is read. A value takes
          // at most 24 characters, so six of them with separators need about 150 of the 200 bytes.
          std::snprintf(row, sizeof row, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", t.x, t.y, t.theta,
                        t.phi, t.momentum.Mag(), zv);
          table += row;
        }
    return table;
  }
  CorvaneSetup setup;
  std::filesystem::path dir;
};

} // namespace

TEST_F(CalibrationTest, TrueMagnetParametersMinimiseTheObjective)
{
  const std::string table = TracedTable();
  // Three vertices, three angles and three momenta give 3 * 3 * 3 = 27 rows. Fitter returns that
  // count, while MaxIndex is the last index, 26.
  EXPECT_EQ(setup.optics->Fitter(Write("calib.txt", table).c_str()), 27);
  EXPECT_EQ(sSwapInfo.pOptics, setup.optics);
  EXPECT_EQ(sSwapInfo.MaxIndex, 26);
  EXPECT_NEAR(FunToMin(fixture::kFrontShift, fixture::kTopCrossing, 2.0), 0, 1e-16);
  // FunToMin stores its arguments in the model and leaves them there, so the getters show the
  // values of the latest call.
  EXPECT_EQ(setup.optics->GetMagneticFieldFrontShift(), fixture::kFrontShift);
  // a shifted front face or corner costs
  EXPECT_GT(FunToMin(fixture::kFrontShift + 0.05, fixture::kTopCrossing, 2.0), 1e-6);
  EXPECT_GT(FunToMin(fixture::kFrontShift, fixture::kTopCrossing + 0.1, 2.0), 1e-6);
  EXPECT_EQ(setup.optics->GetMagneticFieldTopCrossing(), fixture::kTopCrossing + 0.1);
  EXPECT_EQ(setup.optics->GetCurveRadiusOfCentralMomentum(), 2.0);
}

TEST_F(CalibrationTest, TableColumnsInFileOrder)
{
  // Six different values in the first row reveal any swapped columns; the second row adds signs,
  // exponents and a blank after a comma.
  setup.optics->Fitter(
    Write("two.txt", "1,2,3,4,5,6\n-1e-3, 2.5e-2,0.5,0.25,1.5,-0.125\n").c_str());
  ASSERT_EQ(sSwapInfo.MaxIndex, 1);
  EXPECT_EQ(sSwapInfo.x[0], 1);
  EXPECT_EQ(sSwapInfo.y[0], 2);
  EXPECT_EQ(sSwapInfo.theta[0], 3);
  EXPECT_EQ(sSwapInfo.phi[0], 4);
  EXPECT_EQ(sSwapInfo.p[0], 5);
  EXPECT_EQ(sSwapInfo.vz[0], 6);
  EXPECT_EQ(sSwapInfo.y[1], 2.5e-2);
  EXPECT_EQ(sSwapInfo.vz[1], -0.125);
}

TEST_F(CalibrationTest, ReadingEndsAtTheFirstBadLine)
{
  struct Case {
    const char* name;
    std::string content;
    int rows;
    bool warned;
  };
  const std::string longRow = "1,2,3,4,5," + std::string(300, '6') + "\n";
  // Rows before the bad line are kept and good rows after it are not read: "five values" has a
  // valid third line but still counts 1.
  const std::vector<Case> cases = {
    {"header line", "x,y,theta,phi,p,vz\n1,2,3,4,5,6\n", 0, true},
    {"five values", "1,2,3,4,5,6\n1,2,3,4,5\n1,2,3,4,5,6\n", 1, true},
    {"line longer than the buffer", "1,2,3,4,5,6\n1,2,3,4,5,6\n" + longRow + "1,2,3,4,5,6\n", 2,
     true},
    {"empty file", "", 0, false},
  };
  for (const auto& c : cases) {
    CaptureMessages messages;
    EXPECT_EQ(setup.optics->Fitter(Write("bad.txt", c.content).c_str()), c.rows) << c.name;
    EXPECT_EQ(sSwapInfo.MaxIndex, c.rows - 1) << c.name;
    // An empty file is simply the end of the input, so it gives no warning, unlike a line that
    // cannot be used.
    EXPECT_EQ(messages.OfLevel(kWarning).size(), c.warned ? 1u : 0u) << c.name;
    if (c.rows == 0) {
      // With MaxIndex at -1 there is no row to sum over, and the objective is 0.
      EXPECT_EQ(FunToMin(0.2, 2.0, 2.0), 0) << c.name;
    }
  }
}

TEST_F(CalibrationTest, TableStopsAtTenThousandRows)
{
  std::string content;
  // The first column carries the row index, so x[9999] == 9999 proves that the last row kept is
  // the 10000th.
  for (int i = 0; i < 10001; ++i)
    content += std::to_string(i) + ",0,0,0,1,0\n";
  CaptureMessages messages;
  EXPECT_EQ(setup.optics->Fitter(Write("big.txt", content).c_str()), 10000);
  EXPECT_EQ(sSwapInfo.MaxIndex, 9999);
  EXPECT_EQ(sSwapInfo.x[9999], 9999);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_NE(messages.OfLevel(kWarning)[0].text.find("line 10001"), std::string::npos);
}

TEST_F(CalibrationTest, ObjectiveWithoutTableIsZeroWithAnError)
{
  // An earlier test in the same process may have left a model here.
  sSwapInfo.pOptics = nullptr;
  CaptureMessages messages;
  EXPECT_EQ(FunToMin(0.2, 2.0, 2.0), 0);
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u);
  // a deleted model is forgotten by the table
  setup.optics->Fitter(Write("t.txt", TracedTable()).c_str());
  // The spectrometer gives up its model here, so setup.optics must not be used after this line.
  setup.spec->MountOptics(nullptr);
  messages.Clear();
  EXPECT_EQ(FunToMin(0.2, 2.0, 2.0), 0);
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u);
}

TEST_F(CalibrationTest, UnopenableFileIsFatal)
{
  {
    // under a handler that returns, no row is read
    CaptureMessages messages;
    // CaptureMessages lets the fatal message return, so Fitter carries on to its return value. The
    // enclosing block ends the capture before the death test, which needs the handler that aborts.
    EXPECT_EQ(setup.optics->Fitter((dir / "none.txt").c_str()), 0);
    EXPECT_EQ(sSwapInfo.MaxIndex, -1);
    ASSERT_EQ(messages.OfLevel(kFatal).size(), 1u);
    EXPECT_EQ(messages.OfLevel(kFatal)[0].text, "InFile Open Failed!");
  }
  // Keeps ROOT from producing a stack trace when the child process of the death test aborts.
  gEnv->SetValue("Root.Stacktrace", "no");
  EXPECT_DEATH(setup.optics->Fitter((dir / "none.txt").c_str()), "InFile Open Failed!");
}
