// Scintillator hit records: construction defaults, calibration formulas,
// Clear, ordering, copies and references.

#include "TOxAdcHit.h"
#include "TOxPartialHit.h"
#include "TOxScintBar.h"
#include "TOxScintHit.h"
#include "TOxScintPMT.h"
#include "TOxTdcHit.h"

#include "TClonesArray.h"

#include <gtest/gtest.h>

// Both ends must start with the same calibration, so one loop checks the two and only the side
// number tells them apart, 0 for left and 1 for right. The comparisons are exact because the
// defaults are stored, not computed.
TEST(ScintRecords, DefaultBarHasDefaultEnds)
{
  TOxScintBar bar;
  for (TOxScintPMT* end : {bar.GetLPMT(), bar.GetRPMT()}) {
    EXPECT_EQ(end->GetGain(), 1);
    EXPECT_EQ(end->GetPed(), 0);
    EXPECT_EQ(end->GetTDCRes(), 1);
    EXPECT_EQ(end->GetTOffset(), 0);
    EXPECT_EQ(end->GetTimeWalk(), 0);
    EXPECT_EQ(end->GetTimeWExp(), -0.5);
    EXPECT_EQ(end->GetRawLowLim(), 0);
    EXPECT_EQ(end->GetRawUpLim(), 65535);
    EXPECT_EQ(end->GetRawWrapAround(), 0);
    // The end points back to the bar that holds it, so this pointer is tied to the address of that
    // particular bar object.
    EXPECT_EQ(end->GetScintBar(), &bar);
  }
  EXPECT_EQ(bar.GetLPMT()->GetSide(), 0);
  EXPECT_EQ(bar.GetRPMT()->GetSide(), 1);
  EXPECT_EQ(bar.GetXPos(), 0);
  EXPECT_EQ(bar.GetYWidth(), 1);
  EXPECT_EQ(bar.GetC(), 3.0e8);
  EXPECT_EQ(bar.GetAtt(), 0);
  EXPECT_EQ(bar.GetBarType(), TOxScintBar::kSpecial);
  EXPECT_EQ(bar.GetBarNum_nd(), 0);
  // the PMT record's own constructor has the upper limit 65536
  TOxScintPMT ref;
  EXPECT_EQ(ref.GetRawUpLim(), 65536);
  EXPECT_EQ(ref.GetScintBar(), nullptr);
}

TEST(ScintRecords, BarCopyKeepsEndsReferringToTheOriginal)
{
  // The last argument, 7, is the bar number, and the ends report it as well.
  TOxScintBar bar(1, 2, 3, 0.1, 0.6, 0.05, 1.5e8, 2, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 7);
  TOxScintBar copy(bar);
  // Copying a bar copies the back pointers of its ends unchanged, so they still name the source.
  // The source has to outlive the copy if code reaches the bar through an end of the copy.
  EXPECT_EQ(copy.GetLPMT()->GetScintBar(), &bar);
  EXPECT_EQ(copy.GetBarNum(), 7);
  EXPECT_EQ(copy.GetRPMT()->GetBarNum(), 7);
  TOxScintPMT pmt(*bar.GetRPMT());
  EXPECT_EQ(pmt.GetScintBar(), &bar);
  EXPECT_EQ(pmt.GetSide(), 1);
}

