/// Wire planes of the tree-search chamber: database, decoding, statistics.

#include "WirePlane.h"
#include "FitCoord.h"
#include "Hit.h"
#include "MWDC.h"
#include "Projection.h"
#include "TimeToDistConv.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TError.h"
#include "TMath.h"
#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"

#include <algorithm>
#include <cmath>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>

// Turns the TDC data of one plane of parallel wires into hits, after its set-up from the database.
// ReadDatabase reads the geometry, then ReadKeys loads the keys, checks them against the crate map
// and builds the drift converter; decoding relies on those checks when it indexes by wire. For
// every event, Decode runs DecodeModule on each module, which fills fDecoded, then MakeHits, which
// turns that buffer into ordered records in fHits, then CheckCrosstalk, which needs that order.
// The hit positions include fCoordOffset, so SetProjection has to come before decoding. Clear
// resets the counters between events, since decoding adds to them.
ClassImp(Rindle::WirePlane);

namespace Rindle {

namespace {
constexpr Int_t kInitialHits = 32; // grows with the busiest event
constexpr Int_t kInitialCoords = 20;
constexpr Double_t kNanosecond = 1e-9; // s
// Wire numbers start at 0, so the distance from this value to a real wire is at least 65536: the
// first hit of an event can look neither like a repeat nor like a neighbour.
constexpr Int_t kNoPreviousWire = -65536;
} // namespace

WirePlane::WirePlane(const char* name, const char* description, TOxDetectorBase* parent)
  : TOxSubDetector(name, description, parent), fPlaneNum(kMaxUInt), fType(kUndefinedType),
    fWireStart(0), fWireSpacing(0), fCoordOffset(0), fPartner(nullptr), fProjection(nullptr),
    fMWDC(nullptr), fResolution(0), fMinTime(-kBig), fMaxTime(kBig), fMaxHits(kMaxUInt),
    fHits(nullptr), fFitCoords(nullptr), fMCHits(kFALSE)
{
  assert(name && parent);
  // The plane works only inside an MWDC: the cast gives null for any other main detector, and the
  // database and decoding steps use fMWDC without testing it.
  fMWDC = dynamic_cast<MWDC*>(GetMainDetector());
  assert(fMWDC);
  // Runs before the arrays exist and sets the event counters, which the initialiser list leaves
  // out; Clear therefore has to accept null arrays.
  Clear();
  // the chamber has read its options before it creates its planes
  fMCHits = fMWDC->TestBit(MWDC::kMCdata);
  // The record class is fixed here for the life of the plane. MakeHits constructs records in these
  // slots and DefineVariables offers the MC variable according to the same flag, so fMCHits must
  // not change afterwards.
  fHits = new TClonesArray(fMCHits ? "Rindle::MCHit" : "Rindle::Hit", kInitialHits);
  fFitCoords = new TClonesArray("Rindle::FitCoord", kInitialCoords);
  if (!fHits->GetClass() || !fFitCoords->GetClass()) {
    // reported, not aborted: the chamber sees the zombie and fails its set-up
    Error(Here("WirePlane"), "Allocating hit array in wire plane %s failed. Call expert.", name);
    MakeZombie();
  }
}

WirePlane::WirePlane()
  : fPlaneNum(kMaxUInt), fType(kUndefinedType), fWireStart(0), fWireSpacing(0), fCoordOffset(0),
    fPartner(nullptr), fProjection(nullptr), fMWDC(nullptr), fResolution(0), fMinTime(-kBig),
    fMaxTime(kBig), fMaxHits(kMaxUInt), fHits(nullptr), fFitCoords(nullptr), fMCHits(kFALSE)
{
  // The arrays stay null in a plane made this way, which is why GetNhits, GetNcoords and the
  // clearing methods test them.
  Clear();
}

WirePlane::~WirePlane()
{
  // The output variables refer to the contents of fHits and fFitCoords, so they go before the
  // arrays are deleted.
  if (fVarsDefined)
    RemoveVariables();
  delete fHits;
  delete fFitCoords;
}

void WirePlane::Clear(Option_t* opt)
{
  // an empty array has nothing to clear
  if (fHits && fHits->GetEntriesFast() > 0)
    fHits->Clear(opt);
  ClearFitCoords(opt);
  // DecodeModule and CheckCrosstalk increment these counters and never reset them: without this
  // call, the counts of one event would run on into the next.
  fNmiss = fNrej = fNnoRef = 0;
  fWasSorted = 0;
  fNhitwires = fNmultihit = fNmaxmul = fNcl = fNdbl = fClsiz = 0;
}

TOxAnalysisObject::EStatus WirePlane::Init(const TDatime& date)
{
  // Keeps the result in fInitStatus as well as returning it, so a failed set-up can still be seen
  // later.
  return fInitStatus = TOxSubDetector::Init(date);
}

Int_t WirePlane::GetNhits() const
{
  return fHits ? fHits->GetEntriesFast() : 0;
}

Int_t WirePlane::GetNcoords() const
{
  return fFitCoords ? fFitCoords->GetEntriesFast() : 0;
}

//---------------------------------------------------------------------------
// Database

Int_t WirePlane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  // Comes before the keys because CheckValues, called from ReadKeys, also checks the plane origin.
  Int_t status = ReadGeometry(file, date, kTRUE);
  if (status == kOK)
    status = ReadKeys(file, date);
  // The one place where the file is closed, reached on success and on failure alike; ReadKeys can
  // therefore return early from any check without leaking it.
  fclose(file);
  if (status != kOK)
    return status;
  // Set only when the geometry, the keys and all checks have succeeded.
  fInitDone = kTRUE;
  return kOK;
}

