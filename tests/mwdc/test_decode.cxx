// The group-fit chamber per event: plane decoding of hand-built raw
// events, wire-angle types and plane coordinates, hit coordinates, the
// chamber's tracking steps, output variables and the end-of-run table.

#include "GroupFitFixture.h"

#include "TOxGlobals.h"
#include "TOxTrack.h"
#include "TOxVar.h"
#include "TOxVarList.h"
#include "TOxVDCWire.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TMath.h"

#include <cmath>

using namespace GroupFitTest;

namespace {

// Gives each test its own scratch directory and chamber. The directory is declared first, so it
// outlives the chamber that was read from it.
struct DecodeSetup : public ::testing::Test {
  void SetUp() override
  {
    // Must come before Init: it writes the database and makes this directory the one Init reads.
    ChamberDB().Install(dir);
    // Swallows the log of Init only; it ends with SetUp, so a test that checks std::clog makes its
    // own capture.
    CaptureLog quiet;
    ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  }
  // Plane 0 is x1 and plane 1 is u1. In the raw events below, a second argument of 5 feeds x1, 6
  // feeds u1 and 3 is the reference of x1.
  TOxMWDCPlane* X() const { return gf.Plane(0); }
  TOxMWDCPlane* U() const { return gf.Plane(1); }

  TempDir dir{"gfdecode"};
  TestChamber gf;
};

} // namespace

// time = 0.5 raw - offset - reftime, reftime = -0.05 x the last reference hit
TEST_F(DecodeSetup, ReferenceOffsetAndWindow)
{
  RawEvent ev;
  ev.Hit(1, 3, 0, 100)
    .Hit(1, 3, 0, 120)  // reference: the last hit counts, -6 ns
    .Hit(1, 5, 0, 40)   // wire 0, offset 3: 20 - 3 + 6 = 23, outside [-10, 20]
    .Hit(1, 5, 1, 30)   // wire 1, offset 3: 15 - 3 + 6 = 18
    .Hit(1, 5, 20, 30); // a channel of no wire
  // The same event is decoded twice below, so only the status bit differs between the two results.
  const TOxEvData& data = ev.Load();
  EXPECT_EQ(gf->Decode(data), 0);
  ASSERT_EQ(X()->GetNRefHits(), 1);
  EXPECT_DOUBLE_EQ(X()->GetRefHit(0)->GetTime(), -6);
  EXPECT_EQ(X()->GetRefHit(0)->GetRawTime(), 120);
  EXPECT_DOUBLE_EQ(X()->GetRefTimeOf(0), 120);
  ASSERT_EQ(X()->GetNHits(), 1);
  const TOxMWDCHit* hit = X()->GetHit(0);
  EXPECT_EQ(hit->GetWireNum(), 1);
  EXPECT_DOUBLE_EQ(hit->GetTime(), 18);
  EXPECT_DOUBLE_EQ(hit->GetRefTime(), -6);
  EXPECT_DOUBLE_EQ(hit->GetOffset(), 3);
  EXPECT_TRUE(hit->IsDataValid());
  EXPECT_EQ(hit->GetTrackNumber(), -1);
  EXPECT_EQ(hit->GetLR(), TOxMWDCHit::kUnDef);
  // Both wire hits count, the rejected one included; the two reference hits and the hit on channel
  // 20 do not.
  EXPECT_EQ(X()->GetTotalHits(), 2);
  EXPECT_EQ(X()->GetRejectedHits(), 1);
  EXPECT_EQ(X()->AreRefChOkay(), -1);

  // The bit is set by default and applies the drift window. With it off, the hit at 23 ns on wire
  // 0 is kept as well and sorts before wire 1.
  gf->ResetBit(TOxMWDC::kIgnoreNegDrift);
  gf->Decode(data);
  ASSERT_EQ(X()->GetNHits(), 2) << "without the window every hit stays";
  EXPECT_DOUBLE_EQ(X()->GetHit(0)->GetTime(), 23);
  EXPECT_EQ(X()->GetTotalHits(), 4) << "counted over the object's life";
  EXPECT_EQ(X()->GetRejectedHits(), 1);
}

