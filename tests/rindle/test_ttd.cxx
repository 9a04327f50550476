// Drift time-to-distance converters: the two models, their parameters and
// the refusal of parameters that would give distances that are not finite.

#include "TimeToDistConv.h"

#include "TClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Rindle;

namespace {
// NaN and infinity need cases of their own in the refusal tests: every ordered comparison with NaN
// is false, so a plain range check lets it through.
const Double_t kInf = std::numeric_limits<Double_t>::infinity();
const Double_t kNaN = std::numeric_limits<Double_t>::quiet_NaN();
} // namespace

TEST(LinearTTD, DistancesAtSmallAndLargeSlopes)
{
  LinearTTD ttd;
  EXPECT_EQ(ttd.GetNparam(), 1u);
  EXPECT_EQ(ttd.GetDriftVel(), 1e38); // not set
  ASSERT_EQ(ttd.SetParameters({50e3}), 0);
  struct Case {
    Double_t time, slope, dist;
  };
  // 50e3 m/s x 100 ns = 5 mm; the path grows by sqrt(1+s^2) from |s| = 0.01 on
  const std::vector<Case> cases = {
    {100e-9, 0.005, 5e-3},
    {100e-9, 0, 5e-3},
    {100e-9, -0.00999, 5e-3},
    {100e-9, 1, 5e-3 * std::sqrt(2.)},
    {100e-9, -1, 5e-3 * std::sqrt(2.)},
    {100e-9, 0.01, 5e-3 * std::sqrt(1.0001)},
    {-1e-9, 0, 0},
    {0, 2, 0},
  };
  // The tolerance of 1e-15 m leaves room for rounding only. At slope 0.01 the factor sqrt(1.0001)
  // adds about 2.5e-7 m to 5 mm, so a slope correction applied on the wrong side of the threshold
  // fails.
  for (const Case& c : cases)
    EXPECT_NEAR(ttd.ConvertTimeToDist(c.time, c.slope), c.dist, 1e-15) << c.time << " " << c.slope;
  EXPECT_EQ(ttd.GetParameter(0), 50e3);
  // Index 1 lies past the one parameter; the getter answers 1e38, the same value as for a
  // parameter not set.
  EXPECT_EQ(ttd.GetParameter(1), 1e38);
}

TEST(LinearTTD, RefusedParametersLeaveTheConverterUnchanged)
{
  LinearTTD ttd;
  ASSERT_EQ(ttd.SetParameters({40e3}), 0);
  // The value 1e38 is refused as input because it stands for "not set". The velocity is checked
  // after each refusal, so a single bad set that overwrites 40e3 is noticed.
  for (const std::vector<Double_t>& bad :
       std::vector<std::vector<Double_t>>{{}, {kInf}, {kNaN}, {-1}, {1e38}}) {
    EXPECT_EQ(ttd.SetParameters(bad), -1);
    EXPECT_EQ(ttd.GetDriftVel(), 40e3);
  }
  // extra values are ignored
  EXPECT_EQ(ttd.SetParameters({30e3, 7}), 0);
  EXPECT_EQ(ttd.GetDriftVel(), 30e3);
}

TEST(TanhFitTTD, SaturatingDistance)
{
  TanhFitTTD ttd;
  EXPECT_EQ(ttd.GetNparam(), 4u);
  const Double_t v = 50e3, c0 = 4e-3, c2 = 1e9, t0 = 5e-9;
  ASSERT_EQ(ttd.SetParameters({v, c0, c2, t0}), 0);
  // The times run from the nearly linear part to saturation: at 10 ns the tanh argument is about
  // 0.0625, at 1 us about 12.7.
  for (Double_t t : {10e-9, 50e-9, 200e-9, 1e-6}) {
    for (Double_t s : {0., 0.005, 0.7}) {
      const Double_t dt = t - t0;
      // Unlike the linear model, the slope factor applies at 0.005 too, where it adds about
      // 1.25e-5 of the distance.
      const Double_t expect = c0 * std::tanh((v * dt + c2 * dt * dt) / c0) * std::sqrt(1 + s * s);
      EXPECT_NEAR(ttd.ConvertTimeToDist(t, s), expect, 1e-15) << t << " " << s;
    }
  }
  EXPECT_EQ(ttd.ConvertTimeToDist(t0, 0), 0);
  // A time before t0 gives distance 0, not a negative one.
  EXPECT_EQ(ttd.ConvertTimeToDist(t0 - 1e-9, 0), 0);
  EXPECT_NEAR(ttd.ConvertTimeToDist(1, 0), c0, 1e-12); // saturates at C0
  const std::vector<Double_t> expect = {v, c0, c2, t0};
  for (UInt_t i = 0; i < 4; ++i)
    EXPECT_EQ(ttd.GetParameter(i), expect[i]);
  EXPECT_EQ(ttd.GetParameter(4), 1e38);
}

TEST(TanhFitTTD, RefusedParametersLeaveTheConverterUnchanged)
{
  TanhFitTTD ttd;
  ASSERT_EQ(ttd.SetParameters({50e3, 4e-3, 0, 0}), 0);
  // Later comparisons with this distance are exact, since unchanged parameters must reproduce the
  // same result.
  const Double_t before = ttd.ConvertTimeToDist(50e-9, 0);
  const std::vector<std::vector<Double_t>> bad = {
    {50e3, 4e-3, 0},      // three values
    {50e3, 0, 0, 0},      // C0 = 0: division by zero
    {50e3, 1e-320, 0, 0}, // 1/C0 overflows
    {kNaN, 4e-3, 0, 0},   {50e3, 4e-3, kInf, 0}, {50e3, 4e-3, 0, 1e38},
  };
  for (const auto& p : bad) {
    EXPECT_EQ(ttd.SetParameters(p), -1) << p.size();
    EXPECT_EQ(ttd.ConvertTimeToDist(50e-9, 0), before);
    EXPECT_EQ(ttd.GetParameter(1), 4e-3);
  }
}

TEST(TimeToDistConv, CreatedByNameThroughTheDictionary)
{
  TClass* base = TClass::GetClass("Rindle::TimeToDistConv");
  ASSERT_NE(base, nullptr);
  for (const char* name : {"Rindle::LinearTTD", "Rindle::TanhFitTTD"}) {
    TClass* cl = TClass::GetClass(name);
    ASSERT_NE(cl, nullptr) << name;
    EXPECT_TRUE(cl->InheritsFrom(base));
    void* obj = cl->New();
    ASSERT_NE(obj, nullptr);
    // New() returns the address of the whole derived object as void*, so the base class offset is
    // added before the cast. The unique_ptr then owns the object.
    std::unique_ptr<TimeToDistConv> conv(
      reinterpret_cast<TimeToDistConv*>(static_cast<char*>(obj) + cl->GetBaseClassOffset(base)));
    EXPECT_EQ(conv->GetParameter(0), 1e38);
  }
}
