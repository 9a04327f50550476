/// Coarse tracking of the tree-search chamber: the roads of the u, v and x
/// projections are matched in space, every matching combination is fitted
/// with a straight 3D line, and the best set of combinations that share no
/// road becomes the event's tracks, best chi-square per degree of freedom
/// first.

#include "MWDC.h"

#include "Combinations.h"
#include "FitCoord.h"
#include "Projection.h"
#include "Road.h"
#include "WirePlane.h"

#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TMatrixDSym.h"
#include "TVector2.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace Rindle {

namespace {
const UInt_t kNpar = 4; // x0, mx, y0, my
// The fast match looks only at the x roads whose position at z = 0 lies
// within the distance that the match cut allows from a u/v crossing; that
// distance is widened by these margins so that rounding never leaves out a
// road whose exact match value is below the cut: the value itself decides.
// The absolute margin covers the rounding of positions up to 10^6 m.
const Double_t kWindowRelMargin = 1e-6;
const Double_t kWindowAbsMargin = 1e-9; // m

// The chamber-frame line's coordinate and slope along a projection axis at z.
void ProjectLine(const Double_t* coef, const TVector2& axis, Double_t z, Double_t& pos,
                 Double_t& slope)
{
  slope = axis.X() * coef[1] + axis.Y() * coef[3];
  pos = axis.X() * coef[0] + axis.Y() * coef[2] + slope * z;
}

/// Where a crossing point must lie in a plane: strictly inside its x and y
/// size around its origin. Read from the plane once per event.
struct PlaneWindow {
  explicit PlaneWindow(const WirePlane* plane)
    : fX(plane->GetOrigin().X()), fY(plane->GetOrigin().Y()), fSizeX(plane->GetXSize()),
      fSizeY(plane->GetYSize())
  {
  }
  bool Contains(Double_t x, Double_t y) const
  {
    return TMath::Abs(x - fX) < fSizeX && TMath::Abs(y - fY) < fSizeY;
  }
  Double_t fX, fY;         // plane origin (m)
  Double_t fSizeX, fSizeY; // plane size (m)
};

// Points and vectors of the match as plain numbers: ROOT's TVector2 is a
// TObject, whose construction and destruction cost more than the match
// arithmetic itself. The arithmetic is TVector2's, operation by operation.
PointXY_t ToXY(const TVector2& v)
{
  return {v.X(), v.Y()};
}

// (p - q).Mod2()
Double_t Distance2(const PointXY_t& p, const PointXY_t& q)
{
  const Double_t dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy;
}

// The normal equations of the 3D fit are solved by a Cholesky decomposition
// N = U^T U in fixed-size arrays. The operations and their order are those of
// ROOT's TDecompChol (Decompose, Solve, Invert by solving for the unit
// vectors), so the parameters and covariances are the same numbers, at a
// fraction of the cost of its general matrices. u holds N on entry (both
// triangles) and U on return; false when N is not positive definite.
Bool_t CholeskyDecompose(Double_t u[kNpar][kNpar])
{
  for (UInt_t col = 0; col < kNpar; ++col) {
    Double_t diag = u[col][col];
    for (UInt_t row = 0; row < col; ++row)
      diag -= u[row][col] * u[row][col];
    if (diag <= 0)
      return kFALSE;
    diag = std::sqrt(diag);
    u[col][col] = diag;
    for (UInt_t j = col + 1; j < kNpar; ++j)
      for (UInt_t i = 0; i < col; ++i)
        u[col][j] -= u[i][j] * u[i][col];
    const Double_t scale = 1.0 / diag;
    for (UInt_t j = col + 1; j < kNpar; ++j)
      u[col][j] *= scale;
  }
  for (UInt_t row = 1; row < kNpar; ++row)
    for (UInt_t col = 0; col < row; ++col)
      u[row][col] = 0;
  return kTRUE;
}

// Solves U^T U c = b in place: forward substitution on U^T, then back
// substitution on U.
void CholeskySolve(const Double_t u[kNpar][kNpar], Double_t* b)
{
  for (UInt_t i = 0; i < kNpar; ++i) {
    Double_t r = b[i];
    for (UInt_t j = 0; j < i; ++j)
      r -= u[j][i] * b[j];
    b[i] = r / u[i][i];
  }
  for (UInt_t i = kNpar; i-- > 0;) {
    Double_t r = b[i];
    for (UInt_t j = i + 1; j < kNpar; ++j)
      r -= u[i][j] * b[j];
    b[i] = r / u[i][i];
  }
}

// The covariance of the parameters, the inverse of N = U^T U, column by
// column (in rounding, not necessarily symmetric to the last bit, like
// TDecompChol::Invert's).
void Covariance(const Double_t factor[kNpar][kNpar], TMatrixDSym& covar)
{
  if (covar.GetNrows() != Int_t(kNpar))
    covar.ResizeTo(kNpar, kNpar);
  Double_t* element = covar.GetMatrixArray();
  for (UInt_t col = 0; col < kNpar; ++col) {
    Double_t column[kNpar] = {0, 0, 0, 0};
    column[col] = 1;
    CholeskySolve(factor, column);
    for (UInt_t row = 0; row < kNpar; ++row)
      element[row * kNpar + col] = column[row];
  }
}
} // namespace

