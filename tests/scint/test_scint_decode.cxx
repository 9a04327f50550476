// Scintillator plane decoding of hand-built raw events: logical channels,
// reference offsets and wrap-around, error-rate warnings, windows, walk
// correction, bar hits and their references across events.

#include "ScintFixture.h"
#include "CaptureMessages.h"

#include "TOxAdcHit.h"
#include "TOxPartialHit.h"
#include "TOxScintBar.h"
#include "TOxScintHit.h"
#include "TOxScintPMT.h"
#include "TOxTdcHit.h"

#include "TClonesArray.h"
#include "TProcessID.h"

#include <cmath>

using namespace ScintTest;

namespace {

/// Crate 1 of the standard plane: slot 2 TDCs (left 0..3, right 4..7),
/// slot 3 ADCs, reference in slot 1 channel 0.
struct Hits {
  TOxRawEvent event{1, 1};
  // Each adder returns the object itself, so an event is written as one chained expression, and
  // hits enter the event in the order of the calls. Calling an adder twice for the same bar gives
  // that channel two hits, which the pairing test relies on.
  Hits& Ref(uint32_t raw)
  {
    event.AddHit(1, 1, 0, raw);
    return *this;
  }
  Hits& LT(int bar, uint32_t raw)
  {
    event.AddHit(1, 2, bar, raw);
    return *this;
  }
  // The right-hand PMTs sit four channels above the left ones, so bar 2 on the right is channel 6.
  // The bar must stay in 0..3: a left call with bar 4 would land on the right channel of bar 0.
  Hits& RT(int bar, uint32_t raw)
  {
    event.AddHit(1, 2, 4 + bar, raw);
    return *this;
  }
  Hits& LA(int bar, uint32_t raw)
  {
    event.AddHit(1, 3, bar, raw);
    return *this;
  }
  Hits& RA(int bar, uint32_t raw)
  {
    event.AddHit(1, 3, 4 + bar, raw);
    return *this;
  }
};

// The plane lives as long as one test, so its bars and error counters carry over from one Process
// call to the next, while the decoded hits are expected to be those of the latest event.
class PlaneDecode : public ::testing::Test {
protected:
  // The assertion here ends only this function, not the calling test, so a failed setup is
  // reported and the test body still runs on. A test may call this again with other text to set
  // the plane up anew.
  void Init(const std::string& planeText = PlaneSections("CV.tp.e"))
  {
    fSetup.Write(planeText);
    ASSERT_EQ(fSetup.InitPlane(&fSetup.E()), TOxAnalysisObject::kOK);
  }
  /// Decode and coarse processing of one event; the object count is reset
  /// afterwards as the event loop does.
  Int_t Process(const Hits& hits, Int_t* nbar = nullptr)
  {
    TOxEvData evdata;
    Load(hits.event, evdata);
    // The count is taken before decoding because referenced objects draw their numbers from it.
    // Putting it back lets the next event reuse the same numbers instead of letting them grow with
    // each event.
    const UInt_t count = TProcessID::GetObjectCount();
    const Int_t n = Plane().Decode(evdata);
    // Coarse processing runs even if decoding returned 0, so dropped events pass through the same
    // path as good ones.
    const Int_t nb = Plane().CoarseProcess(fTracks);
    if (nbar)
      *nbar = nb;
    // This has to be read before the reset below, or it would hold only the starting value.
    fCountAfterEvent = TProcessID::GetObjectCount();
    TProcessID::SetObjectCount(count);
    return n;
  }
  TOxScintPlane& Plane() { return fSetup.E(); }
  TriggerPlaneSetup fSetup;
  TClonesArray fTracks{"TOxTrack", 1};
  UInt_t fCountAfterEvent = 0;
};

} // namespace