// Everything after the geometry: the keys, the converter and every check;
// the caller closes the file.
Int_t WirePlane::ReadKeys(FILE* file, const TDatime& date)
{
  std::vector<Int_t> detmap;
  std::string type, converter;
  std::vector<Double_t> ttdparam;
  // Preloaded with the present title, so that the plane keeps it when the optional description key
  // is absent.
  TString title = GetTitle();
  Int_t required = 0;
  // These defaults stand when the optional keys are absent. They are set again at each reading
  // because the members may still hold values of an earlier one, with the time limits already
  // converted to seconds.
  fMinTime = -kBig;
  fMaxTime = kBig;
  fMaxHits = kMaxUInt;
  fTDCOffset.clear();
  // clang-format off
  const DBRequest request[] = {
    {"detmap",        &detmap,       kIntV,    0, kFALSE, 0,  "detector map"},
    {"nwires",        &fNelem,       kInt,     0, kFALSE, 0,  "number of wires"},
    {"type",          &type,         kString,  0, kTRUE,  0,  "plane type letter"},
    {"wire.pos",      &fWireStart,   kDouble,  0, kFALSE, 0,  "position of wire 0 (m)"},
    {"wire.spacing",  &fWireSpacing, kDouble,  0, kFALSE, -1, "wire spacing (m)"},
    {"ttd.converter", &converter,    kString,  0, kFALSE, -1, "drift time-to-distance converter class"},
    {"ttd.param",     &ttdparam,     kDoubleV, 0, kFALSE, -1, "converter parameters (SI units)"},
    {"xp.res",        &fResolution,  kDouble,  0, kFALSE, -1, "position resolution (m)"},
    {"tdc.offsets",   &fTDCOffset,   kFloatV,  0, kFALSE, 0,  "TDC offsets per wire (ns)"},
    {"description",   &title,        kTString, 0, kTRUE,  0,  "description"},
    {"drift.min",     &fMinTime,     kDouble,  0, kTRUE,  -1, "lower drift-time cut (ns)"},
    {"drift.max",     &fMaxTime,     kDouble,  0, kTRUE,  -1, "upper drift-time cut (ns)"},
    {"required",      &required,     kInt,     0, kTRUE,  0,  "plane required in every pattern"},
    {"maxhits",       &fMaxHits,     kUInt,    0, kTRUE,  -1, "hit limit"},
    {nullptr, nullptr}
  };
  // clang-format on
  // LoadDB and FillDetMap report what they find wrong themselves
  if (LoadDB(file, date, request, GetPrefix()) != 0)
    return kInitError;
  // A negative result is an error in the map; zero means that the map was read but names no
  // module, which gets its own message below.
  Int_t nmodules = fDetMap->FillDetMap(detmap, TOxDetMap::kFillTreeSearch, Here("ReadDatabase"));
  if (nmodules < 0)
    return kInitError;
  if (nmodules == 0) {
    Error(Here("ReadDatabase"), "Key \"%sdetmap\" in %s lists no module. Fix database.",
          GetPrefix(), OxDB::GetFileName(file));
    return kInitError;
  }
  SetTitle(title);
  // Must run while the times are still in ns as read, since its messages quote them in that unit.
  if (Int_t st = CheckValues(OxDB::GetFileName(file)))
    return st;
  if (Int_t st = MakeConverter(converter.c_str(), ttdparam))
    return st;
  if (Int_t st = CheckModules())
    return st;
  // Has to precede CheckWireRanges, which allocates one entry per wire and so needs a positive
  // fNelem. It also ensures one TDC offset per wire, so that a wire number that passes the range
  // check is a valid index into fTDCOffset.
  if (Int_t st = CheckWireCounts(fTDCOffset.size()))
    return st;
  if (Int_t st = CheckWireRanges())
    return st;
  // From here on times are in seconds: an offset of 250 ns becomes 2.5e-7. The scaling must happen
  // exactly once per reading, after the checks.
  for (Float_t& off : fTDCOffset)
    off *= kNanosecond;
  // A limit left at -kBig or kBig means no cut and stays unscaled, so that it still compares as
  // such.
  if (!IsBig(fMinTime))
    fMinTime *= kNanosecond;
  if (!IsBig(fMaxTime))
    fMaxTime *= kNanosecond;
  if (Int_t st = SetPlaneType(type))
    return st;
  SetBit(kIsRequired, required != 0);
  return kOK;
}

