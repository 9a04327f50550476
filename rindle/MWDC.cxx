/// The tree-search chamber: construction, database, initialisation of
/// planes, reference channels, partners and projections, and decoding.

#include "MWDC.h"
#include "Projection.h"
#include "WirePlane.h"

#include "TError.h"
#include "THashTable.h"
#include "TMath.h"
#include "TOxEvData.h"
#include "TOxString.h"
#include "TOxVarList.h"
#include "TROOT.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <iostream>

// Drives a tracking chamber from its database through to the decoded event. The database read
// inside Init creates the wire planes and fills a temporary crate map that lives only while the
// planes initialise. Init then collects the reference channels, sorts the planes by z, links
// partner planes and gives each projection its planes, width and slope limit before its pattern
// tree is set up. Each of these steps uses the results of the ones before it, so their order
// matters. Per event, Decode reads the reference times, lets each projection decode its planes and
// fills the hit patterns, while Clear resets the event data. The chamber owns both planes and
// projections, but the planes are rebuilt with every database read while the projections last as
// long as the chamber.
ClassImp(Rindle::MWDC);

namespace Rindle {

namespace {
constexpr Int_t kCrateMapSize = 100;    // expected number of modules
constexpr Double_t kPicosecond = 1e-12; // s
constexpr UInt_t kCrateMapColumns = 6;  // crate, first slot, last slot, model, resolution, channels
constexpr Double_t kMinWidth = 0.01;    // smallest projection width and z range (m)
constexpr Double_t kMinMaxSlope = 0.01; // configured slope limits below this are replaced
constexpr Double_t kFastMatchTolerance = 0.5 * TMath::Pi() / 180; // rad

struct ProjectionDef {
  EProjType type;
  const char* name;
  Double_t angle; // nominal axis angle (deg)
};
constexpr ProjectionDef kProjections[] = {
  {kUPlane, "u", -60}, {kVPlane, "v", 60}, {kXPlane, "x", 0}};
} // namespace

//---------------------------------------------------------------------------
// Crate-map records

CSpair::~CSpair()
{
  // THashTable compares by Hash(); ROOT wants such objects to leave its lists
  ROOT::CallRecursiveRemoveIfNeeded(*this);
}

// Crate in the upper bits, slot in the low 16: crate 3, slot 5 gives 3 * 65536 + 5 = 196613. It
// uses the same two fields as IsEqual, as a hash table requires: equal objects must land in the
// same bucket.
ULong_t CSpair::Hash() const
{
  return (ULong_t(fCrate) << 16) | fSlot;
}

// Compares crate and slot only, so a bare CSpair works as the search key for a full DAQmodule,
// whatever its model or resolution.
Bool_t CSpair::IsEqual(const TObject* obj) const
{
  const CSpair* other = dynamic_cast<const CSpair*>(obj);
  return other && other->fCrate == fCrate && other->fSlot == fSlot;
}

// ReadCrateMap uses this to overwrite a module already in the hash table. That is sound there
// because both have the same crate and slot, so the hash of the stored object does not change. A
// target that is not a DAQmodule receives the TObject part only.
void DAQmodule::Copy(TObject& obj) const
{
  TObject::Copy(obj);
  if (DAQmodule* m = dynamic_cast<DAQmodule*>(&obj)) {
    m->fCrate = fCrate;
    m->fSlot = fSlot;
    m->fModel = fModel;
    m->fResolution = fResolution;
    m->fNchan = fNchan;
  }
}

void DAQmodule::Print(Option_t*) const
{
  std::cout << "DAQmodule: " << " crate = " << fCrate << " slot = " << fSlot
            << " model = " << fModel << " res = " << fResolution << " nchan = " << fNchan
            << std::endl;
}

//---------------------------------------------------------------------------
// Construction

MWDC::MWDC(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxTrackingDetector(name, description, apparatus), fRefMap(new TOxDetMap),
    f3dMatchvalScalefact(1.0), f3dMatchCut(0), fFailNhits(0), fFailNpat(0), fNcombos(0),
    fN3dFits(0), fEvNum(0)
{
  MakeProjections();
}

MWDC::MWDC()
  : fRefMap(new TOxDetMap), f3dMatchvalScalefact(1.0), f3dMatchCut(0), fFailNhits(0), fFailNpat(0),
    fNcombos(0), fN3dFits(0), fEvNum(0)
{
  fProj.assign(kTypeEnd, nullptr);
}

void MWDC::MakeProjections()
{
  // All slots are null before the first projection is made, so a failure halfway leaves an array
  // that the destructor and the loops with null checks can still walk.
  fProj.assign(kTypeEnd, nullptr);
  for (const ProjectionDef& def : kProjections) {
    auto* proj = new Projection(def.type, def.name, def.angle * TMath::DegToRad(), this);
    if (proj->IsZombie()) {
      Error(Here("MWDC"), "Error creating projection %s. Call expert.", def.name);
      // The failed projection never enters fProj and so must be deleted here; those made before it
      // stay in their slots and are freed by the destructor.
      delete proj;
      MakeZombie();
      return;
    }
    fProj[def.type] = proj;
  }
}

MWDC::~MWDC()
{
  if (fVarsDefined)
    RemoveVariables();
  DeletePlanes();
  for (Projection*& proj : fProj) {
    delete proj;
    proj = nullptr;
  }
  delete fRefMap;
}

// The projections first forget the planes, hit patterns and roads that
// refer to them.
void MWDC::DeletePlanes()
{
  for (Projection* proj : fProj)
    if (proj)
      proj->Reset();
  for (WirePlane* wp : fPlanes)
    delete wp;
  fPlanes.clear();
}

//---------------------------------------------------------------------------
// Database

Int_t MWDC::ReadDatabase(const TDatime& date)
{
  fInitDone = kFALSE;
  DeletePlanes();
  FILE* file = OpenFile(date);
  if (!file) {
    Error(Here("ReadDatabase"),
          "No database file db_%s.dat for %s in %s or its dated subdirectories. Fix "
          "database.",
          GetDBFileName(), date.AsString(), OxDB::GetDBDir().Data());
    return kFileError;
  }
  Int_t status = ReadGeometry(file, date, kFALSE);
  if (status != kOK) {
    fclose(file);
    return status;
  }
  std::string planeconfig;
  std::vector<std::vector<Int_t>> cratemap;
  Int_t timecut = 1, pairsonly = 0, mcdata = 0, nopartner = 0, eventdisplay = 0;
  Int_t notracking = 0, nofinetrack = 0;
  f3dMatchCut = 1e-4;
  const TagDef tags[] = {{"planeconfig", &planeconfig, 1, 0, kString},
                         {"cratemap", &cratemap, 1, kCrateMapColumns, kIntM},
                         {"timecut", &timecut, 0, 0, kInt},
                         {"pairsonly", &pairsonly, 0, 0, kInt},
                         {"MCdata", &mcdata, 0, 0, kInt},
                         {"nopartner", &nopartner, 0, 0, kInt},
                         {"3d_matchcut", &f3dMatchCut, 0, 0, kDouble},
                         {"event_display", &eventdisplay, 0, 0, kInt},
                         {"disable_tracking", &notracking, 0, 0, kInt},
                         {"disable_finetrack", &nofinetrack, 0, 0, kInt},
                         {nullptr, nullptr}};
  Int_t err = LoadDB(file, date, tags, GetPrefix());
  const char* filename = OxDB::GetFileName(file);
  fclose(file);
  const char* here = Here("ReadDatabase");
  if (err > 0) {
    Error(here, "Required key \"%s%s\" missing in %s. Fix database.", GetPrefix(),
          tags[err - 1].name, filename);
    return kInitError;
  }
  if (err)
    return kInitError; // a bad value, reported by LoadDB
  if (Int_t st = ReadCrateMap(cratemap))
    return st;
  SetOptions(timecut, pairsonly, mcdata, nopartner, eventdisplay, notracking, nofinetrack);
  if (Int_t st = MakePlanes(planeconfig))
    return st;
  if (fDebug > 0)
    Info(here, "Loaded %u planes", UInt_t(fPlanes.size()));
  fInitDone = kTRUE;
  return kOK;
}

// One module per slot of every row; a later row for the same crate and
// slot overrides an earlier one.
Int_t MWDC::ReadCrateMap(const std::vector<std::vector<Int_t>>& rows)
{
  const char* here = Here("ReadDatabase");
  if (rows.empty()) {
    Error(here, "No cratemap defined. Set \"cratemap\" in database.");
    return kInitError;
  }
  if (!fCrateMap) {
    Error(
      here,
      "Database read outside Init: there is no crate map to hold \"%scratemap\". Initialize the chamber "
      "with Init. Fix database.",
      GetPrefix());
    return kInitError;
  }
  for (UInt_t irow = 0; irow < rows.size(); ++irow) {
    const std::vector<Int_t>& r = rows[irow];
    const Int_t crate = r[0], slo = r[1], shi = r[2], model = r[3], res = r[4], nchan = r[5];
    const Bool_t badslot = slo < 0 || (shi >= slo && shi > TOxDetMap::kMaxSlot);
    if (crate < 0 || crate > TOxDetMap::kMaxCrate || badslot || model < 0 || res < 0 || nchan < 0) {
      Error(
        here,
        "Crate map row %u (%d %d %d %d %d %d): crate must be 0-%d, slots 0-%d, model, resolution and "
        "channel count not negative. Fix database.",
        irow + 1, crate, slo, shi, model, res, nchan, TOxDetMap::kMaxCrate, TOxDetMap::kMaxSlot);
      return kInitError;
    }
    for (Int_t slot = slo; slot <= shi; ++slot) {
      auto module = std::make_unique<DAQmodule>(crate, slot, model, res * kPicosecond, nchan);
      if (TObject* old = fCrateMap->FindObject(module.get()))
        module->Copy(*old);
      else
        fCrateMap->Add(module.release());
    }
  }
  return kOK;
}

void MWDC::SetOptions(Int_t timecut, Int_t pairsonly, Int_t mcdata, Int_t nopartner,
                      Int_t eventdisplay, Int_t notracking, Int_t nofinetrack)
{
  SetBit(kDoTimeCut, timecut != 0);
  SetBit(kPairsOnly, pairsonly != 0);
  SetBit(kMCdata, mcdata != 0);
  SetBit(kNoPartner, nopartner != 0);
  SetBit(kEventDisplay, eventdisplay != 0);
  SetBit(kDoCoarse, notracking == 0);
  SetBit(kDoFine, notracking == 0 && nofinetrack == 0);
}

Int_t MWDC::MakePlanes(const std::string& planeconfig)
{
  const char* here = Here("ReadDatabase");
  const std::vector<std::string> names = TOxString::Split(planeconfig);
  if (names.empty()) {
    Error(here, "No planes defined. Set \"planeconfig\" in database.");
    return kInitError;
  }
  for (const std::string& name : names) {
    if (name.empty())
      continue;
    if (GetPlane(name.c_str())) {
      Error(here, "Duplicate plane name: %s. Fix database.", name.c_str());
      return kInitError;
    }
    auto* wp = new WirePlane(name.c_str(), name.c_str(), this);
    if (wp->IsZombie()) {
      Error(here, "Error creating wire plane %s. Call expert.", name.c_str());
      delete wp;
      return kInitError;
    }
    fPlanes.push_back(wp);
    wp->SetDebug(fDebug);
  }
  return kOK;
}

//---------------------------------------------------------------------------
// Initialisation

TOxAnalysisObject::EStatus MWDC::Init(const TDatime& date)
{
  if (IsZombie() || std::count(fProj.begin(), fProj.end(), nullptr) > 0) {
    Error(Here("Init"), "Chamber has no projections (construction failed). Call expert.");
    return Fail(kInitError);
  }
  fRefMap->Clear();
  fRefTime.clear();
  fCrateMap = std::make_unique<THashTable>(kCrateMapSize);
  fCrateMap->SetOwner();
  EStatus status = TOxTrackingDetector::Init(date);
  if (status == kOK)
    status = InitPlanes(date);
  // the planes have taken what they need from the crate map
  fCrateMap.reset();
  if (status != kOK)
    return Fail(status);
  if (EStatus st = MakeRefMap())
    return Fail(st);
  if (EStatus st = CheckRefChannels())
    return Fail(st);
  fRefTime.assign(fRefMap->GetSize(), kBig);
  std::stable_sort(fPlanes.begin(), fPlanes.end(), WirePlane::ZIsLess);
  if (EStatus st = LinkPartners())
    return Fail(st);
  if (EStatus st = InitProjections(date))
    return Fail(st);
  if (EStatus st = CheckAngles())
    return Fail(st);
  SetFastMatch();
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type)
    if (EStatus st = SetupProjection(fProj[type], date))
      return Fail(st);
  return Fail(kOK);
}

TOxAnalysisObject::EStatus MWDC::InitPlanes(const TDatime& date)
{
  for (WirePlane* wp : fPlanes)
    if (EStatus st = wp->Init(date))
      return st;
  return kOK;
}

// One reference module per distinct (crate, slot, channel); the data
// modules refer to it by index.
TOxAnalysisObject::EStatus MWDC::MakeRefMap()
{
  for (WirePlane* wp : fPlanes) {
    TOxDetMap* map = wp->GetDetMap();
    for (UInt_t i = 0; i < map->GetSize(); ++i) {
      TOxDetMap::Module* m = map->GetModule(i);
      if (m->refchan < 0)
        continue;
      if (const TOxDetMap::Module* ref = fRefMap->Find(m->crate, m->slot, m->refchan)) {
        m->refindex = ref->first;
        continue;
      }
      const UInt_t index = fRefMap->GetSize();
      m->refindex = index;
      fRefMap->AppendModule(m->crate, m->slot, m->refchan, m->refchan, index, m->model, -1, -1);
      TOxDetMap::Module* ref = fRefMap->GetModule(index);
      if (!ref) {
        Error(Here("Init"), "Error when adding reference channel cr/sl/ch=%u/%u/%u. Call expert.",
              m->crate, m->slot, UInt_t(m->refchan));
        return kInitError;
      }
      ref->SetResolution(m->resolution);
      ref->MakeTDC();
    }
  }
  return kOK;
}

TOxAnalysisObject::EStatus MWDC::CheckRefChannels() const
{
  for (UInt_t i = 0; i < fRefMap->GetSize(); ++i) {
    const TOxDetMap::Module* ref = fRefMap->GetModule(i);
    for (const WirePlane* wp : fPlanes) {
      if (!wp->GetDetMap()->Find(ref->crate, ref->slot, ref->lo))
        continue;
      Error(
        Here("Init"),
        "Reference channel cr/sl/ch=%u/%u/%u also defined as data channel in plane \"%s\". Fix database.",
        ref->crate, ref->slot, ref->lo, wp->GetName());
      return kInitError;
    }
  }
  return kOK;
}

// A plane "Np" is the partner of plane "N".  A plane can have one partner
// only, and partners must lie at different z (the first one in front).
TOxAnalysisObject::EStatus MWDC::LinkPartners()
{
  if (TestBit(kNoPartner))
    return kOK;
  const char* here = Here("Init");
  for (WirePlane* wp : fPlanes) {
    TString name = wp->GetName();
    if (!name.EndsWith("p"))
      continue;
    name.Chop();
    WirePlane* partner = name.IsNull() ? nullptr : GetPlane(name);
    if (!partner)
      continue;
    if (wp->GetType() != partner->GetType()) {
      Error(here, "Partner planes %s and %s have different types! Fix database.", wp->GetName(),
            partner->GetName());
      return kInitError;
    }
    for (const WirePlane* p : {wp, partner}) {
      if (!p->GetPartner())
        continue;
      Error(here, "Cannot partner plane %s with %s: %s is already partnered with %s. Fix database.",
            wp->GetName(), partner->GetName(), p->GetName(), p->GetPartner()->GetName());
      return kInitError;
    }
    if (wp->GetZ() == partner->GetZ()) {
      Error(
        here,
        "Partner planes %s and %s are at the same z = %g m. Partners must lie one behind the other. "
        "Fix database.",
        wp->GetName(), partner->GetName(), wp->GetZ());
      return kInitError;
    }
    if (fDebug > 0)
      Info(here, "Partnering plane %s with %s", wp->GetName(), partner->GetName());
    wp->SetPartner(partner);
  }
  return kOK;
}

TOxAnalysisObject::EStatus MWDC::InitProjections(const TDatime& date)
{
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type)
    if (EStatus st = fProj[type]->Init(date))
      return st;
  return kOK;
}