TEST(ScintRecords, TdcHitTime)
{
  TOxScintPMT pmt(1.0, 0, 0.5, 10, 0, nullptr, 3, 1);
  // Time is resolution x raw time - offset - the third argument, here 0.5 x 1200 - 10 - 500 = 90.
  TOxTdcHit hit(&pmt, 1200, 500);
  EXPECT_EQ(hit.GetPMT(), &pmt);
  EXPECT_DOUBLE_EQ(hit.GetTime(), 0.5 * 1200 - 10 - 500);
  EXPECT_EQ(hit.GetBarNum(), 3);
  EXPECT_EQ(hit.GetSide(), 1);
  hit.SetRawTime(100); // not recomputed until asked
  EXPECT_DOUBLE_EQ(hit.GetTime(), 90);
  // Called without an argument, the update subtracts only the PMT offset: 0.5 x 100 - 10 = 40. The
  // 500 given to the constructor no longer counts.
  hit.UpdateTime();
  EXPECT_DOUBLE_EQ(hit.GetTime(), 40);
  // Without a PMT there is no resolution or offset to apply, so the time stays 0 instead of
  // becoming 1200 - 5.
  TOxTdcHit bare(nullptr, 1200, 5);
  EXPECT_EQ(bare.GetTime(), 0);
  EXPECT_EQ(bare.GetBarNum(), 0);
  EXPECT_EQ(bare.GetSide(), 0);
  hit.Clear();
  EXPECT_EQ(hit.GetPMT(), nullptr);
  EXPECT_EQ(hit.GetBarNum(), 0);
  EXPECT_EQ(hit.GetTime(), 0);
}

TEST(ScintRecords, AdcHitAmplitudes)
{
  // Gain 2.5 and pedestal 100: raw 400 gives 400 - 100 = 300, then 300 x 2.5 = 750.
  TOxScintPMT pmt(2.5, 100, 1, 0, 0, nullptr, 2, 0);
  TOxAdcHit hit(&pmt, 400);
  EXPECT_EQ(hit.GetAmplPedCor(), 300);
  EXPECT_DOUBLE_EQ(hit.GetAmpl(), 750);
  TOxAdcHit below(&pmt, 60); // below the pedestal: negative amplitudes
  EXPECT_EQ(below.GetAmplPedCor(), -40);
  EXPECT_DOUBLE_EQ(below.GetAmpl(), -100);
  // Both derived amplitudes stay 0 without a PMT, even though the raw amplitude is 400.
  TOxAdcHit bare(nullptr, 400);
  EXPECT_EQ(bare.GetAmplPedCor(), 0);
  EXPECT_EQ(bare.GetAmpl(), 0);
  EXPECT_EQ(bare.GetBarNum(), 0);
  hit.Clear();
  EXPECT_EQ(hit.GetBarNum(), -1); // unlike a TDC hit's 0
  EXPECT_EQ(hit.GetPMT(), nullptr);
}

TEST(ScintRecords, SortingOrders)
{
  TOxScintPMT left0(1, 0, 1, 0, 0, nullptr, 0, 0), left1(1, 0, 1, 0, 0, nullptr, 1, 0);
  TOxScintPMT right0(1, 0, 1, 0, 0, nullptr, 0, 1);
  TClonesArray tdc("TOxTdcHit", 4);
  new (tdc[0]) TOxTdcHit(&right0, 5);
  new (tdc[1]) TOxTdcHit(&left1, 3);
  new (tdc[2]) TOxTdcHit(&left0, 9);
  new (tdc[3]) TOxTdcHit(&left0, 4);
  tdc.Sort();
  // Side decides first, then bar, then raw time. The right end's hit therefore comes last although
  // its bar is 0, and raw time 3 on bar 1 follows raw time 9 on bar 0.
  const std::pair<int, int> tdcOrder[] = {{0, 4}, {0, 9}, {1, 3}, {0, 5}}; // (bar, raw)
  for (int i = 0; i < 4; ++i) {
    auto* h = static_cast<TOxTdcHit*>(tdc[i]);
    EXPECT_EQ(h->GetBarNum(), tdcOrder[i].first) << i;
    EXPECT_EQ(h->GetRawTime(), tdcOrder[i].second) << i;
  }
  TClonesArray adc("TOxAdcHit", 3);
  // The three hits share one PMT, so only the raw amplitude can decide their order.
  new (adc[0]) TOxAdcHit(&left0, 10);
  new (adc[1]) TOxAdcHit(&left0, 30);
  new (adc[2]) TOxAdcHit(&left0, 20);
  adc.Sort();
  EXPECT_EQ(static_cast<TOxAdcHit*>(adc[0])->GetRawAmpl(), 30); // largest first
  EXPECT_EQ(static_cast<TOxAdcHit*>(adc[2])->GetRawAmpl(), 10);
  TOxTdcHit a(&left0, 4), b(&left0, 4);
  EXPECT_EQ(a.Compare(&b), 0);
}