// Creates the converter object from its class name through the ROOT dictionary and hands it the
// parameters. fTTDConv is replaced only at the very end, so every failure leaves the previous
// converter, if any, in place.
Int_t WirePlane::MakeConverter(const char* classname, const std::vector<Double_t>& param)
{
  TString name = classname;
  const char* here = Here("ReadDatabase");
  // the name goes to the dictionary, which may hand it to the interpreter:
  // only a plain class name may reach it
  static const std::regex kClassName("([A-Za-z_][A-Za-z0-9_]*)(::[A-Za-z_][A-Za-z0-9_]*)*");
  if (!std::regex_match(classname, kClassName)) {
    Error(here,
          "Drift time-to-distance converter name \"%s\" in key \"%sttd.converter\" is not a class "
          "name (letters, digits, '_' and '::'). Fix database.",
          classname, GetPrefix());
    return kInitError;
  }
  // A name without a scope is taken to be in this namespace: MyConv becomes Rindle::MyConv, while
  // Other::MyConv is looked up as it stands.
  if (!name.Contains("::"))
    name.Prepend("Rindle::");
  TClass* cl = TClass::GetClass(name, kTRUE, kTRUE);
  if (!cl) {
    Error(here,
          "Drift time-to-distance converter \"%s\" not available. Load library or fix database.",
          name.Data());
    return kInitError;
  }
  // The inheritance test is what justifies the cast further down: New() returns an untyped
  // pointer, and nothing later would notice an object of another class.
  TClass* base = TClass::GetClass("Rindle::TimeToDistConv");
  if (!base || !cl->InheritsFrom(base)) {
    Error(here, "Class \"%s\" is not a drift time-to-distance converter. Fix database.",
          name.Data());
    return kInitError;
  }
  // an abstract class has no objects (and New() would ask the interpreter)
  void* obj = (cl->Property() & kIsAbstract) ? nullptr : cl->New();
  // New() gives the address of the full object, whereas the TimeToDistConv part may lie further in
  // when the class has several bases. The offset leads from one to the other; -1 stands for no
  // object or no usable base.
  Int_t offset = obj ? cl->GetBaseClassOffset(base) : -1;
  if (offset < 0) {
    // No smart pointer owns the object yet, so it has to be destroyed through its dictionary
    // class.
    if (obj)
      cl->Destructor(obj);
    Error(here,
          "Unexpected error creating drift time-to-distance converter object \"%s\". Call expert.",
          name.Data());
    return kInitError;
  }
  // Ownership passes to the pointer before the parameters are tried, so a converter that refuses
  // them is deleted on return.
  std::unique_ptr<TimeToDistConv> conv(
    reinterpret_cast<TimeToDistConv*>(static_cast<char*>(obj) + offset));
  if (conv->SetParameters(param) != 0) {
    Error(
      here,
      "Error initializing drift time-to-distance converter \"%s\". Check ttd.param in database.",
      name.Data());
    return kInitError;
  }
  fTTDConv = std::move(conv);
  return kOK;
}

