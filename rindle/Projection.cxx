/// Projections of the tree-search chamber: set-up, database, plane
/// combinations, decoding and hit-pattern filling.

#include "Projection.h"
#include "Hitpattern.h"
#include "LinkTable.h"
#include "MWDC.h"
#include "PatternGenerator.h"
#include "PatternTree.h"
#include "Road.h"
#include "UniqueCombo.h"
#include "WirePlane.h"

#include "TBits.h"
#include "TClonesArray.h"
#include "TError.h"
#include "TMath.h"
#include "TOxDetectorBase.h"
#include "TOxVarList.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <limits>

// Prepares one wire orientation of the chamber for the tree search and loads its hits for each
// event. Set-up runs Init, then AddPlane for the planes, then InitLevel2, which turns plane
// positions, width and slope limit into a pattern tree, lays that out as a link table, and derives
// from it the hit pattern, bin windows, allowed plane combinations and chi-square limits. For each
// event Clear empties the records, Decode reads the planes and FillHitpattern enters their hits
// for the search. A plane's number is its index in fPlanes, and the combination bits and partner
// handling rest on that.
ClassImp(Rindle::Projection);

namespace Rindle {

namespace {
// Starting capacity of the road and corner arrays; a TClonesArray grows when more are needed.
constexpr Int_t kInitialRoads = 3;
// A search_depth of 15 is accepted and 16 refused, so fNlevels is at most 16.
constexpr UInt_t kMaxSearchDepth = 15;
// the confidence level beyond which the chi-square window (quantile of cl,
// quantile of 1 - cl) is empty
constexpr Double_t kMaxConfLevel = 0.5;
} // namespace

// Strict ordering for a std::set: a pattern with 5 planes and 5 hits sorts before one with 4
// planes and 9 hits, as the hit count matters only between equal plane counts.
bool Projection::MostPlanes::operator()(const Node_t& a, const Node_t& b) const
{
  if (a.second.nplanes != b.second.nplanes)
    return a.second.nplanes > b.second.nplanes;
  if (a.second.hits.size() != b.second.hits.size())
    return a.second.hits.size() > b.second.hits.size();
  // Without this last key, different templates with equal plane and hit counts would be
  // equivalent, and a set would keep just one of them.
  return a.first < b.first;
}

// The angle is in radians here, unlike the database value. The fit and search settings are
// placeholders until ReadDatabase replaces them, and the corner array stays null until Init finds
// the event display on.
Projection::Projection(Int_t type, const char* name, Double_t angle, TOxDetectorBase* parent)
  : TOxAnalysisObject(name, name), fType(type), fNlevels(0), fMaxSlope(0), fWidth(0),
    fAxis(TMath::Cos(angle), TMath::Sin(angle)), fDetector(parent), fMinFitPlanes(3), fMaxMiss(0),
    fRequire1of2(kTRUE), fMaxPat(kMaxUInt), fFrontMaxBinDist(-1), fBackMaxBinDist(-1),
    fHitMaxDist(0), fConfLevel(1.0), fRoads(nullptr), fNgoodRoads(0), fRoadCorners(nullptr)
{
  assert(name && parent);
  SetTitle(TString(name) + " projection");
  fRoads = new TClonesArray("Rindle::Road", kInitialRoads);
  // A constructor cannot return a status, so an unknown road class is signalled by the zombie
  // state.
  if (!fRoads->GetClass())
    MakeZombie();
  // Gives the n_ and t_ statistics their first values, which the initialiser list leaves out.
  Clear();
}

// Leaves fRoads null, which is why ClearRoads tests the pointer; GetNroads and GetRoad must not be
// called on such an object.
Projection::Projection()
  : fType(kUndefinedType), fNlevels(0), fMaxSlope(0), fWidth(0), fAxis(1, 0), fDetector(nullptr),
    fMinFitPlanes(3), fMaxMiss(0), fRequire1of2(kTRUE), fMaxPat(kMaxUInt), fFrontMaxBinDist(-1),
    fBackMaxBinDist(-1), fHitMaxDist(0), fConfLevel(1.0), fRoads(nullptr), fNgoodRoads(0),
    fRoadCorners(nullptr)
{
  Clear();
}

Projection::~Projection()
{
  // The published variables refer to members of this object, so they are withdrawn before anything
  // is freed.
  if (fVarsDefined)
    RemoveVariables();
  Reset();
  // Comes after Reset, because Reset still clears the roads through this pointer.
  delete fRoads;
}

//---------------------------------------------------------------------------
// Set-up

void Projection::Reset()
{
  // the per-event records refer to hits of planes that may be about to go
  Clear();
  fInitDone = kFALSE;
  // Drops the pointers without deleting the planes, which belong to the chamber; they must be
  // added again after each Init.
  fPlanes.clear();
  // The width has no database key and maxslope may be absent, so whatever the caller sets through
  // SetWidth or SetMaxSlope has to be set after Init and before InitLevel2.
  fMaxSlope = fWidth = 0;
  // The hit pattern and the link table go before the tree they were made from.
  fHitpattern.reset();
  fLinkTable.reset();
  fPatternTree.reset();
  fPlaneCombos.reset();
  fPlaneComboWords.clear();
  delete fRoadCorners;
  // The null matters: Init asserts it before making a new array, and ClearRoads tests it.
  fRoadCorners = nullptr;
}

TOxAnalysisObject::EStatus Projection::Init(const TDatime& date)
{
  // Reset comes first so that a repeated initialisation starts without planes or tree; the asserts
  // in InitLevel2's steps rely on that.
  Reset();
  if (fDetector && fDetector->TestBit(MWDC::kEventDisplay)) {
    assert(fRoadCorners == 0);
    fRoadCorners = new TClonesArray("Rindle::Road::Corners", kInitialRoads);
    SetBit(kEventDisplay);
  } else {
    // Needed on re-initialisation, when the bit may still be set from an earlier run with the
    // display on.
    ResetBit(kEventDisplay);
  }
  return TOxAnalysisObject::Init(date);
}

void Projection::MakePrefix()
{
  TString base;
  if (fDetector) {
    base = fDetector->GetPrefix();
    // Works on a copy, so cutting the last character leaves the detector's own prefix unchanged.
    base.Chop();
  } else {
    Warning(Here("MakePrefix"), "No parent detector defined. Using \"%s\".", GetName());
  }
  TOxAnalysisObject::MakePrefix(base.Data());
}

const char* Projection::GetDBFileName() const
{
  // The projection's keys are read from the chamber's file; without a chamber the base class
  // chooses the name.
  return fDetector ? fDetector->GetDBFileName() : TOxAnalysisObject::GetDBFileName();
}

Int_t Projection::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  // Defaults are assigned anew on each call, so a key missing from the file does not inherit the
  // value of an earlier initialisation.
  fHitMaxDist = 0;
  fMinFitPlanes = 3;
  fMaxMiss = 0;
  fMaxPat = kMaxUInt;
  fConfLevel = 0.001;
  // Marks the angle as not given; the IsBig test below then leaves the axis as it is.
  Double_t angle = kBig;
  UInt_t depth = 0;
  // Read as an integer to match the kInt request, then converted to the Bool_t member once the
  // checks have passed.
  Int_t req1of2 = 1;
  // clang-format off
  const DBRequest request[] = {
    {"angle",           &angle,         kDouble, 0, kTRUE,  0,  "projection angle (deg)"},
    {"maxslope",        &fMaxSlope,     kDouble, 0, kTRUE,  -1, "maximum track slope"},
    {"search_depth",    &depth,         kUInt,   0, kFALSE, -1, "depth of the pattern tree"},
    {"cluster_maxdist", &fHitMaxDist,   kUInt,   0, kTRUE,  -1, "wire distance of equivalent hits"},
    {"min_fit_planes",  &fMinFitPlanes, kUInt,   0, kTRUE,  -1, "minimum planes of a road fit"},
    {"chi2_conflevel",  &fConfLevel,    kDouble, 0, kTRUE,  -1, "confidence level of road fits"},
    {"maxmiss",         &fMaxMiss,      kUInt,   0, kTRUE,  -1, "allowed missing planes"},
    {"req1of2",         &req1of2,       kInt,    0, kTRUE,  -1, "one plane of each pair required"},
    {"maxpat",          &fMaxPat,       kUInt,   0, kTRUE,  -1, "pattern limit per event"},
    {nullptr, nullptr}
  };
  // clang-format on
  Int_t err = LoadDB(file, date, request, GetPrefix());
  // Closed before the error test so that both outcomes release the file.
  fclose(file);
  if (err)
    return kInitError;