TEST_F(PlaneDecode, OneBarHitByHand)
{
  Init();
  // reference 1000 counts: 500 ns; left 1200 -> 600 - 10 - 500 = 90 ns,
  // right 1208 -> 94 ns; ADCs 400 and 250 over pedestal 100
  Int_t nbar = 0;
  // Five hits go in but the result is 4, because the reference hit is not counted among the
  // decoded ones.
  EXPECT_EQ(Process(Hits().Ref(1000).LT(2, 1200).RT(2, 1208).LA(2, 400).RA(2, 250), &nbar), 4);
  ASSERT_EQ(nbar, 1);
  const TOxScintHit* hit = Plane().GetHit(0);
  EXPECT_EQ(hit->GetBarNum(), 2);
  // The time of flight is the mean of the two sides, (90 + 94) / 2, and the difference below is
  // half of right minus left, (94 - 90) / 2.
  EXPECT_DOUBLE_EQ(hit->GetHitTOF(), 92);
  EXPECT_DOUBLE_EQ(hit->GetHitTdiff(), 2);
  EXPECT_NEAR(hit->GetHitYPos(), 2 * 0.15 + 0.1, 1e-12); // tdiff * c + bar position
  // The energy is the geometric mean of the pedestal-subtracted amplitudes, 400 - 100 and 250 -
  // 100, about 212.1.
  EXPECT_DOUBLE_EQ(hit->GetHitEdep(), std::sqrt(300.0 * 150.0));
  EXPECT_EQ(hit->GetHitXPos(), 0);
  EXPECT_EQ(hit->GetScintBar(), Plane().GetBar(2));
  EXPECT_DOUBLE_EQ(Plane().GetRefHit(0)->GetTime(), 500);
  EXPECT_TRUE(Plane().AreRefChOkay());
}

// Each event fires a different bar, so a reference left over from an earlier event, or resolved
// through a reused object number, would lead to the wrong PMT or bar and fail the comparison.
TEST_F(PlaneDecode, RecordsOfLaterEventsStillFindTheirPMT)
{
  Init();
  for (int event = 0; event < 4; ++event) {
    const int bar = event % 4;
    Process(Hits().Ref(1000).LT(bar, 1200 + event).RT(bar, 1208).LA(bar, 400).RA(bar, 250));
    ASSERT_EQ(Plane().GetNLtHits(), 1);
    EXPECT_EQ(Plane().GetLtHit(0)->GetPMT(), Plane().GetBar(bar)->GetLPMT()) << event;
    EXPECT_EQ(Plane().GetRaHit(0)->GetPMT(), Plane().GetBar(bar)->GetRPMT()) << event;
    EXPECT_EQ(Plane().GetRefHit(0)->GetPMT(), Plane().GetRefCh(0)) << event;
    ASSERT_EQ(Plane().GetNHits(), 1);
    EXPECT_EQ(Plane().GetHit(0)->GetScintBar(), Plane().GetBar(bar)) << event;
  }
}

TEST_F(PlaneDecode, LogicalChannelGivesKindSideAndBar)
{
  Init();
  struct Case {
    int slot, chan;
    // A pointer to the getter lets each row name the pool its hit must land in.
    TClonesArray* (TOxScintPlane::*pool)() const;
    int bar, side;
  } cases[] = {{2, 3, &TOxScintPlane::GetLtHits, 3, 0}, {2, 7, &TOxScintPlane::GetRtHits, 3, 1},
               {3, 3, &TOxScintPlane::GetLaHits, 3, 0}, {3, 7, &TOxScintPlane::GetRaHits, 3, 1},
               {2, 0, &TOxScintPlane::GetLtHits, 0, 0}, {3, 4, &TOxScintPlane::GetRaHits, 0, 1}};
  for (const auto& c : cases) {
    Hits hits;
    hits.Ref(0).event.AddHit(1, c.slot, c.chan, 300);
    EXPECT_EQ(Process(hits), 1);
    TClonesArray* pool = (Plane().*c.pool)();
    ASSERT_EQ(pool->GetLast() + 1, 1) << c.slot << "/" << c.chan;
    // The pool hands out plain TObject pointers and the casts are unchecked, so the slot has to
    // agree with the pool of the row: slot 2 holds TDC records, slot 3 ADC records.
    TObject* obj = pool->At(0);
    const int bar = c.slot == 2 ? static_cast<TOxTdcHit*>(obj)->GetBarNum()
                                : static_cast<TOxAdcHit*>(obj)->GetBarNum();
    const int side = c.slot == 2 ? static_cast<TOxTdcHit*>(obj)->GetSide()
                                 : static_cast<TOxAdcHit*>(obj)->GetSide();
    EXPECT_EQ(bar, c.bar);
    EXPECT_EQ(side, c.side);
  }
}

