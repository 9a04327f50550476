// Wire-plane decoding: drift times and positions against hand-computed
// values, reversed cabling, time cut, missing reference times, statistics,
// cross-talk flags, hit limit, simulated-data hits, partners.
//
// The test chamber (tests/data/rindle/db_CV.mwdc.dat): 16 wires of 10 mm,
// TDC offset of wire w = base + w ns, 500 ps TDCs except slot 3 (100 ps),
// drift window -20..300 ns, drift velocity 50 um/ns.

#include "ChamberFixture.h"
#include "CaptureMessages.h"

#include "FitCoord.h"
#include "Hit.h"
#include "Hitpattern.h"
#include "Projection.h"
#include "Road.h"
#include "TimeToDistConv.h"
#include "WirePlane.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TOxVar.h"
#include "TOxVarList.h"
#include "TMath.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Rindle;
using namespace RindleTest;

namespace {

constexpr Double_t ns = 1e-9;
constexpr Double_t kVdrift = 5e4; // m/s
// TDC offsets and reference times are stored in single precision: a few
// parts in 1e8 of a few hundred ns
constexpr Double_t kTimeTol = 3e-14;              // s
constexpr Double_t kDistTol = kTimeTol * kVdrift; // m

TOxVar* Var(const std::string& name)
{
  TOxVar* var = gOxVars->FindByName(name.c_str());
  EXPECT_NE(var, nullptr) << name;
  return var;
}

// reference hits of the test chamber: 200, 150, 100 and 100 ns
RawEvent& WithReferences(RawEvent& ev)
{
  return ev.Hit(1, 1, 95, 400).Hit(1, 2, 95, 300).Hit(1, 3, 63, 1000).Hit(1, 4, 95, 200);
}

class WirePlaneDecode : public ::testing::Test {
protected:
  void Init(const ChamberDB& db = ChamberDB())
  {
    db.Install(fDir);
    ASSERT_EQ(fChamber.Init(), TOxAnalysisObject::kOK);
  }
  void Decode(RawEvent& ev)
  {
    fChamber->Clear();
    fChamber->Decode(ev.Load());
  }
  WirePlane* Plane(const char* name) const { return fChamber->GetPlane(name); }
  static const Hit* HitAt(const WirePlane* wp, Int_t i)
  {
    return static_cast<const Hit*>(wp->GetHits()->At(i));
  }

  TempDir fDir;
  TestChamber fChamber;
};

} // namespace

TEST_F(WirePlaneDecode, DriftTimeAndPositions)
{
  Init();
  RawEvent ev;
  // u1 wire 3: 200 ns + 103 ns - (200 + 0.5) x 0.5 ns = 202.75 ns
  // x1 wire 9 (second module of slot 3, 100 ps): 100 + 189 - 500.5 x 0.1 = 238.95 ns
  // x2 wire 4 (no reference channel): 0 + 264 - 10.5 x 0.5 = 258.75 ns
  WithReferences(ev).Hit(1, 1, 3, 200).Hit(1, 3, 9, 500).Hit(1, 4, 20, 10);
  Decode(ev);
  struct Expect {
    const char* plane;
    Int_t wire;
    UInt_t raw;
    Double_t time, wirepos;
  };
  const std::vector<Expect> cases = {
    {"u1", 3, 200, 202.75 * ns, -0.075 + 3 * 0.01},
    {"x1", 9, 500, 238.95 * ns, -0.075 + 9 * 0.01},
    {"x2", 4, 10, 258.75 * ns, -0.075 + 0.002 + 4 * 0.01}, // plane origin x = 2 mm on the x axis
  };
  for (const Expect& e : cases) {
    const WirePlane* wp = Plane(e.plane);
    ASSERT_EQ(wp->GetNhits(), 1) << e.plane;
    const Hit* h = HitAt(wp, 0);
    EXPECT_EQ(h->GetWireNum(), e.wire) << e.plane;
    EXPECT_EQ(h->GetRawTDC(), e.raw) << e.plane;
    EXPECT_NEAR(h->GetDriftTime(), e.time, kTimeTol) << e.plane;
    EXPECT_NEAR(h->GetWirePos(), e.wirepos, 1e-12) << e.plane;
    const Double_t d = e.time * kVdrift;
    EXPECT_NEAR(h->GetDriftDist(), d, kDistTol) << e.plane;
    EXPECT_NEAR(h->GetPosL(), e.wirepos - d, kDistTol) << e.plane;
    EXPECT_NEAR(h->GetPosR(), e.wirepos + d, kDistTol) << e.plane;
    EXPECT_EQ(h->GetResolution(), 2e-4);
    EXPECT_EQ(h->GetWirePlane(), wp);
  }
  // channels with data outside a module's range: x1's first module sees
  // channel 9, both x1 modules see reference channel 63; x1p sees channels
  // 20 and 95 of slot 4, x2 channel 95
  EXPECT_EQ(Plane("x1")->GetNmiss(), 3u);
  EXPECT_EQ(Plane("x1p")->GetNmiss(), 2u);
  EXPECT_EQ(Plane("x2")->GetNmiss(), 1u);
  EXPECT_EQ(Plane("u2")->GetNhits(), 0);
}

