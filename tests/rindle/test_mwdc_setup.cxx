// Chamber set-up: crate map, planes, reference channels, partners, angle
// checks, projection geometry, event-display option, repeated and failed
// initialisation, and a table of bad databases with message and status.

#include "ChamberFixture.h"
#include "CaptureMessages.h"

#include "Hitpattern.h"
#include "Projection.h"
#include "Road.h"
#include "WirePlane.h"

#include "TBits.h"
#include "TClonesArray.h"
#include "TMath.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include <functional>

using namespace Rindle;
using namespace RindleTest;

namespace {

// Initialises chambers from generated databases and checks what the set-up leaves behind: plane
// order, detector maps, reference channels, partners, geometry, options and global variables. The
// fixture's Init writes a database into fDir and initialises the same chamber again, so tests that
// call it repeatedly also check that nothing stale remains from the set-up before. The tables of
// bad databases work the other way round: a row edits one default database, and a new chamber must
// fail with the row's status and message. The final test takes the sample database instead of a
// generated one.
class MWDCSetup : public ::testing::Test {
protected:
  // Returns the status instead of asserting it, because several tests expect the initialisation to
  // fail.
  TOxAnalysisObject::EStatus Init(const ChamberDB& db = ChamberDB())
  {
    db.Install(fDir);
    return fChamber.Init();
  }
  // Init replaces the planes, so a pointer obtained here must be looked up again after the next
  // Init.
  WirePlane* Plane(const char* name) const { return fChamber->GetPlane(name); }
  Projection* Proj(EProjType type) const { return fChamber->GetProjection(type); }

  TempDir fDir;
  TestChamber fChamber;
};

} // namespace

TEST_F(MWDCSetup, PlanesSortedByZAndNumberedPerProjection)
{
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  std::vector<std::string> names;
  for (const WirePlane* wp : fChamber->GetListOfPlanes())
    names.push_back(wp->GetName());
  EXPECT_EQ(names,
            (std::vector<std::string>{"u1", "u1p", "v1", "v1p", "x1", "x1p", "u2", "v2", "x2"}));
  struct Expect {
    EProjType type;
    std::vector<std::string> planes;
  };
  for (const Expect& e : std::vector<Expect>{{kUPlane, {"u1", "u1p", "u2"}},
                                             {kVPlane, {"v1", "v1p", "v2"}},
                                             {kXPlane, {"x1", "x1p", "x2"}}}) {
    const Projection* proj = Proj(e.type);
    ASSERT_EQ(proj->GetNplanes(), 3u);
    for (UInt_t i = 0; i < 3; ++i) {
      EXPECT_EQ(proj->GetPlane(i)->GetName(), e.planes[i]);
      // The number counts within the projection, not within the chamber: u2 is seventh in the list
      // above but has number 2 in the u projection.
      EXPECT_EQ(proj->GetPlane(i)->GetPlaneNum(), i);
      EXPECT_EQ(proj->GetPlane(i)->GetType(), e.type);
    }
    // Bit i stands for a set of hit planes written in binary. With three planes 7 = 111 is the set
    // with no plane missing, the only one allowed when maxmiss is 0.
    EXPECT_TRUE(proj->GetPlaneCombos()->TestBitNumber(7));
    EXPECT_EQ(proj->GetPlaneCombos()->CountBits(), 1u); // maxmiss 0
  }
  EXPECT_EQ(Proj(kUPlane)->GetPrefix(), std::string("CV.mwdc.u."));
  EXPECT_EQ(Plane("u1")->GetPrefix(), std::string("CV.mwdc.u1."));
}

TEST_F(MWDCSetup, CrateMapOverridesAndEmptyRows)
{
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  // slot 3 is overridden by the later row as a 1875 (100 ps); row "1 9 8"
  // covers no slot
  const TOxDetMap::Module* x1 = Plane("x1")->GetDetMap()->GetModule(0);
  EXPECT_EQ(x1->model, 1875);
  EXPECT_DOUBLE_EQ(x1->resolution, 100e-12);
  EXPECT_TRUE(x1->IsTDC());
  const TOxDetMap::Module* u1 = Plane("u1")->GetDetMap()->GetModule(0);
  EXPECT_EQ(u1->model, 1877);
  EXPECT_DOUBLE_EQ(u1->resolution, 500e-12);
  // the crate map is gone after Init: look-ups answer 0 and store 0
  TOxDetMap::Module m;
  // Crate 1, slot 1 holds u1's module, so it was in the map during Init. The model and resolution
  // start nonzero to show that the look-ups really write 0 into them.
  m.crate = 1;
  m.slot = 1;
  m.model = 42;
  m.resolution = 1;
  EXPECT_EQ(fChamber->LoadDAQmodel(&m), 0u);
  EXPECT_EQ(m.model, 0);
  EXPECT_EQ(fChamber->LoadDAQresolution(&m), 0);
  EXPECT_EQ(m.resolution, 0);
  EXPECT_EQ(fChamber->GetDAQnchan(&m), 0u);
}

TEST(CrateMapRecords, KeyEqualityCopyAndPrint)
{
  CSpair a(3, 7), b(3, 7), c(3, 8);
  // m has the same crate and slot as a and b; n starts with different values in its fields, so
  // that the copy below is visible in each of them.
  DAQmodule m(3, 7, 1877, 5e-10, 96), n(1, 1, 0, 0, 0);
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_TRUE(a.IsEqual(&m)); // a module is a key too
  EXPECT_FALSE(a.IsEqual(&c));
  // Equal keys must have equal hashes, or a look-up by a plain crate and slot pair could miss the
  // stored module.
  EXPECT_EQ(a.Hash(), m.Hash());
  EXPECT_NE(a.Hash(), c.Hash());
  // An object that is not a crate and slot pair must compare unequal rather than be read as one.
  TObject plain;
  EXPECT_FALSE(a.IsEqual(&plain));
  // Copy writes into its argument: n takes the values of m.
  m.Copy(n);
  EXPECT_EQ(n.fCrate, 3);
  EXPECT_EQ(n.fSlot, 7);
  EXPECT_EQ(n.fModel, 1877u);
  EXPECT_EQ(n.fResolution, 5e-10);
  EXPECT_EQ(n.fNchan, 96u);
  testing::internal::CaptureStdout();
  m.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DAQmodule:  crate = 3 slot = 7 model = 1877 res = 5e-10 nchan = 96\n");
}