// The window includes its bounds; the ties below are exact in binary
// (120 x -0.05 rounds to -6 exactly).
TEST_F(DecodeSetup, WindowEdgesAreInside)
{
  RawEvent ev;
  ev.Hit(1, 3, 0, 120)  // reference -6
    .Hit(1, 5, 2, 28)   // wire 2, offset 0: 14 + 6 = 20, the upper edge
    .Hit(1, 5, 4, 29)   // 14.5 + 6 = 20.5
    .Hit(1, 6, 31, 400) // u plane, no reference: 200, its upper edge
    .Hit(1, 6, 30, 401) // 200.5
    .Hit(1, 6, 29, 0);  // 0
  gf->Decode(ev.Load());
  ASSERT_EQ(X()->GetNHits(), 1);
  EXPECT_EQ(X()->GetHit(0)->GetTime(), 20);
  // The channels of this plane run backwards: channel 31 is wire 0 and channel 29 is wire 2. Wire
  // 1, at 200.5 ns, is cut, so the second hit kept is wire 2.
  ASSERT_EQ(U()->GetNHits(), 2);
  EXPECT_EQ(U()->GetHit(0)->GetTime(), 200);
  EXPECT_EQ(U()->GetHit(1)->GetWireNum(), 2);
  // One from each plane: 20.5 ns in x and 200.5 ns in u.
  EXPECT_EQ(X()->GetRejectedHits() + U()->GetRejectedHits(), 2);
}

TEST_F(DecodeSetup, MissingReference)
{
  RawEvent ev;
  ev.Hit(1, 5, 1, 30);
  gf->Decode(ev.Load());
  ASSERT_EQ(X()->GetNHits(), 1);
  // 0.5 x 30 - 3 = 12: without a reference hit nothing is subtracted for it, and the hit is still
  // kept.
  EXPECT_DOUBLE_EQ(X()->GetHit(0)->GetTime(), 12) << "no reference time";
  EXPECT_EQ(X()->AreRefChOkay(), 0);
  // The reference channel keeps an entry even without data, so its validity has to be checked
  // before its time is used.
  EXPECT_FALSE(X()->GetRefHit(0)->IsDataValid());
  // A missing reference reads -2e35, unlike the -1e35 of a wire without hits.
  EXPECT_EQ(X()->GetRefTimeOf(0), -2e35);
}

TEST_F(DecodeSetup, SortFirstHitPerWireAndReversedChannels)
{
  // Loaded out of order on purpose, in wire as well as in time. Wire number is 31 minus channel,
  // so channel 16 gives wire 15.
  RawEvent ev;
  ev.Hit(1, 6, 16, 100) // wire 15
    .Hit(1, 6, 31, 60)  // wire 0, 30 ns
    .Hit(1, 6, 31, 24); // wire 0, 12 ns
  gf->Decode(ev.Load());
  ASSERT_EQ(U()->GetNHits(), 3);
  EXPECT_EQ(U()->GetHit(0)->GetWireNum(), 0);
  EXPECT_DOUBLE_EQ(U()->GetHit(0)->GetTime(), 12);
  EXPECT_DOUBLE_EQ(U()->GetHit(1)->GetTime(), 30);
  EXPECT_EQ(U()->GetHit(2)->GetWireNum(), 15);
  // The values per wire come from its earliest hit in time, here raw 24 or 12 ns, although raw 60
  // was loaded first.
  EXPECT_DOUBLE_EQ(U()->GetCorTimeOf(0), 12);
  EXPECT_DOUBLE_EQ(U()->GetRawTimeOf(0), 24);
  EXPECT_EQ(U()->GetNHitsOf(0), 2);
  // -1e35 marks a wire without a hit; the hit count of 0 says the same.
  EXPECT_EQ(U()->GetCorTimeOf(1), -1e35);
  EXPECT_EQ(U()->GetRawTimeOf(1), -1e35);
  EXPECT_EQ(U()->GetNHitsOf(1), 0);
  EXPECT_EQ(U()->GetNHitsOf(15), 1);
}

TEST_F(DecodeSetup, NonPhysicsEvents)
{
  // A normal event first, so that the plane holds a hit which the refused event has to clear.
  RawEvent good;
  good.Hit(1, 6, 31, 60);
  gf->Decode(good.Load());
  ASSERT_EQ(U()->GetNHits(), 1);
  for (uint32_t type : {0u, 15u, 17u}) {
    RawEvent ev(1, type);
    ev.Hit(1, 6, 31, 60);
    const TOxEvData& data = ev.Load();
    // The plane refuses the event with -1 but has already dropped its old hits, while the chamber
    // returns 0 for the same data. Only the first pass of the loop has an earlier hit to lose.
    EXPECT_EQ(U()->Decode(data), -1) << type;
    EXPECT_EQ(U()->GetNHits(), 0) << "cleared first";
    EXPECT_EQ(gf->Decode(data), 0);
  }
}