// Values that read well but describe no real plane: each would run without
// a message and find no tracks (or abort in the hit pattern).
Int_t WirePlane::CheckValues(const char* filename) const
{
  const char* here = Here("ReadDatabase");
  auto refuse = [&](const char* key, const char* what, Double_t value, const char* limits) {
    Error(here, "Illegal %s = %g in key \"%s%s\" of %s. %s Fix database.", what, value, GetPrefix(),
          key, filename, limits);
    return kInitError;
  };
  // The explicit finiteness test refuses NaN and infinities along with values beyond the limit on
  // either side.
  auto finite = [](Double_t v, Double_t limit) {
    return std::isfinite(v) && std::fabs(v) <= limit;
  };
  const Double_t origin[3] = {fOrigin.X(), fOrigin.Y(), fOrigin.Z()};
  for (Double_t x : origin)
    if (!finite(x, kMaxPosition))
      return refuse("position", "plane position coordinate", x, "Must be finite, within 100 m.");
  if (!finite(fWireStart, kMaxPosition))
    return refuse("wire.pos", "position of wire 0", fWireStart, "Must be finite, within 100 m.");
  // Written as the negation of the valid range so that NaN, for which every comparison is false,
  // is refused too. The same form serves for the resolution below.
  if (!(fWireSpacing > 0 && fWireSpacing <= kMaxWireSpacing))
    return refuse("wire.spacing", "wire spacing", fWireSpacing, "Must be > 0 and <= 0.1 m.");
  if (!(fResolution > 0 && fResolution <= kMaxResolution))
    return refuse("xp.res", "position resolution", fResolution, "Must be > 0 and <= 0.01 m.");
  // NaN is tested separately because a comparison with it would be false and let it through. The
  // default limits -kBig and kBig pass.
  if (std::isnan(fMinTime) || std::isnan(fMaxTime) || fMinTime > fMaxTime) {
    Error(here,
          "Drift-time window drift.min = %g ns above drift.max = %g ns (keys \"%sdrift.min\", "
          "\"%sdrift.max\" of %s): no hit would pass. Fix database.",
          fMinTime, fMaxTime, GetPrefix(), GetPrefix(), filename);
    return kInitError;
  }
  for (Float_t off : fTDCOffset)
    if (!std::isfinite(off))
      return refuse("tdc.offsets", "TDC offset", off, "Must be finite.");
  return kOK;
}

// Model, resolution and channel count of every module from the chamber's
// crate map; the channels used must exist on the module.
Int_t WirePlane::CheckModules()
{
  for (UInt_t i = 0; i < fDetMap->GetSize(); ++i) {
    TOxDetMap::Module* m = fDetMap->GetModule(i);
    fMWDC->LoadDAQmodel(m);
    fMWDC->LoadDAQresolution(m);
    m->MakeTDC();
    // The channel count is asked for after the model has been loaded. Channels count from 0, so
    // with 96 channels the highest valid hi is 95.
    UInt_t nchan = fMWDC->GetDAQnchan(m);
    if (m->hi >= nchan) {
      Error(
        Here("ReadDatabase"),
        "Detector map channel out of range for module cr/sl/lo/hi = %u/%u/%u/%u. Must be < %u. Fix database.",
        m->crate, m->slot, m->lo, m->hi, nchan);
      return kInitError;
    }
    // A negative refchan means that the module has no reference channel. The sign test must come
    // first: converted to unsigned, -1 would be a huge number and fail the range check.
    if (m->refchan >= 0 && UInt_t(m->refchan) >= nchan) {
      Error(
        Here("ReadDatabase"),
        "Detector map reference channel %d out of range for module cr/sl/lo/hi = %u/%u/%u/%u. Must be < %u. "
        "Fix database.",
        m->refchan, m->crate, m->slot, m->lo, m->hi, nchan);
      return kInitError;
    }
  }
  return kOK;
}