// Wires of u and v must cross: their axes may not lie in equivalent
// quadrants (angles 180 deg apart describe the same wires), and neither may
// lie within 1 deg of a multiple of 90 deg.
TOxAnalysisObject::EStatus MWDC::CheckAngles() const
{
  const Double_t uangle = fProj[kUPlane]->GetAngle() * TMath::RadToDeg();
  const Double_t vangle = fProj[kVPlane]->GetAngle() * TMath::RadToDeg();
  const Int_t qu = Int_t(TMath::Floor(uangle / 90)), qv = Int_t(TMath::Floor(vangle / 90));
  if ((qu - qv) % 2 == 0) {
    Error(
      Here("Init"),
      "Plane misconfiguration: uangle (%6.2lf) and vangle (%6.2lf) are in equivalent quadrants. "
      "Fix database.",
      uangle, vangle);
    return kInitError;
  }
  const Double_t du = uangle - 90 * qu, dv = vangle - 90 * qv;
  if (TMath::Abs(TMath::Abs(du) - 45) > 44 || TMath::Abs(TMath::Abs(dv) - 45) > 44) {
    Error(Here("Init"),
          "uangle (%6.2lf) or vangle (%6.2lf) too close to 0 or 90 degrees. Fix database.", uangle,
          vangle);
    return kInitError;
  }
  return kOK;
}

