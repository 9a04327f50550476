// The group-fit chamber's drift converters: constant velocity, tanh
// function, one- and two-dimensional tables, their inverses and loaders.

#include "GroupFitFixture.h"

#include "TOxVDC2DTableTTDConv.h"
#include "TOxVDCFuncTTDConv.h"
#include "TOxVDCLinearTTDConv.h"
#include "TOxVDCTableTTDConv.h"

#include "TSystem.h"

#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>

using namespace GroupFitTest;

// These tests feed the drift converters small tables and constants whose answers can be worked out
// by hand, and compare the distances, times and loader state that come back. The helpers write
// table files into a temporary directory; the 2D grid has drift time 2 x at every point, so a
// closed formula exists for a track of slope s. One table-driven test covers time to distance for
// the four converters. The later tests take extrapolation, the inverses, accepted and rejected
// table files, oversized counts and the printed table.
static_assert(std::is_abstract<TOxVDCTimeToDistConv>::value,
              "a converter that forgets its conversion must not compile");

namespace {

// 1 / cos(atan s) = sqrt(1 + s^2)
double Stretch(double s)
{
  return std::sqrt(1 + s * s);
}

// A 2D table file: grid values 0..n-1 on both axes, drift time 2 x.
std::string LinearGridFile(const TempDir& dir, int n = 5, const std::string& name = "grid.dat")
{
  std::ostringstream out;
  // The header holds the drift velocity, then the number of x points and of y points. The velocity
  // 0.5 agrees with the grid itself, where x = t / 2.
  out << "0.5 " << n << " " << n << "\n";
  for (int i = 0; i < n; ++i)
    out << i << " ";
  out << "\n";
  // A row is its y value followed by one time per x value. The times do not depend on y, which is
  // what makes the exact distance easy to write down.
  for (int j = 0; j < n; ++j) {
    out << j;
    for (int i = 0; i < n; ++i)
      out << " " << 2 * i;
    out << "\n";
  }
  return dir.Write(name, out.str());
}

std::unique_ptr<TOxVDC2DTableTTDConv> Load2D(const std::string& path)
{
  auto conv = std::make_unique<TOxVDC2DTableTTDConv>();
  // A failed load does not show here: the converter is returned either way, and the caller has to
  // ask IsLoaded().
  conv->LoadTable(path.c_str());
  return conv;
}

std::string OneDTableFile(const TempDir& dir)
{
  // The first number is the drift velocity, then come pairs of time and distance. The final 30 has
  // no distance, so it must not become a row.
  return dir.Write("table1d.dat", "1e-4\n0 0.0002\n10 0.001\n20 0.0025\n30\n");
}

struct Case {
  const char* what;
  // Returns a new object that the caller owns; the loop below puts it into a unique_ptr at once.
  std::function<TOxVDCTimeToDistConv*()> make;
  double time, slope, expected;
};

} // namespace

