/// Roads of one projection: building from found patterns, the road polygon,
/// point collection and the exhaustive straight-line fits.

#include "Road.h"

#include "Combinations.h"
#include "FitCoord.h"
#include "Hitpattern.h"
#include "Projection.h"
#include "WirePlane.h"

#include "TBits.h"
#include "TMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <map>

ClassImp(Rindle::Road);
ClassImp(Rindle::Road::Point);
ClassImp(Rindle::Road::Corners);

namespace Rindle {

namespace {
// more point combinations than this and a road is not fitted
const UInt_t kMaxFitCombinations = 1000;
// half-height of the road polygon beyond the first and last plane (m)
const Double_t kEdgeMargin = 1e-3;
// tolerance of the polygon comparison of Include (m)
const Double_t kIncludeTolerance = 1e-6;
} // namespace

//---------------------------------------------------------------------------
namespace {
// a mark no build has used yet
ULong64_t NewClusterMark()
{
  static ULong64_t last = 0;
  return ++last;
}
} // namespace

BuildInfo_t::BuildInfo_t() : fMark(NewClusterMark()) {}

BuildInfo_t::BuildInfo_t(const Node_t& nd)
{
  Set(nd);
}

BuildInfo_t::BuildInfo_t(const BuildInfo_t& orig)
  : fCluster(orig.fCluster), fLimits(orig.fLimits), fHitsInOrder(orig.fHitsInOrder),
    fMark(NewClusterMark())
{
}

BuildInfo_t& BuildInfo_t::operator=(const BuildInfo_t& rhs)
{
  if (this != &rhs) {
    fCluster = rhs.fCluster;
    fLimits = rhs.fLimits;
    fHitsInOrder = rhs.fHitsInOrder;
    fMark = NewClusterMark();
  }
  return *this;
}

void BuildInfo_t::Set(const Node_t& nd)
{
  SetCluster(nd.second);
  assert(fCluster.plane_pattern > 0 and fCluster.nplanes > 0);
  const UInt_t npl = nd.first.link->GetPattern()->GetNbits();
  fLimits.clear();
  fLimits.reserve(npl);
  for (UInt_t i = 0; i < npl; ++i)
    fLimits.emplace_back(nd.first[i], UShort_t(nd.first[i] + 1));
}

void BuildInfo_t::Restart(Hset_t& hits)
{
  for (Hset_t* nodes : {&hits, &fCluster.hits}) {
    if (nodes->size() > fSpareNodes.size())
      fSpareNodes.swap(*nodes);
    nodes->clear();
  }
  fCluster.plane_pattern = fCluster.nplanes = fCluster.used = 0;
  fLimits.clear();
  fHitsInOrder.clear();
  fMark = NewClusterMark();
}

void BuildInfo_t::SetCluster(const HitSet& set)
{
  // assignment reuses the tree nodes the set holds already
  if (fCluster.hits.empty())
    fCluster.hits.swap(fSpareNodes);
  fCluster = set;
  fMark = NewClusterMark();
  fHitsInOrder.clear();
  for (Hit* hit : set.hits) {
    fHitsInOrder.push_back(hit);
    hit->fClusterMark = fMark;
  }
}

// Most hits of a joining pattern are in the cluster already and carry its
// mark. The others are looked for in the flat copy, in one walk since both
// are in set order (an equal hit may be there under another record, or
// marked by another build); only those not found are inserted into the set.
void BuildInfo_t::MergeHits(const Hset_t& from)
{
  const Hit::WireNumLess less;
  size_t k = 0;
  for (Hit* hit : from) {
    if (hit->fClusterMark == fMark)
      continue;
    while (k < fHitsInOrder.size() && less(fHitsInOrder[k], hit))
      ++k;
    if (k == fHitsInOrder.size() || less(hit, fHitsInOrder[k])) {
      fHitsInOrder.insert(fHitsInOrder.begin() + k, hit);
      fCluster.hits.insert(hit);
    }
    hit->fClusterMark = fMark;
    ++k;
  }
}

void BuildInfo_t::ExpandWidth(const Node_t& nd)
{
  const UInt_t npl = nd.first.link->GetPattern()->GetNbits();
  assert(fLimits.size() == npl or fLimits.empty());
  if (fLimits.empty())
    fLimits.assign(npl, std::make_pair(UShort_t(65534), UShort_t(0)));
  for (UInt_t i = 0; i < npl; ++i) {
    const UShort_t bin = nd.first[i];
    fLimits[i].first = std::min(fLimits[i].first, bin);
    fLimits[i].second = std::max(fLimits[i].second, UShort_t(bin + 1));
  }
}

//---------------------------------------------------------------------------
Road::Point::Point(Double_t x_, Double_t z_, Hit* hit_) : x(x_), z(z_), hit(hit_)
{
  assert(hit);
}

Road::Point& Road::Point::Set(Double_t x_, Double_t z_, Hit* hit_)
{
  assert(hit_);
  x = x_;
  z = z_;
  hit = hit_;
  coord.clear();
  return *this;
}

Road::FitResult::FitResult() : fPos(0), fSlope(0), fChi2(0), fV{0, 0, 0} {}

Road::FitResult::FitResult(Double_t pos, Double_t slope, Double_t chi2, const Double_t* cov)
{
  Set(pos, slope, chi2, cov);
}

Road::FitResult::FitResult(const FitResult& orig)
  : fPos(orig.fPos), fSlope(orig.fSlope), fChi2(orig.fChi2), fV{orig.fV[0], orig.fV[1], orig.fV[2]}
{
}

Road::FitResult& Road::FitResult::operator=(const FitResult& rhs)
{
  if (this != &rhs)
    Set(rhs.fPos, rhs.fSlope, rhs.fChi2, rhs.fV);
  return *this;
}

void Road::FitResult::Set(Double_t pos, Double_t slope, Double_t chi2, const Double_t* cov)
{
  assert(cov);
  fPos = pos;
  fSlope = slope;
  fChi2 = chi2;
  std::copy(cov, cov + 3, fV);
}

bool Road::FitResult::Chi2IsLess(const FitResult* a, const FitResult* b)
{
  assert(a&&b);
  return a->fChi2 < b->fChi2;
}

Road::Corners::Corners(Road* rd)
  : fXLL(rd->fCornerX[0]), fXLR(rd->fCornerX[1]), fZL(rd->fZL), fXUL(rd->fCornerX[3]),
    fXUR(rd->fCornerX[2]), fZU(rd->fZU)
{
}

//---------------------------------------------------------------------------
Road::Road() : fProjection(nullptr)
{
  InitNumbers();
}

Road::Road(const Projection* proj) : fProjection(proj), fBuild(std::make_unique<BuildInfo_t>())
{
  assert(fProjection);
  InitNumbers();
}

Road::Road(const Node_t& nd, const Projection* proj) : fProjection(nullptr)
{
  InitNumbers();
  Init(nd, proj);
}

void Road::Init(const Node_t& nd, const Projection* proj)
{
  assert(fPatterns.empty() && fHits.empty() && fPoints.empty() && fFitData.empty());
  fProjection = proj;
  assert(fProjection);
  AddPattern(nd);
  assert(CheckMatch(nd.second.hits));
  InitNumbers();
  if (!fBuild)
    fBuild = std::move(fSpareBuild);
  if (fBuild)
    fBuild->Set(nd);
  else
    fBuild = std::make_unique<BuildInfo_t>(nd);
  fPoints.Reserve(fProjection->GetNplanes());
}

// The road stays with its projection and becomes a road under construction
// without patterns, as Road(proj) makes it. The build record (the spare one
// after Finish) keeps the tree nodes of the road's hits for its next
// cluster; the patterns' list nodes and the points and fits stay with the
// road.
void Road::Clear(Option_t*)
{
  TObject::Clear();
  ClearPointData();
  fSparePatterns.splice(fSparePatterns.end(), fPatterns);
  if (!fBuild)
    fBuild = std::move(fSpareBuild);
  if (!fBuild)
    fBuild = std::make_unique<BuildInfo_t>();
  fBuild->Restart(fHits);
  InitNumbers();
}

void Road::AddPattern(const Node_t& nd)
{
  if (fSparePatterns.empty()) {
    fPatterns.push_back(const_cast<Node_t*>(&nd));
    return;
  }
  fPatterns.splice(fPatterns.end(), fSparePatterns, fSparePatterns.begin());
  fPatterns.back() = const_cast<Node_t*>(&nd);
}

Road::Road(const Road& orig)
  : TObject(orig), fProjection(orig.fProjection), fZL(orig.fZL), fZU(orig.fZU), fPos(orig.fPos),
    fSlope(orig.fSlope), fChi2(orig.fChi2), fDof(orig.fDof), fGood(orig.fGood), fTrack(orig.fTrack),
    fPatterns(orig.fPatterns), fHits(orig.fHits)
{
  std::copy(orig.fCornerX, orig.fCornerX + 5, fCornerX);
  std::copy(orig.fV, orig.fV + 3, fV);
  CopyPointData(orig);
  if (orig.fBuild)
    fBuild = std::make_unique<BuildInfo_t>(*orig.fBuild);
}

Road& Road::operator=(const Road& rhs)
{
  if (this == &rhs)
    return *this;
  TObject::operator=(rhs);
  fProjection = rhs.fProjection;
  std::copy(rhs.fCornerX, rhs.fCornerX + 5, fCornerX);
  fZL = rhs.fZL;
  fZU = rhs.fZU;
  fPos = rhs.fPos;
  fSlope = rhs.fSlope;
  fChi2 = rhs.fChi2;
  std::copy(rhs.fV, rhs.fV + 3, fV);
  fDof = rhs.fDof;
  fGood = rhs.fGood;
  fTrack = rhs.fTrack;
  ClearPointData();
  CopyPointData(rhs);
  fBuild.reset(rhs.fBuild ? new BuildInfo_t(*rhs.fBuild) : nullptr);
  return *this;
}

Road::~Road()
{
  ClearPointData();
}

void Road::InitNumbers()
{
  std::fill(fCornerX, fCornerX + 5, 0.);
  fZL = fZU = fPos = fSlope = fChi2 = kBig;
  std::fill(fV, fV + 3, kBig);
  fDof = kMaxUInt;
  fGood = kTRUE;
  fTrack = nullptr;
}

// The fits, points and plane lists are taken back by their recyclers, which
// hand them out again to the next fit of this road.
void Road::ClearPointData()
{
  fFitData.clear();
  fFitStore.Clear();
  fPoints.Clear();
  fPointStore.Clear();
}

//---------------------------------------------------------------------------
Bool_t Road::CheckMatch(const Hset_t& hits) const
{
  return HitSet::CheckMatch(hits, fProjection->GetPlaneCombos());
}

// The range test is Add's, inline.
Bool_t Road::Join(const Node_t& nd)
{
  const HitSet& new_set = nd.second;
  const HitSet& cluster = fBuild->fCluster;
  if (fPatterns.empty()) {
    const Hset_t& new_hits = new_set.hits;
    assert(CheckMatch(new_hits));
    assert(new_set.nplanes > 0 && new_set.plane_pattern > 0);
    fBuild->SetCluster(new_set);
    fBuild->ExpandWidth(nd);
  } else {
    const UInt_t maxdist = fProjection->GetHitMaxDist();
    if (!fBuild->IsSimilarTo(new_set, maxdist))
      return kFALSE;
    if (maxdist > 0) {
      fBuild->MergeHits(new_set.hits);
      if (OuterBitsSet(new_set.plane_pattern, cluster.plane_pattern, fProjection->GetNplanes()))
        fBuild->ExpandWidth(nd);
    } else if (new_set.nplanes == cluster.nplanes) {
      fBuild->ExpandWidth(nd);
    }
  }
  AddPattern(nd);
  return kTRUE;
}

// A road that never took a pattern has no bin ranges to draw its polygon
// from: it is finished void, with its corners left at 0.
void Road::Finish()
{
  assert(fBuild);
  for (Node_t* pattern : fPatterns)
    pattern->second.used = 1;
  assert(fHits.empty());
  fHits.swap(fBuild->fCluster.hits);
  if (fBuild->fLimits.empty())
    Void();
  else
    MakeEdges();
  fSpareBuild = std::move(fBuild);
}

// The road polygon: straight left and right edges through the first and last
// plane's bin ranges, moved outwards so that every inner plane's range lies
// between them.
void Road::MakeEdges()
{
  const auto& limits = fBuild->fLimits;
  const Hitpattern* hitpattern = fProjection->GetHitpattern();
  const Double_t width = hitpattern->GetBinWidth(), offset = hitpattern->GetOffset();
  const UInt_t last = limits.size() - 1;
  auto left = [&](UInt_t i) { return limits[i].first * width - offset; };
  auto right = [&](UInt_t i) { return limits[i].second * width - offset; };
  const Double_t z0 = fProjection->GetPlaneZ(0), zL = fProjection->GetPlaneZ(last);
  const Double_t slopeL = (left(last) - left(0)) / (zL - z0);
  const Double_t slopeR = (right(last) - right(0)) / (zL - z0);
  Double_t shiftL = 0, shiftR = 0;
  for (UInt_t i = 1; i < last; ++i) {
    const Double_t dz = fProjection->GetPlaneZ(i) - z0;
    shiftL = std::min(shiftL, left(i) - (left(0) + slopeL * dz));
    shiftR = std::max(shiftR, right(i) - (right(0) + slopeR * dz));
  }
  fZL = z0 - kEdgeMargin;
  fZU = zL + kEdgeMargin;
  assert(fZL < fZU);
  fCornerX[0] = left(0) + shiftL + slopeL * (fZL - z0);
  fCornerX[1] = right(0) + shiftR + slopeR * (fZL - z0);
  fCornerX[2] = right(0) + shiftR + slopeR * (fZU - z0);
  fCornerX[3] = left(0) + shiftL + slopeL * (fZU - z0);
  fCornerX[4] = fCornerX[0];
  assert(fCornerX[0] < fCornerX[1]);
  assert(fCornerX[3] < fCornerX[2]);
}

//---------------------------------------------------------------------------
namespace {
// The road polygon cut at one z: the x of every edge that the crossing-number
// test of TMath::IsInside counts at that z, worked out with its arithmetic,
// so that Contains(x) decides every x at that z exactly as
// TMath::IsInside(x, z, n, px, pz) does, at the cost of a few comparisons.
class PolygonSlice {
public:
  PolygonSlice(Int_t np, const Double_t* px, const Double_t* pz, Double_t z)
  {
    assert(np <= kMaxEdges);
    for (Int_t i = 0, j = np - 1; i < np; j = i++) {
      if ((pz[i] < z && pz[j] >= z) || (pz[j] < z && pz[i] >= z))
        fCross[fNcross++] = px[i] + (z - pz[i]) / (pz[j] - pz[i]) * (px[j] - px[i]);
    }
  }
  bool Contains(Double_t x) const
  {
    bool odd = false;
    for (Int_t k = 0; k < fNcross; ++k)
      if (fCross[k] < x)
        odd = !odd;
    return odd;
  }

private:
  static constexpr Int_t kMaxEdges = 5;
  Double_t fCross[kMaxEdges]; // x of the counted edges at z (m)
  Int_t fNcross = 0;
};
} // namespace

// The hits come in plane order, and all hits of a plane share its z, so the
// polygon is cut once per plane.
Bool_t Road::CollectCoordinates()
{
  fPoints.Clear();
  fPointStore.Clear();
  Double_t zc[5] = {fZL, fZL, fZU, fZU, fZL};
  UInt_t patternvalue = 0;
  UInt_t lastplane = kMaxUInt;
  UInt_t slicePlane = kMaxUInt;
  PolygonSlice slice(0, fCornerX, zc, 0);
  for (Hit* hit : fHits) {
    const Double_t z = hit->GetZ();
    const UInt_t np = hit->GetPlaneNum();
    if (np != slicePlane) {
      slice = PolygonSlice(5, fCornerX, zc, z);
      slicePlane = np;
    }
    const bool single = hit->GetDriftDist() == 0;
    const Double_t candidates[2] = {single ? hit->GetPosR() : hit->GetPosL(), hit->GetPosR()};
    for (int k = single ? 1 : 0; k < 2; ++k) {
      const Double_t x = candidates[k];
      if (!slice.Contains(x))
        continue;
      if (np != lastplane) {
        fPoints.Take().clear();
        // the plane pattern must fit into one number
        assert(np < 8 * sizeof(patternvalue));
        patternvalue |= 1U << np;
        lastplane = np;
      }
      fPoints.back().push_back(&fPointStore.Take().Set(x, z, hit));
    }
  }
  const TBits* combos = fProjection->GetPlaneCombos();
  const bool allowed = patternvalue < combos->GetNbits() && combos->TestBitNumber(patternvalue);
  return allowed && UInt_t(__builtin_popcount(patternvalue)) >= fProjection->GetMinFitPlanes();
}

Bool_t Road::Fit()
{
  assert(fGood);
  fFitData.clear();
  fFitStore.Clear();
  if (!CollectCoordinates())
    return kFALSE;
  const UInt_t ncombos = SaturatedProduct(fPoints);
  if (ncombos > kMaxFitCombinations)
    return kFALSE;
  const UInt_t npts = fPoints.size();
  fDof = npts - 2;
  const auto& limits = fProjection->GetChisqLimits(npts - 2);
  FitAllCombinations(ncombos, limits.first, limits.second);
  if (fFitData.empty())
    return kFALSE;
  std::sort(fFitData.begin(), fFitData.end(), FitResult::Chi2IsLess);
  MakeFitCoords();
  const FitResult& best = *fFitData.front();
  fPos = best.fPos;
  fSlope = best.fSlope;
  fChi2 = best.fChi2;
  std::copy(best.fV, best.fV + 3, fV);
  return kTRUE;
}

// Weighted straight-line fits x = pos + slope z through every combination of
// one point per list, in NthCombination order (the last list fastest); the
// fits whose chi-square lies inside [lo, hi] are kept. The combinations are
// walked like an odometer, and the sums over the lists before the one that
// changed are kept: each sum is still added up list by list from 0, so every
// fit is the same number as when it is summed up on its own.
void Road::FitAllCombinations(UInt_t ncombos, Double_t lo, Double_t hi)
{
  const UInt_t nlists = fPoints.size();
  fTerms.clear();
  fListEnd.clear();
  for (const Pvec_t& list : fPoints) {
    for (const Point* p : list) {
      const Double_t w = 1 / (p->res() * p->res());
      fTerms.push_back({p->x, p->z, w, w * p->z, w * p->z * p->z, w * p->x, w * p->x * p->z});
    }
    fListEnd.push_back(fTerms.size());
  }
  // the combination: the point taken from each list, all first points to start
  fSelected.resize(nlists);
  for (UInt_t k = 0; k < nlists; ++k)
    fSelected[k] = k ? fListEnd[k - 1] : 0;
  fPrefixSums.resize(nlists);
  const PointTerms* terms = fTerms.data();
  const UInt_t* selected = fSelected.data();
  Sums* sums = fPrefixSums.data();
  const Sums zero = {0, 0, 0, 0, 0};
  UInt_t changed = 0; // the first list whose point changed
  for (UInt_t c = 0; c < ncombos; ++c) {
    for (UInt_t k = changed; k < nlists; ++k) {
      const PointTerms& t = terms[selected[k]];
      const Sums& before = k ? sums[k - 1] : zero;
      sums[k] = {before.S + t.w, before.Sz + t.wz, before.Szz + t.wzz, before.Sx + t.wx,
                 before.Sxz + t.wxz};
    }
    const Sums& sum = sums[nlists - 1];
    const Double_t D = sum.S * sum.Szz - sum.Sz * sum.Sz;
    const Double_t slope = (sum.S * sum.Sxz - sum.Sz * sum.Sx) / D;
    const Double_t pos = (sum.Szz * sum.Sx - sum.Sz * sum.Sxz) / D;
    Double_t chi2 = 0;
    for (UInt_t k = 0; k < nlists; ++k) {
      const PointTerms& t = terms[selected[k]];
      const Double_t d = pos + slope * t.z - t.x;
      chi2 += t.w * d * d;
    }
    if (lo <= chi2 && chi2 <= hi)
      KeepFit(sum, pos, slope, chi2);
    // next combination: the last list fastest
    changed = nlists;
    while (changed-- > 0) {
      if (++fSelected[changed] < fListEnd[changed])
        break;
      fSelected[changed] = changed ? fListEnd[changed - 1] : 0;
    }
    if (changed >= nlists)
      break; // wrapped around: that was the last one
  }
}

// Keeps the fit of the current combination, with the covariance of (pos, slope).
void Road::KeepFit(const Sums& sum, Double_t pos, Double_t slope, Double_t chi2)
{
  const Double_t D = sum.S * sum.Szz - sum.Sz * sum.Sz;
  const Double_t cov[3] = {sum.Szz / D, -sum.Sz / D, sum.S / D};
  FitResult& result = fFitStore.Take();
  result.Set(pos, slope, chi2, cov);
  Pvec_t& points = result.fFitCoordinates;
  points.clear();
  for (UInt_t k = 0; k < fPoints.size(); ++k) {
    const UInt_t first = k ? fListEnd[k - 1] : 0;
    points.push_back(fPoints[k][fSelected[k] - first]);
  }
  fFitData.push_back(&result);
}

// Fit coordinates of every accepted fit, rank j for fit j; their 3D values
// are filled by the chamber's 3D fit later.
void Road::MakeFitCoords()
{
  for (UInt_t j = 0; j < fFitData.size(); ++j) {
    const FitResult& fit = *fFitData[j];
    for (Point* p : fit.fFitCoordinates) {
      const FitCoord coord(p->hit, this, p->x, fit.fPos + fit.fSlope * p->z, fit.fSlope, kBig, kBig,
                           j);
      p->coord.push_back(p->hit->GetWirePlane()->AddFitCoord(coord));
    }
  }
}

//---------------------------------------------------------------------------
Bool_t Road::Include(const Road* other)
{
  assert(other and !fBuild and fProjection == other->fProjection);
  Hit::WireNumLess less;
  if (std::includes(fHits.begin(), fHits.end(), other->fHits.begin(), other->fHits.end(), less)) {
    fCornerX[0] = std::min(fCornerX[0], other->fCornerX[0]);
    fCornerX[1] = std::max(fCornerX[1], other->fCornerX[1]);
    fCornerX[2] = std::max(fCornerX[2], other->fCornerX[2]);
    fCornerX[3] = std::min(fCornerX[3], other->fCornerX[3]);
    fCornerX[4] = fCornerX[0];
    return kTRUE;
  }
  const Double_t tol = kIncludeTolerance;
  const bool sameZ = std::abs(fZL - other->fZL) < tol && std::abs(fZU - other->fZU) < tol;
  const bool inside =
    other->fCornerX[0] + tol > fCornerX[0] && fCornerX[1] + tol > other->fCornerX[1] &&
    other->fCornerX[3] + tol > fCornerX[3] && fCornerX[2] + tol > other->fCornerX[2];
  if (sameZ && inside) {
    MergeHits(fHits, other->fHits);
    return kTRUE;
  }
  return kFALSE;
}

TVector2 Road::Intersect(const Road* other, Double_t z) const
{
  assert(other);
  assert(fGood && other->fGood);
  assert(fProjection->GetType() != other->fProjection->GetType());
  const Double_t c1 = fProjection->GetCosAngle(), s1 = fProjection->GetSinAngle();
  const Double_t c2 = other->fProjection->GetCosAngle(), s2 = other->fProjection->GetSinAngle();
  const Double_t u1 = GetPos(z), u2 = other->GetPos(z);
  const Double_t det = s2 * c1 - s1 * c2;
  return TVector2((s2 * u1 - s1 * u2) / det, (c1 * u2 - c2 * u1) / det);
}

//---------------------------------------------------------------------------
// The copies refer to copied points; the fit coordinates themselves are shared.
void Road::CopyPointData(const Road& orig)
{
  if (orig.fPoints.empty()) {
    assert(orig.fFitData.empty());
    return;
  }
  std::map<const Point*, Point*> xref;
  for (const Pvec_t& list : orig.fPoints) {
    Pvec_t& copies = fPoints.Take();
    copies.clear();
    for (const Point* p : list) {
      Point& copy = fPointStore.Take().Set(p->x, p->z, p->hit);
      copy.coord = p->coord;
      copies.push_back(&copy);
      auto ins = xref.emplace(p, &copy);
      assert(ins.second);
    }
  }
  for (const FitResult* fit : orig.fFitData) {
    FitResult& copy = fFitStore.Take();
    copy.Set(fit->fPos, fit->fSlope, fit->fChi2, fit->fV);
    copy.fFitCoordinates.clear();
    for (const Point* p : fit->fFitCoordinates) {
      auto found = xref.find(p);
      assert(found != xref.end());
      copy.fFitCoordinates.push_back(found->second);
    }
    fFitData.push_back(&copy);
  }
}

Int_t Road::Compare(const TObject* obj) const
{
  assert(obj && IsA() == obj->IsA());
  const Double_t other = static_cast<const Road*>(obj)->fChi2;
  if (fChi2 < other)
    return -1;
  if (fChi2 > other)
    return 1;
  return 0;
}

Double_t Road::GetChi2(UInt_t ifit) const
{
  assert(ifit < GetNfits());
  return fFitData[ifit]->fChi2;
}

const Road::FitResult* Road::GetFitResult(UInt_t ifit) const
{
  assert(ifit < GetNfits());
  return fFitData[ifit];
}

const Road::Pvec_t& Road::GetPoints(UInt_t ifit) const
{
  assert(ifit < GetNfits());
  return fFitData[ifit]->GetPoints();
}

void Road::Print(Option_t*) const
{
  std::cout << "Road: " << fProjection->GetName() << " type, " << fHits.size() << " hits"
            << std::endl;
  std::cout << " TL = (" << fCornerX[3] << "," << fZU << ") " << " TR = (" << fCornerX[2] << ","
            << fZU << ")" << std::endl;
  std::cout << " BL = (" << fCornerX[0] << "," << fZL << ") " << " BR = (" << fCornerX[1] << ","
            << fZL << ")" << std::endl;
  for (auto it = fHits.rbegin(); it != fHits.rend(); ++it) {
    std::cout << " ";
    (*it)->Print("");
  }
  if (fGood) {
    std::cout << " fitpos = " << fPos << " (" << TMath::Sqrt(fV[0]) << ")" << " slope = " << fSlope
              << " chi2 = " << fChi2 << " ndof = " << fDof << std::endl;
  }
}

//---------------------------------------------------------------------------
void CheckTypes::operator()(const Road* rd)
{
  fActive |= 1U << rd->GetProjection()->GetType();
}

} // namespace Rindle
