/*
 * Fits a straight track through one hit per plane and judges the result. The coarse fit supplies
 * the angles from which the fine fit converts drift to position and chooses the left or right side
 * of each wire, so it normally runs first. Each fit applies the construct matrix to the scaled hit
 * coordinates, sums the chi-square, and then sets the validity status. Public operations first
 * check through Usable that the group can be fitted; the private workers rely on that check and
 * test nothing themselves. The hits are shared, not copied, so side choices made here are seen by
 * every group holding the same hits.
 */
#include "TOxMWDCGroup.h"

#include "TOxMWDCHit.h"

#include "TError.h"

#include <cmath>

ClassImp(TOxMWDCGroup);

TOxMWDCGroup::TOxMWDCGroup(std::vector<TOxMWDCHit*> H, UInt_t planebits, TMatrixD* matrix)
  : fPlaneBits(planebits), fConstructMatrix(matrix)
{
  StoreHits(H.data(), Int_t(H.size()));
}

TOxMWDCGroup::TOxMWDCGroup(TOxMWDCHit** H, Int_t n, UInt_t planebits, TMatrixD* matrix)
  : fPlaneBits(planebits), fConstructMatrix(matrix)
{
  // A null array counts as no hits, whatever n says; StoreHits treats a negative n the same way.
  StoreHits(H, H ? n : 0);
}

void TOxMWDCGroup::StoreHits(TOxMWDCHit* const* H, Int_t n)
{
  fHits.assign(H, H + (n > 0 ? n : 0));
  // Reset must come first: it overwrites the whole status, which the two calls after it bring up
  // to date.
  Reset();
  GeneratePlaneIndex();
  CheckHitData();
}

// Copies the hit and matrix pointers, not what they point to. Fixing a side through one group
// therefore changes the hits of the other. The plane index is rebuilt from the bits, which also
// brings the OK status up to date.
TOxMWDCGroup::TOxMWDCGroup(TOxMWDCGroup& group)
  : TObject(group), fHits(group.fHits), fLRbits(group.fLRbits), fPlaneBits(group.fPlaneBits),
    fGroupStatus(group.fGroupStatus), fConstructMatrix(group.fConstructMatrix),
    fTrack(group.fTrack), fChi2NDoF(group.GetChi2NDoF())
{
  for (Int_t i = 0; i < kMaxHits; ++i) {
    fChi2Cont[i] = group.fChi2Cont[i];
    fCoarseChi2Cont[i] = group.fCoarseChi2Cont[i];
  }
  GeneratePlaneIndex();
}

TOxMWDCGroup& TOxMWDCGroup::operator=(const TOxMWDCGroup& group)
{
  if (this == &group)
    return *this;
  TObject::operator=(group);
  fHits = group.fHits;
  fLRbits = group.fLRbits;
  fPlaneBits = group.fPlaneBits;
  fGroupStatus = group.fGroupStatus;
  fConstructMatrix = group.fConstructMatrix;
  fTrack = group.fTrack;
  fChi2NDoF = group.fChi2NDoF;
  for (Int_t i = 0; i < kMaxHits; ++i) {
    fChi2Cont[i] = group.fChi2Cont[i];
    fCoarseChi2Cont[i] = group.fCoarseChi2Cont[i];
    fPlaneIndex[i] = group.fPlaneIndex[i];
  }
  return *this;
}

TOxMWDCGroup::~TOxMWDCGroup()
{
  fHits.clear();
}

//---------------------------------------------------------------------------
// Set-up and status

void TOxMWDCGroup::Reset()
{
  fLRbits = 0;
  fGroupStatus = kFresh;
  fTrack = TOxTrack(kNoTrack, kNoTrack, kNoTrack, kNoTrack);
  fChi2NDoF = kNoTrack;
  // Contributions are squares, so -1 cannot be mistaken for a fitted value.
  for (Int_t i = 0; i < kMaxHits; ++i)
    fChi2Cont[i] = fCoarseChi2Cont[i] = -1;
}

// kOK holds only when the hits match the plane bits and all hold valid
// data, whichever of the two checks ran last.
void TOxMWDCGroup::GeneratePlaneIndex()
{
  Int_t n = 0;
  for (Int_t i = 0; i < kMaxHits; ++i)
    fPlaneIndex[i] = -1;
  // Hit number h is matched with the h-th set bit, so hits must be given in increasing plane
  // order. Plane bits 0x15 give the indices 0, 2, 4 and -1 for the rest.
  for (Int_t p = 0; p < kMaxHits; ++p)
    if (fPlaneBits & (1u << p))
      fPlaneIndex[n++] = p;
  UpdateOK();
}