void MWDC::SetFastMatch()
{
  // Cleared first, so that a second Init with other angles does not inherit the bit.
  ResetBit(k3dFastMatch);
  // Only the sizes of the angles, in radians, are compared. With u at -60 and v at 60 deg the
  // difference is 0 and the bit is set; with v at 61 deg it is 1 deg, above the tolerance of 0.5,
  // and the bit stays clear.
  const Double_t pu = TMath::Abs(fProj[kUPlane]->GetAngle());
  const Double_t pv = TMath::Abs(fProj[kVPlane]->GetAngle());
  // The u/v crossing of the fast match is exact for any angles; only its
  // match-value scale assumes mirrored u and v. The rule is one-sided on
  // purpose: a v angle flatter than u (pv < pu) keeps the fast match.
  if (pv - pu < kFastMatchTolerance) {
    SetBit(k3dFastMatch);
    // For u at 60 deg, t = tan(30 deg), so t * t = 1/3 and the factor is 2 * (1/3 + 1/3) = 4/3.
    const Double_t t = TMath::Tan(TMath::PiOver2() - pu);
    f3dMatchvalScalefact = 2 * (t * t + 1. / 3.);
  }
}

// Planes of the projection's type in z order (each with its partner), the
// width of their wire ranges, the slope limit, then the pattern tree.
TOxAnalysisObject::EStatus MWDC::SetupProjection(Projection* proj, const TDatime& date)
{
  const char* here = Here("Init");
  Double_t w = 0;
  for (WirePlane* wp : fPlanes) {
    if (wp->GetType() != proj->GetType())
      continue;
    if (!wp->GetProjection()) {
      WirePlane* partner = wp->GetPartner();
      if (partner && partner->GetProjection()) {
        Error(here, "Partner plane %s of %s already belongs to a projection. Fix database.",
              partner->GetName(), wp->GetName());
        return kInitError;
      }
      proj->AddPlane(wp, partner);
    }
    const Double_t s = wp->GetWireStart() + wp->GetCoordOffset();
    const Double_t lo = s - wp->GetWireSpacing() / 2;
    const Double_t hi = s + wp->GetWireSpacing() * (wp->GetNelem() - 0.5);
    w = std::max({w, TMath::Abs(lo), TMath::Abs(hi)});
  }
  if (proj->GetNplanes() < 3) {
    Error(here, "Too few planes of type \"%s\" defined. Need >= 3, have %u. Fix database.",
          proj->GetName(), proj->GetNplanes());
    return kInitError;
  }
  const Double_t width = 2 * w;
  if (!(width > kMinWidth)) {
    Error(
      here,
      "Error calculating width of projection plane \"%s\". Wire spacing too small? Fix database.",
      proj->GetName());
    return kInitError;
  }
  proj->SetWidth(width);
  const Double_t zrange = TMath::Abs(proj->GetZsize());
  if (!(zrange > kMinWidth)) {
    Error(
      here,
      "Error calculating geometric maxslope for plane type \"%s\". z-range of planes too small. "
      "Fix database.",
      proj->GetName());
    return kInitError;
  }
  const Double_t maxslope = width / zrange;
  if (proj->GetMaxSlope() < kMinMaxSlope || proj->GetMaxSlope() > maxslope)
    proj->SetMaxSlope(maxslope);
  WarnFineSearchDepth(proj);
  return proj->InitLevel2(date);
}