// Every conversion of every converter: the value, the same value through
// drift_dist, and the same for the negated slope.
TEST(GroupFitTTD, ConversionTable)
{
  TempDir dir("gfttd");
  const std::string grid = LinearGridFile(dir);
  const std::string table = OneDTableFile(dir);
  auto linear = [] { return new TOxVDCLinearTTDConv(5e-5); };
  auto func = [] { return new TOxVDCFuncTTDConv(5e-5, 0.003, 1e-7, 5); };
  auto table1d = [&] { return new TOxVDCTableTTDConv(table.c_str()); };
  auto table2d = [&] { return new TOxVDC2DTableTTDConv(grid.c_str()); };
  // on the grid T = 2 x the line y = s x reaches time t at x = t/2, and
  // the distance is |(x, s x)| / cos = x (1 + s^2)
  auto onGrid = [](double t, double s) { return t / 2 * (1 + s * s); };
  // The function converter counts time from its last constant, 5, so the time 45 used below gives
  // dt = 40 and arg = (0.002 + 0.00016) / 0.003 = 0.72.
  const double dt = 40, arg = (5e-5 * dt + 1e-7 * dt * dt) / 0.003;
  // Slope 0.75 gives a stretch of exactly 1.25, so the 1D value at time 15, halfway between 0.001
  // and 0.0025, goes from 0.00175 to 0.0021875. At or before the first row the distance is the
  // first row's 0.0002 with no stretch, and past the last row it is time times velocity. On the
  // grid, time 3 at slope 0.5 means x = 1.5 and 1.5 * 1.25 = 1.875.
  const std::vector<Case> cases = {
    {"linear, slope 0", linear, 100, 0, 0.005},
    {"linear, slope 0.75", linear, 100, 0.75, 0.00625},
    {"linear, negative time", linear, -10, 0, -0.0005},
    {"linear, slope 0.25", linear, 100, 0.25, 0.005 * Stretch(0.25)},
    {"function", func, 45, 0, 0.003 * std::tanh(arg)},
    {"function, slope 0.75", func, 45, 0.75, 0.003 * std::tanh(arg) / 0.8},
    {"function, before c3", func, 2, 0.25, 0},
    {"1D inside", table1d, 15, 0, 0.00175},
    {"1D inside, slope 0.75", table1d, 15, 0.75, 0.0021875},
    {"1D at last row", table1d, 20, 0, 0.0025},
    {"1D past last row", table1d, 25, 0, 25 * 1e-4},
    {"1D before first row", table1d, -5, 0, 0.0002},
    {"1D before first row, slope 0.75", table1d, -5, 0.75, 0.0002},
    {"1D at first row", table1d, 0, 0.75, 0.0002},
    {"2D slope 0.5", table2d, 3, 0.5, 1.875},
    {"2D slope 0.5 beyond the walk", table2d, 7, 0.5, 4.375},
    {"2D slope 0 beyond the walk, corner (3, 0)", table2d, 20, 0, 10},
    {"2D slope 2", table2d, 2, 2, 5},
    {"2D slope 2, first column above the origin cell", table2d, 1.5, 2, onGrid(1.5, 2)},
    {"2D slope 1.5", table2d, 2.5, 1.5, onGrid(2.5, 1.5)},
    {"2D slope 0.2", table2d, 4.4, 0.2, onGrid(4.4, 0.2)},
    {"2D slope 3 leaves through y", table2d, 100, 3, 500},
    {"2D time 0", table2d, 0, 0.5, 0},
    {"2D negative time", table2d, -3, 0.5, 0},
  };
  for (const Case& c : cases) {
    for (double sign : {1.0, -1.0}) {
      std::unique_ptr<TOxVDCTimeToDistConv> conv(c.make());
      // No case expects -99, so a conversion that leaves the pointer's target unwritten fails the
      // comparison with d.
      double stored = -99;
      const double d = conv->ConvertTimeToDist(c.time, sign * c.slope, &stored);
      // The absolute part of the tolerance is needed for the cases that expect 0, where the
      // relative part vanishes.
      EXPECT_NEAR(d, c.expected, 1e-12 + 1e-9 * std::fabs(c.expected))
        << c.what << ", sign " << sign;
      EXPECT_EQ(stored, d) << c.what;
      EXPECT_EQ(conv->ConvertTimeToDist(c.time, sign * c.slope), d) << c.what;
    }
  }
}

TEST(GroupFitTTD, ExtrapolationGrowsLinearly)
{
  TempDir dir("gfttd");
  auto conv = Load2D(LinearGridFile(dir));
  // An unloaded converter returns 0 for both times, and 0 = 2 * 0 would satisfy the
  // proportionality check.
  ASSERT_TRUE(conv->IsLoaded());
  // Both times lie far past 8, the largest time in the grid.
  const double d1 = conv->ConvertTimeToDist(50, 0.5), d2 = conv->ConvertTimeToDist(100, 0.5);
  EXPECT_NEAR(d2, 2 * d1, 1e-12);
  // The speed comes from the point (3, 1.5), reached at time 6: 3.3541 / 6 = 0.559 per unit of
  // time. Times 50 and the stretch 1.118 this is 31.25, the same as 50 / 2 * 1.25.
  EXPECT_NEAR(d1, 50 * (std::hypot(3, 1.5) / 6) * Stretch(0.5), 1e-12);
}