  const char* here = Here("ReadDatabase");
  if (depth > kMaxSearchDepth) {
    Error(here, "Illegal search_depth = %u. Must be < 16. Fix database.", depth);
    return kInitError;
  }
  // Depth counts the steps below the root, levels include the root: search_depth 10 gives 11
  // levels.
  fNlevels = depth + 1;
  if (!IsBig(angle))
    SetAngle(angle * TMath::DegToRad());
  if (fMaxSlope < 0) {
    Warning(here, "Negative maxslope = %lf makes no sense. Using |maxslope|.", fMaxSlope);
    fMaxSlope = std::fabs(fMaxSlope);
  }
  // Written as a negated range test so that a NaN is refused too.
  if (!(fConfLevel >= 0 && fConfLevel <= 1)) {
    Error(here, "Illegal fit confidence level = %lf. Must be 0-1. Fix database.", fConfLevel);
    return kInitError;
  }
  // At 0.5 both limits meet at the median; at 0.6 the low limit would be the 60% quantile and the
  // high limit the 40% one.
  if (fConfLevel > kMaxConfLevel) {
    Error(
      here,
      "Fit confidence level = %lf leaves no chi2 inside the window (low limit above high limit). "
      "Must be <= 0.5. Fix database.",
      fConfLevel);
    return kInitError;
  }
  fRequire1of2 = (req1of2 != 0);
  // Reached only when every check has passed; the early returns leave the flag as Reset set it.
  fInitDone = kTRUE;
  return kOK;
}