TEST_F(MWDCSetup, ReferenceModulesSharedBySlot)
{
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  // planes in database order: u1 (1/1/95), v1 (1/2/95), x1 (1/3/63, both
  // modules), x1p (1/4/95); u1p, v1p, u2 and v2 share; x2 has none
  const TOxDetMap* refs = fChamber->GetRefMap();
  ASSERT_EQ(refs->GetSize(), 4u);
  // Crate, slot and channel of each reference, in the order in which the planes first ask for
  // them. A plane using a slot already listed adds no entry.
  const UInt_t expect[4][3] = {{1, 1, 95}, {1, 2, 95}, {1, 3, 63}, {1, 4, 95}};
  for (UInt_t i = 0; i < 4; ++i) {
    const TOxDetMap::Module* r = refs->GetModule(i);
    EXPECT_EQ(r->crate, expect[i][0]);
    EXPECT_EQ(r->slot, expect[i][1]);
    // A reference module covers a single channel, so both ends of its range are the same.
    EXPECT_EQ(r->lo, expect[i][2]);
    EXPECT_EQ(r->hi, expect[i][2]);
    // The first logical channel equals the module's index, which is also the index of its
    // reference time.
    EXPECT_EQ(r->first, i);
    EXPECT_TRUE(r->IsTDC());
    EXPECT_DOUBLE_EQ(r->resolution, i == 2 ? 100e-12 : 500e-12);
  }
  // The refindex of a data module is its place in the reference map. Both modules of x1 sit in
  // slot 3 and share index 2, and -1 marks a module without a reference.
  struct Ref {
    const char* plane;
    UInt_t module;
    Int_t refindex;
  };
  for (const Ref& r : std::vector<Ref>{{"u1", 0, 0},
                                       {"u1p", 0, 0},
                                       {"u2", 0, 0},
                                       {"v1p", 0, 1},
                                       {"x1", 0, 2},
                                       {"x1", 1, 2},
                                       {"x1p", 0, 3},
                                       {"x2", 0, -1}})
    EXPECT_EQ(Plane(r.plane)->GetDetMap()->GetModule(r.module)->refindex, r.refindex) << r.plane;
  EXPECT_EQ(fChamber->GetNrefTimes(), 4u);
  // Nothing has been decoded yet, so the stored time is the float nearest to 1e38. An index out of
  // range gives the double 1e38 instead, which is why the next two checks have no conversion.
  EXPECT_EQ(fChamber->GetRefTime(0), Float_t(1e38));
  EXPECT_EQ(fChamber->GetRefTime(4), 1e38);
  // kMaxUInt is what a refindex of -1 becomes when converted to unsigned, so a channel without a
  // reference also ends up here.
  EXPECT_EQ(fChamber->GetRefTime(kMaxUInt), 1e38);
}

TEST_F(MWDCSetup, NameToType)
{
  struct Case {
    const char* name;
    EProjType type;
  };
  // One letter in either case names a type. Null, an empty string, another letter or a longer name
  // gives kUndefinedType, and null must not be read.
  for (const Case& c : std::vector<Case>{{"U", kUPlane},
                                         {"u", kUPlane},
                                         {"v", kVPlane},
                                         {"X", kXPlane},
                                         {"", kUndefinedType},
                                         {nullptr, kUndefinedType},
                                         {"y", kUndefinedType},
                                         {"uu", kUndefinedType}})
    EXPECT_EQ(fChamber->NameToType(c.name), c.type) << (c.name ? c.name : "null");
}

TEST_F(MWDCSetup, PartnerNaming)
{
  // Each case edits a fresh default database and lists only the planes worth checking. An empty
  // partner name means that GetPartner must return null.
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    std::vector<std::pair<std::string, std::string>> partners; // plane, partner ("" none)
  };
  const std::vector<Case> cases = {
    {"default",
     [](ChamberDB&) {},
     {{"u1", "u1p"}, {"v1p", "v1"}, {"x1", "x1p"}, {"u2", ""}, {"x2", ""}}},
    {"capital P is no partner",
     [](ChamberDB& db) { db.RenamePlane("u1p", "u1P"); },
     {{"u1", ""}, {"u1P", ""}}},
    {"a plane named p",
     [](ChamberDB& db) {
       // Without its final p this name is empty, so there is no plane to pair it with. The type is
       // set explicitly for the new name.
       db.RenamePlane("u2", "p");
       db.Set("CV.mwdc.p.type", "u");
     },
     {{"p", ""}, {"u1", "u1p"}}},
    {"nopartner",
     [](ChamberDB& db) { db.Set("CV.mwdc.nopartner", "1"); },
     {{"u1", ""}, {"x1p", ""}}},
  };
  for (const Case& c : cases) {
    ChamberDB db;
    c.edit(db);
    ASSERT_EQ(Init(db), TOxAnalysisObject::kOK) << c.what;
    for (const auto& p : c.partners) {
      // Looked up after this case's Init, since the planes of the previous case no longer exist.
      const WirePlane* wp = Plane(p.first.c_str());
      ASSERT_NE(wp, nullptr) << c.what << " " << p.first;
      if (p.second.empty())
        EXPECT_EQ(wp->GetPartner(), nullptr) << c.what << " " << p.first;
      else
        EXPECT_EQ(wp->GetPartner(), Plane(p.second.c_str())) << c.what << " " << p.first;
    }
  }
}

