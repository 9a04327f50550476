/// Coarse tracking of the tree-search chamber: the roads of the u, v and x
/// projections are matched in space, every matching combination is fitted
/// with a straight 3D line, and the best set of combinations that share no
/// road becomes the event's tracks, best chi-square per degree of freedom
/// first.

#include "MWDC.h"

#include "Combinations.h"
#include "FitCoord.h"
#include "Hit.h"
#include "Projection.h"
#include "Road.h"
#include "WirePlane.h"

#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TDecompChol.h"
#include "TMatrixDSym.h"
#include "TVector2.h"
#include "TVectorD.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace Rindle {

namespace {
const UInt_t kNpar = 4;  // x0, mx, y0, my
// A hit closer to its wire than this many resolutions enters the 3D fit at
// the wire (see FitPosition)
const Double_t kSideAmbiguity = 4;

// The chamber-frame line's coordinate and slope along a projection axis at z.
void ProjectLine(const std::vector<Double_t>& coef, const TVector2& axis, Double_t z, Double_t& pos,
                 Double_t& slope)
{
  slope = axis.X() * coef[1] + axis.Y() * coef[3];
  pos = axis.X() * coef[0] + axis.Y() * coef[2] + slope * z;
}

// Strictly inside the plane's x and y size around its origin.
bool InsidePlane(const TVector2& point, const WirePlane* plane)
{
  const TVector3& origin = plane->GetOrigin();
  return TMath::Abs(point.X() - origin.X()) < plane->GetXSize() &&
         TMath::Abs(point.Y() - origin.Y()) < plane->GetYSize();
}
// Squared distance of two points; the same arithmetic as (p - q).Mod2()
// without the temporary.
Double_t Distance2(const TVector2& p, const TVector2& q)
{
  const Double_t dx = p.X() - q.X(), dy = p.Y() - q.Y();
  return dx * dx + dy * dy;
}

// The position and squared error (m, m^2) at which a road point enters the 3D
// fit. The road chose the point's side of the wire with its own line through
// one projection's hits. Close to the wire that choice is often wrong (on the
// sample chamber a third of the clean tracks carried such a point), and a
// wrong side moves the point by twice its drift distance: the fitted track's
// spread was about 10 % above its errors. A hit closer to its wire than
// kSideAmbiguity resolutions therefore enters at the wire, with the drift
// distance added to its error in quadrature, which covers both sides; the
// others keep the road's side and their resolution.
void FitPosition(const Road::Point& p, Double_t& x, Double_t& var)
{
  const Double_t res = p.res(), dist = p.hit->GetDriftDist();
  if (dist < kSideAmbiguity * res) {
    x = p.hit->GetWirePos();
    var = res * res + dist * dist;
  } else {
    x = p.x;
    var = res * res;
  }
}

void AddCombo(Double_t matchval, const std::vector<Road*>& selected,
              std::list<std::pair<Double_t, std::vector<Road*>>>& combos_found, std::set<Road*>& unique_found)
{
  combos_found.emplace_back(matchval, selected);
  unique_found.insert(selected.begin(), selected.end());
}
} // namespace

//---------------------------------------------------------------------------
Int_t MWDC::CoarseTrack(TClonesArray& tracks)
{
  fTrackCovar.clear();
  if (!IsOK()) return -1;
  if (fFailNhits) return -1;
  if (!TestBit(kDoCoarse)) return 0;

  std::vector<Rvec_t> roads;
  roads.reserve(kTypeEnd);
  UInt_t typemask = 0;
  Bool_t failed = kFALSE;
  for (EProjType type = kTypeBegin; type < kTypeEnd; ++type) {
    Projection* proj = fProj[type];
    const Int_t n = proj->Track();
    if (n < 0) {
      failed = kTRUE;
    } else if (n > 0) {
      typemask |= 1U << type;
      roads.push_back(GoodRoads(proj));
    }
  }
  if (failed) {
    fFailNpat = 1;
    return -1;
  }
  if (roads.size() < kTypeEnd) return 0;

  std::list<std::pair<Double_t, Rvec_t>> combos;
  Rset_t used;
  const UInt_t nfound = MatchRoads(roads, combos, used);
  if (nfound == 1)
    AddSingleTrack(tracks, combos.front());
  else if (nfound > 1)
    AddBestTracks(tracks, combos, used, typemask);
  fN3dFits = nfound;
  return 0;
}

MWDC::Rvec_t MWDC::GoodRoads(const Projection* proj) const
{
  Rvec_t good;
  for (UInt_t i = 0; i < proj->GetNroads(); ++i) {
    Road* rd = proj->GetRoad(i);
    assert(rd);
    if (rd->IsGood()) good.push_back(rd);
  }
  return good;
}

// Fits one accepted combination; false (after the report) when the fit has
// no degree of freedom left.
Bool_t MWDC::FitCombination(const std::pair<Double_t, Rvec_t>& combo, FitRes_t& result) const
{
  result.matchval = combo.first;
  result.ndof = FitTrack(combo.second, result.coef, result.chi2, &result.covar);
  if (result.ndof >= 1) return kTRUE;
  FitErrPrint(result.ndof);
  return kFALSE;
}