//---------------------------------------------------------------------------
Int_t MWDC::CoarseTrack(TClonesArray& tracks)
{
  fTrackCovar.Clear();
  if (!IsOK())
    return -1;
  if (fFailNhits)
    return -1;
  if (!TestBit(kDoCoarse))
    return 0;

  CoarseWork_t& work = fWork;
  if (work.lists.size() != kTypeEnd)
    work.lists.resize(kTypeEnd);
  UInt_t nlists = 0;
  Bool_t failed = kFALSE;
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type) {
    Projection* proj = fProj[type];
    const Int_t n = proj->Track();
    if (n < 0)
      failed = kTRUE;
    else if (n > 0)
      CollectGoodRoads(proj, work.lists[nlists++]);
  }
  if (failed) {
    fFailNpat = 1;
    return -1;
  }
  if (nlists < kTypeEnd)
    return 0;

  // every projection has good roads, so the choice needs roads of all three
  // types to remain
  const UInt_t nfound = MatchCombinations(work.lists);
  if (nfound == 1) {
    work.fit.resize(1);
    if (FitCombination(0, work.fit[0]))
      KeepTrack(tracks, 0, work.fit[0]);
  } else if (nfound > 1) {
    ChooseTracks(tracks, nfound);
  }
  fN3dFits = nfound;
  return 0;
}

void MWDC::CollectGoodRoads(const Projection* proj, Rvec_t& good) const
{
  good.clear();
  const UInt_t nroads = proj->GetNroads();
  for (UInt_t i = 0; i < nroads; ++i) {
    Road* rd = proj->GetRoad(i);
    assert(rd);
    if (rd->IsGood())
      good.push_back(rd);
  }
}

// Fits accepted combination k; false (after the report) when the fit has no
// degree of freedom left.
Bool_t MWDC::FitCombination(UInt_t k, LineFit_t& fit) const
{
  const UInt_t n = fWork.nlists;
  assert(n <= kTypeEnd);
  const Road* roads[kTypeEnd];
  for (UInt_t l = 0; l < n; ++l)
    roads[l] = fWork.lists[l][fWork.road[k * n + l]];
  const Int_t ndof = FitLine(roads, n, fit);
  if (ndof >= 1)
    return kTRUE;
  FitErrPrint(ndof);
  return kFALSE;
}