void TOxMWDCGroup::CheckHitData()
{
  UpdateOK();
}

Bool_t TOxMWDCGroup::CountMatches() const
{
  Int_t bits = 0;
  for (Int_t p = 0; p < kMaxHits; ++p)
    if (fPlaneBits & (1u << p))
      ++bits;
  // plane numbers run from 0 to 19: a higher bit names no plane
  return (fPlaneBits >> kMaxHits) == 0 && GetNHits() <= kMaxHits && GetNHits() == bits;
}

Bool_t TOxMWDCGroup::AllHitsValid() const
{
  for (const TOxMWDCHit* hit : fHits)
    if (!hit || !hit->IsDataValid())
      return kFALSE;
  return kTRUE;
}

Bool_t TOxMWDCGroup::CanFit() const
{
  // This test must come before the index lookup below: it limits the hit count to the size of
  // fPlaneIndex and makes the last hit's entry a real plane.
  if (!CountMatches())
    return kFALSE;
  for (const TOxMWDCHit* hit : fHits)
    if (!hit || !hit->GetPlane())
      return kFALSE;
  // Indices increase, so the last one is the highest matrix column needed. For bits 0x15 it is 4,
  // and the matrix must have at least five columns. An empty group gives -1 and passes this test.
  const Int_t last = GetNHits() > 0 ? fPlaneIndex[GetNHits() - 1] : -1;
  return fConstructMatrix && fConstructMatrix->GetNrows() == 4 &&
         fConstructMatrix->GetRowLwb() == 0 && fConstructMatrix->GetColLwb() == 0 &&
         last < fConstructMatrix->GetNcols();
}

Bool_t TOxMWDCGroup::Usable(const char* operation) const
{
  if (CanFit())
    return kTRUE;
  ::Error(Form("TOxMWDCGroup::%s", operation),
          "Group of %d hits for plane bits 0x%x cannot be fitted (at most %d hits, each with its "
          "plane, one per plane bit, plane bits 0 to %d only, and a 4-row construct matrix with a "
          "column per plane); refused.",
          GetNHits(), fPlaneBits, kMaxHits, kMaxHits - 1);
  return kFALSE;
}

std::vector<TOxMWDCHit*> TOxMWDCGroup::GetHitsOfType(TOxMWDCPlane::EPlaneType type) const
{
  if (!Usable("GetHitsOfType"))
    return {};
  return HitsOfType(type);
}

// Reads the plane of every hit without a null test, so callers must have passed Usable. The hits
// keep their group order.
std::vector<TOxMWDCHit*> TOxMWDCGroup::HitsOfType(TOxMWDCPlane::EPlaneType type) const
{
  std::vector<TOxMWDCHit*> hits;
  for (TOxMWDCHit* hit : fHits)
    if (hit->GetPlane()->GetPlaneType() == type)
      hits.push_back(hit);
  return hits;
}

void TOxMWDCGroup::SetTrackNumber(Int_t n)
{
  // Checked before the loop, so a refused group leaves all its hits unchanged rather than
  // numbering some of them.
  if (!Usable("SetTrackNumber"))
    return;
  for (TOxMWDCHit* hit : fHits)
    hit->SetTrackNumber(n);
}

void TOxMWDCGroup::SetChi2Cont()
{
  if (!Usable("SetChi2Cont"))
    return;
  for (Int_t i = 0; i < GetNHits(); ++i) {
    HitAt(i)->SetChi2Cont(fChi2Cont[i]);
    HitAt(i)->SetCoarseChi2Cont(fCoarseChi2Cont[i]);
  }
}

TOxMWDCHit* TOxMWDCGroup::GetHit(Int_t i) const
{
  return i >= 0 && i < GetNHits() ? HitAt(i) : nullptr;
}

//---------------------------------------------------------------------------
// Fits