TEST_F(MWDCSetup, AngleChecksAndFastMatch)
{
  // For -60 and 60.4 the difference is 0.4, below 0.5, and the fast match stays; 60.6 gives 0.6
  // and turns it off. For -45 and 30 it is -15, which also passes because the sign counts. At 60
  // degrees the scale is 2 (tan^2(30 deg) + 1/3) = 2 (1/3 + 1/3) = 4/3. Without the fast match the
  // scale is 1.
  struct Case {
    Double_t uangle, vangle;
    Bool_t fast;
    Double_t scale;
  };
  // pu, pv: |angles|; the fast match needs the signed difference pv - pu
  // below 0.5 deg, so a flatter v angle keeps it; scale 2 (tan^2(90 deg - pu) + 1/3)
  const std::vector<Case> cases = {
    {-60, 60, kTRUE, 4. / 3.},
    {-60, 30, kTRUE, 4. / 3.},
    {-45, 30, kTRUE, 2 * (1 + 1. / 3.)},
    {-60.4, 60, kTRUE, 2 * (std::pow(std::tan((90 - 60.4) * TMath::DegToRad()), 2) + 1. / 3.)},
    {-45, 60, kFALSE, 1.0},
    {-30, 30, kTRUE, 2 * (3 + 1. / 3.)},
    {-60, 60.4, kTRUE, 4. / 3.},
    {-60, 60.6, kFALSE, 1.0},
  };
  for (const Case& c : cases) {
    // A new chamber for each pair of angles, so neither the bit nor the scale can be left over
    // from the case before.
    TestChamber chamber;
    ChamberDB db;
    db.Set("CV.mwdc.u.angle", std::to_string(c.uangle))
      .Set("CV.mwdc.v.angle", std::to_string(c.vangle));
    db.Install(fDir);
    ASSERT_EQ(chamber.Init(), TOxAnalysisObject::kOK) << c.uangle << " " << c.vangle;
    EXPECT_EQ(chamber->TestBit(MWDC::k3dFastMatch), c.fast) << c.uangle << " " << c.vangle;
    EXPECT_NEAR(chamber->Get3dMatchvalScalefact(), c.scale, 1e-12) << c.uangle << " " << c.vangle;
    EXPECT_NEAR(chamber->GetProjection(kUPlane)->GetAngle(), c.uangle * TMath::DegToRad(), 1e-12);
  }
}

TEST_F(MWDCSetup, WidthAndSlopeLimits)
{
  // u: wires of u1 and u2 from -0.08 to 0.08, of u1p from -0.075 to 0.085:
  // width 0.17 m; z range 0.5 m: geometric slope limit 0.34
  struct Case {
    // A value of 0 or 0.005 gives the geometric limit 0.34, 0.01 and 0.2 are taken as they are,
    // and 0.5 is cut back to 0.34. The database can therefore only tighten the limit, and a very
    // small value does not count.
    const char* maxslope;
    Double_t expect;
  };
  for (const Case& c : std::vector<Case>{{"0", 0.34},
                                         {"0.005", 0.34},
                                         {"0.01", 0.01},
                                         {"0.2", 0.2},
                                         {"0.34", 0.34},
                                         {"0.5", 0.34}}) {
    ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.u.maxslope", c.maxslope)), TOxAnalysisObject::kOK);
    // The width is twice the largest distance from the axis, 2 * 0.085 = 0.17, and not the 0.165
    // between the outer edges.
    EXPECT_NEAR(Proj(kUPlane)->GetWidth(), 0.17, 1e-12);
    EXPECT_NEAR(Proj(kUPlane)->GetMaxSlope(), c.expect, 1e-12) << c.maxslope;
    // The plane must report the same limit as its projection.
    EXPECT_NEAR(Plane("u1")->GetMaxSlope(), c.expect, 1e-12) << c.maxslope;
  }
  // the x projection: x2's origin lies 2 mm along the axis
  EXPECT_NEAR(Plane("x2")->GetCoordOffset(), 0.002, 1e-15);
  // The shift of x2 by 2 mm does not change the width, because x2 still ends nearer to the axis
  // than the outermost edge of the projection.
  EXPECT_NEAR(Proj(kXPlane)->GetWidth(), 0.17, 1e-12);
  EXPECT_NEAR(Proj(kXPlane)->GetZsize(), 0.5, 1e-12);
}

TEST_F(MWDCSetup, OptionsFromTheDatabase)
{
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  // The default database leaves these three on; the bits of the next loop stay off unless a key
  // asks for them.
  for (auto bit : {MWDC::kDoTimeCut, MWDC::kDoCoarse, MWDC::kDoFine})
    EXPECT_TRUE(fChamber->TestBit(bit)) << bit;
  for (auto bit : {MWDC::kPairsOnly, MWDC::kMCdata, MWDC::kNoPartner, MWDC::kEventDisplay})
    EXPECT_FALSE(fChamber->TestBit(bit)) << bit;
  EXPECT_EQ(fChamber->Get3dMatchCut(), 1e-4);
  ASSERT_EQ(Init(ChamberDB()
                   .Set("CV.mwdc.timecut", "0")
                   .Set("CV.mwdc.pairsonly", "1")
                   .Set("CV.mwdc.disable_finetrack", "1")
                   .Set("CV.mwdc.3d_matchcut", "2e-4")),
            TOxAnalysisObject::kOK);
  EXPECT_FALSE(fChamber->TestBit(MWDC::kDoTimeCut));
  EXPECT_TRUE(fChamber->TestBit(MWDC::kPairsOnly));
  // The plane must follow the option set for the chamber.
  EXPECT_TRUE(Plane("u1")->PairsOnly());
  EXPECT_TRUE(fChamber->TestBit(MWDC::kDoCoarse));
  EXPECT_FALSE(fChamber->TestBit(MWDC::kDoFine));
  EXPECT_EQ(fChamber->Get3dMatchCut(), 2e-4);
  // Turning tracking off clears both stages, whereas disable_finetrack above left the coarse one
  // on.
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.disable_tracking", "1")), TOxAnalysisObject::kOK);
  EXPECT_FALSE(fChamber->TestBit(MWDC::kDoCoarse));
  EXPECT_FALSE(fChamber->TestBit(MWDC::kDoFine));
}