// Fits every accepted combination, then takes them in ascending chi2/ndof
// (equal values in the order found) while none of their roads is taken and
// roads of every projection type remain among the roads of accepted
// combinations not taken yet. The combinations are distinct index triples of
// lists of distinct roads, so each road set is fitted once and every chosen
// one has its fit.
void MWDC::ChooseTracks(TClonesArray& tracks, UInt_t nfound)
{
  CoarseWork_t& work = fWork;
  const UInt_t n = work.nlists;
  work.fit.resize(nfound);
  work.byquality.clear();
  for (UInt_t k = 0; k < nfound; ++k) {
    if (!FitCombination(k, work.fit[k]))
      continue;
    work.byquality.emplace_back(work.fit[k].chi2 / work.fit[k].ndof, k);
  }
  // the index breaks ties: equal values in the order found; a NaN value
  // (which no finite input gives) goes last
  std::sort(work.byquality.begin(), work.byquality.end(),
            [](const std::pair<Double_t, UInt_t>& a, const std::pair<Double_t, UInt_t>& b) {
              if (a.first < b.first)
                return true;
              if (b.first < a.first)
                return false;
              const bool nanA = std::isnan(a.first), nanB = std::isnan(b.first);
              return nanA != nanB ? nanB : a.second < b.second;
            });

  // the roads of the accepted combinations, and how many of each list remain
  work.listStart.resize(n + 1);
  work.listStart[0] = 0;
  for (UInt_t l = 0; l < n; ++l)
    work.listStart[l + 1] = work.listStart[l] + work.lists[l].size();
  work.available.assign(work.listStart[n], 0);
  UInt_t remaining[kTypeEnd] = {0, 0, 0};
  for (UInt_t k = 0; k < nfound; ++k) {
    for (UInt_t l = 0; l < n; ++l) {
      Char_t& flag = work.available[work.listStart[l] + work.road[k * n + l]];
      if (!flag)
        ++remaining[l];
      flag = 1;
    }
  }
  for (const auto& entry : work.byquality) {
    const UInt_t k = entry.second;
    const UInt_t* index = &work.road[k * n];
    Bool_t free = kTRUE;
    for (UInt_t l = 0; l < n && free; ++l)
      free = work.available[work.listStart[l] + index[l]];
    if (!free)
      continue;
    KeepTrack(tracks, k, work.fit[k]);
    Bool_t typesLeft = kTRUE;
    for (UInt_t l = 0; l < n; ++l) {
      work.available[work.listStart[l] + index[l]] = 0;
      if (--remaining[l] == 0)
        typesLeft = kFALSE;
    }
    if (!typesLeft)
      break;
  }
}

// Every fit writes its 3D values into its roads' fit coordinates; the kept
// tracks write theirs again, last, so that after CoarseTrack a road shared by
// several fitted combinations holds the values of the track it belongs to.
void MWDC::KeepTrack(TClonesArray& tracks, UInt_t k, const LineFit_t& fit)
{
  CoarseWork_t& work = fWork;
  const UInt_t n = work.nlists;
  const Road* roads[kTypeEnd];
  for (UInt_t l = 0; l < n; ++l)
    roads[l] = work.lists[l][work.road[k * n + l]];
  Set3DTrackInfo(roads, n, fit.coef);

  FitRes_t& result = work.result;
  result.coef.assign(fit.coef, fit.coef + kNpar);
  result.matchval = work.matchval[k];
  result.chi2 = fit.chi2;
  result.ndof = fit.ndof;
  Covariance(fit.factor, result.covar);
  NewTrack(tracks, result);
  // a matrix of an earlier event has the shape already
  fTrackCovar.Take(kNpar) = result.covar;
}

const TMatrixDSym* MWDC::GetTrackCovariance(UInt_t i) const
{
  return i < fTrackCovar.size() ? &fTrackCovar[i] : nullptr;
}

void MWDC::Set3DTrackInfo(const Road* const* roads, UInt_t nroads, const Double_t* coef) const
{
  for (UInt_t r = 0; r < nroads; ++r) {
    const TVector2& axis = roads[r]->GetProjection()->GetAxis();
    for (const Road::Point* p : roads[r]->GetPoints(0)) {
      assert(!p->coord.empty());
      Double_t pos, slope;
      ProjectLine(coef, axis, p->z, pos, slope);
      p->coord.front()->Set3DTrkInfo(pos, slope);
    }
  }
}

//---------------------------------------------------------------------------
UInt_t MWDC::MatchRoads(const std::vector<Rvec_t>& roads,
                        std::list<std::pair<Double_t, Rvec_t>>& combos_found, Rset_t& unique_found)
{
  combos_found.clear();
  unique_found.clear();
  const UInt_t nfound = MatchCombinations(roads);
  const UInt_t n = roads.size();
  Rvec_t selected(n);
  for (UInt_t k = 0; k < nfound; ++k) {
    for (UInt_t l = 0; l < n; ++l)
      selected[l] = roads[l][fWork.road[k * n + l]];
    combos_found.emplace_back(fWork.matchval[k], selected);
    unique_found.insert(selected.begin(), selected.end());
  }
  return nfound;
}