TEST(GroupFitTTD, InversesRoundTrip)
{
  TempDir dir("gfttd");
  TOxVDCLinearTTDConv linear(5e-5);
  TOxVDCFuncTTDConv func(5e-5, 0.003, 0, 5);
  auto grid = Load2D(LinearGridFile(dir));
  // The distances stay below 0.003, the value the tanh function approaches but does not reach, so
  // a finite time exists for each.
  for (double d : {0.0005, 0.001, 0.002}) {
    // The linear round trip closes only at slope 0, because the forward conversion stretches by
    // the slope and the inverse ignores it.
    EXPECT_NEAR(linear.ConvertTimeToDist(linear.ConvertDistToTime(d, 0), 0), d, 1e-15);
    EXPECT_DOUBLE_EQ(linear.ConvertDistToTime(d, 0.5), d / 5e-5) << "the slope takes no part";
    for (double s : {0.0, 0.3})
      // the inverse gives the time relative to c3
      EXPECT_NEAR(func.ConvertTimeToDist(func.ConvertDistToTime(d, s) + 5, s), d, 1e-15);
  }
  for (double d : {0.5, 1.0, 2.0})
    for (double s : {0.2, 0.5, 1.0}) {
      const double c = 1 / Stretch(s);
      // With d = x (1 + s^2) and t = 2 x, the time is 2 d / (1 + s^2): d = 1 at slope 0.5 gives
      // 1.6.
      EXPECT_NEAR(grid->ConvertDistToTime(d, s), 2 * d * c * c, 1e-12) << d << " " << s;
      EXPECT_NEAR(grid->ConvertTimeToDist(grid->ConvertDistToTime(d, s), s), d, 1e-12);
    }
  // beyond the grid in x: constant velocity from the edge point (4, y)
  const double x = 6, y = 0; // slope 0
  // The edge point (4, 0) has time 8 and so a speed of 0.5; the remaining 2 units add 4, giving
  // 12, which is also 2 x.
  EXPECT_NEAR(grid->ConvertDistToTime(x, 0), 8 + std::hypot(x - 4, y) / (4.0 / 8), 1e-12);
}

TEST(GroupFitTTD, OneDimensionalLoader)
{
  TempDir dir("gfttd");
  TOxVDCTableTTDConv conv(OneDTableFile(dir).c_str());
  EXPECT_EQ(conv.GetNRows(), 3) << "only complete pairs";
  EXPECT_DOUBLE_EQ(conv.GetDriftVelocity(), 1e-4);
  // Capturing starts after the good table is loaded, so the single error counted below belongs to
  // the missing file.
  CaptureMessages messages;
  TOxVDCTableTTDConv missing((dir / "none.dat").c_str());
  EXPECT_EQ(missing.GetNRows(), 0);
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u);

  // a second table replaces the rows of the first (and its velocity)
  conv.LoadTable(dir.Write("second.dat", "2e-4\n0 0.0001\n50 0.003\n").c_str());
  EXPECT_EQ(conv.GetNRows(), 2);
  EXPECT_DOUBLE_EQ(conv.GetDriftVelocity(), 2e-4);
  // The expected value is 0.00155, halfway between the two new rows. Rows kept from the first
  // table would change the interpolation.
  EXPECT_DOUBLE_EQ(conv.ConvertTimeToDist(25, 0), 0.0001 + 25 * (0.003 - 0.0001) / 50);
  EXPECT_DOUBLE_EQ(conv.ConvertTimeToDist(60, 0), 60 * 2e-4) << "past the second table's last time";
}

TEST(GroupFitTTD, TwoDimensionalLoader)
{
  TempDir dir("gfttd");
  auto conv = Load2D(LinearGridFile(dir));
  EXPECT_TRUE(conv->IsLoaded());
  // Five points give 4: the getter returns the index of the last point, not the number of points.
  EXPECT_EQ(conv->GetNx(), 4);
  EXPECT_EQ(conv->GetNy(), 4);
  EXPECT_EQ(conv->GetX0(), 0);
  EXPECT_EQ(conv->GetY0(), 0);
  EXPECT_DOUBLE_EQ(conv->GetDriftVelocity(), 0.5);

  // x0 is the index of the last value not above 0
  const std::string shifted =
    dir.Write("shifted.dat", "0.1 4 3\n-2 -1 0 1\n-1 0 0 0 0\n0 0 0 0 0\n1 0 0 0 0\n");
  auto s = Load2D(shifted);
  EXPECT_TRUE(s->IsLoaded());
  EXPECT_EQ(s->GetX0(), 2);
  EXPECT_EQ(s->GetY0(), 1);
  // a positive first value leaves the start at -1 until the next one: a
  // grid of positive values only starts at index 0, and is loaded
  auto p = Load2D(dir.Write("positive.dat", "0.1 3 3\n1 2 3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n"));
  EXPECT_EQ(p->GetX0(), 0);
  EXPECT_EQ(p->GetY0(), 0);
  EXPECT_TRUE(p->IsLoaded());
}