TEST_F(MWDCSetup, EventDisplayIsFixedAtInitialisation)
{
  CaptureMessages messages;
  // a value set before Init is replaced by the database's
  fChamber->EnableEventDisplay(kTRUE);
  EXPECT_TRUE(fChamber->TestBit(MWDC::kEventDisplay));
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  EXPECT_FALSE(fChamber->TestBit(MWDC::kEventDisplay));
  // Without event display there is neither a pool of corners nor a variable that reads it.
  EXPECT_EQ(Proj(kUPlane)->GetRoadCorners(), nullptr);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.u.rd.xLL"), nullptr);
  // After Init the call only reports an error. The bit must stay as it was, since the pool and its
  // variables are made during initialisation.
  fChamber->EnableEventDisplay(kTRUE);
  EXPECT_FALSE(fChamber->TestBit(MWDC::kEventDisplay));
  EXPECT_NE(
    messages.Text(kError).find("Cannot enable/disable event display support after initialization."),
    std::string::npos);
}

TEST_F(MWDCSetup, EventDisplayCornersSurviveReinitialisation)
{
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.event_display", "1")), TOxAnalysisObject::kOK);
  ASSERT_NE(Proj(kVPlane)->GetRoadCorners(), nullptr);
  // This pointer is kept over the two initialisations below, so the test also requires that the
  // projection's variable is not deleted and defined anew.
  TOxVar* corner = gOxVars->FindByName("CV.mwdc.v.rd.zU");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->GetLen(), 0);
  // a new pool at every Init; the variable follows it, and reads nothing
  // once event display is off and the pool is gone
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.event_display", "1")), TOxAnalysisObject::kOK);
  // Fetched again after Init, because the earlier pool has been replaced.
  TClonesArray* pool = Proj(kVPlane)->GetRoadCorners();
  ASSERT_NE(pool, nullptr);
  // Placement new fills slot 0 of the array, which owns the memory. One entry must show up in the
  // variable as length 1, which proves that it reads the new pool.
  new ((*pool)[0]) Road::Corners();
  EXPECT_EQ(corner->GetLen(), 1);
  EXPECT_EQ(corner->GetValue(0), 0);
  // The default database has event display off, so the pool goes away while the variable defined
  // earlier remains. It must then have length 0 instead of reading the old pool.
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(Proj(kVPlane)->GetRoadCorners(), nullptr);
  EXPECT_EQ(corner->GetLen(), 0);
}

TEST_F(MWDCSetup, ReinitialisationWithAChangedDatabase)
{
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  TOxVar* nwhit = gOxVars->FindByName("CV.mwdc.x2.nwhit");
  ASSERT_NE(nwhit, nullptr);
  // a fourth x plane, and a different spacing for all planes
  ChamberDB db;
  // A further plane needs both its name in planeconfig and a block of its own keys.
  db.Set("CV.mwdc.planeconfig", "u1 u1p v1 v1p x1 x1p u2 v2 x2 x3")
    .Set("CV.mwdc.wire.spacing", "0.012")
    .Append(PlaneBlock("x3", 0.6, 4, 32, -1));
  ASSERT_EQ(Init(db), TOxAnalysisObject::kOK);
  EXPECT_EQ(fChamber->GetListOfPlanes().size(), 10u);
  EXPECT_EQ(Proj(kXPlane)->GetNplanes(), 4u);
  EXPECT_EQ(Proj(kUPlane)->GetNplanes(), 3u);
  EXPECT_DOUBLE_EQ(Plane("u1")->GetWireSpacing(), 0.012);
  // There is one bit for each set of hit planes: 2^4 = 16 with four planes, against 2^3 = 8 with
  // three.
  EXPECT_EQ(Proj(kXPlane)->GetPlaneCombos()->GetNbits(), 16u);
  EXPECT_EQ(Proj(kXPlane)->GetHitpattern()->GetNplanes(), 4u);
  // the planes' variables were defined again for the new planes
  RawEvent ev;
  // Channel 40 of slot 4 belongs to x3 and is the only data hit; the other four are reference
  // hits.
  ev.Hit(1, 1, 95, 400).Hit(1, 2, 95, 300).Hit(1, 3, 63, 1000).Hit(1, 4, 95, 200).Hit(1, 4, 40, 10);
  fChamber->Clear();
  fChamber->Decode(ev.Load());
  // Looked up by name again, because the variables of the old planes went away with them. The
  // count of 1 shows that this one reads the new x3.
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.x3.nwhit")->GetValue(0), 1);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.x2.nwhit")->GetValue(0), 0);
  // and back
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(fChamber->GetListOfPlanes().size(), 9u);
  // Going back to nine planes must also remove the variables of the plane that is gone.
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.x3.nwhit"), nullptr);
}

TEST_F(MWDCSetup, FailedInitialisationThenGoodOne)
{
  CaptureMessages messages;
  // x1p is named as the partner of x1, so giving it type u makes the two types differ and the
  // initialisation fail.
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.x1p.type", "u")), TOxAnalysisObject::kInitError);
  EXPECT_EQ(fChamber->Status(), TOxAnalysisObject::kInitError);
  RawEvent ev;
  ev.Hit(1, 1, 95, 400).Hit(1, 1, 3, 200);
  const TOxEvData& data = ev.Load();
  fChamber->Clear();
  // After a failed Init an event is passed over quietly: decoding returns 0, coarse tracking
  // returns -1 and fine tracking 0.
  EXPECT_EQ(fChamber->Decode(data), 0);
  TClonesArray tracks("TOxTrack");
  EXPECT_EQ(fChamber->CoarseTrack(tracks), -1);
  EXPECT_EQ(fChamber->FineTrack(tracks), 0);
  // a good set-up, then a failure in a plane's database: the old planes
  // are gone and no projection may still point at them
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  fChamber->Clear();
  fChamber->Decode(data);
  // A plane without wires is refused while the planes are being read, when those of the good
  // set-up have already been deleted.
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.v2.nwires", "0")), TOxAnalysisObject::kInitError);
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type) {
    // A projection keeps no planes and no hit pattern after the failure, so the calls below cannot
    // reach deleted objects.
    EXPECT_EQ(Proj(type)->GetNplanes(), 0u);
    EXPECT_EQ(Proj(type)->GetHitpattern(), nullptr);
  }
  // The capture only keeps the output of Print off the terminal; its text is dropped, as the point
  // is that the calls return.
  testing::internal::CaptureStdout();
  fChamber->Print("v");
  fChamber->Clear();
  EXPECT_EQ(fChamber->Decode(data), 0);
  testing::internal::GetCapturedStdout();
  // a second failure in a later step, then success
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.u.min_fit_planes", "4")), TOxAnalysisObject::kInitError);
  ASSERT_EQ(Init(), TOxAnalysisObject::kOK);
  fChamber->Clear();
  EXPECT_EQ(fChamber->Decode(data), 0);
  EXPECT_EQ(Plane("u1")->GetNhits(), 1);
  // The call that gave -1 after the failed set-up now gives 0, even though this event has just one
  // data hit.
  EXPECT_EQ(fChamber->CoarseTrack(tracks), 0);
  // Init has already defined the variables; a further call must succeed and leave them in place.
  EXPECT_EQ(fChamber->DefineVariables(), 0);
  EXPECT_NE(gOxVars->FindByName("CV.mwdc.fail.nhits"), nullptr);
}