TEST(GroupFitGeometry, WireAngleTypes)
{
  struct Case {
    double degrees;
    TOxMWDCPlane::EPlaneType type;
  };
  // A type covers a band around its nominal angle: 85 and -55, 5 degrees off 90 and -60, still
  // match, while 100, 50 and -70, 10 degrees off a nominal angle, fall to kOchamber. The sign
  // counts: -60 is u, 60 is v, and -90 is not x.
  const std::vector<Case> cases = {
    {90, TOxMWDCPlane::kXchamber},  {85, TOxMWDCPlane::kXchamber},  {-55, TOxMWDCPlane::kUchamber},
    {-60, TOxMWDCPlane::kUchamber}, {60, TOxMWDCPlane::kVchamber},  {0, TOxMWDCPlane::kYchamber},
    {9.5, TOxMWDCPlane::kYchamber}, {30, TOxMWDCPlane::kOchamber},  {100, TOxMWDCPlane::kOchamber},
    {50, TOxMWDCPlane::kOchamber},  {-70, TOxMWDCPlane::kOchamber}, {-90, TOxMWDCPlane::kOchamber},
  };
  TOxMWDCPlane plane("p", "test", nullptr);
  for (const Case& c : cases) {
    plane.SetWAngleDeg(c.degrees);
    EXPECT_EQ(plane.GetPlaneType(), c.type) << c.degrees;
    EXPECT_DOUBLE_EQ(plane.GetWAngle(), c.degrees * TMath::Pi() / 180);
    // The setter in radians has to arrive at the same type as the one in degrees.
    plane.SetWAngle(c.degrees * TMath::Pi() / 180);
    EXPECT_EQ(plane.GetPlaneType(), c.type) << c.degrees << " in radians";
  }
}

TEST(GroupFitGeometry, PlaneCoordinates)
{
  struct Case {
    double degrees, x, y, expected;
  };
  const double s60 = std::sqrt(3.0) / 2;
  // The coordinate is x sin|a| - y cos(a), with the sign of the y term turned round for negative
  // a. For (1, 2), -60 degrees gives 0.866 + 1 = 1.866 and +60 gives 0.866 - 1 = -0.134.
  const std::vector<Case> cases = {
    {90, 1, 2, 1}, {-60, 1, 2, s60 + 0.5 * 2}, {60, 1, 2, s60 - 0.5 * 2}, {30, 1, 2, 0.5 - s60 * 2},
    {0, 1, 2, -2}, // at exactly 0 the angle's sign counts as positive
  };
  TOxMWDCPlane plane("p", "test", nullptr);
  for (const Case& c : cases) {
    plane.SetWAngleDeg(c.degrees);
    EXPECT_NEAR(plane.XYtoPlaneCoord(c.x, c.y), c.expected, 1e-15) << c.degrees;
    // The plane's position correction is projected like any point, so the same x and y must give
    // the same expected value.
    plane.SetXCorr(c.x);
    plane.SetYCorr(c.y);
    EXPECT_NEAR(plane.GetXYCorr(), c.expected, 1e-15) << c.degrees;
  }
}