Int_t Projection::DefineVariables(EMode mode)
{
  // Defining twice does nothing. Any other mode clears the flag and passes the same lists on, so a
  // variable added here is covered in both directions. The third column names members and methods
  // as text, so renaming one needs a matching change here that the compiler will not ask for.
  if (mode == kDefine && fVarsDefined)
    return 0;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  const RVarDef vars[] = {
    {"n_hits",          "Number of hits used for filling hitpattern", "n_hits"},
    {"n_bins",          "Number of bins set in hitpattern",           "n_bins"},
    {"n_binhits",       "Number of references from bins to hits",     "n_binhits"},
    {"maxhits_per_bin", "Max number of hits per bin",                 "maxhits_bin"},
    {"n_test",          "Number of pattern comparisons",              "n_test"},
    {"n_pat",           "Number of patterns found",                   "n_pat"},
    {"n_roads",         "Number of roads before filter",              "n_roads"},
    {"n_dupl",          "Number of duplicate roads removed",          "n_dupl"},
    {"n_badfits",       "Number of roads found",                      "n_badfits"},
    {"t_rindle",        "Time in Rindle (us)",                        "t_rindle"},
    {"t_roads",         "Time in MakeRoads (us)",                     "t_roads"},
    {"t_fit",           "Time for fitting Roads (us)",                "t_fit"},
    {"t_track",         "Total time in Track (us)",                   "t_track"},
    {"nroads",          "Number of roads (good or bad)",              "GetNroads()"},
    {"ngood",           "Number of good roads",                       "fNgoodRoads"},
    {"rd.nfits",        "Number of acceptable fits in road",          "fRoads.Rindle::Road.GetNfits()"},
    {"rd.pos",          "Origin of best track (m)",                   "fRoads.Rindle::Road.fPos"},
    {"rd.slope",        "Slope (dx/dz) of best track",                "fRoads.Rindle::Road.fSlope"},
    {"rd.chi2",         "Chi2 of best fit",                           "fRoads.Rindle::Road.fChi2"},
    {"rd.dof",          "Degrees of freedom of best fit",             "fRoads.Rindle::Road.fDof"},
    {"rd.good",         "Road has valid data",                        "fRoads.Rindle::Road.fGood"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  DefineVarsFromList(vars, mode, "");
  // These variables read fRoadCorners, which Init creates under the same condition as this bit.
  if (TestBit(kEventDisplay)) {
    // clang-format off
    const RVarDef corners[] = {
      {"rd.xLL", "Lower left corner x coordinate (m)",  "fRoadCorners.Rindle::Road::Corners.fXLL"},
      {"rd.xLR", "Lower right corner x coordinate (m)", "fRoadCorners.Rindle::Road::Corners.fXLR"},
      {"rd.zL",  "Lower edge z coordinate (m)",         "fRoadCorners.Rindle::Road::Corners.fZL"},
      {"rd.xUL", "Upper left corner x coordinate (m)",  "fRoadCorners.Rindle::Road::Corners.fXUL"},
      {"rd.xUR", "Upper right corner x coordinate (m)", "fRoadCorners.Rindle::Road::Corners.fXUR"},
      {"rd.zU",  "Upper edge z coordinate (m)",         "fRoadCorners.Rindle::Road::Corners.fZU"},
      {nullptr, nullptr, nullptr}
    };
    // clang-format on
    DefineVarsFromList(corners, mode, "");
  }
  return 0;
}

// Puts a partner directly behind its plane, which FillHitpattern relies on. The partner link
// itself is not set here. With four planes already present, wp becomes number 4 and its partner
// number 5.
void Projection::AddPlane(WirePlane* wp, WirePlane* partner)
{
  assert(wp);
  // The size before push_back is the index the plane is about to get.
  wp->SetPlaneNum(fPlanes.size());
  fPlanes.push_back(wp);
  wp->SetProjection(this);
  if (partner) {
    assert(partner->GetZ() > wp->GetZ());
    partner->SetPlaneNum(fPlanes.size());
    fPlanes.push_back(partner);
    partner->SetProjection(this);
  }
}

TOxAnalysisObject::EStatus Projection::InitLevel2(const TDatime& date)
{
  // The order of steps matters: the bin windows need the hit pattern's scale, and CheckPlaneLimits
  // may lower fMaxMiss, which MakePlaneCombos uses, and guarantees the fMinFitPlanes of at least 3
  // that MakeChisqLimits needs. A status of kOK converts to false, so the branch is taken on
  // failure.
  if (EStatus st = MakeTreeAndHitpattern(date))
    return st;
  SetBinWindows();
  if (EStatus st = CheckPlaneLimits())
    return st;
  MakePlaneCombos();
  MakeChisqLimits();
  return fInitStatus = kOK;
}

// The pattern tree for these planes (generated: no tree file is ever read)
// and the hit pattern built from it.
TOxAnalysisObject::EStatus Projection::MakeTreeAndHitpattern(const TDatime&)
{
  std::vector<Double_t> zpos;
  for (UInt_t i = 0; i < GetNplanes(); ++i)
    zpos.push_back(GetPlaneZ(i));
  // fNlevels - 1 is the search_depth again. Planes, width and slope must be final by now, since
  // the tree is built for exactly these values.
  TreeParam_t param(fNlevels - 1, fWidth, fMaxSlope, zpos);
  if (param.Normalize() != 0)
    return fInitStatus = kInitError;
  assert(fPatternTree == 0);
  std::unique_ptr<PatternTree> tree(PatternTree::Read("test.tree", param));
  if (!tree) {
    PatternGenerator generator;
    tree.reset(generator.Generate(param));
  }
  if (!tree)
    return fInitStatus = kInitError;
  assert(fHitpattern == 0);
  return UseTree(std::move(tree));
}

// The tree search runs over the link table only. The generator always makes
// a tree that has one; any other tree without one is refused here rather than
// searched with nothing found.
TOxAnalysisObject::EStatus Projection::UseTree(std::unique_ptr<PatternTree> tree)
{
  assert(tree);
  // Both were made from the old tree, which the assignment to fPatternTree destroys.
  fHitpattern.reset();
  fLinkTable.reset();
  fPatternTree = std::move(tree);
  fLinkTable = std::make_unique<LinkTable>(*fPatternTree);
  if (!fLinkTable->IsOK()) {
    // On failure the new tree stays in fPatternTree, but no link table or hit pattern remains.
    fLinkTable.reset();
    Error(
      Here("InitLevel2"),
      "Pattern tree cannot be laid out for the tree search (a link does not refine its parent's bins). "
      "Call expert.");
    return fInitStatus = kInitError;
  }
  fHitpattern = std::make_unique<Hitpattern>(*fPatternTree);
  if (fHitpattern->IsError() || fHitpattern->GetNplanes() == 0) {
    fHitpattern.reset();
    return fInitStatus = kInitError;
  }
  assert(GetNplanes() == fHitpattern->GetNplanes());
  return kOK;
}

// Largest bin distance at which road building still joins patterns: the
// largest drift distance plus two resolutions, in finest bins, plus 2.
void Projection::SetBinWindows()
{
  // The scale converts metres to finest bins. With 1000 bins per metre, a largest drift distance
  // of 5 mm and a resolution of 0.25 mm, the window is ceil(5.5) + 2 = 8 bins.
  const Double_t scale = fHitpattern->GetBinScale();
  const Double_t nbins = fHitpattern->GetNbins();
  auto window = [scale, nbins](const WirePlane* wp) {
    // a window wider than the whole plane joins everything already; the
    // bound keeps the conversion to a bin count defined
    const Double_t bins = TMath::Ceil(scale * (wp->GetMaxLRdist() + 2 * wp->GetResolution()));
    // A negative or NaN width fails the range test as well and gets the full plane width.
    return (bins >= 0 && bins <= nbins ? Int_t(bins) : Int_t(nbins)) + 2;
  };
  fFrontMaxBinDist = window(fPlanes.front());
  fBackMaxBinDist = window(fPlanes.back());
}

TOxAnalysisObject::EStatus Projection::CheckPlaneLimits()
{
  const UInt_t n = GetNplanes();
  const char* here = Here("InitLevel2");
  // Must come first: it ensures n is at least 3 and not below fMinFitPlanes, so the unsigned
  // subtractions below cannot wrap round. With no planes it fails here.
  if (fMinFitPlanes < 3 || fMinFitPlanes > n) {
    Error(
      here,
      "Illegal number of required planes for fitting = %u. Must be >= 3 and <= %u. Fix database.",
      fMinFitPlanes, n);
    return kInitError;
  }
  if (fMaxMiss > n - 1) {
    Error(here, "Illegal number of allowed missing planes = %u. Must be <= %u. Fix database.",
          fMaxMiss, n - 1);
    return kInitError;
  }
  // With 6 planes and min_fit_planes = 4, a maxmiss of 3 is lowered to 2, since a pattern with 3
  // planes could not be fitted; a maxmiss of 6 has already been refused above.
  if (fMaxMiss > n - fMinFitPlanes) {
    Warning(
      here,
      "Allowed number of missing planes = %u reduced to %u to satisfy min_fit_planes = %u.  Fix database.",
      fMaxMiss, n - fMinFitPlanes, fMinFitPlanes);
    fMaxMiss = n - fMinFitPlanes;
  }
  return kOK;
}

// Bit p set: the plane pattern p (bit i = plane i has hits) may be matched.
void Projection::MakePlaneCombos()
{
  const UInt_t n = GetNplanes();
  // One bit for each subset of the planes; n must stay below 32 for the shift to be defined.
  const UInt_t np = 1U << n;
  assert(fPlaneCombos == 0);
  fPlaneCombos = std::make_unique<TBits>(np);
  // The pattern with hits in all planes is allowed whatever fMaxMiss is; with fMaxMiss = 0 it is
  // the sole one.
  fPlaneCombos->SetBitNumber(np - 1);
  for (UInt_t nmiss = 1; nmiss <= fMaxMiss; ++nmiss) {
    for (UniqueCombo combo(n, nmiss); combo; ++combo) {
      if (!IsAllowedMissing(*combo))
        continue;
      // Starts from all planes and removes the missing ones: for 4 planes with plane 1 missing, 15
      // & ~2 = 13.
      UInt_t bitval = np - 1;
      for (int plane : *combo)
        bitval &= ~(1U << plane);
      assert(bitval < np);
      fPlaneCombos->SetBitNumber(bitval);
    }
  }
  // Rounds up to whole words: 8 patterns take one word, 128 take two. Pattern 77 is bit 13 of word
  // 1. The 64-bit constant is needed because a plain int cannot be shifted that far.
  fPlaneComboWords.assign((np + 63) / 64, 0);
  for (UInt_t p = 0; p < np; ++p)
    if (fPlaneCombos->TestBitNumber(p))
      fPlaneComboWords[p / 64] |= ULong64_t(1) << (p % 64);
}

Bool_t Projection::IsAllowedMissing(const std::vector<int>& missing) const
{
  // Looks up plane numbers, which equal indices in fPlanes, so a partner's number can be compared
  // with the combination directly.
  auto isMissing = [&missing](UInt_t plane) {
    return std::find(missing.begin(), missing.end(), Int_t(plane)) != missing.end();
  };
  for (int plane : missing) {
    const WirePlane* wp = fPlanes[plane];
    if (wp->IsRequired())
      return kFALSE;
    // If planes 0 and 1 are partners, missing {0, 1} is refused, while {0, 2} passes as long as
    // neither is required and plane 2's partner has hits.
    if (fRequire1of2 && wp->GetPartner() && isMissing(wp->GetPartner()->GetPlaneNum()))
      return kFALSE;
  }
  return kTRUE;
}

namespace {
// The chi-square below which the fraction p of the distribution with k
// degrees of freedom lies. ROOT's quantile is finite (and complains) at
// p = 1, where the window must stay open: level 0 keeps every fit.
Double_t ChisqQuantile(Double_t p, UInt_t k)
{
  // Chi-square is never negative, so a low limit of 0 cuts nothing.
  if (p <= 0)
    return 0;
  if (p >= 1)
    return std::numeric_limits<Double_t>::infinity();
  return TMath::ChisquareQuantile(p, k);
}
} // namespace

// Chi-square window of road fits by degrees of freedom: the fraction
// fConfLevel of the distribution lies below the low limit, as much above
// the high limit.
void Projection::MakeChisqLimits()
{
  const UInt_t n = GetNplanes();
  // Indexed by degrees of freedom, which is the number of planes minus the two line parameters,
  // position and slope. For 6 planes and fMinFitPlanes = 4 there are entries 0 to 4, of which 2 to
  // 4 are filled; the lower ones stay (0, 0).
  fChisqLimits.assign(n - 1, pdbl_t(0, 0));
  for (UInt_t k = fMinFitPlanes - 2; k <= n - 2; ++k)
    fChisqLimits[k] = pdbl_t(ChisqQuantile(fConfLevel, k), ChisqQuantile(1 - fConfLevel, k));
}

//---------------------------------------------------------------------------
// Per event

void Projection::Clear(Option_t*)
{
  // Null before InitLevel2 has run, and Clear is already called from the constructors and from
  // Reset.
  if (fHitpattern)
    fHitpattern->Clear();
  ClearRoads();
  // These pointers refer to records in the match pool, so they are dropped before Recycle takes
  // the records back.
  fPatternsFound.clear();
  fMatchPool.Recycle();
  n_hits = n_bins = n_binhits = maxhits_bin = n_test = n_pat = 0;
  t_rindle = t_roads = t_fit = t_track = 0;
}

void Projection::ClearRoads()
{
  // the roads keep their storage for the next event
  if (fRoads)
    fRoads->Clear("C");
  fNgoodRoads = 0;
  // The corner array exists only with the event display on.
  if (TestBit(kEventDisplay) && fRoadCorners)
    fRoadCorners->Clear();
  n_roads = n_dupl = n_badfits = 0;
}

Int_t Projection::Decode(const TOxEvData& evdata)
{
  Int_t sum = 0;
  Bool_t overflow = kFALSE;
  for (WirePlane* wp : fPlanes) {
    // A negative count reports a plane over its limit, with the magnitude still its number of
    // hits. Counts of 5, -12 and 3 give -20; the remaining planes are decoded even after an
    // overflow.
    Int_t n = wp->Decode(evdata);
    if (n < 0)
      overflow = kTRUE;
    sum += std::abs(n);
  }
  return overflow ? -sum : sum;
}

// Needs a completed InitLevel2, since the hit pattern is used without a test.
Int_t Projection::FillHitpattern()
{
  Int_t sum = 0;
  for (auto it = fPlanes.begin(); it != fPlanes.end(); ++it) {
    // A plane and its partner are scanned together in one call, and the extra step of the iterator
    // then skips the partner, whose hits would otherwise be scanned again. Six planes in three
    // pairs make three calls.
    WirePlane* partner = (*it)->GetPartner();
    sum += fHitpattern->ScanHits(*it, partner);
    if (partner) {
      ++it;
      assert(it != fPlanes.end());
      assert(*it == partner);
    }
  }
  n_hits = sum;
  n_bins = fHitpattern->GetBinsSet();
  n_binhits = fHitpattern->GetHitListSize();
  maxhits_bin = fHitpattern->GetMaxhitBin();
  return sum;
}

void Projection::Print(Option_t* opt) const
{
  // The size in z is taken only when there are planes, because GetZsize asserts that.
  std::cout << "Projection:  " << GetName() << " type=" << fType << " npl=" << fPlanes.size()
            << " nlev=" << fNlevels << " zsize=" << (fPlanes.empty() ? 0 : GetZsize())
            << " maxsl=" << fMaxSlope << " width=" << fWidth
            << " angle=" << GetAngle() * TMath::RadToDeg() << std::endl;
  // The lower-case copy serves the test for "v"; the planes receive the option as given.
  TString option = opt;
  option.ToLower();
  if (option.Contains("v"))
    for (const WirePlane* wp : fPlanes)
      wp->Print(opt);
}

//---------------------------------------------------------------------------
// Accessors

Double_t Projection::GetPlaneZ(UInt_t i) const
{
  // An index out of range is a caller's error here, whereas GetPlane answers it with null.
  assert(i<fPlanes.size());
  return fPlanes[i]->GetZ();
}

Double_t Projection::GetZsize() const
{
  assert(!fPlanes.empty());
  // Equals the depth of the chamber in z when the planes were added in ascending z; a single plane
  // gives 0.
  return fPlanes.back()->GetZ() - fPlanes.front()->GetZ();
}

Double_t Projection::GetAngle() const
{
  // The result lies between -pi and pi, so an angle set as 3*pi/2 reads back as -pi/2.
  return TMath::ATan2(fAxis.Y(), fAxis.X());
}

void Projection::SetAngle(Double_t angle)
{
  // Setting both components from one angle keeps fAxis a unit vector.
  fAxis.Set(TMath::Cos(angle), TMath::Sin(angle));
}

const Projection::pdbl_t& Projection::GetChisqLimits(UInt_t i) const
{
  // The index is the degrees of freedom, not the plane count: a fit with 5 planes uses entry 3.
  assert(i < fChisqLimits.size());
  return fChisqLimits[i];
}

UInt_t Projection::GetNroads() const
{
  assert(fRoads && fRoads->GetLast()+1 >= 0);
  // GetLast is -1 for an empty array, which gives 0 roads.
  return fRoads->GetLast() + 1;
}

Road* Projection::GetRoad(UInt_t i) const
{
  assert(fRoads && i < GetNroads());
  // UncheckedAt does no range check of its own, so the index must be below GetNroads.
  return static_cast<Road*>(fRoads->UncheckedAt(i));
}

} // namespace Rindle