// Tests every combination of one road per list in NthCombination order (the
// last list fastest) and keeps those accepted, with their road indices and
// match values, in fWork.
UInt_t MWDC::MatchCombinations(const std::vector<Rvec_t>& roads)
{
  const Bool_t fast = TestBit(k3dFastMatch);
  assert(roads.size() >= 2);
  assert(!fast || roads.size() == 3);
  fWork.nlists = roads.size();
  fWork.road.clear();
  fWork.matchval.clear();
  const UInt_t ncombos = SaturatedProduct(roads);
  fNcombos = ncombos;
  return fast ? FastMatchAll(roads, ncombos) : GeneralMatchAll(roads, ncombos);
}

void MWDC::AcceptCombination(Double_t matchval, const UInt_t* index)
{
  fWork.matchval.push_back(matchval);
  fWork.road.insert(fWork.road.end(), index, index + fWork.nlists);
}

// One crossing of the u and v roads at the front and the back, compared with
// the x road after projection onto the x axis. The x roads are sorted by
// their position at z = 0 once per event; a u/v pair whose crossings lie
// inside the front and back planes looks only at the x roads whose position
// lies within the distance that the cut allows from its front crossing, and
// their match values, worked out as for every other road, decide. They are
// taken in list order, so the result is that of testing every x road.
// Combinations are visited in NthCombination order (x fastest), at most
// ncombos of them.
UInt_t MWDC::FastMatchAll(const std::vector<Rvec_t>& roads, UInt_t ncombos)
{
  const Rvec_t& us = roads[kUPlane];
  const Rvec_t& vs = roads[kVPlane];
  const Rvec_t& xs = roads[kXPlane];
  if (us.empty() || vs.empty() || xs.empty())
    return 0;
  if (!(f3dMatchCut > 0))
    return 0; // match values are never negative
  CoarseWork_t& work = fWork;
  const PlaneWindow front(fPlanes.front()), back(fPlanes.back());
  const Double_t zback = fPlanes.back()->GetZ();
  const TVector2& axis = xs.front()->GetProjection()->GetAxis();
  const Double_t ax = axis.X(), ay = axis.Y();
  const Double_t a2 = ax * ax + ay * ay;
  work.xorder.clear();
  work.xfront.clear();
  work.xback.clear();
  for (UInt_t k = 0; k < xs.size(); ++k) {
    const Double_t pf = xs[k]->GetPos(0), pb = xs[k]->GetPos(zback);
    work.xfront.push_back({ax * pf, ay * pf});
    work.xback.push_back({ax * pb, ay * pb});
    if (std::isfinite(pf))
      work.xorder.emplace_back(pf, k); // others never match
  }
  std::sort(work.xorder.begin(), work.xorder.end());
  const auto* xbegin = work.xorder.data();
  const auto* xend = xbegin + work.xorder.size();
  const PointXY_t* xfront = work.xfront.data();
  const PointXY_t* xback = work.xback.data();
  // |P - F|^2 alone reaches the cut when the positions along a differ by more than this
  Double_t window = std::sqrt(f3dMatchCut / (f3dMatchvalScalefact * a2));
  window = std::isfinite(window) ? window * (1 + kWindowRelMargin) + kWindowAbsMargin
                                 : std::numeric_limits<Double_t>::infinity();
  auto below = [](const std::pair<Double_t, UInt_t>& x, Double_t pos) { return x.first < pos; };

  UInt_t index[3];
  UInt_t nvisited = 0, nfound = 0;
  for (UInt_t i = 0; i < us.size(); ++i) {
    for (UInt_t j = 0; j < vs.size(); ++j) {
      if (nvisited >= ncombos)
        return nfound;
      const UInt_t nx = std::min<UInt_t>(xs.size(), ncombos - nvisited);
      nvisited += nx;
      const PointXY_t pf = ToXY(us[i]->Intersect(vs[j], 0));
      if (!front.Contains(pf.x, pf.y))
        continue;
      const PointXY_t pb = ToXY(us[i]->Intersect(vs[j], zback));
      if (!back.Contains(pb.x, pb.y))
        continue;
      // the crossings taken onto the x axis: ((a.p) / (a.a)) a
      const Double_t along = (ax * pf.x + ay * pf.y) / a2;
      const Double_t alongBack = (ax * pb.x + ay * pb.y) / a2;
      const PointXY_t P = {ax * along, ay * along}, Q = {ax * alongBack, ay * alongBack};
      work.candidates.clear();
      const Double_t last = along + window;
      for (const auto* x = std::lower_bound(xbegin, xend, along - window, below);
           x != xend && x->first <= last; ++x)
        if (x->second < nx)
          work.candidates.push_back(x->second);
      if (work.candidates.size() > 1)
        std::sort(work.candidates.begin(), work.candidates.end());
      index[kUPlane] = i;
      index[kVPlane] = j;
      for (UInt_t k : work.candidates) {
        const Double_t matchval =
          f3dMatchvalScalefact * (Distance2(P, xfront[k]) + Distance2(Q, xback[k]));
        if (!(matchval < f3dMatchCut))
          continue;
        index[kXPlane] = k;
        AcceptCombination(matchval, index);
        ++nfound;
      }
    }
  }
  return nfound;
}