TEST_F(PlaneDecode, WrapAroundOfTheTdcCounter)
{
  // W = 4096 counts, R = 0.5 ns; reference 4000 counts = 2000 ns
  Init(Replace(PlaneSections("CV.tp.e"), "1.0 100 0.5 10 0 0 65536 0\n1.0",
               "1.0 100 0.5 10 0 0 65536 4096\n1.0"));
  struct Case {
    uint32_t raw;
    double time;
  } cases[] = {
    {100, 0.5 * 100 - 10 - (2000 - 2048)},   // d = -3900 < -2048
    {7900, 0.5 * 7900 - 10 - (2000 + 2048)}, // d = 3900 > 2048
    {6048, 0.5 * 6048 - 10 - 2000},          // d = 2048 exactly: no wrap
    {1952, 0.5 * 1952 - 10 - 2000},          // d = -2048 exactly
  };
  // A difference d of raw minus reference counts beyond half the range moves the reference by a
  // full range, 4096 * 0.5 = 2048 ns. Raw 100 thus gives 50 - 10 + 48 = 88 ns, and 7900 gives 3950
  // - 10 - 4048 = -108 ns. The comparison is strict, so exactly 2048 counts either way leaves the
  // reference alone.
  for (const auto& c : cases) {
    Process(Hits().Ref(4000).LT(1, c.raw));
    ASSERT_EQ(Plane().GetNLtHits(), 1);
    EXPECT_DOUBLE_EQ(Plane().GetLtHit(0)->GetTime(), c.time) << c.raw;
  }
}

TEST_F(PlaneDecode, MissingReferenceHitDropsTheEvent)
{
  Init();
  // Without a reference time the TDC hits cannot be placed, so the whole event yields 0 and the
  // left pool stays empty, although both sides fired.
  EXPECT_EQ(Process(Hits().LT(1, 100).RT(1, 100)), 0);
  EXPECT_EQ(Plane().GetNLtHits(), 0);
  EXPECT_EQ(Plane().GetErrorReferenceChCount(), 1);
  // (a module referring to a reference channel that does not exist is refused
  // by the database reader: test_scint_database)
}

TEST_F(PlaneDecode, ErrorRateWarnsOnlyAfterTwoThousandEvents)
{
  Init(Replace(PlaneSections("CV.tp.e"), "WarningThreshold]\n0.1", "WarningThreshold]\n0.01"));
  // The capture must exist before the loop, since it is what shows that the first 2000 events
  // stayed silent.
  CaptureMessages messages;
  for (int i = 0; i < 2000; ++i)
    Process(Hits().LT(1, 100));
  EXPECT_TRUE(messages.OfLevel(kWarning).empty()) << messages.Text(kWarning);
  // All events lack the reference, so the rate is 100 % from the start, far above the threshold of
  // 0.01. Only the number of events holds the warning back, and this one is number 2001.
  Process(Hits().LT(1, 100));
  const std::string text = messages.Text(kWarning);
  EXPECT_NE(text.find("Till Event 2001, There are too many events with errorreference "
                      "channel(100.000000%).The last error states as following:"),
            std::string::npos)
    << text;
  EXPECT_NE(text.find("\tEvent Number 1; NO Hits for Reference Channel, ignore this event0 of "
                      "detectorCV.tp.e.\n"),
            std::string::npos)
    << text;
}

TEST_F(PlaneDecode, TimeWindowAmplitudesAndWidthCut)
{
  // reference 0: left 40 counts -> 10 ns, right 48 -> 14 ns, y = 2 ns * 0.15 m/ns = 0.3 m
  struct Case {
    // The middle width is the one that matters here: twice its value is compared with the 0.3 m
    // found before the bar position of 0.1 m is added. The last two numbers of the limits are the
    // lower and upper edge of the time window, both inclusive.
    std::string widths, limits;
    uint32_t la, ra;
    int nbar;
    double energy;
  } cases[] = {
    {"0.1 0.2 0.05", "0 0 65536", 500, 200, 1, 200}, // 2 * 0.2 > 0.3: made
    {"0.1 0.1 0.05", "0 0 65536", 500, 200, 0, 0},   // 0.3 is not below 0.2: dropped
    {"0.1 0.2 0.05", "0 0 65536", 500, 95, 1, 0},    // amplitude -5: energy 0
    {"0.1 0.2 0.05", "0 0 5", 500, 200, 0, 0},       // left time 10 outside [0, 5]
    {"0.1 0.2 0.05", "0 10 14", 500, 200, 1, 200},   // both times on the window's edges
  };
  // With raw 500 and 200 the amplitudes are 400 and 100, giving sqrt(40000) = 200. Raw 95 falls
  // below the pedestal, and the bar hit is still made, with energy 0 instead of the root of a
  // negative number.
  for (const auto& c : cases) {
    std::string text = Replace(PlaneSections("CV.tp.e"), "0.1 0.6 0.05", c.widths);
    text =
      Replace(text, "1.0 100 0.5 10 0 0 65536 0\n1.0", "1.0 100 0.5 10 " + c.limits + " 0\n1.0");
    text = Replace(text, "1.0 100 0.5 10 0 0 65536 0\n", "1.0 100 0.5 10 " + c.limits + " 0\n");
    Init(text);
    // Starting from -1 makes sure that an expected 0 really comes from coarse processing.
    Int_t nbar = -1;
    Process(Hits().Ref(0).LT(2, 40).RT(2, 48).LA(2, c.la).RA(2, c.ra), &nbar);
    ASSERT_EQ(nbar, c.nbar) << c.widths << " " << c.limits;
    if (nbar == 1) {
      EXPECT_NEAR(Plane().GetHit(0)->GetHitYPos(), 0.3 + 0.1, 1e-12);
      EXPECT_DOUBLE_EQ(Plane().GetHit(0)->GetHitEdep(), c.energy);
    }
  }
}