Int_t WirePlane::CheckWireCounts(UInt_t noffsets) const
{
  const char* here = Here("ReadDatabase");
  if (fNelem <= 0) {
    Error(here, "Invalid number of wires: %d", fNelem);
    return kInitError;
  }
  // Together with CheckWireRanges this gives a one-to-one map: if the modules have as many
  // channels as there are wires, all inside the plane and none shared, then no wire is left
  // without a channel.
  Int_t nchan = fDetMap->GetTotNumChan();
  if (nchan != fNelem) {
    Error(here, "Number of detector map channels (%d) disagrees with number of wires (%d)", nchan,
          fNelem);
    return kInitError;
  }
  if (Int_t(noffsets) != fNelem) {
    Error(here, "Number of TDC offset values (%d) disagrees with number of wires (%d)",
          Int_t(noffsets), fNelem);
    return kInitError;
  }
  return kOK;
}

// Every module's wires (first .. first + nchan - 1) must be wires of the
// plane and belong to no other module, since decoding indexes the TDC
// offsets by wire.
Int_t WirePlane::CheckWireRanges() const
{
  const char* here = Here("ReadDatabase");
  // For each wire, the index of the module that claimed it, or -1 while it is free; the index lets
  // the message name both modules of a clash.
  std::vector<Int_t> owner(fNelem, -1);
  for (UInt_t i = 0; i < fDetMap->GetSize(); ++i) {
    const TOxDetMap::Module* m = fDetMap->GetModule(i);
    // Computed in 64 bits so that a huge first wire cannot wrap around to a small number and pass.
    // Example: first = 32 with 16 channels gives last = 47, accepted for 48 wires but refused for
    // 47.
    const ULong64_t last = ULong64_t(m->first) + m->GetNchan() - 1;
    if (last >= ULong64_t(fNelem)) {
      Error(
        here,
        "Detector map module cr/sl/lo/hi = %u/%u/%u/%u maps to wires %u-%llu outside 0-%d. Fix database.",
        m->crate, m->slot, m->lo, m->hi, m->first, last, fNelem - 1);
      return kInitError;
    }
    for (UInt_t w = m->first; w <= last; ++w) {
      if (owner[w] >= 0) {
        const TOxDetMap::Module* o = fDetMap->GetModule(owner[w]);
        Error(
          here,
          "Detector map modules cr/sl/lo/hi = %u/%u/%u/%u and %u/%u/%u/%u both map to wire %u. Fix database.",
          o->crate, o->slot, o->lo, o->hi, m->crate, m->slot, m->lo, m->hi, w);
        return kInitError;
      }
      owner[w] = i;
    }
  }
  return kOK;
}

Int_t WirePlane::SetPlaneType(const std::string& type)
{
  // Only the first character counts, and an empty type falls back on the first letter of the plane
  // name: a plane called u1 without a type key is looked up as "u". The second element ends the
  // string.
  const char letter[2] = {type.empty() ? GetName()[0] : type[0], 0};
  fType = fMWDC->NameToType(letter);
  if (fType != kUndefinedType)
    return kOK;
  TString names;
  for (const Projection* proj : fMWDC->GetListOfProjections())
    if (proj)
      names += (names.IsNull() ? "" : " ") + TString(proj->GetName());
  Error(Here("ReadDatabase"), "Unsupported plane type \"%s\". Must be one of %s. Fix database.",
        letter, names.Data());
  return kInitError;
}

//---------------------------------------------------------------------------
// Output variables