Int_t TOxMWDCGroup::DoCoarseTracking()
{
  if (!Usable("DoCoarseTracking"))
    return -1;
  fTrack = FitTrack(kCoarseTracking, fCoarseChi2Cont);
  // DetermineValidTrack looks only at fChi2Cont, so the coarse values are copied there before it
  // runs. A later fine fit replaces them, while the coarse array keeps its own.
  for (Int_t i = 0; i < GetNHits(); ++i)
    fChi2Cont[i] = fCoarseChi2Cont[i];
  fChi2NDoF = fTrack.GetChi2() / fTrack.GetNDoF();
  SetStatus(kFresh, kFALSE);
  SetStatus(kCoarse, kTRUE);
  DetermineValidTrack();
  return 0;
}

Int_t TOxMWDCGroup::DoFineTracking(Double_t)
{
  if (!Usable("DoFineTracking"))
    return -1;
  // fTrack is still the earlier track while FitTrack runs, and its angles set the slopes used to
  // convert each hit. After Reset those angles are only the kNoTrack marker, so a coarse fit or
  // another track must come first.
  fTrack = FitTrack(kFineTracking, fChi2Cont);
  fChi2NDoF = fTrack.GetChi2() / fTrack.GetNDoF();
  SetStatus(kFresh, kFALSE);
  SetStatus(kFine, kTRUE);
  DetermineValidTrack();
  return 0;
}

// Returns the track without storing it in fTrack, and leaves the chi-square per degree of freedom
// alone. Fine mode still writes the side choices to the hits and to fLRbits. A refused group gives
// a marker track with zero degrees of freedom.
TOxTrack TOxMWDCGroup::FindTrack(ETrackingMode mode, Double_t* chi2cont, Double_t)
{
  if (!Usable("FindTrack")) {
    TOxTrack none(kNoTrack, kNoTrack, kNoTrack, kNoTrack);
    none.SetChi2(kNoTrack, 0);
    return none;
  }
  return FitTrack(mode, chi2cont);
}

void TOxMWDCGroup::GatherFrame(FitFrame& frame) const
{
  const TMatrixD& M = *fConstructMatrix;
  frame.n = GetNHits();
  for (Int_t h = 0; h < frame.n; ++h) {
    frame.plane[h] = HitAt(h)->GetPlane();
    // The matrix is indexed by plane number and the frame by hit number. With plane bits 0x15, hit
    // 1 takes matrix column 2.
    for (Int_t k = 0; k < 4; ++k)
      frame.column[k][h] = M(k, fPlaneIndex[h]);
  }
}

TOxTrack TOxMWDCGroup::FitTrack(ETrackingMode mode, Double_t* chi2cont)
{
  // The sides must be settled on the hits before the loop below asks them for their coordinates.
  if (mode == kFineTracking)
    ResolveLeftRight();
  FitFrame frame;
  GatherFrame(frame);
  Double_t coords[kMaxHits];
  for (Int_t h = 0; h < frame.n; ++h) {
    TOxMWDCHit* hit = HitAt(h);
    const TOxMWDCPlane* plane = frame.plane[h];
    Double_t coord = 0;
    if (mode == kCoarseTracking) {
      // Releases sides fixed by an earlier search, possibly through another group sharing the hit.
      // ResolveLeftRight would otherwise take them as settled and leave them out of its trials.
      hit->UnfixLR();
      coord = hit->GetCoord(0, TOxMWDCHit::kNULL, 0);
    } else if (mode == kFineTracking || mode == kTrialFineTracking) {
      const Double_t slope = plane->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi());
      coord = hit->GetCoord(slope, TOxMWDCHit::kNULL, 0);
    }
    // The construct matrix works on coordinates in units of the plane's resolution: 0.012 m at a
    // resolution of 0.0002 m becomes 60. ChiSquared multiplies by the resolution again, so both
    // must change together.
    coords[h] = (plane->GetXYCorr() + coord) / plane->GetPosRes();
  }
  Double_t p[4];
  Transform(frame, coords, p);
  // Transform yields x, theta, y, phi, but the track takes x, y, theta, phi; hence the swapped
  // middle pair.
  TOxTrack track(p[0], p[2], p[1], p[3]);
  SetStatus(kFresh, kFALSE);
  // Four track parameters are taken from the hits, so six hits leave two degrees of freedom and
  // four leave none.
  track.SetChi2(ChiSquared(frame, mode, coords, p, chi2cont), frame.n - 4);
  return track;
}