TEST_F(PlaneDecode, EveryLeftRightPairMakesABarHit)
{
  Init();
  Hits hits;
  // The right times and left amplitudes are added out of order on purpose, so that the checks
  // below see the sorting and not the order of arrival.
  hits.Ref(1000)
    .LT(1, 1200)
    .LT(1, 1201)
    .RT(1, 1203)
    .RT(1, 1202)
    .RT(1, 1204)
    .LA(1, 300)
    .LA(1, 500)
    .RA(1, 400);
  Int_t nbar = 0;
  EXPECT_EQ(Process(hits, &nbar), 8);
  // Two left times combined with three right times give 6 bar hits; additional amplitudes do not
  // multiply them.
  EXPECT_EQ(nbar, 6);
  // the largest left amplitude is used: sqrt(400 * 300)
  EXPECT_DOUBLE_EQ(Plane().GetHit(0)->GetHitEdep(), std::sqrt(400.0 * 300.0));
  // sorted: earliest first
  EXPECT_EQ(Plane().GetBarHitT('r', Plane().GetBar(1), 0)->GetRawTime(), 1202);
  EXPECT_EQ(Plane().GetBarHitT('R', Plane().GetBar(1), 2)->GetRawTime(), 1204);
  // Only indices 0 to 2 exist for the three right hits. An index past the end, like a bar without
  // hits, gives a null pointer.
  EXPECT_EQ(Plane().GetBarHitT('r', Plane().GetBar(1), 3), nullptr);
  // Amplitudes are sorted the other way round from times: the largest comes first.
  EXPECT_EQ(Plane().GetBarHitA('l', Plane().GetBar(1), 0)->GetRawAmpl(), 500);
  EXPECT_EQ(Plane().GetBarHitT('l', Plane().GetBar(2), 0), nullptr);
}

TEST_F(PlaneDecode, TimeWalkCorrection)
{
  Init();
  TOxScintPMT pmt(1, 0, 1, 0, 2.0);
  // The correction divides by the square root of the amplitude, so zero and negative amplitudes
  // return the time unchanged.
  EXPECT_EQ(Plane().TimeWalkCorrection(&pmt, 0, 7.0), 7.0);
  EXPECT_EQ(Plane().TimeWalkCorrection(&pmt, -1, 7.0), 7.0);
  // The expected value follows t - c * (1/sqrt(A) - 1/sqrt(1e10)) with c = 2: 2/sqrt(100) = 0.2
  // and 2/sqrt(1e10) = 2e-5. At A = 1e10 the two terms cancel and the time stays 7.
  EXPECT_NEAR(Plane().TimeWalkCorrection(&pmt, 100, 7.0), 7.0 - 0.2 + 2e-5, 1e-12);
  EXPECT_NEAR(Plane().TimeWalkCorrection(&pmt, 1e10, 7.0), 7.0, 1e-12);
}