// A hit marks the bins within one resolution of its positions, a window two
// resolutions wide. With bins finer than that window a template needs a line
// within one resolution of every hit, and a track's hits are recorded in many
// more templates. Such depths work, less well the deeper they go: on the
// sample chamber (bins not finer than the window up to depth 10) clean
// tracks are found at 98.8 % at depth 11, 94 % at 12 and 84 % at 13. At
// depths 14 and 15 most of them are lost to the pattern limit of the
// sample's "maxpat" 1000 (64 % and all events rejected), not to the window:
// without a limit 70 % and 64 % are found, at up to a hundred times the
// time. So the depth is only warned about.
void MWDC::WarnFineSearchDepth(const Projection* proj) const
{
  const WirePlane* finest = nullptr;
  for (WirePlane* wp : proj->GetListOfPlanes())
    if (!finest || wp->GetResolution() < finest->GetResolution())
      finest = wp;
  assert(finest && proj->GetNlevels() > 0);
  const UInt_t depth = proj->GetNlevels() - 1;
  const Double_t bin = std::ldexp(proj->GetWidth(), -Int_t(depth));
  const Double_t window = 2 * finest->GetResolution();
  if (!(window > 0) || bin >= window)
    return;
  // the largest depth whose bins are at least the window: 2^d <= width / window
  const Int_t coarse = Int_t(std::floor(std::log2(proj->GetWidth() / window)));
  const TString advice =
    coarse >= 0 ? TString::Format("search_depth <= %d has bins not finer than the window", coarse)
                : TString("even search_depth 0 has bins finer than the window");
  Warning(Here("Init"),
          "search_depth = %u makes bins of %.3g mm in projection \"%s\", narrower than the hit "
          "window of plane %s (twice its resolution, %.3g mm); %s.",
          depth, 1e3 * bin, proj->GetName(), finest->GetName(), 1e3 * window, advice.Data());
}