void TOxMWDCGroup::TransformCoordToTrack(Double_t* coord, Double_t* track)
{
  if (!coord || !track) {
    ::Error("TOxMWDCGroup::TransformCoordToTrack",
            "No coordinates or no track array given; refused.");
  } else if (Usable("TransformCoordToTrack")) {
    FitFrame frame;
    GatherFrame(frame);
    Transform(frame, coord, track);
    return;
  }
  // A refusal still fills the four results with the marker, so the caller does not read old
  // numbers as a fit.
  if (track)
    for (Int_t k = 0; k < 4; ++k)
      track[k] = kNoTrack;
}

// p = (x, theta, y, phi): the construct matrix applied to the coordinates.
void TOxMWDCGroup::Transform(const FitFrame& frame, const Double_t* coord, Double_t* p)
{
  for (Int_t k = 0; k < 4; ++k) {
    p[k] = 0;
    for (Int_t h = 0; h < frame.n; ++h)
      p[k] += frame.column[k][h] * coord[h];
  }
}

Double_t TOxMWDCGroup::CalcChiSquared(ETrackingMode mode, Double_t* coords, TOxTrack track,
                                      Double_t* chi2cont)
{
  if (!coords) {
    ::Error("TOxMWDCGroup::CalcChiSquared", "No coordinates given; refused.");
    return kNoTrack;
  }
  if (!Usable("CalcChiSquared"))
    return kNoTrack;
  FitFrame frame;
  GatherFrame(frame);
  const Double_t p[4] = {track.GetX(), track.GetTheta(), track.GetY(), track.GetPhi()};
  return ChiSquared(frame, mode, coords, p, chi2cont);
}

// The track's plane coordinate at each hit's z against the measured one;
// x(z) = x + z theta and y(z) = y + z phi as the track computes them.
Double_t TOxMWDCGroup::ChiSquared(const FitFrame& frame, ETrackingMode mode, const Double_t* coords,
                                  const Double_t* p, Double_t* chi2cont)
{
  Double_t chi2 = 0;
  for (Int_t i = 0; i < frame.n; ++i) {
    const TOxMWDCPlane* plane = frame.plane[i];
    const Double_t z = plane->GetZ();
    const Double_t r = plane->GetPosRes();
    // Coarse mode allows an error of half the wire spacing in place of the resolution. With a
    // spacing of 0.01 m sigma is 0.005 m, and a hit 0.01 m off the track contributes 4.
    const Double_t sigma = mode == kCoarseTracking ? plane->GetWSpac() / 2 : r;
    const Double_t measured = coords[i] * r;
    const Double_t predicted = plane->XYtoPlaneCoord(p[0] + z * p[1], p[2] + z * p[3]);
    const Double_t contribution = (measured - predicted) * (measured - predicted) / (sigma * sigma);
    if (chi2cont)
      chi2cont[i] = contribution;
    chi2 += contribution;
  }
  return chi2;
}

//---------------------------------------------------------------------------
// Left/right resolution
//
// Both searches try every assignment of the free choices in increasing
// pattern order and keep the first of least chi-square, as they must.
// Each hit's coordinate for either choice is computed once, before the
// search: a trial then only picks one of the two numbers per hit, so every
// trial fit sees exactly the numbers (and does exactly the arithmetic) it
// would with the choices set on the hits, at a fraction of the cost.

Int_t TOxMWDCGroup::DoLRDiff()
{
  if (!Usable("DoLRDiff"))
    return -1;
  ResolveLeftRight();
  return 0;
}