TEST_F(PlaneDecode, ModuleOfUnknownKindIsTakenByItsPlace)
{
  // Only the rows for channels 4 to 7 lose their module kind, which is why the event below fires
  // right-hand channels.
  std::string text = Replace(PlaneSections("CV.tp.e"), "  1 3 4 7 1881", "  1 3 4 7 0");
  text = Replace(text, "  1 2 4 7 1877 0", "  1 2 4 7 0 0");
  Init(text);
  CaptureMessages messages;
  Process(Hits().Ref(0).RT(1, 300).RA(1, 300));
  EXPECT_EQ(Plane().GetNRtHits(), 1);
  EXPECT_EQ(Plane().GetNRaHits(), 1);
  const auto warnings = messages.OfLevel(kWarning);
  // Each of the two modules warns once, slot 2 first. The text is compared exactly, including its
  // spelling.
  ASSERT_EQ(warnings.size(), 2u) << messages.Text(kWarning);
  EXPECT_EQ(warnings[0].text, "\tUnkown Module 2 @ crate=1, slot=2");
}

TEST_F(PlaneDecode, BuildAllBarsMakesPartialHitsAndSummaries)
{
  Init();
  // bar 0: complete; bar 1: right ADC only; bar 2: one left TDC only
  Process(Hits().Ref(0).LT(0, 40).RT(0, 48).LA(0, 500).RA(0, 200).RA(1, 250).LT(2, 60));
  TClonesArray none("TOxTrack", 1);
  // BuildAllBars appends to the hits coarse processing already made, so the count taken here is
  // also the index of the new summary hit.
  const Int_t nmade = Plane().GetNHits();
  EXPECT_EQ(Plane().BuildAllBars(none), 1);
  EXPECT_EQ(Plane().GetNHits(), nmade + 1);
  // Bar 3 has no hits at all and leaves no partial record. The records come in bar order, bar 1
  // before bar 2.
  ASSERT_EQ(Plane().GetNPartHits(), 2);
  const TOxPartialHit* right = Plane().GetPartHit(0);
  EXPECT_EQ(right->GetBarNum(), 1);
  EXPECT_EQ(right->GetCaseNum(), 1);
  EXPECT_EQ(right->GetRa(), 150);
  EXPECT_EQ(right->GetRa_raw(), 250);
  const TOxPartialHit* left = Plane().GetPartHit(1);
  EXPECT_EQ(left->GetCaseNum(), 8);
  // Raw 60 gives 60 * 0.5 - 10 = 20 ns with the reference at 0.
  EXPECT_DOUBLE_EQ(left->GetLt(), 20);
  // no width cut and no offset: y = 2 ns * 0.15 m/ns; energy from the pedestal-corrected sqrt(400 * 100)
  const TOxScintHit* all = Plane().GetHit(nmade);
  EXPECT_NEAR(all->GetHitYPos(), 0.3, 1e-12);
  EXPECT_DOUBLE_EQ(all->GetHitEdep(), 200);
  EXPECT_EQ(Plane().FineProcess(none), 0);
}

TEST_F(PlaneDecode, NonPositiveAmplitudeLeavesTheSummaryFinite)
{
  Init();
  // Raw 90 is 10 below the pedestal, so the product of the amplitudes is negative and a plain
  // square root would give NaN.
  Process(Hits().Ref(0).LT(0, 40).RT(0, 48).LA(0, 500).RA(0, 90));
  TClonesArray none("TOxTrack", 1);
  Plane().BuildAllBars(none);
  const TOxScintHit* all = Plane().GetHit(Plane().GetNHits() - 1);
  EXPECT_EQ(all->GetHitEdep(), 0);
  EXPECT_TRUE(std::isfinite(all->GetHitYPos()));
}

TEST_F(PlaneDecode, PlaneWithoutDatabaseDecodesNothing)
{
  TOxScintPlane plane; // the dictionary's constructor
  TOxEvData evdata;
  Load(Hits().Ref(0).LT(0, 40).event, evdata);
  // An uninitialised plane answers a normal event with 0 decoded hits, whereas the event built
  // with 140 below gives -1.
  EXPECT_EQ(plane.Decode(evdata), 0);
  TClonesArray none("TOxTrack", 1);
  EXPECT_EQ(plane.CoarseProcess(none), 0);
  EXPECT_EQ(plane.GetBar(-1), nullptr);
  EXPECT_EQ(plane.GetBarHitT('l', nullptr), nullptr);
  TOxEvData scaler;
  TOxRawEvent event(140, 2);
  Load(event, scaler);
  EXPECT_EQ(plane.Decode(scaler), -1);
}