//---------------------------------------------------------------------------
// Per event

void MWDC::Clear(Option_t* opt)
{
  if (!(opt && opt[0] == 'I')) {
    for (WirePlane* wp : fPlanes)
      wp->Clear(opt);
    for (Projection* proj : fProj)
      if (proj)
        proj->Clear(opt);
    std::fill(fRefTime.begin(), fRefTime.end(), Float_t(kBig));
  }
  fFailNhits = fFailNpat = 0;
  fNcombos = fN3dFits = 0;
}

Int_t MWDC::Decode(const TOxEvData& evdata)
{
  // planes, reference map and projections exist only after a good Init
  if (!IsOK())
    return 0;
  fEvNum = evdata.GetEvNum();
  ReadRefTimes(evdata);
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type) {
    Projection* proj = fProj[type];
    if (proj->Decode(evdata) < 0)
      fFailNhits = 1;
    else if (TestBit(kDoCoarse))
      proj->FillHitpattern();
  }
  return 0;
}

// The last hit of each reference channel is the one that counts.
void MWDC::ReadRefTimes(const TOxEvData& evdata)
{
  for (UInt_t i = 0; i < fRefMap->GetSize(); ++i) {
    const TOxDetMap::Module* ref = fRefMap->GetModule(i);
    const Int_t n = evdata.GetNumHits(ref->crate, ref->slot, ref->lo);
    if (n < 1) {
      Warning(Here("Decode"), "No hits on reference channel %d module %d.", Int_t(ref->lo),
              Int_t(i));
      fRefTime[i] = kBig;
      continue;
    }
    if (n > 1)
      Warning(Here("Decode"), "%d hits on reference channel %d module %d", n, Int_t(ref->lo),
              Int_t(i));
    fRefTime[i] = ref->resolution * evdata.GetData(ref->crate, ref->slot, ref->lo, n - 1);
  }
}