TEST(ScintRecords, BarHitFromBarAndWithout)
{
  TOxScintBar bar(0.25, -0.3, 0.01);
  bar.SetBarNum_nd(4);
  // The hit takes x and z from the bar, but y is the measured 0.12 passed here, not the bar's
  // -0.3. The 3 does not show up in GetBarNum_nd, which returns the bar's own 4.
  TOxScintHit hit(&bar, 0, 3, 0.12, 92, 212, 2);
  EXPECT_EQ(hit.GetScintBar(), &bar);
  EXPECT_EQ(hit.GetHitXPos(), 0.25);
  EXPECT_EQ(hit.GetHitZPos(), 0.01);
  EXPECT_EQ(hit.GetHitYPos(), 0.12);
  EXPECT_EQ(hit.GetBarNum_nd(), 4);
  EXPECT_EQ(hit.GetClusterNum(), -1);
  TOxScintHit bare(nullptr, 0, 3, 0.12, 92, 212, 2);
  EXPECT_EQ(bare.GetHitXPos(), -100000.0);
  EXPECT_EQ(bare.GetHitZPos(), -100000.0);
  EXPECT_EQ(bare.GetBarNum_nd(), -1);
}

TEST(ScintRecords, CopyKeepsNonNegativeNumbersGivenToTheConstructor)
{
  TOxScintBar bar;
  TOxScintHit source(&bar, 2, 3, 0.1, 50, 7, 1);
  source.SetClusterNum(9);
  // A number of 0 or more replaces the source's cluster number, while -1 means keep it, so the
  // next copy still has 9.
  TOxScintHit five(&source, 5);
  EXPECT_EQ(five.GetClusterNum(), 5);
  EXPECT_EQ(five.GetHitTOF(), 50);
  EXPECT_EQ(five.GetScintBar(), &bar);
  TOxScintHit minus(&source, -1);
  EXPECT_EQ(minus.GetClusterNum(), 9);
  TOxScintHit planed(&source, 4, 8);
  EXPECT_EQ(planed.GetPlaneNum(), 4);
  EXPECT_EQ(planed.GetBarNum_nd(), 8);
  TOxScintHit unchanged(&bar, 1, 1, 0.5, 10, 1, 0);
  // A null source is reported by the return value 0 and leaves the hit as it was, which the
  // unchanged y of 0.5 shows.
  EXPECT_EQ(unchanged.CopyScintHit(nullptr), 0);
  EXPECT_EQ(unchanged.GetHitYPos(), 0.5);
  unchanged.AddEnergy(2);
  EXPECT_EQ(unchanged.GetHitEdep(), 3);
  unchanged.Clear();
  EXPECT_EQ(unchanged.GetPlaneNum(), -1);
  EXPECT_EQ(unchanged.GetBarNum_nd(), -1);
  EXPECT_EQ(unchanged.GetHitEdep(), 0);
  EXPECT_EQ(unchanged.GetScintBar(), nullptr);
}

TEST(ScintRecords, PartialHitStoresWhatItIsGiven)
{
  TOxPartialHit none;
  EXPECT_EQ(none.GetBarNum(), -7);
  EXPECT_EQ(none.GetScintBar(), nullptr);
  TOxScintBar bar;
  // The last two arguments, 150 and 250, are stored separately; neither is worked out from the
  // other.
  TOxPartialHit hit(&bar, 2, 1, 0, 0, 0, 0, 0, 0, 150, 250);
  EXPECT_EQ(hit.GetScintBar(), &bar);
  EXPECT_EQ(hit.GetCaseNum(), 1);
  EXPECT_EQ(hit.GetRa(), 150);
  EXPECT_EQ(hit.GetRa_raw(), 250);
}