TEST_F(DecodeSetup, HitCoordinates)
{
  TOxVDCWire* wire = X()->GetWire(4); // at -0.04 + 4 x 0.005 = -0.02
  struct Case {
    double time, slope;
    TOxMWDCHit::ELR lr;
    double expected;
    bool valid;
  };
  // linear conversion at 5e-5 m/ns
  const std::vector<Case> cases = {
    {160, 0, TOxMWDCHit::kL, -0.02 - 0.008, true},
    {160, 0, TOxMWDCHit::kR, -0.02 + 0.008, true},
    {240, 0, TOxMWDCHit::kR, -0.02 + 0.012, false},
    {200, 0, TOxMWDCHit::kR, -0.02 + 0.01, true},    // 0.01 itself is valid
    {-100, 0, TOxMWDCHit::kR, -0.02 + 0.005, true},  // the distance is a magnitude
    {160, 0.75, TOxMWDCHit::kL, -0.02 - 0.01, true}, // 0.01 along the plane, 0.008 across
  };
  for (const Case& c : cases) {
    TOxMWDCHit hit(X(), wire, 0, c.time, 0, 0, kTRUE);
    EXPECT_NEAR(hit.GetCoord(c.slope, c.lr, 0), c.expected, 1e-15) << c.time << " " << c.lr;
    EXPECT_EQ(hit.IsCoordValid(), c.valid) << c.time;
    // GetDist holds the distance along the plane as GetCoord last used it, so the sloped case
    // gives 0.01 and not 0.008.
    EXPECT_NEAR(hit.GetDist(), std::fabs(c.expected + 0.02), 1e-15);
  }
  // A fresh hit, since GetCoord leaves its distance and validity in the hit. The steps below share
  // this one and depend on their order.
  TOxMWDCHit hit(X(), wire, 0, 160, 0, 0, kTRUE);
  EXPECT_EQ(hit.GetCoord(0, TOxMWDCHit::kUnDef, 0), -0.02);
  EXPECT_TRUE(hit.IsCoordValid());
  EXPECT_EQ(hit.GetDist(), 0) << "kUnDef does not convert";
  hit.SetLR(TOxMWDCHit::kL);
  EXPECT_NEAR(hit.GetCoord(0, TOxMWDCHit::kNULL, 0), -0.028, 1e-15)
    << "kNULL: the hit's own choice";
  // 160 - 60 = 100 ns, which is 0.005 m to the left of the wire at -0.02.
  EXPECT_NEAR(hit.GetCoord(0, TOxMWDCHit::kL, 60), -0.025, 1e-15) << "t0 is subtracted";
  // The offset stays in the hit, so the same -0.025 now comes out with a t0 of 0.
  hit.SetScintOffset(60);
  EXPECT_NEAR(hit.GetCoord(0, TOxMWDCHit::kL, 0), -0.025, 1e-15) << "so is the scintillator offset";
  CaptureLog log;
  // A value outside the enumeration falls back to the wire position, logs the value and marks the
  // coordinate invalid.
  EXPECT_EQ(hit.GetCoord(0, TOxMWDCHit::ELR(3), 0), -0.02);
  EXPECT_EQ(log.Text(), "Fed bad LR coordinate 3\n");
  EXPECT_FALSE(hit.IsCoordValid());
  hit.FixLR(TOxMWDCHit::kR);
  EXPECT_TRUE(hit.IsLRFixed());
  hit.SetLR(TOxMWDCHit::kL);
  EXPECT_EQ(hit.GetLR(), TOxMWDCHit::kL) << "SetLR also changes a fixed hit";
  // Unfixing also forgets the side: the hit goes back to kUnDef, not to the kL set just before.
  hit.UnfixLR();
  EXPECT_FALSE(hit.IsLRFixed());
  EXPECT_EQ(hit.GetLR(), TOxMWDCHit::kUnDef);
}

TEST_F(DecodeSetup, TrackingEmptiesTheTrackArray)
{
  TClonesArray tracks("TOxTrack", 4);
  // Placement new into a slot is how a TClonesArray is filled; the array keeps the memory. The
  // track is there only to be removed.
  new (tracks[0]) TOxTrack(0.1, 0.2, 0.01, 0.02);
  gf->Clear();
  // -1e9 means that the step has not run since the last Clear; a step that has run leaves a time
  // of 0 or more.
  EXPECT_EQ(gf->GetCoarseProcTime(), -1e9);
  EXPECT_EQ(gf->CoarseTrack(tracks), 0);
  EXPECT_EQ(tracks.GetEntriesFast(), 0);
  EXPECT_GE(gf->GetCoarseProcTime(), 0);
  EXPECT_LT(gf->GetCoarseProcTime(), 1);
  new (tracks[0]) TOxTrack(0.1, 0.2, 0.01, 0.02);
  // With this bit FineTrack returns before it touches the array or its time, so the track from
  // above survives.
  gf->SetBit(TOxMWDC::kCoarseOnly);
  EXPECT_EQ(gf->FineTrack(tracks), 0);
  EXPECT_EQ(gf->GetFineProcTime(), -1e9);
  EXPECT_EQ(tracks.GetEntriesFast(), 1) << "coarse only: nothing done";
  gf->ResetBit(TOxMWDC::kCoarseOnly);
  EXPECT_EQ(gf->FineTrack(tracks), 0);
  EXPECT_EQ(tracks.GetEntriesFast(), 0);
  EXPECT_GE(gf->GetFineProcTime(), 0);
  EXPECT_EQ(gf->FindVertices(tracks), 0);
  gf->Clear();
  EXPECT_EQ(gf->GetFineProcTime(), -1e9);
  EXPECT_EQ(gf->GetNGroups(), 0);
  EXPECT_TRUE(gf->GetGroups().empty());
}