Int_t MWDC::FineTrack(TClonesArray&)
{
  return 0;
}

//---------------------------------------------------------------------------
// Options, services, printing

void MWDC::EnableEventDisplay(Bool_t enable)
{
  if (fInitDone) {
    Error(Here("EnableEventDisplay"),
          "Cannot enable/disable event display support after initialization.");
    return;
  }
  SetBit(kEventDisplay, enable);
}

Projection* MWDC::GetProjection(EProjType type) const
{
  return type >= kTypeBegin && type < kTypeEnd ? fProj[type] : nullptr;
}

WirePlane* MWDC::GetPlane(const char* name) const
{
  for (WirePlane* wp : fPlanes)
    if (!strcmp(wp->GetName(), name))
      return wp;
  return nullptr;
}

// The index is the refindex that MakeRefMap gave to a data module. An index out of range, or a
// call before Init has sized the times, gives kBig, the same as a channel without hits.
Double_t MWDC::GetRefTime(UInt_t i) const
{
  return i < fRefMap->GetSize() && i < fRefTime.size() ? fRefTime[i] : kBig;
}

EProjType MWDC::NameToType(const char* name) const
{
  if (!name || !*name)
    return kUndefinedType;
  TString lname = name;
  lname.ToLower();
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type) {
    if (!fProj[type])
      continue;
    TString pname = fProj[type]->GetName();
    pname.ToLower();
    if (lname == pname)
      return type;
  }
  return kUndefinedType;
}