Int_t WirePlane::DefineVariables(EMode mode)
{
  // A second request to define is ignored, so the variables are not registered twice. Any other
  // mode goes through and marks them as undefined.
  if (mode == kDefine && fVarsDefined)
    return 0;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  const RVarDef vars[] = {
    {"nhits",          "Num accepted hits",                        "GetNhits()"},
    {"hit.wire",       "Hit wire number",                          "fHits.Rindle::Hit.fWireNum"},
    {"hit.tdc",        "Hit TDC value",                            "fHits.Rindle::Hit.fRawTDC"},
    {"hit.time",       "Hit time (s)",                             "fHits.Rindle::Hit.fTime"},
    {"hit.dist",       "Drift distance (m)",                       "fHits.Rindle::Hit.GetDriftDist()"},
    {"ncoords",        "Num fit coords",                           "GetNcoords()"},
    {"coord.rank",     "Fit rank of coord",                        "fFitCoords.Rindle::FitCoord.fFitRank"},
    {"coord.time",     "Drift time of hit (s)",                    "fFitCoords.Rindle::FitCoord.GetDriftTime()"},
    {"coord.dist",     "Drift distance of hit (m)",                "fFitCoords.Rindle::FitCoord.GetDriftDist()"},
    {"coord.pos",      "Position used in projection fit (m)",      "fFitCoords.Rindle::FitCoord.fPos"},
    {"coord.trkpos",   "Track pos from projection fit (m)",        "fFitCoords.Rindle::FitCoord.fTrackPos"},
    {"coord.trkslope", "Track slope from projection fit",          "fFitCoords.Rindle::FitCoord.fTrackSlope"},
    {"coord.resid",    "Residual of trkpos (m)",                   "fFitCoords.Rindle::FitCoord.GetResidual()"},
    {"coord.trkdist",  "Distance of trkpos to wire (m)",           "fFitCoords.Rindle::FitCoord.GetTrackDist()"},
    {"coord.3Dpos",    "Crossing position of fitted 3D track (m)", "fFitCoords.Rindle::FitCoord.f3DTrkPos"},
    {"coord.3Ddist",   "Distance of 3D trkpos to wire (m)",        "fFitCoords.Rindle::FitCoord.Get3DTrkDist()"},
    {"coord.3Dresid",  "Residual of 3D trkpos (m)",                "fFitCoords.Rindle::FitCoord.Get3DTrkResid()"},
    {"coord.3Dslope",  "Slope of fitted 3D track wrt projection",  "fFitCoords.Rindle::FitCoord.f3DTrkSlope"},
    {"nmiss",          "Decoder misses",                           "fNmiss"},
    {"nrej",           "Time cut nopass",                          "fNrej"},
    {"nnoref",         "Hits without reference time",              "fNnoRef"},
    {"sorted",         "Wires were ordered",                       "fWasSorted"},
    {"nwhit",          "Num wires w/hits>0",                       "fNhitwires"},
    {"nmulti",         "Num wires w/hits>1",                       "fNmultihit"},
    {"maxmul",         "Max num hits/wire",                        "fNmaxmul"},
    {"ncl",            "Num clusters",                             "fNcl"},
    {"ndbl",           "Num double hits ",                         "fNdbl"},
    {"maxclsiz",       "Max cluster size",                         "fClsiz"},
    {"hit.iscl",       "Hit has neighbor",                         "fHits.Rindle::Hit.fCl"},
    {"hit.ismulti",    "Wire has multihits",                       "fHits.Rindle::Hit.fMulti"},
    {"hit.tdiff",      "multi hits tdiff",                         "fHits.Rindle::Hit.fTdiff"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  Int_t status = DefineVarsFromList(vars, mode, "");
  // The simulated track position exists only in MCHit records, so this variable can be offered
  // only when fHits was created with that class.
  if (status == kOK && fMCHits) {
    const RVarDef mcvars[] = {{"mcpos", "MC track position (m)", "fHits.Rindle::MCHit.fMCPos"},
                              {nullptr, nullptr, nullptr}};
    status = DefineVarsFromList(mcvars, mode, "");
  }
  return status;
}

//---------------------------------------------------------------------------
// Decoding

// The accepted hits are collected first, so that the hit array is grown
// once per event and its records are written in place, without a look-up of
// the array per hit.
Int_t WirePlane::Decode(const TOxEvData& evdata)
{
  // Empties the buffer but keeps its capacity, so later events seldom need to allocate.
  fDecoded.clear();
  for (UInt_t imod = 0; imod < fDetMap->GetSize(); ++imod)
    DecodeModule(evdata, imod);
  MakeHits();
  // Compares each hit with the one before it and therefore depends on the order that MakeHits
  // establishes.
  CheckCrosstalk();
  Int_t nhits = GetNhits();
  // The sign carries the overflow: with a limit of 100, 120 hits return -120 and 100 hits return
  // 100. The hits stay in fHits either way. The default limit kMaxUInt is never exceeded.
  return UInt_t(nhits) > fMaxHits ? -nhits : nhits;
}

// The hit channels of one module, in read-out order (reversed for a module
// wired in reverse, so wires still come in ascending order).
void WirePlane::DecodeModule(const TOxEvData& evdata, UInt_t imod)
{
  const TOxDetMap::Module* m = fDetMap->GetModule(imod);
  // Zero when the module has no reference channel, so that the time formula below needs no
  // separate case.
  const Double_t reftime = m->refchan >= 0 ? fMWDC->GetRefTime(m->refindex) : 0;
  // a reference channel without hit gives no time at all for the module
  const Bool_t noref = IsBig(reftime);
  const Bool_t timecut = fMWDC->TestBit(MWDC::kDoTimeCut);
  const TOxEvData::ModuleView module = evdata.GetModule(m->crate, m->slot);
  const Int_t nchan = module.GetNumChan();
  for (Int_t k = 0; k < nchan; ++k) {
    // A reversed module is read from its last channel to its first, because its wire numbers fall
    // as the channel numbers rise; the hits then usually need no sorting.
    const Int_t chan = module.GetNextChan(m->reverse ? nchan - 1 - k : k);
    if (chan < Int_t(m->lo) || chan > Int_t(m->hi)) {
      ++fNmiss;
      continue;
    }
    // With lo = 0, hi = 15 and first = 32, channel 3 is wire 35, or wire 44 when the module is
    // reversed. The range test above keeps the result among the module's own wires, which
    // CheckWireRanges has confined to the plane.
    const Int_t wire = m->first + (m->reverse ? m->hi - chan : chan - m->lo);
    const Int_t nhits = module.GetNumHits(chan);
    // The wire statistics are taken before the reference and time cuts, so they describe the raw
    // data and can exceed what fHits shows.
    if (nhits > 0)
      ++fNhitwires;
    if (nhits > 1)
      ++fNmultihit;
    fNmaxmul = std::max(fNmaxmul, UInt_t(nhits));
    if (noref) {
      fNnoRef += nhits;
      continue;
    }
    for (Int_t ihit = 0; ihit < nhits; ++ihit) {
      const UInt_t raw = module.GetData(chan, ihit);
      // A larger raw value means an earlier time. The added half places the time in the middle of
      // the TDC bin. Without a reference, an offset of 500 ns, raw = 800 and a resolution of 0.5
      // ns give 500 - 400.25 = 99.75 ns.
      const Double_t time = reftime + fTDCOffset[wire] - (raw + 0.5) * m->resolution;
      // Both limits are exclusive: a time equal to one of them is rejected.
      if (timecut && !(time > fMinTime && time < fMaxTime)) {
        ++fNrej;
        continue;
      }
      fDecoded.push_back({wire, raw, time});
    }
  }
}

// Appends the decoded hits to fHits (after any it holds) and sorts the array
// when they did not come in order.
void WirePlane::MakeHits()
{
  const Int_t first = GetNhits();
  const Int_t n = first + Int_t(fDecoded.size());
  Bool_t sorted = kTRUE;
  if (n > first) {
    // creates the records that the array has never held and keeps the others
    fHits->ExpandCreateFast(n);
    // Starts the order check from the last hit already present, so that a break between old and
    // new hits is noticed as well.
    Hit* last = first > 0 ? static_cast<Hit*>(fHits->UncheckedAt(first - 1)) : nullptr;
    for (Int_t i = first; i < n; ++i) {
      const DecodedHit_t& d = fDecoded[i - first];
      // For wire 0 at -0.5 m, a coordinate offset of 0.1 m and a spacing of 0.01 m, wire 20 lies
      // at -0.5 + 0.1 + 0.2 = -0.2 m along the projection axis.
      const Double_t pos = fWireStart + fCoordOffset + d.wire * fWireSpacing;
      void* slot = fHits->UncheckedAt(i);
      Hit* hit = fMCHits ? new (slot) MCHit(d.wire, pos, d.raw, d.time, fResolution, this)
                         : new (slot) Hit(d.wire, pos, d.raw, d.time, fResolution, this);
      hit->ConvertTimeToDist(0);
      // Comparing neighbours is enough to prove the whole array ordered. After the first break the
      // comparisons stop, since the array will be sorted anyway.
      if (sorted && last && hit->Compare(last) < 0)
        sorted = kFALSE;
      last = hit;
    }
  }
  if (!sorted)
    fHits->Sort();
  // Records whether the hits arrived in order, not whether they are in order now; an event without
  // new hits counts as ordered.
  fWasSorted = sorted ? 1 : 0;
}

// Flags hits on neighbouring wires (clusters) and repeated hits on one
// wire; hits on the same wire neither end nor extend a cluster.
void WirePlane::CheckCrosstalk()
{
  fClsiz = 1;
  UInt_t clustersize = 1;
  Int_t prevwire = kNoPreviousWire;
  Hit* prev = nullptr;
  const Int_t nhits = GetNhits();
  for (Int_t i = 0; i < nhits; ++i) {
    Hit* hit = static_cast<Hit*>(fHits->UncheckedAt(i));
    const Int_t d = std::abs(hit->fWireNum - prevwire);
    // Can be zero only after a first hit has been seen, so prev is not null here; the same holds
    // for the neighbour case.
    if (d == 0) {
      prev->fMulti = hit->fMulti = 1;
      // The difference is to the preceding hit on the wire, not to the first one: with three hits,
      // the third holds its distance in time from the second.
      hit->fTdiff = hit->fTime - prev->fTime;
    } else if (d == 1) {
      // The first neighbour pair opens a cluster and counts the earlier hit as well, later
      // neighbours add one each. Wires 3, 4, 4, 5 give one cluster with fNdbl = 3 and fClsiz = 3:
      // the repeat on wire 4 is not counted.
      if (clustersize == 1) {
        ++fNcl;
        ++fNdbl;
        prev->fCl = 1;
      }
      ++fNdbl;
      hit->fCl = 1;
      ++clustersize;
      fClsiz = std::max(fClsiz, clustersize);
    } else {
      // A gap of two wires or more closes the cluster; the present hit may be the first of the
      // next one.
      clustersize = 1;
    }
    prevwire = hit->fWireNum;
    prev = hit;
  }
}

//---------------------------------------------------------------------------
// Links and fit coordinates

FitCoord* WirePlane::AddFitCoord(const FitCoord& coord)
{
  // the array has no holes: its entry count is where the next one goes
  return new ((*fFitCoords)[fFitCoords->GetEntriesFast()]) FitCoord(coord);
}

// Separate from Clear so that the fit coordinates can be dropped while the hits of the event are
// kept.
void WirePlane::ClearFitCoords(Option_t* opt)
{
  // an empty array has nothing to clear
  if (fFitCoords && fFitCoords->GetEntriesFast() > 0)
    fFitCoords->Clear(opt);
}

void WirePlane::SetPartner(WirePlane* p)
{
  // Both planes are written in one call, so the link need be set from one side only. Unlinking
  // also clears both sides, which keeps the partner from pointing to a plane that no longer points
  // back.
  if (p) {
    p->fPartner = this;
    fPartner = p;
  } else if (fPartner) {
    assert(this == fPartner->fPartner);
    fPartner->fPartner = nullptr;
    fPartner = nullptr;
  }
}

void WirePlane::SetProjection(Projection* proj)
{
  if (!proj) {
    fProjection = nullptr;
    fCoordOffset = 0;
    return;
  }
  assert(proj->IsInit());
  fProjection = proj;
  // Projects the plane origin onto the projection axis: an origin of (0.1, 0.2) m with the axis at
  // 90 degrees gives 0.2 m. The value is computed once, so the origin and the angle must be final
  // by now; hence the assertion that the projection is initialised.
  fCoordOffset = fOrigin.X() * proj->GetCosAngle() + fOrigin.Y() * proj->GetSinAngle();
}

Double_t WirePlane::GetMaxSlope() const
{
  // Without a projection there is no limit, and kBig lets callers compare slopes without a special
  // case.
  return fProjection ? fProjection->GetMaxSlope() : kBig;
}

Bool_t WirePlane::PairsOnly() const
{
  // The chamber pointer is tested because a plane made by the default constructor has none; the
  // answer is then no.
  return fMWDC && fMWDC->TestBit(MWDC::kPairsOnly);
}

void WirePlane::Print(Option_t*) const
{
  std::cout << "WirePlane:  #" << fPlaneNum << " " << GetName() << "\t" << fNelem << " wires\t"
            << "z = " << GetZ();
  if (fPartner)
    std::cout << "\t partner = " << fPartner->GetName();
  std::cout << std::endl;
}

} // namespace Rindle