// Every pair of roads crosses at the front and at the back; the spread of the
// crossings around their means is the match value. The crossings of every
// pair of roads from two lists are worked out once per event.
UInt_t MWDC::GeneralMatchAll(const std::vector<Rvec_t>& roads, UInt_t ncombos)
{
  CoarseWork_t& work = fWork;
  const UInt_t n = roads.size();
  for (const Rvec_t& list : roads)
    assert(!list.empty());
  const PlaneWindow front(fPlanes.front()), back(fPlanes.back());
  MakeCrossings(roads, fPlanes.back()->GetZ());
  const Double_t npairs = n * (n - 1) / 2;
  work.index.assign(n, 0);
  UInt_t* index = work.index.data();
  const PointXY_t* crossFront = work.crossFront.data();
  const PointXY_t* crossBack = work.crossBack.data();
  UInt_t nfound = 0;
  for (UInt_t c = 0; c < ncombos; ++c) {
    // the next combination, the last list fastest
    for (UInt_t l = n; c > 0 && l-- > 0;) {
      if (++index[l] < roads[l].size())
        break;
      index[l] = 0;
    }
    PointXY_t cf = {0, 0}, cb = {0, 0};
    for (UInt_t i = 0, p = 0; i < n; ++i) {
      for (UInt_t j = i + 1; j < n; ++j, ++p) {
        const UInt_t at = work.pairStart[p] + index[i] * roads[j].size() + index[j];
        cf.x += crossFront[at].x;
        cf.y += crossFront[at].y;
        cb.x += crossBack[at].x;
        cb.y += crossBack[at].y;
      }
    }
    cf.x /= npairs;
    cf.y /= npairs;
    cb.x /= npairs;
    cb.y /= npairs;
    if (!front.Contains(cf.x, cf.y) || !back.Contains(cb.x, cb.y))
      continue;
    Double_t matchval = 0;
    for (UInt_t i = 0, p = 0; i < n; ++i) {
      for (UInt_t j = i + 1; j < n; ++j, ++p) {
        const UInt_t at = work.pairStart[p] + index[i] * roads[j].size() + index[j];
        matchval += Distance2(crossFront[at], cf) + Distance2(crossBack[at], cb);
      }
    }
    if (!(matchval < f3dMatchCut))
      continue;
    AcceptCombination(matchval, index);
    ++nfound;
  }
  return nfound;
}

// The crossings of road ia of list i with road ib of list j > i at z = 0 and
// at zback, for every pair of lists in order (i, j).
void MWDC::MakeCrossings(const std::vector<Rvec_t>& roads, Double_t zback)
{
  CoarseWork_t& work = fWork;
  work.crossFront.clear();
  work.crossBack.clear();
  work.pairStart.clear();
  for (UInt_t i = 0; i < roads.size(); ++i) {
    for (UInt_t j = i + 1; j < roads.size(); ++j) {
      work.pairStart.push_back(work.crossFront.size());
      for (const Road* ri : roads[i]) {
        for (const Road* rj : roads[j]) {
          work.crossFront.push_back(ToXY(ri->Intersect(rj, 0)));
          work.crossBack.push_back(ToXY(ri->Intersect(rj, zback)));
        }
      }
    }
  }
}