namespace {
const DAQmodule* FindModule(const THashTable* cratemap, const TOxDetMap::Module* m)
{
  if (!cratemap || !m)
    return nullptr;
  CSpair key(m->crate, m->slot);
  return static_cast<const DAQmodule*>(cratemap->FindObject(&key));
}
} // namespace

// Meant for the time when Init holds the crate map. Without a map or a matching entry it writes 0
// into the module, replacing the value it had; LoadDAQresolution does the same.
UInt_t MWDC::LoadDAQmodel(TOxDetMap::Module* m) const
{
  const DAQmodule* d = FindModule(fCrateMap.get(), m);
  const UInt_t model = d ? d->fModel : 0;
  m->SetModel(model);
  return model;
}

Double_t MWDC::LoadDAQresolution(TOxDetMap::Module* m) const
{
  const DAQmodule* d = FindModule(fCrateMap.get(), m);
  const Double_t res = d ? d->fResolution : 0;
  m->SetResolution(res);
  return res;
}

// Returns 0 for a module not in the crate map and, unlike the two methods above, leaves the module
// unchanged.
UInt_t MWDC::GetDAQnchan(TOxDetMap::Module* m) const
{
  const DAQmodule* d = FindModule(fCrateMap.get(), m);
  return d ? d->fNchan : 0;
}

Int_t MWDC::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return 0;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  const RVarDef vars[] = {
    {"fail.nhits", "Too many hits in wire plane(s)", "fFailNhits"},
    {"fail.npat",  "Too many rindle patterns",       "fFailNpat"},
    {"ncombos",    "Number of road combinations",    "fNcombos"},
    {"nfits",      "Number of 3D track fits done",   "fN3dFits"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  DefineVarsFromList(vars, mode, "");
  return 0;
}

void MWDC::SetDebug(Int_t level)
{
  TOxTrackingDetector::SetDebug(level);
  for (WirePlane* wp : fPlanes)
    wp->SetDebug(level);
  for (Projection* proj : fProj)
    if (proj)
      proj->SetDebug(level);
}

void MWDC::Print(Option_t* opt) const
{
  TNamed::Print(opt);
  for (const WirePlane* wp : fPlanes)
    wp->Print(opt);
  TString option = opt;
  option.ToLower();
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type) {
    if (!fProj[type])
      continue;
    if (type == kTypeBegin || option.Contains("v"))
      std::cout << std::endl;
    fProj[type]->Print(opt);
  }
}

} // namespace Rindle
