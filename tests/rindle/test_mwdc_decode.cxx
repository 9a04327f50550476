// Chamber decoding: reference times and their warnings, event number,
// hit-pattern filling, the hit-limit flag, Clear with and without "I",
// printing.

#include "ChamberFixture.h"
#include "CaptureMessages.h"

#include "Hit.h"
#include "Hitpattern.h"
#include "Projection.h"
#include "WirePlane.h"

#include "TClonesArray.h"
#include "TOxVar.h"
#include "TOxVarList.h"

using namespace Rindle;
using namespace RindleTest;

namespace {

// Places raw hits by crate, slot and channel, decodes them with a chamber built from the test
// database, and checks reference times, hit counts, hit-pattern bins, counters and printed text.
// SetUp initialises the chamber with the default keys; a test that needs other keys calls Init
// again on the same chamber. Decode clears before it decodes, so an event does not see the hits of
// the one before, while the tests of Clear run the two steps by hand.
class MWDCDecode : public ::testing::Test {
protected:
  void SetUp() override { Init(ChamberDB()); }
  // A failed ASSERT here leaves only this function. After a failure in SetUp the test body is
  // skipped, but a test that calls Init itself goes on.
  void Init(const ChamberDB& db)
  {
    db.Install(fDir);
    ASSERT_EQ(fChamber.Init(), TOxAnalysisObject::kOK);
  }
  Int_t Decode(RawEvent& ev)
  {
    fChamber->Clear();
    return fChamber->Decode(ev.Load());
  }
  WirePlane* Plane(const char* name) const { return fChamber->GetPlane(name); }

  // Declared before the chamber, so the directory is destroyed after it.
  TempDir fDir;
  TestChamber fChamber;
};

} // namespace

TEST_F(MWDCDecode, ReferenceTimesAndWarnings)
{
  // reference modules: 0 = 1/1/95, 1 = 1/2/95, 2 = 1/3/63 (100 ps), 3 = 1/4/95
  RawEvent ev(17);
  // 400 counts of 500 ps give the 200 ns expected for module 0.
  ev.Hit(1, 1, 95, 400);                                        // one hit: no warning
  // 1000 counts of 100 ps are 100 ns; taking the first hit instead would give 90 ns.
  ev.Hit(1, 3, 63, 900).Hit(1, 3, 63, 950).Hit(1, 3, 63, 1000); // three: the last counts
  ev.Hit(1, 4, 95, 10).Hit(1, 4, 95, 200);                      // two
  CaptureMessages messages;
  EXPECT_EQ(Decode(ev), 0);
  EXPECT_EQ(fChamber->GetEvNum(), 17);
  // The warnings are compared by position, so they must come in the order of the reference
  // modules. Module 0 has exactly one hit and adds none.
  const std::vector<std::string> expect = {"No hits on reference channel 95 module 1.",
                                           "3 hits on reference channel 63 module 2",
                                           "2 hits on reference channel 95 module 3"};
  const auto warnings = messages.OfLevel(kWarning);
  ASSERT_EQ(warnings.size(), expect.size()) << messages.Text(kWarning);
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_EQ(warnings[i].text, expect[i]);
    EXPECT_NE(warnings[i].location.find("Decode"), std::string::npos);
  }
  // Near 200 ns a float is rounded by up to 7.1e-15 s, hence the tolerance of 1e-14.
  EXPECT_NEAR(fChamber->GetRefTime(0), 200e-9, 1e-14); // stored as float
  EXPECT_EQ(fChamber->GetRefTime(1), Float_t(1e38));
  EXPECT_NEAR(fChamber->GetRefTime(2), 100e-9, 1e-14); // stored as float
  EXPECT_NEAR(fChamber->GetRefTime(3), 100e-9, 1e-14); // stored as float
  // the warnings come at every debug level
  EXPECT_EQ(fChamber->GetDebug(), 0);
}

TEST_F(MWDCDecode, ClearWithAndWithoutI)
{
  RawEvent ev;
  ev.Hit(1, 1, 95, 400).Hit(1, 2, 95, 300).Hit(1, 3, 63, 1000).Hit(1, 4, 95, 200);
  ev.Hit(1, 1, 3, 200).Hit(1, 1, 19, 210).Hit(1, 1, 35, 220); // u1, u1p, u2
  const TOxEvData& data = ev.Load();
  fChamber->Clear();
  fChamber->Decode(data);
  Projection* u = fChamber->GetProjection(kUPlane);
  const UInt_t bins = u->GetHitpattern()->GetBinsSet();
  ASSERT_GT(bins, 0u);
  ASSERT_EQ(Plane("u1")->GetNhits(), 1);
  for (const char* opt : {"I", "Init", "INIT"}) {
    fChamber->Clear(opt);
    EXPECT_EQ(Plane("u1")->GetNhits(), 1) << opt;
    EXPECT_EQ(u->GetHitpattern()->GetBinsSet(), bins) << opt;
    EXPECT_NEAR(fChamber->GetRefTime(0), 200e-9, 1e-14) << opt; // stored as float
    EXPECT_EQ(fChamber->GetFailNhits(), 0);
  }
  // "i" is not "I"
  for (const char* opt : {"i", "", static_cast<const char*>(nullptr)}) {
    // Decoding again gives each option something to clear; otherwise the second and third would
    // pass on an already empty chamber.
    fChamber->Decode(data);
    fChamber->Clear(opt);
    EXPECT_EQ(Plane("u1")->GetNhits(), 0);
    EXPECT_EQ(u->GetHitpattern()->GetBinsSet(), 0u);
    EXPECT_EQ(fChamber->GetRefTime(0), Float_t(1e38));
  }
}