TEST_F(WirePlaneDecode, ReversedModuleKeepsWireOrder)
{
  Init();
  // v1p: slot 2 channels 31..16 are wires 0..15 (offsets 160 + wire)
  RawEvent ev;
  WithReferences(ev).Hit(1, 2, 16, 100).Hit(1, 2, 20, 100).Hit(1, 2, 31, 100);
  Decode(ev);
  const WirePlane* wp = Plane("v1p");
  ASSERT_EQ(wp->GetNhits(), 3);
  const std::vector<Int_t> wires = {0, 11, 15};
  for (Int_t i = 0; i < 3; ++i) {
    const Hit* h = HitAt(wp, i);
    EXPECT_EQ(h->GetWireNum(), wires[i]);
    EXPECT_NEAR(h->GetDriftTime(), (150 + 160 + wires[i] - 100.5 * 0.5) * ns, kTimeTol);
    EXPECT_NEAR(h->GetWirePos(), -0.070 + 0.01 * wires[i], 1e-12);
  }
  TOxVar* sorted = Var("CV.mwdc.v1p.sorted");
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(sorted->GetValue(0), 1);
}

TEST_F(WirePlaneDecode, TimeCutWindowIsOpenAtBothEnds)
{
  // x2 (no reference channel) on a TDC of resolution 0 with offset w ns on
  // wire w: its drift time is exactly the offset, 0 on wire 0
  std::string offsets;
  for (int w = 0; w < 16; ++w)
    offsets += std::to_string(w) + " ";
  Init(ChamberDB()
         .Set("CV.mwdc.drift.min", "0")
         .Set("CV.mwdc.drift.max", "10")
         .Set("CV.mwdc.x2.tdc.offsets", offsets)
         .Append("CV.mwdc.cratemap =\n 1 1 4 1877 500 96\n 1 3 3 1875 100 64\n 1 4 4 1877 0 96\n"));
  RawEvent ev;
  // x2 is slot 4 channels 16-31
  WithReferences(ev).Hit(1, 4, 16, 7).Hit(1, 4, 17, 7).Hit(1, 4, 25, 7).Hit(1, 4, 27, 7);
  Decode(ev);
  const WirePlane* wp = Plane("x2");
  ASSERT_EQ(wp->GetNhits(), 2);
  EXPECT_EQ(HitAt(wp, 0)->GetWireNum(), 1);
  EXPECT_EQ(HitAt(wp, 1)->GetWireNum(), 9);
  EXPECT_EQ(wp->GetNrej(), 2u); // wire 0 at 0 ns, wire 11 at 11 ns
  EXPECT_NEAR(HitAt(wp, 0)->GetDriftTime(), 1 * ns, kTimeTol);
}

TEST_F(WirePlaneDecode, NoTimeCutKeepsEveryHit)
{
  // u1 wire w: 300 + w - (v + 0.5)/2 ns: -0.25, -8.75 and 10.25 ns
  Init(ChamberDB()
         .Set("CV.mwdc.timecut", "0")
         .Set("CV.mwdc.drift.min", "0")
         .Set("CV.mwdc.drift.max", "10"));
  RawEvent ev;
  WithReferences(ev).Hit(1, 1, 0, 600).Hit(1, 1, 2, 621).Hit(1, 1, 4, 587);
  Decode(ev);
  EXPECT_EQ(Plane("u1")->GetNhits(), 3);
  EXPECT_EQ(Plane("u1")->GetNrej(), 0u);
  // a negative drift time converts to no drift distance
  EXPECT_EQ(HitAt(Plane("u1"), 1)->GetDriftDist(), 0);
}