void MWDC::AddSingleTrack(TClonesArray& tracks, const std::pair<Double_t, Rvec_t>& combo)
{
  FitRes_t result;
  if (FitCombination(combo, result)) KeepTrack(tracks, combo.second, result);
}

// Chooses disjoint combinations in ascending chi2/ndof while roads of every
// projection type with roads remain.
void MWDC::AddBestTracks(TClonesArray& tracks, const std::list<std::pair<Double_t, Rvec_t>>& combos,
                         const Rset_t& used, UInt_t typemask)
{
  std::map<Rset_t, FitRes_t> results;
  std::multimap<Double_t, Rset_t> byquality;
  for (const auto& combo : combos) {
    FitRes_t result;
    if (!FitCombination(combo, result)) continue;
    const Rset_t set(combo.second.begin(), combo.second.end());
    auto ins = results.emplace(set, result);
    assert(ins.second);
    byquality.emplace(result.chi2 / result.ndof, set);
  }
  std::vector<Rset_t> chosen;
  OptimalN(used, byquality, chosen, CheckTypes(typemask));
  for (const Rset_t& set : chosen) {
    auto found = results.find(set);
    assert(found != results.end());
    KeepTrack(tracks, Rvec_t(set.begin(), set.end()), found->second);
  }
}

// Every fit writes its 3D values into its roads' fit coordinates; the kept
// tracks write theirs again, last, so that after CoarseTrack a road shared by
// several fitted combinations holds the values of the track it belongs to.
void MWDC::KeepTrack(TClonesArray& tracks, const Rvec_t& roads, const FitRes_t& result)
{
  Set3DTrackInfo(roads, result.coef);
  NewTrack(tracks, result);
  fTrackCovar.push_back(result.covar);
}

const TMatrixDSym* MWDC::GetTrackCovariance(UInt_t i) const
{
  return i < fTrackCovar.size() ? &fTrackCovar[i] : nullptr;
}

void MWDC::Set3DTrackInfo(const Rvec_t& roads, const std::vector<Double_t>& coef) const
{
  for (const Road* rd : roads) {
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      assert(!p->coord.empty());
      Double_t pos, slope;
      ProjectLine(coef, axis, p->z, pos, slope);
      p->coord.front()->Set3DTrkInfo(pos, slope);
    }
  }
}

//---------------------------------------------------------------------------
UInt_t MWDC::MatchRoads(const std::vector<Rvec_t>& roads, std::list<std::pair<Double_t, Rvec_t>>& combos_found,
                        Rset_t& unique_found)
{
  const Bool_t fast = TestBit(k3dFastMatch);
  assert(roads.size() >= 2);
  assert(!fast || roads.size() == 3);
  combos_found.clear();
  unique_found.clear();
  const UInt_t ncombos = SaturatedProduct(roads);
  fNcombos = ncombos;
  return fast ? FastMatchAll(roads, ncombos, combos_found, unique_found)
              : GeneralMatchAll(roads, ncombos, combos_found, unique_found);
}

// One crossing of the u and v roads at the front and the back, compared with
// the x road after projection onto the x axis. The crossings depend on the u
// and v roads only and the x positions on the x road only, so each is worked
// out once; combinations are visited in NthCombination order (x fastest), at
// most ncombos of them.
UInt_t MWDC::FastMatchAll(const std::vector<Rvec_t>& roads, UInt_t ncombos,
                          std::list<std::pair<Double_t, Rvec_t>>& combos_found, Rset_t& unique_found) const
{
  const Rvec_t& us = roads[kUPlane];
  const Rvec_t& vs = roads[kVPlane];
  const Rvec_t& xs = roads[kXPlane];
  if (us.empty() || vs.empty() || xs.empty()) return 0;
  const WirePlane* front = fPlanes.front();
  const WirePlane* back = fPlanes.back();
  const Double_t zback = back->GetZ();
  const TVector2& a = xs.front()->GetProjection()->GetAxis();
  std::vector<std::pair<TVector2, TVector2>> xpos;  // x roads at the front and the back (m)
  xpos.reserve(xs.size());
  for (const Road* x : xs) xpos.emplace_back(x->GetPos(0) * a, x->GetPos(zback) * a);

  Rvec_t selected(roads.size());
  UInt_t nvisited = 0, nfound = 0;
  for (Road* u : us) {
    for (Road* v : vs) {
      if (nvisited >= ncombos) return nfound;
      const UInt_t nx = std::min<UInt_t>(xs.size(), ncombos - nvisited);
      nvisited += nx;
      const TVector2 pf = u->Intersect(v, 0);
      if (!InsidePlane(pf, front)) continue;
      const TVector2 pb = u->Intersect(v, zback);
      if (!InsidePlane(pb, back)) continue;
      const TVector2 P = ((a * pf) / (a * a)) * a;
      const TVector2 Q = ((a * pb) / (a * a)) * a;
      selected[kUPlane] = u;
      selected[kVPlane] = v;
      for (UInt_t k = 0; k < nx; ++k) {
        const Double_t matchval =
            f3dMatchvalScalefact * (Distance2(P, xpos[k].first) + Distance2(Q, xpos[k].second));
        if (!(matchval < f3dMatchCut)) continue;
        selected[kXPlane] = xs[k];
        AddCombo(matchval, selected, combos_found, unique_found);
        ++nfound;
      }
    }
  }
  return nfound;
}