void TOxMWDCGroup::ResolveLeftRight()
{
  // Settling each plane type alone first keeps the joint search small. With three X, three U and
  // two V hits, all free, the first two types are fixed and only the V pair is left, giving 4
  // trials instead of 256.
  ResolveType(TOxMWDCPlane::kXchamber);
  ResolveType(TOxMWDCPlane::kUchamber);
  ResolveType(TOxMWDCPlane::kVchamber);
  Int_t freeHit[kMaxHits]; // group index of the k-th free hit
  Int_t m = 0;
  for (Int_t h = 0; h < GetNHits(); ++h)
    if (!HitAt(h)->IsLRFixed())
      freeHit[m++] = h;
  if (m > 0) {
    // without a free hit there is no trial fit, and no hit is converted
    FitFrame frame;
    GatherFrame(frame);
    Double_t left[kMaxHits], right[kMaxHits]; // coordinate of each hit for kL and for kR
    for (Int_t h = 0; h < frame.n; ++h) {
      TOxMWDCHit* hit = HitAt(h);
      const TOxMWDCPlane* plane = frame.plane[h];
      const Double_t slope = plane->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi());
      const Bool_t fixed = hit->IsLRFixed();
      left[h] =
        (plane->GetXYCorr() + hit->GetCoord(slope, fixed ? TOxMWDCHit::kNULL : TOxMWDCHit::kL, 0)) /
        plane->GetPosRes();
      right[h] =
        fixed ? left[h]
              : (plane->GetXYCorr() + hit->GetCoord(slope, TOxMWDCHit::kR, 0)) / plane->GetPosRes();
    }
    SetStatus(kFresh, kFALSE); // as every trial fit does
    UInt_t best = 0;
    Double_t bestChi2 = 1e9;
    Double_t coords[kMaxHits], p[4];
    // Bit k of the pattern puts the k-th free hit on the left. With free hits 2 and 5, pattern 2
    // puts hit 5 left and hit 2 right. The number of trials doubles with each free hit; 20 of them
    // need 1048576.
    for (UInt_t pattern = 0; pattern < (1u << m); ++pattern) {
      for (Int_t h = 0; h < frame.n; ++h)
        coords[h] = right[h];
      for (Int_t k = 0; k < m; ++k)
        if (pattern & (1u << k))
          coords[freeHit[k]] = left[freeHit[k]];
      Transform(frame, coords, p);
      const Double_t chi2 = ChiSquared(frame, kTrialFineTracking, coords, p, nullptr);
      // The strict comparison keeps the lower pattern on a tie. A chi-square that is not a number
      // never wins, and if no trial gets below 1e9 the answer stays pattern 0, every free hit on
      // the right.
      if (chi2 < bestChi2) {
        bestChi2 = chi2;
        best = pattern;
      }
    }
    // FitTrack reads its coordinates from the hits afterwards, so the winning pattern must be
    // written back to them.
    for (Int_t k = 0; k < m; ++k)
      HitAt(freeHit[k])->SetLR(best & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
  }
  // These bits count hits within the group, not planes: hits 0 and 3 on the left give 0x9 whatever
  // their planes are.
  fLRbits = 0;
  for (Int_t i = 0; i < GetNHits(); ++i)
    if (HitAt(i)->GetLR() == TOxMWDCHit::kL)
      fLRbits |= 1u << i;
}

Int_t TOxMWDCGroup::DoLRDiffForType(TOxMWDCPlane::EPlaneType type)
{
  // Zero stands both for a refused group and for fewer than three hits of the type; 1 means the
  // sides were fixed.
  if (!Usable("DoLRDiffForType"))
    return 0;
  return ResolveType(type);
}

// A weighted straight line y = a + b z through the hits of one type for
// every assignment; the sums of the weights and z do not depend on it.
Int_t TOxMWDCGroup::ResolveType(TOxMWDCPlane::EPlaneType type)
{
  const std::vector<TOxMWDCHit*> hits = HitsOfType(type);
  const Int_t n = Int_t(hits.size());
  // A line passes exactly through any two points, so with two hits every assignment would fit
  // equally well. Such hits stay as they are for the joint search.
  if (n < 3)
    return 0;
  // One slope, taken from the first hit's plane, serves all hits of the type, so planes of one
  // type must measure along the same direction.
  const Double_t slope = hits[0]->GetPlane()->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi());
  Double_t left[kMaxHits], right[kMaxHits], z[kMaxHits], w[kMaxHits];
  Double_t S = 0, Sz = 0, Szz = 0;
  for (Int_t k = 0; k < n; ++k) {
    const TOxMWDCPlane* plane = hits[k]->GetPlane();
    left[k] = plane->GetXYCorr() + hits[k]->GetCoord(slope, TOxMWDCHit::kL, 0);
    right[k] = plane->GetXYCorr() + hits[k]->GetCoord(slope, TOxMWDCHit::kR, 0);
    z[k] = plane->GetZ();
    w[k] = 1 / (plane->GetPosRes() * plane->GetPosRes());
    S += w[k];
    Sz += w[k] * z[k];
    Szz += w[k] * z[k] * z[k];
  }
  // The planes must lie at different z, since delta vanishes when all share one. Unit weights at z
  // = 0, 1, 2 give S = 3, Sz = 3, Szz = 5 and delta = 6; the coordinates 0, 1, 2 then give a = 0
  // and b = 1 with zero chi-square.
  const Double_t delta = S * Szz - Sz * Sz;
  UInt_t best = 0;
  Double_t bestChi2 = 1e9;
  Double_t y[kMaxHits];
  for (UInt_t pattern = 0; pattern < (1u << n); ++pattern) {
    Double_t Sy = 0, Szy = 0;
    for (Int_t k = 0; k < n; ++k) {
      y[k] = pattern & (1u << k) ? left[k] : right[k];
      Sy += w[k] * y[k];
      Szy += w[k] * z[k] * y[k];
    }
    const Double_t a = (Szz * Sy - Sz * Szy) / delta;
    const Double_t b = (S * Szy - Sz * Sy) / delta;
    Double_t chi2 = 0;
    for (Int_t k = 0; k < n; ++k)
      chi2 += w[k] * (y[k] - a - b * z[k]) * (y[k] - a - b * z[k]);
    if (chi2 < bestChi2) {
      bestChi2 = chi2;
      best = pattern;
    }
  }
  // FixLR takes these hits out of the joint search, which collects only hits whose side is not
  // fixed.
  for (Int_t k = 0; k < n; ++k)
    hits[k]->FixLR(best & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
  return 1;
}