TEST_F(WirePlaneDecode, MissingReferenceTimeRejectsTheModulesHits)
{
  // without a cut the hits would pass with times near 1e38
  for (const char* timecut : {"1", "0"}) {
    Init(ChamberDB().Set("CV.mwdc.timecut", timecut));
    RawEvent ev;
    ev.Hit(1, 1, 95, 400).Hit(1, 3, 63, 1000).Hit(1, 4, 95, 200); // none on slot 2
    ev.Hit(1, 2, 3, 100).Hit(1, 2, 3, 120).Hit(1, 2, 40, 100).Hit(1, 1, 3, 200);
    CaptureMessages messages;
    Decode(ev);
    EXPECT_EQ(Plane("v1")->GetNhits(), 0) << timecut;
    EXPECT_EQ(Plane("v1")->GetNnoRef(), 2u);
    EXPECT_EQ(Plane("v2")->GetNhits(), 0);
    EXPECT_EQ(Plane("v2")->GetNnoRef(), 1u);
    EXPECT_EQ(Plane("v1")->GetNrej(), 0u);
    EXPECT_EQ(Plane("u1")->GetNhits(), 1);
    EXPECT_EQ(Var("CV.mwdc.v1.nnoref")->GetValue(0), 2);
  }
}

TEST_F(WirePlaneDecode, StatisticsAndCrosstalkFlags)
{
  Init();
  // u2: slot 1 channels 32-47 = wires 0-15, offset 220 + wire, reference
  // 200 ns.  Wires 5, 5, 6, 9, 10, 11; the two hits of wire 5 arrive late
  // one first, so the plane has to sort.
  RawEvent ev;
  WithReferences(ev)
    .Hit(1, 1, 37, 450) // wire 5: 425 - 225.25 = 199.75 ns
    .Hit(1, 1, 37, 500) // wire 5: 425 - 250.25 = 174.75 ns
    .Hit(1, 1, 38, 460)
    .Hit(1, 1, 41, 460)
    .Hit(1, 1, 42, 460)
    .Hit(1, 1, 43, 460);
  Decode(ev);
  const WirePlane* wp = Plane("u2");
  ASSERT_EQ(wp->GetNhits(), 6);
  const std::vector<Int_t> wires = {5, 5, 6, 9, 10, 11};
  const std::vector<Int_t> cl = {0, 1, 1, 1, 1, 1}, multi = {1, 1, 0, 0, 0, 0};
  for (Int_t i = 0; i < 6; ++i) {
    EXPECT_EQ(HitAt(wp, i)->GetWireNum(), wires[i]) << i;
    // the flags are published, not read through accessors
    EXPECT_EQ(Var("CV.mwdc.u2.hit.iscl")->GetValue(i), cl[i]) << i;
    EXPECT_EQ(Var("CV.mwdc.u2.hit.ismulti")->GetValue(i), multi[i]) << i;
  }
  EXPECT_NEAR(HitAt(wp, 0)->GetDriftTime(), 174.75 * ns, kTimeTol);
  EXPECT_NEAR(Var("CV.mwdc.u2.hit.tdiff")->GetValue(1), 25 * ns, kTimeTol);
  EXPECT_EQ(Var("CV.mwdc.u2.hit.tdiff")->GetValue(0), 0);
  struct Stat {
    const char* var;
    Double_t value;
  };
  for (const Stat& s : std::vector<Stat>{{"sorted", 0},
                                         {"nwhit", 5},
                                         {"nmulti", 1},
                                         {"maxmul", 2},
                                         {"ncl", 2},
                                         {"ndbl", 5},
                                         {"maxclsiz", 3},
                                         {"nhits", 6},
                                         {"nrej", 0}}) {
    TOxVar* var = Var(std::string("CV.mwdc.u2.") + s.var);
    ASSERT_NE(var, nullptr) << s.var;
    EXPECT_EQ(var->GetValue(0), s.value) << s.var;
  }
  // statistics are per event
  fChamber->Clear();
  EXPECT_EQ(wp->GetNhits(), 0);
  EXPECT_EQ(Var("CV.mwdc.u2.maxclsiz")->GetValue(0), 0);
  EXPECT_EQ(Var("CV.mwdc.u2.nwhit")->GetValue(0), 0);
}