TEST_F(MWDCDecode, CountersClearedEvenByClearI)
{
  // With a limit of 0 a single hit on u2 is already too many, so one decoded hit raises the
  // counter to 1.
  Init(ChamberDB().Set("CV.mwdc.u2.maxhits", "0"));
  RawEvent ev;
  ev.Hit(1, 1, 95, 400).Hit(1, 1, 35, 460); // u2 wire 3 at 192.75 ns
  fChamber->Clear();
  fChamber->Decode(ev.Load());
  EXPECT_EQ(fChamber->GetFailNhits(), 1);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.fail.nhits")->GetValue(0), 1);
  fChamber->Clear("I");
  EXPECT_EQ(fChamber->GetFailNhits(), 0);
  EXPECT_EQ(Plane("u2")->GetNhits(), 1); // the hits stay
}

TEST_F(MWDCDecode, HitPatternsFollowTheTrackingOption)
{
  RawEvent ev;
  ev.Hit(1, 1, 95, 400).Hit(1, 1, 3, 200);
  Decode(ev);
  EXPECT_GT(fChamber->GetProjection(kUPlane)->GetHitpattern()->GetBinsSet(), 0u);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.u.n_hits")->GetValue(0), 1);
  // The same event is decoded again: u1 must still hold its hit, and only the filling of the
  // pattern stops.
  Init(ChamberDB().Set("CV.mwdc.disable_tracking", "1"));
  Decode(ev);
  EXPECT_EQ(Plane("u1")->GetNhits(), 1);
  EXPECT_EQ(fChamber->GetProjection(kUPlane)->GetHitpattern()->GetBinsSet(), 0u);
}

TEST_F(MWDCDecode, PairsOnlyDropsUnpairedHits)
{
  // u1 wire 3 and a far u1p wire: no pair within the slope limit
  RawEvent ev;
  // Channel 16 + 14 is wire 14 of u1p, eleven wires away from wire 3.
  ev.Hit(1, 1, 95, 400).Hit(1, 1, 3, 200).Hit(1, 1, 16 + 14, 200);
  Decode(ev);
  // Bins set without the option show that the event can fill the pattern, so the 0 below is the
  // effect of pairsonly.
  const UInt_t withSingles = fChamber->GetProjection(kUPlane)->GetHitpattern()->GetBinsSet();
  EXPECT_GT(withSingles, 0u);
  Init(ChamberDB().Set("CV.mwdc.pairsonly", "1"));
  Decode(ev);
  EXPECT_EQ(fChamber->GetProjection(kUPlane)->GetHitpattern()->GetBinsSet(), 0u);
  // a close pair is entered
  RawEvent pair;
  // u1p wire 3 at 102.75 ns: its right position 0.2 mm from u1 wire 3's
  pair.Hit(1, 1, 95, 400).Hit(1, 1, 3, 200).Hit(1, 1, 16 + 3, 440);
  Decode(pair);
  EXPECT_GT(fChamber->GetProjection(kUPlane)->GetHitpattern()->GetBinsSet(), 0u);
}

TEST_F(MWDCDecode, PrintListsPlanesAndProjections)
{
  testing::internal::CaptureStdout();
  fChamber->Print("");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WirePlane:  #2 x2\t16 wires\tz = 0.56\n"), std::string::npos) << out;
  // a line end before the first projection only, without "v"
  EXPECT_NE(out.find("z = 0.56\n\nProjection:  u type=0"), std::string::npos) << out;
  // Found with one line end but not with two: without "v" no blank line separates the projections.
  EXPECT_NE(out.find("\nProjection:  v type=1"), std::string::npos);
  EXPECT_EQ(out.find("\n\nProjection:  v"), std::string::npos);
  testing::internal::CaptureStdout();
  fChamber->Print("v");
  const std::string verbose = testing::internal::GetCapturedStdout();
  EXPECT_NE(verbose.find("\n\nProjection:  x type=2"), std::string::npos);
}

TEST_F(MWDCDecode, DebugLevelReachesPlanesAndProjections)
{
  fChamber->SetDebug(2);
  EXPECT_EQ(Plane("v2")->GetDebug(), 2);
  EXPECT_EQ(fChamber->GetProjection(kXPlane)->GetDebug(), 2);
  CaptureMessages messages;
  // The level set above must survive a second Init, which writes these messages only after the
  // capture has begun.
  fChamber.Init();
  EXPECT_NE(messages.Text(kInfo).find("Loaded 9 planes"), std::string::npos)
    << messages.Text(kInfo);
  EXPECT_NE(messages.Text(kInfo).find("Partnering plane u1p with u1"), std::string::npos);
}