//---------------------------------------------------------------------------
// Weighted least squares of (x0, mx, y0, my) to the best-fit points of the
// roads; a point of a projection with axis (ax, ay) measures
// ax x(z) + ay y(z) at its own coordinate, on the side of the wire its road
// chose, with its hit's resolution as error. Near the wire that side is
// often wrong, a shift of twice the drift distance that the errors do not
// cover: on clean tracks the fitted errors come out 5 to 10 % too small.
Int_t MWDC::FitLine(const Road* const* roads, UInt_t nroads, LineFit_t& fit) const
{
  // the sums of w row_j x and of w row_j row_k (k <= j), term by term in
  // point order, kept in registers
  Double_t rhs[kNpar] = {0, 0, 0, 0};
  Double_t n00 = 0, n10 = 0, n11 = 0, n20 = 0, n21 = 0, n22 = 0, n30 = 0, n31 = 0, n32 = 0, n33 = 0;
  Int_t npoints = 0;
  for (UInt_t r = 0; r < nroads; ++r) {
    const Road* rd = roads[r];
    assert(rd->GetNfits() > 0);
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      const Double_t row[kNpar] = {axis.X(), axis.X() * p->z, axis.Y(), axis.Y() * p->z};
      const Double_t x = p->x, w = 1 / (p->res() * p->res());
      const Double_t w0 = w * row[0], w1 = w * row[1], w2 = w * row[2], w3 = w * row[3];
      rhs[0] += w0 * x;
      rhs[1] += w1 * x;
      rhs[2] += w2 * x;
      rhs[3] += w3 * x;
      n00 += w0 * row[0];
      n10 += w1 * row[0];
      n11 += w1 * row[1];
      n20 += w2 * row[0];
      n21 += w2 * row[1];
      n22 += w2 * row[2];
      n30 += w3 * row[0];
      n31 += w3 * row[1];
      n32 += w3 * row[2];
      n33 += w3 * row[3];
      ++npoints;
    }
  }
  assert(npoints > 4);
  Double_t(&normal)[kNpar][kNpar] = fit.factor;
  const Double_t full[kNpar][kNpar] = {
    {n00, n10, n20, n30}, {n10, n11, n21, n31}, {n20, n21, n22, n32}, {n30, n31, n32, n33}};
  std::copy(&full[0][0], &full[0][0] + kNpar * kNpar, &normal[0][0]);
  Double_t* coef = fit.coef;
  std::copy(rhs, rhs + kNpar, coef);

  const Bool_t decomposed = CholeskyDecompose(normal);
  assert(decomposed);
  CholeskySolve(fit.factor, coef);

  fit.chi2 = 0;
  for (UInt_t r = 0; r < nroads; ++r) {
    const Road* rd = roads[r];
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      Double_t pos, slope;
      ProjectLine(coef, axis, p->z, pos, slope);
      const Double_t pull = (pos - p->x) / p->res();
      fit.chi2 += pull * pull;
      assert(!p->coord.empty());
      p->coord.front()->Set3DTrkInfo(pos, slope);
    }
  }
  return fit.ndof = npoints - kNpar;
}

Int_t MWDC::FitTrack(const Rvec_t& roads, std::vector<Double_t>& coef, Double_t& chi2,
                     TMatrixDSym* coef_covar) const
{
  LineFit_t fit;
  const Int_t ndof = FitLine(roads.data(), roads.size(), fit);
  coef.assign(fit.coef, fit.coef + kNpar);
  chi2 = fit.chi2;
  if (coef_covar)
    Covariance(fit.factor, *coef_covar);
  return ndof;
}

// The fitted line's crossing with the spectrometer frame's z = 0: the
// chamber origin shifts the line, no rotation is applied.
TOxTrack* MWDC::NewTrack(TClonesArray& tracks, const FitRes_t& fit_par)
{
  const Double_t x0 = fit_par.coef[0], mx = fit_par.coef[1];
  const Double_t y0 = fit_par.coef[2], my = fit_par.coef[3];
  const Double_t x = fOrigin.X() + x0 - mx * fOrigin.Z();
  const Double_t y = fOrigin.Y() + y0 - my * fOrigin.Z();
  TOxTrack* track = AddTrack(tracks, x, y, mx, my);
  assert(track);
  track->SetD(x, y, mx, my);
  track->SetChi2(fit_par.chi2, fit_par.ndof);
  return track;
}

void MWDC::FitErrPrint(Int_t err) const
{
  Error(Here("FitTrack"),
        "Event %d: Failure fitting 3D track, err = %d. Should never happen. Call expert.", fEvNum,
        err);
}

} // namespace Rindle