// The hit records are reused from event to event: a busy event, more hits
// than the plane's array first holds and out of order, then a quiet one
// must each show their own hits only. A second decoding without a clear
// appends.
TEST_F(WirePlaneDecode, BusyThenQuietEventsAndDecodingAgain)
{
  Init();
  // u2: wires 0-15 on slot 1 channels 32-47, offset 220 + wire, reference
  // 200 ns; raw r gives 420 + wire - (r + 0.5) x 0.5 ns
  auto time = [](Int_t wire, UInt_t raw) { return (420 + wire - (raw + 0.5) * 0.5) * ns; };
  RawEvent busy;
  WithReferences(busy);
  for (Int_t wire = 0; wire < 16; ++wire)
    for (UInt_t raw : {450u, 460u, 470u})
      busy.Hit(1, 1, 32 + wire, raw);
  Decode(busy);
  const WirePlane* wp = Plane("u2");
  ASSERT_EQ(wp->GetNhits(), 48);
  EXPECT_EQ(Var("CV.mwdc.u2.sorted")->GetValue(0), 0); // later raw values are earlier times
  for (Int_t i = 0; i < 48; ++i) {
    const Int_t wire = i / 3;
    const UInt_t raw = 470 - 10 * (i % 3);
    EXPECT_EQ(HitAt(wp, i)->GetWireNum(), wire) << i;
    EXPECT_EQ(HitAt(wp, i)->GetRawTDC(), raw) << i;
    EXPECT_NEAR(HitAt(wp, i)->GetDriftTime(), time(wire, raw), kTimeTol) << i;
  }
  RawEvent quiet;
  WithReferences(quiet).Hit(1, 1, 39, 460);
  const TOxEvData& data = quiet.Load();
  Decode(quiet);
  ASSERT_EQ(wp->GetNhits(), 1);
  EXPECT_EQ(Var("CV.mwdc.u2.nhits")->GetValue(0), 1);
  EXPECT_EQ(Var("CV.mwdc.u2.sorted")->GetValue(0), 1);
  EXPECT_EQ(HitAt(wp, 0)->GetWireNum(), 7);
  EXPECT_NEAR(HitAt(wp, 0)->GetDriftTime(), time(7, 460), kTimeTol);
  EXPECT_EQ(Var("CV.mwdc.u2.hit.ismulti")->GetValue(0), 0);
  EXPECT_EQ(Var("CV.mwdc.u2.hit.iscl")->GetValue(0), 0);
  EXPECT_EQ(wp->GetHits()->At(1), nullptr);
  // again without a clear: the same hit once more, after the first
  EXPECT_EQ(Plane("u2")->Decode(data), 2);
  ASSERT_EQ(wp->GetNhits(), 2);
  for (Int_t i = 0; i < 2; ++i) {
    EXPECT_EQ(HitAt(wp, i)->GetWireNum(), 7);
    EXPECT_NEAR(HitAt(wp, i)->GetDriftTime(), time(7, 460), kTimeTol);
  }
}

TEST_F(WirePlaneDecode, HitLimitNegatesTheCountAndKeepsTheHits)
{
  Init(ChamberDB().Set("CV.mwdc.x2.maxhits", "2"));
  RawEvent ev;
  WithReferences(ev).Hit(1, 4, 17, 10).Hit(1, 4, 18, 10).Hit(1, 4, 19, 10);
  const TOxEvData& data = ev.Load();
  fChamber->Clear();
  EXPECT_EQ(Plane("x2")->Decode(data), -3);
  EXPECT_EQ(Plane("x2")->GetNhits(), 3);
  fChamber->Clear();
  fChamber->Decode(data);
  EXPECT_EQ(fChamber->GetFailNhits(), 1);
  EXPECT_EQ(Plane("x2")->GetNhits(), 3);
  EXPECT_EQ(fChamber->GetProjection(kXPlane)->GetHitpattern()->GetBinsSet(), 0u); // not filled
  // two hits are within the limit
  RawEvent ok;
  WithReferences(ok).Hit(1, 4, 17, 10).Hit(1, 4, 18, 10);
  fChamber->Clear();
  fChamber->Decode(ok.Load());
  EXPECT_EQ(fChamber->GetFailNhits(), 0);
}

TEST_F(WirePlaneDecode, SimulatedDataMakesMCHits)
{
  Init(ChamberDB().Set("CV.mwdc.MCdata", "1"));
  RawEvent ev;
  WithReferences(ev).Hit(1, 1, 3, 200);
  Decode(ev);
  const WirePlane* wp = Plane("u1");
  ASSERT_EQ(wp->GetNhits(), 1);
  EXPECT_EQ(wp->GetHits()->GetClass()->GetName(), std::string("Rindle::MCHit"));
  const auto* mc = dynamic_cast<const MCHit*>(wp->GetHits()->At(0));
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc->fMCTrack, nullptr);
  TOxVar* mcpos = Var("CV.mwdc.u1.mcpos");
  ASSERT_NE(mcpos, nullptr);
  EXPECT_EQ(mcpos->GetValue(0), 0);
  EXPECT_NEAR(Var("CV.mwdc.u1.hit.time")->GetValue(0), 202.75 * ns, kTimeTol);
}