namespace {
/// A chamber one of whose projections could not be made.
class BrokenChamber : public MWDC {
public:
  BrokenChamber(TOxApparatus* app) : MWDC("mwdc", "broken", app)
  {
    // The base constructor has already made the projections, so one is removed afterwards. The
    // pointer must be set to null, or the base class would later use or delete the same object
    // again.
    delete fProj[kVPlane];
    fProj[kVPlane] = nullptr;
    MakeZombie();
  }
};
} // namespace

TEST_F(MWDCSetup, ZombieChamberFailsInit)
{
  ChamberDB().Install(fDir);
  // Declared before the chamber, which holds a pointer to it, and so destroyed after it.
  TOxApparatus app("CV", "");
  BrokenChamber broken(&app);
  CaptureMessages messages;
  EXPECT_EQ(broken.Init(RunDate()), TOxAnalysisObject::kInitError);
  EXPECT_NE(messages.Text(kError).find("Call expert."), std::string::npos);
  RawEvent ev;
  // With one projection null, Decode must return 0 and Clear must simply come back; a crash is
  // what would fail the test here.
  EXPECT_EQ(broken.Decode(ev.Load()), 0);
  broken.Clear();
}

TEST_F(MWDCSetup, ReadDatabaseOutsideInitIsRefused)
{
  ChamberDB().Install(fDir);
  fChamber->MakePrefix();
  CaptureMessages messages;
  // Called directly instead of through Init, so the crate map that Init prepares is not there. The
  // call must end in an error and leave no planes behind.
  EXPECT_EQ(fChamber->ReadDatabase(RunDate()), TOxAnalysisObject::kInitError);
  EXPECT_NE(messages.Text(kError).find("Fix database."), std::string::npos);
  EXPECT_TRUE(fChamber->GetListOfPlanes().empty());
}

//---------------------------------------------------------------------------
// Bad databases