TEST(GroupFitTTD, TwoDimensionalTablesNotLoaded)
{
  TempDir dir("gfttd");
  struct Bad {
    const char* what;
    std::string text;
  };
  // Each text breaks one requirement: at least three points per axis, a positive value on both
  // axes, and as many numbers as the counts promise.
  const std::vector<Bad> bad = {
    {"two points in x", "1 2 3\n0 1\n0 0 2\n1 0 2\n2 0 2\n"},
    {"two points in y", "1 3 2\n0 1 2\n0 0 2 4\n1 0 2 4\n"},
    {"no start cell: no positive x value", "1 3 3\n-2 -1 0\n0 0 2 4\n1 0 2 4\n2 0 2 4\n"},
    {"no start cell: no positive y value", "1 3 3\n0 1 2\n-2 0 2 4\n-1 0 2 4\n0 0 2 4\n"},
    {"short file", "1 3 3\n0 1 2\n0 0 2 4\n1 0 2\n"},
    {"no counts", "1\n"},
  };
  for (const Bad& b : bad) {
    CaptureMessages messages;
    auto conv = Load2D(dir.Write("bad.dat", b.text));
    EXPECT_FALSE(conv->IsLoaded()) << b.what;
    EXPECT_EQ(messages.OfLevel(kError).size(), 1u) << b.what;
    // Starting from -1 shows that the failed conversion writes its 0 through the pointer as well
    // as returning it.
    double stored = -1;
    EXPECT_EQ(conv->ConvertTimeToDist(5, 0.1, &stored), 0) << b.what;
    EXPECT_EQ(stored, 0);
  }
}

// A count above 500 is cut with its message; the surplus values are
// skipped, so the y values and times after them stay in their places.
TEST(GroupFitTTD, TooManyPointsAreSkipped)
{
  TempDir dir("gfttd");
  const int nx = 600, ny = 3;
  std::ostringstream out;
  out << "1 " << nx << " " << ny << "\n";
  for (int i = 0; i < nx; ++i)
    out << i << " ";
  out << "\n";
  for (int j = 0; j < ny; ++j) {
    // The y values start at 1000, clear of the surplus x values 500 to 599, so an x value read as
    // a y value would be noticed.
    out << 1000 + j;
    for (int i = 0; i < nx; ++i)
      out << " " << 3 * i + j;
    out << "\n";
  }
  CaptureLog log;
  auto conv = Load2D(dir.Write("big.dat", out.str()));
  EXPECT_TRUE(log.Has("Too many x points.  Cutting to 500\n")) << log.Text();
  EXPECT_FALSE(log.Has("Too many y points"));
  EXPECT_EQ(conv->GetNx(), 499);
  EXPECT_EQ(conv->GetNy(), 2);
  EXPECT_EQ(conv->GetTableX(499), 499);
  EXPECT_EQ(conv->GetTableY(0), 1000);
  EXPECT_EQ(conv->GetTableY(2), 1002);
  EXPECT_EQ(conv->GetTableT(499, 2), 3 * 499 + 2);
  EXPECT_TRUE(conv->IsLoaded());
}

TEST(GroupFitTTD, PrintTableWritesAllButTheLastPoints)
{
  TempDir dir("gfttd");
  auto conv = Load2D(LinearGridFile(dir, 3));
  const TString cwd = gSystem->WorkingDirectory();
  // PrintTable() writes temp.dat into the working directory, so the test moves into its temporary
  // directory first and goes back before reading the file.
  ASSERT_TRUE(gSystem->ChangeDirectory(dir.Path().c_str()));
  {
    CaptureLog log;
    conv->PrintTable();
    EXPECT_EQ(log.Text(), "Printing data\nDone printing table\n");
  }
  gSystem->ChangeDirectory(cwd);
  // With points 0, 1 and 2 on both axes, only 0 and 1 are printed: a header of x values, then one
  // line per y value with its times 0 and 2, then an empty line.
  EXPECT_EQ(FileText(dir / "temp.dat"), "\t0\t1\t\n0\t0\t2\t\n1\t0\t2\t\n\n");
}