TEST_F(WirePlaneDecode, DatabaseValuesAndConverter)
{
  Init(ChamberDB()
         .Set("CV.mwdc.x2.ttd.converter", "Rindle::TanhFitTTD")
         .Set("CV.mwdc.x2.ttd.param", "5e4 4e-3 0 1e-9")
         .Set("CV.mwdc.x2.required", "1")
         .Set("CV.mwdc.x2.description", "\"last x plane\""));
  const WirePlane* x2 = Plane("x2");
  EXPECT_EQ(x2->GetTTDConv()->GetNparam(), 4u);
  EXPECT_EQ(x2->GetTTDConv()->GetParameter(3), 1e-9);
  EXPECT_TRUE(x2->IsRequired());
  EXPECT_STREQ(x2->GetTitle(), "last x plane");
  EXPECT_FALSE(Plane("x1")->IsRequired());
  EXPECT_STREQ(Plane("x1")->GetTitle(), "x1");
  EXPECT_EQ(x2->GetType(), kXPlane);
  EXPECT_NEAR(x2->GetMinTime(), -20 * ns, 1e-20);
  EXPECT_NEAR(x2->GetMaxTime(), 300 * ns, 1e-20);
  EXPECT_EQ(x2->GetMaxHits(), kMaxUInt);
  EXPECT_DOUBLE_EQ(x2->GetMaxLRdist(), 0.01);
  EXPECT_DOUBLE_EQ(x2->GetCoordOffset(), 0.002);
  EXPECT_DOUBLE_EQ(x2->GetMaxSlope(), 0.34); // the projection's
  EXPECT_EQ(x2->GetProjection(), fChamber->GetProjection(kXPlane));
  // a plane without limits
  Init(ChamberDB().Remove("CV.mwdc.drift.min").Remove("CV.mwdc.drift.max"));
  EXPECT_EQ(Plane("u1")->GetMinTime(), -1e38);
  EXPECT_EQ(Plane("u1")->GetMaxTime(), 1e38);
}

TEST_F(WirePlaneDecode, PartnersAndFitCoordinates)
{
  Init();
  WirePlane* u1 = Plane("u1");
  WirePlane* u1p = Plane("u1p");
  EXPECT_EQ(u1->GetPartner(), u1p);
  EXPECT_EQ(u1p->GetPartner(), u1);
  u1p->SetPartner(nullptr);
  EXPECT_EQ(u1->GetPartner(), nullptr);
  EXPECT_EQ(u1p->GetPartner(), nullptr);
  u1->SetPartner(u1p);
  EXPECT_EQ(u1p->GetPartner(), u1);

  RawEvent ev;
  WithReferences(ev).Hit(1, 1, 3, 200);
  Decode(ev);
  Hit* hit = static_cast<Hit*>(u1->GetHits()->At(0));
  Road road(fChamber->GetProjection(kUPlane));
  FitCoord* fc = u1->AddFitCoord(FitCoord(hit, &road, hit->GetPosR(), -0.03, 0.1, -0.031, 0.09, 2));
  ASSERT_EQ(u1->GetNcoords(), 1);
  EXPECT_NEAR(fc->GetResidual(), -0.03 - hit->GetPosR(), 1e-15);
  EXPECT_NEAR(fc->GetTrackDist(), -0.03 - hit->GetWirePos(), 1e-15);
  EXPECT_NEAR(fc->Get3DTrkResid(), -0.031 - hit->GetPosR(), 1e-15);
  EXPECT_NEAR(Var("CV.mwdc.u1.coord.time")->GetValue(0), 202.75 * ns, kTimeTol);
  EXPECT_EQ(Var("CV.mwdc.u1.coord.rank")->GetValue(0), 2);
  fChamber->Clear();
  EXPECT_EQ(u1->GetNcoords(), 0);
}

TEST(WirePlaneDeath, UnlinkingAOneSidedPartnerAsserts)
{
  TempDir dir;
  ChamberDB().Install(dir);
  TestChamber c;
  ASSERT_EQ(c.Init(), TOxAnalysisObject::kOK);
  WirePlane* u1 = c->GetPlane("u1");
  WirePlane* u2 = c->GetPlane("u2");
  // u2 names u1 as partner, but u1 points to u1p
  u2->SetPartner(u1);
  EXPECT_DEATH(c->GetPlane("u1p")->SetPartner(nullptr), "this == fPartner->fPartner");
}