//---------------------------------------------------------------------------
// Validity

void TOxMWDCGroup::DetermineValidTrack()
{
  if (!Usable("DetermineValidTrack")) {
    SetStatus(kValidTrack, kFALSE);
    return;
  }
  // The test on degrees of freedom is needed besides the ratio: three hits give -1, and a negative
  // ratio would pass the limit of 50. A track must also cross the active area of every hit's
  // plane.
  Bool_t valid = TrackFitsPlanes() && GetChi2NDoF() < 50 && IsOK() && fTrack.GetNDoF() > 0;
  // The negated comparison also rejects a contribution that is not a number, which a plain test
  // for 5 or more would let through.
  for (Int_t i = 0; valid && i < GetNHits(); ++i)
    if (!(fChi2Cont[i] < 5))
      valid = kFALSE;
  SetStatus(kValidTrack, valid);
}

Bool_t TOxMWDCGroup::FitsChamber()
{
  return Usable("FitsChamber") && TrackFitsPlanes();
}

// Written so that a value that is not a number fails every test.
Bool_t TOxMWDCGroup::TrackFitsPlanes() const
{
  const Double_t theta = fTrack.GetTheta(), phi = fTrack.GetPhi();
  if (!(std::isfinite(fTrack.GetX()) && std::isfinite(fTrack.GetY()) && std::isfinite(theta) &&
        std::isfinite(phi)))
    return kFALSE;
  for (const TOxMWDCHit* hit : fHits) {
    const TOxMWDCPlane* plane = hit->GetPlane();
    const Double_t z = plane->GetZ();
    // The position is taken at each plane's own z, so a slanted track can pass the first plane and
    // miss a later one. The angles are the same everywhere but are held against each plane's own
    // limits.
    const Double_t x = fTrack.GetX(z), y = fTrack.GetY(z);
    if (!(x >= plane->GetActAreaMinX() && x <= plane->GetActAreaMaxX() &&
          y >= plane->GetActAreaMinY() && y <= plane->GetActAreaMaxY() &&
          theta >= plane->GetActAreaMinTH() && theta <= plane->GetActAreaMaxTH() &&
          phi >= plane->GetActAreaMinPH() && phi <= plane->GetActAreaMaxPH()))
      return kFALSE;
  }
  return kTRUE;
}

Bool_t TOxMWDCGroup::IsSimilarTrack(TOxTrack track)
{
  if (!Usable("IsSimilarTrack"))
    return kFALSE;
  Int_t close = 0;
  for (const TOxMWDCHit* hit : fHits) {
    const TOxMWDCPlane* plane = hit->GetPlane();
    const Double_t z = plane->GetZ();
    const Double_t mine = plane->XYtoPlaneCoord(fTrack.GetX(z), fTrack.GetY(z));
    const Double_t theirs = plane->XYtoPlaneCoord(track.GetX(z), track.GetY(z));
    // Tracks are compared along the direction each plane measures, and a hit counts when they lie
    // less than one wire spacing apart there.
    if (std::fabs(mine - theirs) < plane->GetWSpac())
      ++close;
  }
  // At least seven planes must agree: with eight hits, seven close ones suffice and six do not. A
  // group of six hits or fewer therefore never counts as similar, even to its own track.
  return close > 6;
}