UInt_t MWDC::GeneralMatchAll(const std::vector<Rvec_t>& roads, UInt_t ncombos,
                             std::list<std::pair<Double_t, Rvec_t>>& combos_found, Rset_t& unique_found) const
{
  const WirePlane* front = fPlanes.front();
  const WirePlane* back = fPlanes.back();
  const Double_t zback = back->GetZ();
  Rvec_t selected;
  selected.reserve(roads.size());
  UInt_t nfound = 0;
  for (UInt_t i = 0; i < ncombos; ++i) {
    NthCombination(i, roads, selected);
    Double_t matchval = 0;
    if (!GeneralMatch(selected, front, back, zback, matchval) || !(matchval < f3dMatchCut)) continue;
    AddCombo(matchval, selected, combos_found, unique_found);
    ++nfound;
  }
  return nfound;
}

// Every pair of roads crosses at the front and at the back; the spread of the
// crossings around their means is the match value.
Bool_t MWDC::GeneralMatch(const Rvec_t& selected, const WirePlane* front, const WirePlane* back,
                          Double_t zback, Double_t& matchval) const
{
  std::vector<TVector2> fronts, backs;
  TVector2 cf, cb;
  for (size_t i = 0; i < selected.size(); ++i) {
    for (size_t j = i + 1; j < selected.size(); ++j) {
      fronts.push_back(selected[i]->Intersect(selected[j], 0));
      backs.push_back(selected[i]->Intersect(selected[j], zback));
      cf += fronts.back();
      cb += backs.back();
    }
  }
  cf /= fronts.size();
  cb /= backs.size();
  if (!InsidePlane(cf, front) || !InsidePlane(cb, back)) return kFALSE;
  matchval = 0;
  for (size_t k = 0; k < fronts.size(); ++k) matchval += (fronts[k] - cf).Mod2() + (backs[k] - cb).Mod2();
  return kTRUE;
}

//---------------------------------------------------------------------------
// Weighted least squares of (x0, mx, y0, my) to the best-fit points of the
// roads; a point of a projection with axis (ax, ay) measures
// ax x(z) + ay y(z), at the position and with the error of FitPosition.
Int_t MWDC::FitTrack(const Rvec_t& roads, std::vector<Double_t>& coef, Double_t& chi2,
                     TMatrixDSym* coef_covar) const
{
  TMatrixDSym normal(kNpar);
  TVectorD rhs(kNpar);
  Int_t npoints = 0;
  for (const Road* rd : roads) {
    assert(rd->GetNfits() > 0);
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      const Double_t row[kNpar] = {axis.X(), axis.X() * p->z, axis.Y(), axis.Y() * p->z};
      Double_t x, var;
      FitPosition(*p, x, var);
      const Double_t w = 1 / var;
      for (UInt_t j = 0; j < kNpar; ++j) {
        rhs(j) += w * row[j] * x;
        for (UInt_t k = 0; k <= j; ++k) normal(j, k) += w * row[j] * row[k];
      }
      ++npoints;
    }
  }
  assert(npoints > 4);
  for (UInt_t j = 0; j < kNpar; ++j)
    for (UInt_t k = 0; k < j; ++k) normal(k, j) = normal(j, k);

  TDecompChol chol(normal);
  const Bool_t decomposed = chol.Decompose();
  assert(decomposed);
  const Bool_t solved = chol.Solve(rhs);
  assert(solved);
  coef.assign(rhs.GetMatrixArray(), rhs.GetMatrixArray() + kNpar);

  chi2 = 0;
  for (const Road* rd : roads) {
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      Double_t pos, slope, x, var;
      ProjectLine(coef, axis, p->z, pos, slope);
      FitPosition(*p, x, var);
      chi2 += (pos - x) * (pos - x) / var;
      assert(!p->coord.empty());
      p->coord.front()->Set3DTrkInfo(pos, slope);
    }
  }
  if (coef_covar) {
    if (coef_covar->GetNrows() != Int_t(kNpar)) coef_covar->ResizeTo(kNpar, kNpar);
    chol.Invert(*coef_covar);
  }
  return npoints - kNpar;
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
  Error(Here("FitTrack"), "Event %d: Failure fitting 3D track, err = %d. Should never happen. Call expert.",
        fEvNum, err);
}

} // namespace Rindle