namespace {

// One row of the table. The edit is applied to a default database, so the row's own change is what
// makes the set-up fail.
struct BadDB {
  const char* what;
  std::function<void(ChamberDB&)> edit;
  TOxAnalysisObject::EStatus status;
  const char* message; // part of an error text; null: any error
};

// The key may be one for the whole chamber, such as "wire.spacing", or start with a plane, such as
// "u2.position".
void Set(ChamberDB& db, const char* key, const char* value)
{
  db.Set(std::string("CV.mwdc.") + key, value);
}

// The rows go roughly in the order of the set-up: chamber keys, plane keys, checks between planes,
// then projections. Where a key for the whole chamber is bad, the message names u1, the first
// plane in planeconfig. For example, "wire.spacing" set to 0 is reported as
// "CV.mwdc.u1.wire.spacing".
std::vector<BadDB> BadDatabases()
{
  using S = TOxAnalysisObject::EStatus;
  const S kInit = TOxAnalysisObject::kInitError;
  return {
    // chamber keys
    {"planeconfig missing", [](ChamberDB& db) { db.Remove("CV.mwdc.planeconfig"); }, kInit,
     "\"CV.mwdc.planeconfig\" missing"},
    {"cratemap missing", [](ChamberDB& db) { db.Remove("CV.mwdc.cratemap"); }, kInit,
     "\"CV.mwdc.cratemap\" missing"},
    {"empty planeconfig", [](ChamberDB& db) { Set(db, "planeconfig", "\"  \""); }, kInit,
     "No planes defined. Set \"planeconfig\" in database."},
    {"duplicate plane",
     [](ChamberDB& db) { Set(db, "planeconfig", "u1 u1p v1 v1p x1 x1p u2 v2 x2 u1p"); }, kInit,
     "Duplicate plane name: u1p. Fix database."},
    {"negative slot", [](ChamberDB& db) { Set(db, "cratemap", "1 -1 4 1877 500 96"); }, kInit,
     "Crate map row 1 (1 -1 4 1877 500 96)"},
    {"negative resolution",
     [](ChamberDB& db) { Set(db, "cratemap", "1 1 4 1877 500 96 1 3 3 1875 -100 64"); }, kInit,
     "Crate map row 2 (1 3 3 1875 -100 64)"},
    {"cratemap not six columns", [](ChamberDB& db) { Set(db, "cratemap", "1 1 4 1877 500"); },
     kInit, nullptr},
    {"bad option value", [](ChamberDB& db) { Set(db, "timecut", "yes"); }, kInit, "timecut"},

    // plane keys
    {"plane position missing", [](ChamberDB& db) { db.Remove("CV.mwdc.u2.position"); }, kInit,
     "u2.position"},
    {"nwires missing", [](ChamberDB& db) { db.Remove("CV.mwdc.v2.nwires"); }, kInit, "v2.nwires"},
    {"tdc.offsets missing", [](ChamberDB& db) { db.Remove("CV.mwdc.x1.tdc.offsets"); }, kInit,
     "x1.tdc.offsets"},
    {"converter missing", [](ChamberDB& db) { db.Remove("CV.mwdc.ttd.converter"); }, kInit,
     "ttd.converter"},
    {"unknown converter", [](ChamberDB& db) { Set(db, "ttd.converter", "NoSuchTTD"); }, kInit,
     "Drift time-to-distance converter \"Rindle::NoSuchTTD\" not available. Load library or fix database."},
    {"converter name that is code",
     [](ChamberDB& db) { Set(db, "ttd.converter", "\"LinearTTD;exit(3)\""); }, kInit,
     "Drift time-to-distance converter name \"LinearTTD;exit(3)\" in key \"CV.mwdc.u1.ttd.converter\" is not a class "
     "name (letters, digits, '_' and '::'). Fix database."},
    {"converter name with a template",
     [](ChamberDB& db) { Set(db, "ttd.converter", "\"vector<int>\""); }, kInit,
     "is not a class name"},
    {"class not a converter", [](ChamberDB& db) { Set(db, "ttd.converter", "Rindle::Hit"); }, kInit,
     "Class \"Rindle::Hit\" is not a drift time-to-distance converter. Fix database."},
    {"abstract converter", [](ChamberDB& db) { Set(db, "ttd.converter", "TimeToDistConv"); }, kInit,
     "Unexpected error creating drift time-to-distance converter object \"Rindle::TimeToDistConv\". Call expert."},
    {"converter parameters", [](ChamberDB& db) { Set(db, "ttd.converter", "TanhFitTTD"); }, kInit,
     "Error initializing drift time-to-distance converter \"Rindle::TanhFitTTD\". Check ttd.param in database."},
    {"tanh C0 = 0",
     [](ChamberDB& db) {
       // Both keys change together, since TanhFitTTD already fails with the default parameters, as
       // the row before shows. Here four values are given and the second one, C0, is 0.
       Set(db, "ttd.converter", "TanhFitTTD");
       Set(db, "ttd.param", "5e4 0 0 0");
     },
     kInit, "Check ttd.param in database."},
    {"channel beyond the module",
     [](ChamberDB& db) { Set(db, "x1.detmap", "1 3 0 7 0 63 1 3 60 67 8 63"); }, kInit,
     "Detector map channel out of range for module cr/sl/lo/hi = 1/3/60/67. Must be < 64. Fix database."},
    {"reference beyond the module",
     [](ChamberDB& db) { Set(db, "x1.detmap", "1 3 0 7 0 63 1 3 8 15 8 70"); }, kInit,
     "Detector map reference channel 70 out of range for module cr/sl/lo/hi = 1/3/8/15. Must be < 64. Fix database."},
    {"module not in the crate map", [](ChamberDB& db) { Set(db, "x2.detmap", "1 9 0 15 0 -1"); },
     kInit, "cr/sl/lo/hi = 1/9/0/15. Must be < 0. Fix database."},
    {"bad detector-map row", [](ChamberDB& db) { Set(db, "x2.detmap", "40 4 16 31 0 -1"); }, kInit,
     "Detector map row 1"},
    {"empty detector map", [](ChamberDB& db) { Set(db, "x2.detmap", "\"\""); }, kInit, nullptr},
    {"no wires", [](ChamberDB& db) { Set(db, "u1.nwires", "0"); }, kInit,
     "Invalid number of wires: 0"},
    {"channels and wires", [](ChamberDB& db) { Set(db, "u1.nwires", "17"); }, kInit,
     "Number of detector map channels (16) disagrees with number of wires (17)"},
    {"offsets and wires",
     [](ChamberDB& db) { Set(db, "u1.tdc.offsets", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"); }, kInit,
     "Number of TDC offset values (15) disagrees with number of wires (16)"},
    {"wires beyond the plane", [](ChamberDB& db) { Set(db, "u1.detmap", "1 1 0 15 1 95"); }, kInit,
     "Detector map module cr/sl/lo/hi = 1/1/0/15 maps to wires 1-16 outside 0-15. Fix database."},
    {"modules sharing wires",
     [](ChamberDB& db) { Set(db, "x1.detmap", "1 3 0 7 0 63 1 3 8 15 4 63"); }, kInit,
     "both map to wire 4. Fix database."},
    {"plane type", [](ChamberDB& db) { Set(db, "x2.type", "y"); }, kInit,
     "Unsupported plane type \"y\". Must be one of u v x. Fix database."},
    {"unparsable number", [](ChamberDB& db) { Set(db, "u1.nwires", "3x"); }, kInit, "\"3x\""},
    // values that read well but no plane can have
    {"zero wire spacing", [](ChamberDB& db) { Set(db, "wire.spacing", "0"); }, kInit,
     "Illegal wire spacing = 0 in key \"CV.mwdc.u1.wire.spacing\" of "},
    {"negative wire spacing", [](ChamberDB& db) { Set(db, "wire.spacing", "-0.01"); }, kInit,
     "Illegal wire spacing = -0.01 in key \"CV.mwdc.u1.wire.spacing\""},
    {"huge wire spacing", [](ChamberDB& db) { Set(db, "v2.wire.spacing", "5"); }, kInit,
     "Illegal wire spacing = 5 in key \"CV.mwdc.v2.wire.spacing\" of "},
    {"zero resolution", [](ChamberDB& db) { Set(db, "xp.res", "0"); }, kInit,
     "Illegal position resolution = 0 in key \"CV.mwdc.u1.xp.res\""},
    {"negative resolution", [](ChamberDB& db) { Set(db, "x2.xp.res", "-2e-4"); }, kInit,
     "Illegal position resolution = -0.0002 in key \"CV.mwdc.x2.xp.res\" of "},
    {"huge resolution", [](ChamberDB& db) { Set(db, "xp.res", "1"); }, kInit,
     "Must be > 0 and <= 0.01 m. Fix database."},
    {"zero drift velocity", [](ChamberDB& db) { Set(db, "ttd.param", "0"); }, kInit,
     "Error initializing drift time-to-distance converter \"Rindle::LinearTTD\". Check ttd.param in database."},
    {"tanh zero drift velocity",
     [](ChamberDB& db) {
       // Here C0 is 0.005 and the first parameter is 0, so this row tests the drift velocity and
       // not the C0 of the earlier row.
       Set(db, "ttd.converter", "TanhFitTTD");
       Set(db, "ttd.param", "0 0.005 0 0");
     },
     kInit, "Check ttd.param in database."},
    {"drift.min above drift.max", [](ChamberDB& db) { Set(db, "u1.drift.min", "400"); }, kInit,
     "Drift-time window drift.min = 400 ns above drift.max = 300 ns (keys \"CV.mwdc.u1.drift.min\""},
    {"plane 1000 km away", [](ChamberDB& db) { Set(db, "u2.position", "0 0 1e6"); }, kInit,
     "Illegal plane position coordinate = 1e+06 in key \"CV.mwdc.u2.position\""},
    {"plane position not a number", [](ChamberDB& db) { Set(db, "u2.position", "0 nan 0.5"); },
     kInit, nullptr},
    {"wire 0 far outside", [](ChamberDB& db) { Set(db, "u1.wire.pos", "1e30"); }, kInit,
     "Illegal position of wire 0 = 1e+30 in key \"CV.mwdc.u1.wire.pos\""},

    // chamber initialisation
    {"reference channel is a data channel",
     [](ChamberDB& db) { Set(db, "u2.detmap", "1 1 80 95 0 95"); }, kInit,
     "Reference channel cr/sl/ch=1/1/95 also defined as data channel in plane \"u2\". Fix database."},
    {"partner of another type", [](ChamberDB& db) { Set(db, "u1p.type", "v"); }, kInit,
     "Partner planes u1p and u1 have different types! Fix database."},
    {"partner chain",
     [](ChamberDB& db) {
       // Without its last p, x1pp is x1p, which already has x1 as its partner. The new plane needs
       // a block of keys as well as its place in the list.
       Set(db, "planeconfig", "u1 u1p v1 v1p x1 x1p u2 v2 x2 x1pp");
       db.Append(PlaneBlock("x1pp", 0.08, 4, 32, -1));
     },
     kInit, "already partnered with"},
    {"partners at the same z", [](ChamberDB& db) { Set(db, "x1p.position", "0 0 0.06"); }, kInit,
     "Partner planes x1p and x1 are at the same z"},
    {"u and v in equivalent quadrants",
     [](ChamberDB& db) {
       // Both angles lie between 0 and 90 degrees, hence in the same quadrant.
       Set(db, "u.angle", "30");
       Set(db, "v.angle", "60");
     },
     kInit,
     "Plane misconfiguration: uangle ( 30.00) and vangle ( 60.00) are in equivalent quadrants. Fix database."},
    {"u near 0 degrees",
     [](ChamberDB& db) {
       // The v angle moves to 100 degrees so that the two are in different quadrants; the check
       // for angles near an axis is then the one that fails.
       Set(db, "u.angle", "0.5");
       Set(db, "v.angle", "100");
     },
     kInit, "uangle (  0.50) or vangle (100.00) too close to 0 or 90 degrees. Fix database."},
    {"v near 90 degrees", [](ChamberDB& db) { Set(db, "v.angle", "89.2"); }, kInit,
     "uangle (-60.00) or vangle ( 89.20) too close to 0 or 90 degrees. Fix database."},
    {"two x planes", [](ChamberDB& db) { Set(db, "planeconfig", "u1 u1p v1 v1p x1 x1p u2 v2"); },
     kInit, "Too few planes of type \"x\" defined. Need >= 3, have 2. Fix database."},
    {"narrow wires",
     [](ChamberDB& db) {
       // Sixteen wires 0.2 mm apart and starting at -1.5 mm end at +1.5 mm. The start has to move
       // too, because the width is measured from the axis and would stay large with the wires far
       // to one side.
       Set(db, "wire.spacing", "0.0002");
       for (const char* p : {"u1", "u1p", "u2"})
         db.Set(std::string("CV.mwdc.") + p + ".wire.pos", "-0.0015");
     },
     kInit,
     "Error calculating width of projection plane \"u\". Wire spacing too small? Fix database."},
    {"short z range", [](ChamberDB& db) { Set(db, "u2.position", "0 0 0.005"); }, kInit,
     "Error calculating geometric maxslope for plane type \"u\". z-range of planes too small. Fix database."},

    // projection keys
    {"search_depth missing", [](ChamberDB& db) { db.Remove("CV.mwdc.search_depth"); }, kInit,
     "search_depth"},
    {"search_depth 16", [](ChamberDB& db) { Set(db, "search_depth", "16"); }, kInit,
     "Illegal search_depth = 16. Must be < 16. Fix database."},
    {"confidence level above 1", [](ChamberDB& db) { Set(db, "x.chi2_conflevel", "1.5"); }, kInit,
     "Illegal fit confidence level = 1.500000. Must be 0-1. Fix database."},
    {"negative confidence level", [](ChamberDB& db) { Set(db, "chi2_conflevel", "-0.1"); }, kInit,
     "Illegal fit confidence level = -0.100000. Must be 0-1. Fix database."},
    {"confidence level leaving no chi2", [](ChamberDB& db) { Set(db, "chi2_conflevel", "0.7"); },
     kInit, "Fit confidence level = 0.700000 leaves no chi2 inside the window"},
    {"confidence level 1", [](ChamberDB& db) { Set(db, "chi2_conflevel", "1"); }, kInit,
     "Must be <= 0.5. Fix database."},
    {"min_fit_planes 2", [](ChamberDB& db) { Set(db, "min_fit_planes", "2"); }, kInit,
     "Illegal number of required planes for fitting = 2. Must be >= 3 and <= 3. Fix database."},
    {"min_fit_planes 4", [](ChamberDB& db) { Set(db, "v.min_fit_planes", "4"); }, kInit,
     "Illegal number of required planes for fitting = 4. Must be >= 3 and <= 3. Fix database."},
    {"maxmiss 3", [](ChamberDB& db) { Set(db, "maxmiss", "3"); }, kInit,
     "Illegal number of allowed missing planes = 3. Must be <= 2. Fix database."},
  };
}

} // namespace

TEST(MWDCBadDatabase, NoDatabaseFile)
{
  TempDir dir;
  // The directory is empty, so the look-up cannot find a file for the chamber.
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber c;
  CaptureMessages messages;
  // An absent file has its own status, different from the kInitError that a bad key gives.
  EXPECT_EQ(c.Init(), TOxAnalysisObject::kFileError);
  EXPECT_EQ(c->Status(), TOxAnalysisObject::kFileError);
  EXPECT_NE(messages.Text(kError).find("No database file db_CV.mwdc.dat for "), std::string::npos)
    << messages.Text(kError);
  // The message must name the directory searched as well as the file.
  EXPECT_NE(messages.Text(kError).find(dir.Path()), std::string::npos) << messages.Text(kError);
}

TEST(MWDCBadDatabase, EveryErrorWithItsMessageAndStatus)
{
  TempDir dir;
  // The directory is shared and each row installs its own database in it, while the chamber and
  // the message capture are new for each row. An error text can therefore only come from the
  // current row.
  for (const BadDB& bad : BadDatabases()) {
    ChamberDB db;
    bad.edit(db);
    db.Install(dir);
    TestChamber c;
    CaptureMessages messages;
    EXPECT_EQ(c.Init(), bad.status) << bad.what;
    EXPECT_EQ(c->Status(), bad.status) << bad.what;
    const std::string errors = messages.Text(kError);
    // This is the only check of the text for rows whose message is null, and it keeps a failure
    // from passing silently.
    EXPECT_FALSE(errors.empty()) << bad.what;
    if (bad.message) {
      EXPECT_NE(errors.find(bad.message), std::string::npos) << bad.what << "\n  errors:\n"
                                                             << errors;
    }
    // nothing dangles: the chamber clears and decodes (nothing) all the same
    RawEvent ev;
    c->Clear();
    EXPECT_EQ(c->Decode(ev.Load()), 0) << bad.what;
  }
}

TEST(MWDCBadDatabase, WarningsThatStillInitialise)
{
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    // Null means that the database only has to initialise; no warning text is then looked for.
    const char* warning;
  };
  const std::vector<Case> cases = {
    {"negative maxslope", [](ChamberDB& db) { Set(db, "v.maxslope", "-0.2"); },
     "Negative maxslope = -0.200000 makes no sense. Using |maxslope|."},
    {"maxmiss above the fit planes",
     [](ChamberDB& db) {
       // One missing plane out of three leaves two, fewer than the three needed for a fit. The
       // set-up must still accept the pair.
       Set(db, "maxmiss", "1");
       Set(db, "min_fit_planes", "3");
     },
     nullptr},
    // x is 0.17 m wide: bins of 0.17 m / 2^9 = 0.332 mm, and 2^8 bins are the
    // most not finer than the window of 0.4 mm
    {"search_depth finer than the hit window",
     [](ChamberDB& db) { Set(db, "x.search_depth", "9"); },
     "search_depth = 9 makes bins of 0.332 mm in projection \"x\", narrower than the hit window of plane x1 "
     "(twice its resolution, 0.4 mm); search_depth <= 8 has bins not finer than the window."},
    {"search_depth 15", [](ChamberDB& db) { Set(db, "search_depth", "15"); },
     "search_depth = 15 makes bins of 0.00519 mm in projection \"x\""},
  };
  for (const Case& c : cases) {
    ChamberDB db;
    c.edit(db);
    db.Install(dir);
    TestChamber chamber;
    CaptureMessages messages;
    // The depth of 15 is inside the allowed range and must pass although its bins are only 0.17 m
    // / 2^15 = 0.00519 mm wide.
    EXPECT_EQ(chamber.Init(), TOxAnalysisObject::kOK) << c.what << messages.Text(kError);
    if (c.warning) {
      EXPECT_NE(messages.Text(kWarning).find(c.warning), std::string::npos)
        << messages.Text(kWarning);
    }
  }
  // the slope warning: |maxslope| is used (0.2 is below the geometric 0.34)
  ChamberDB db;
  // Run once more outside the table, which checks the warning but not the slope that results from
  // it.
  Set(db, "v.maxslope", "-0.2");
  db.Install(dir);
  TestChamber chamber;
  CaptureMessages messages;
  ASSERT_EQ(chamber.Init(), TOxAnalysisObject::kOK);
  EXPECT_NEAR(chamber->GetProjection(kVPlane)->GetMaxSlope(), 0.2, 1e-15);
}

TEST(MWDCSampleDatabase, InitialisesWithItsFeatures)
{
  OxDB::SetDBDir(SampleDBPath().c_str());
  TestChamber c;
  ASSERT_EQ(c.Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(c->GetListOfPlanes().size(), 12u);
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type)
    EXPECT_EQ(c->GetProjection(type)->GetNplanes(), 4u);
  // the overriding crate-map row: slot 6 of crate 4 is a 1875 of 100 ps
  const TOxDetMap::Module* m = c->GetPlane("v2p")->GetDetMap()->GetModule(1);
  // This is the second module of v2p; the checks show that the later row for its slot has replaced
  // the model and the resolution.
  EXPECT_EQ(m->slot, 6u);
  EXPECT_EQ(m->model, 1875);
  EXPECT_DOUBLE_EQ(m->resolution, 100e-12);
  // the reversed cable of v1
  EXPECT_TRUE(c->GetPlane("v1")->GetDetMap()->GetModule(1)->IsReversed());
  // one reference module per slot with data: crate 3 slots 1-10, crate 4 slots 1-10
  EXPECT_EQ(c->GetRefMap()->GetSize(), 20u);
  // The six planes here and their partners, named with a final p, make up the twelve counted
  // above.
  for (const char* name : {"u1", "v1", "x1", "u2", "v2", "x2"}) {
    const WirePlane* wp = c->GetPlane(name);
    const WirePlane* partner = c->GetPlane((std::string(name) + "p").c_str());
    EXPECT_EQ(wp->GetPartner(), partner);
    // partners half a wire spacing over
    EXPECT_NEAR(partner->GetWireStart() - wp->GetWireStart(), wp->GetWireSpacing() / 2, 1e-12);
  }
}