TEST_F(DecodeSetup, OutputVariables)
{
  RawEvent ev;
  ev.Hit(1, 3, 0, 120).Hit(1, 5, 1, 30).Hit(1, 5, 7, 20);
  gf->Decode(ev.Load());
  struct Var {
    const char* name;
    int len;
    double value; // of entry 0
  };
  // Lengths tell the kinds apart: 2 for values per hit, 16 for values per wire, 1 for single
  // values. Entry 0 of a per-hit array is the hit on wire 1 (15 - 3 + 6 = 18 ns, at -0.04 + 0.005
  // = -0.035 m), but entry 0 of a per-wire array is wire 0, which has no hit.
  const std::vector<Var> vars = {
    {"GF.mwdc.x1.nhit", 1, 2},
    {"GF.mwdc.x1.wire", 2, 1},
    {"GF.mwdc.x1.rawtime", 2, 30},
    {"GF.mwdc.x1.time", 2, 18},
    {"GF.mwdc.x1.dist", 2, 0},
    {"GF.mwdc.x1.track", 2, -1},
    {"GF.mwdc.x1.refchokay", 1, -1},
    {"GF.mwdc.x1.rawtimeof", 16, -1e35},
    {"GF.mwdc.x1.cortimeof", 16, -1e35},
    {"GF.mwdc.x1.reftimeof", 1, 120},
    {"GF.mwdc.x1.NumHitsof", 16, 0},
    {"GF.mwdc.x1.myref", 2, -6},
    {"GF.mwdc.x1.offset", 2, 3},
    {"GF.mwdc.x1.showercut", 2, 0},
    {"GF.mwdc.x1.verbyshower", 2, 0},
    {"GF.mwdc.x1.wirepos", 2, -0.035},
    {"GF.mwdc.x1.chi2", 2, 0},
    {"GF.mwdc.x1.cchi2", 2, 0},
    {"GF.mwdc.trackskipped", 1, 0},
    {"GF.mwdc.cproctime", 1, -1e9},
    {"GF.mwdc.fproctime", 1, -1e9},
    {"GF.mwdc.estngrp", 1, 0},
    {"GF.mwdc.estncall", 1, 0},
    {"GF.mwdc.ngrp", 1, 0},
    {"GF.mwdc.ncall", 1, 0},
  };
  for (const Var& v : vars) {
    const TOxVar* var = gOxVars->FindByName(v.name);
    ASSERT_NE(var, nullptr) << v.name;
    EXPECT_EQ(var->GetLen(), v.len) << v.name;
    EXPECT_DOUBLE_EQ(var->GetValue(0), v.value) << v.name;
  }
  // Per-wire arrays are indexed by wire number, so the two hits are found at entries 1 and 7.
  EXPECT_EQ(gOxVars->FindByName("GF.mwdc.x1.cortimeof")->GetValue(1), 18);
  EXPECT_EQ(gOxVars->FindByName("GF.mwdc.x1.NumHitsof")->GetValue(7), 1);
}

TEST_F(DecodeSetup, ScintillatorCorrection)
{
  RawEvent ev;
  ev.Hit(1, 3, 0, 120).Hit(1, 5, 1, 30).Hit(1, 6, 31, 60).Hit(1, 6, 30, 60);
  gf->Decode(ev.Load());
  // A value other than 0, so that the reset to 0 can be seen.
  X()->GetHit(0)->SetScintOffset(5);
  CaptureMessages messages;
  gf->SetScintCorrection();
  const auto warnings = messages.OfLevel(kWarning);
  // One warning for each decoded hit: one in x and two in u. The reference hit gives none.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].location, "TOxMWDC::SetScintCorrection()[GF.mwdc]");
  EXPECT_EQ(warnings[0].text, "No SetScintCorrection algorithm yet, set to 0 by default");
  EXPECT_EQ(X()->GetHit(0)->GetScintOffset(), 0);
}

TEST_F(DecodeSetup, EndOfRunTable)
{
  RawEvent ev;
  // Wire 0 comes to 23 ns and is rejected, wire 1 to 18 ns and is kept: hence 1 rejected of 2 in
  // the x1 row.
  ev.Hit(1, 3, 0, 120).Hit(1, 5, 0, 40).Hit(1, 5, 1, 30);
  gf->Decode(ev.Load());
  CaptureLog log;
  // Both streams are captured because the heading goes to std::clog and the rows to standard
  // output.
  testing::internal::CaptureStdout();
  gf->End();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string rule(75, '-');
  EXPECT_TRUE(log.Has("\n\nDrift Time Cuts\n" + rule +
                      "\nPlane   Rejected   Total     Min Drift  MaxDrift\n" + rule + "\n\n"))
    << log.Text();
  EXPECT_NE(out.find("x1\t       1       2\t-10.0\t20.0\t\nu1\t       0       0\t-10.0\t200.0\t\n"),
            std::string::npos)
    << out;

  gf->ResetBit(TOxMWDC::kIgnoreNegDrift);
  // Nested inside the first capture: it takes std::clog over from log, so the heading printed
  // earlier is not in it. The two end in reverse order, which gives std::clog its own buffer back.
  CaptureLog none;
  testing::internal::CaptureStdout();
  gf->End();
  const std::string out2 = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(none.Has("Drift Time Cuts"));
  EXPECT_EQ(out2.find("x1\t"), std::string::npos);
}

TEST_F(DecodeSetup, PrintAndDebug)
{
  CaptureLog log;
  // Captured only to keep the test output quiet; the check is on the log.
  testing::internal::CaptureStdout();
  gf->Print();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(log.Has("Number of Planes 2\n"));
  // The level set on the chamber is passed on to its planes.
  gf->SetDebug(2);
  EXPECT_EQ(X()->GetDebug(), 2);
  EXPECT_EQ(U()->GetDebug(), 2);
}

TEST(GroupFitChamber, StatusBitsClearOfROOT)
{
  // ROOT keeps bits 0-13 and 24-31 of the status word for itself
  for (UInt_t bit : {UInt_t(TOxMWDC::kIgnoreNegDrift), UInt_t(TOxMWDC::kCoarseOnly)}) {
    // The two masks cover bits 0-13 and 24-31, which leaves 14-23 for the chamber's own flags.
    EXPECT_EQ(bit & 0x3fffu, 0u);
    EXPECT_EQ(bit & 0xff000000u, 0u);
  }
  TOxMWDC gf("mwdc", "test");
  EXPECT_TRUE(gf.TestBit(TOxMWDC::kIgnoreNegDrift));
  EXPECT_FALSE(gf.TestBit(TOxMWDC::kCoarseOnly));
  EXPECT_FALSE(gf.IsZombie());
  // One of ROOT's own bits: it must survive the constructor setting the chamber's default flags.
  EXPECT_TRUE(gf.TestBit(TObject::kNotDeleted));
  EXPECT_STREQ(gf.Class()->GetName(), "TOxMWDC");
}

// The chamber empties the spectrometer's track array, so another tracking
// detector beside it would lose its tracks: Init says so, once.
TEST(GroupFitChamber, WarnsOnceAboutAnotherTrackingDetector)
{
  TempDir dir("gfwarn");
  ChamberDB().Install(dir);
  TestChamber gf;
  // Added before Init, which looks through the apparatus for other tracking detectors.
  auto* other = new TOxTrackingDetector("other", "another tracking detector");
  ASSERT_EQ(gf.app.AddDetector(other), 0); // the apparatus deletes it
  CaptureLog quiet;
  CaptureMessages messages;
  ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  const auto warnings = messages.OfLevel(kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("\"other\""), std::string::npos) << warnings[0].text;
  // Drops the first warning, so that the check below sees only what the second Init reports.
  messages.Clear();
  ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(messages.Text(kWarning).find("\"other\""), std::string::npos) << "only once";
}
