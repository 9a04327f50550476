/*
 * Fits a straight track to a set of hits by multiplying their coordinates with a precomputed
 * matrix, then judges it by chi-square and by the active area of the planes. Hit i, plane number
 * fPlaneIndex[i] and contribution fChi2Cont[i] belong together, so the hits must come in
 * increasing plane number. Coarse tracking has to run first, because fine tracking takes its
 * slopes from the track found before. Left/right choices are stored in the hits themselves, so
 * groups that share a hit overwrite each other's choices.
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
  StoreHits(H, H ? n : 0);
}

void TOxMWDCGroup::StoreHits(TOxMWDCHit* const* H, Int_t n)
{
  // A negative count is taken as no hits; a null array arrives here with a count of 0.
  fHits.assign(H, H + (n > 0 ? n : 0));
  // Reset overwrites the whole status word, so it must come before the checks that set kOK.
  Reset();
  GeneratePlaneIndex();
  CheckHitData();
}

TOxMWDCGroup::TOxMWDCGroup(TOxMWDCGroup& group)
  : TObject(group), fHits(group.fHits), fLRbits(group.fLRbits), fPlaneBits(group.fPlaneBits),
    fGroupStatus(group.fGroupStatus), fConstructMatrix(group.fConstructMatrix), fTrack(group.fTrack),
    fChi2NDoF(group.GetChi2NDoF())
{
  for (Int_t i = 0; i < kMaxHits; ++i) {
    fChi2Cont[i] = group.fChi2Cont[i];
    fCoarseChi2Cont[i] = group.fCoarseChi2Cont[i];
  }
  // This also works out kOK anew from the present state of the hits, whereas assignment takes over
  // the flag as it stands.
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
  // A fitted contribution is a square, so -1 cannot be mistaken for one.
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
  // Plane bits 0x15, for example, give the indices 0, 2, 4 and then -1 for the rest.
  for (Int_t p = 0; p < kMaxHits; ++p)
    if (fPlaneBits & (1u << p))
      fPlaneIndex[n++] = p;
  UpdateOK();
}

// Call this again when the data of the hits has changed, since the fits do not refresh kOK.
void TOxMWDCGroup::CheckHitData()
{
  UpdateOK();
}

Bool_t TOxMWDCGroup::CountMatches() const
{
  Int_t bits = 0;
  for (Int_t p = 0; p < 32; ++p)
    if (fPlaneBits & (1u << p))
      ++bits;
  return GetNHits() <= kMaxHits && bits <= kMaxHits && GetNHits() == bits;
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
  if (!CountMatches())
    return kFALSE;
  // Invalid hit data does not prevent a fit; it only keeps kOK off, and with it the valid-track
  // status.
  for (const TOxMWDCHit* hit : fHits)
    if (!hit || !hit->GetPlane())
      return kFALSE;
  // Hits on planes 0, 2 and 4 need a matrix of at least five columns, although only three are
  // used.
  const Int_t last = GetNHits() > 0 ? fPlaneIndex[GetNHits() - 1] : -1;
  return fConstructMatrix && fConstructMatrix->GetNrows() == 4 &&
         fConstructMatrix->GetRowLwb() == 0 && fConstructMatrix->GetColLwb() == 0 &&
         last < fConstructMatrix->GetNcols();
}

std::vector<TOxMWDCHit*> TOxMWDCGroup::GetHitsOfType(TOxMWDCPlane::EPlaneType type) const
{
  std::vector<TOxMWDCHit*> hits;
  for (TOxMWDCHit* hit : fHits)
    if (hit->GetPlane()->GetPlaneType() == type)
      hits.push_back(hit);
  return hits;
}

void TOxMWDCGroup::SetTrackNumber(Int_t n)
{
  for (TOxMWDCHit* hit : fHits)
    hit->SetTrackNumber(n);
}

void TOxMWDCGroup::SetChi2Cont()
{
  // Contributions are kept for the first kMaxHits hits only, while the hit list itself may be
  // longer.
  for (Int_t i = 0; i < GetNHits() && i < kMaxHits; ++i) {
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
  // A refused fit leaves the previous track, contributions and status as they were.
  if (!CanFit()) {
    ::Error("TOxMWDCGroup::DoCoarseTracking", "Group of %d hits for plane bits 0x%x cannot be fitted "
            "(at most %d hits, one per plane bit, and a 4-row construct matrix with a column per plane).",
            GetNHits(), fPlaneBits, kMaxHits);
    return -1;
  }
  fTrack = FindTrack(kCoarseTracking, fCoarseChi2Cont, 0);
  // Validity is judged on fChi2Cont, so the coarse values are copied there; a later fine fit
  // replaces them and leaves fCoarseChi2Cont alone.
  for (Int_t i = 0; i < GetNHits(); ++i)
    fChi2Cont[i] = fCoarseChi2Cont[i];
  fChi2NDoF = fTrack.GetChi2() / fTrack.GetNDoF();
  SetStatus(kFresh, kFALSE);
  SetStatus(kCoarse, kTRUE);
  DetermineValidTrack();
  return 0;
}

Int_t TOxMWDCGroup::DoFineTracking(Double_t offset)
{
  if (!CanFit()) {
    ::Error("TOxMWDCGroup::DoFineTracking", "Group of %d hits for plane bits 0x%x cannot be fitted.",
            GetNHits(), fPlaneBits);
    return -1;
  }
  // fTrack is replaced only when FindTrack returns, so the trial fits inside it all take their
  // slopes from the earlier track. Without one, the slopes would come from the 1e9 that Reset
  // stores.
  fTrack = FindTrack(kFineTracking, fChi2Cont, offset);
  fChi2NDoF = fTrack.GetChi2() / fTrack.GetNDoF();
  SetStatus(kFresh, kFALSE);
  // kCoarse stays set, so the bits tell which fits have run, not which one gave the current track.
  SetStatus(kFine, kTRUE);
  DetermineValidTrack();
  return 0;
}

TOxTrack TOxMWDCGroup::FindTrack(ETrackingMode mode, Double_t* chi2cont, Double_t)
{
  TOxTrack track;
  // DoLRDiff calls FindTrack again in trial mode, which skips this step and so ends the recursion.
  if (mode == kFineTracking)
    DoLRDiff();
  const Int_t n = GetNHits();
  Double_t coords[kMaxHits];
  for (Int_t h = 0; h < n; ++h) {
    TOxMWDCHit* hit = HitAt(h);
    const TOxMWDCPlane* plane = hit->GetPlane();
    Double_t coord = 0;
    if (mode == kCoarseTracking) {
      hit->UnfixLR();
      coord = hit->GetCoord(0, TOxMWDCHit::kNULL, 0);
    } else if (mode == kFineTracking || mode == kTrialFineTracking) {
      const Double_t slope = plane->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi());
      coord = hit->GetCoord(slope, TOxMWDCHit::kNULL, 0);
    }
    // Coordinates enter the matrix in units of the plane's resolution: 0.05 m at 0.0002 m becomes
    // 250. CalcChiSquared multiplies the resolution back in.
    coords[h] = (plane->GetXYCorr() + coord) / plane->GetPosRes();
  }
  Double_t p[4];
  TransformCoordToTrack(coords, p);
  // The matrix rows give x, theta, y, phi, while the track takes x, y, theta, phi.
  track = TOxTrack(p[0], p[2], p[1], p[3]);
  SetStatus(kFresh, kFALSE);
  const Double_t chi2 = CalcChiSquared(mode, coords, track, chi2cont);
  // The track has four parameters, which leaves n - 4 degrees of freedom.
  track.SetChi2(chi2, n - 4);
  return track;
}

void TOxMWDCGroup::TransformCoordToTrack(Double_t* coord, Double_t* track)
{
  const TMatrixD& M = *fConstructMatrix;
  for (Int_t k = 0; k < 4; ++k) {
    track[k] = 0;
    for (Int_t h = 0; h < GetNHits(); ++h)
      track[k] += M(k, fPlaneIndex[h]) * coord[h];
  }
}

Double_t TOxMWDCGroup::CalcChiSquared(ETrackingMode mode, Double_t* coords, TOxTrack track,
                                      Double_t* chi2cont)
{
  Double_t chi2 = 0;
  for (Int_t i = 0; i < GetNHits(); ++i) {
    const TOxMWDCPlane* plane = HitAt(i)->GetPlane();
    const Double_t z = plane->GetZ();
    const Double_t r = plane->GetPosRes();
    // A residual of 0.004 m at a wire spacing of 0.01 m contributes (0.004 / 0.005)^2 = 0.64 in
    // coarse mode, but 400 at a resolution of 0.0002 m.
    const Double_t sigma = mode == kCoarseTracking ? plane->GetWSpac() / 2 : r;
    const Double_t measured = coords[i] * r;
    const Double_t predicted = plane->XYtoPlaneCoord(track.GetX(z), track.GetY(z));
    chi2cont[i] = (measured - predicted) * (measured - predicted) / (sigma * sigma);
    chi2 += chi2cont[i];
  }
  return chi2;
}

//---------------------------------------------------------------------------
// Left/right resolution

Int_t TOxMWDCGroup::DoLRDiff()
{
  // Settling each plane type alone first keeps the exhaustive search small. Six X, six U and two V
  // hits take 64 + 64 line fits and 4 track fits, instead of 2^14 = 16384 track fits.
  DoLRDiffForType(TOxMWDCPlane::kXchamber);
  DoLRDiffForType(TOxMWDCPlane::kUchamber);
  DoLRDiffForType(TOxMWDCPlane::kVchamber);
  TOxMWDCHit* freeHits[kMaxHits];
  Int_t m = 0;
  for (TOxMWDCHit* hit : fHits)
    if (!hit->IsLRFixed() && m < kMaxHits)
      freeHits[m++] = hit;
  auto apply = [&](UInt_t pattern) {
    for (Int_t k = 0; k < m; ++k)
      freeHits[k]->SetLR(pattern & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
  };
  // If no trial gets below 1e9, pattern 0 stands and the free hits are all set to kR.
  UInt_t best = 0;
  Double_t bestChi2 = 1e9;
  // Trial contributions go to this scratch array, so fChi2Cont is not disturbed.
  Double_t trial[kMaxHits];
  if (m > 0) {
    for (UInt_t pattern = 0; pattern < (1u << m); ++pattern) {
      apply(pattern);
      const Double_t chi2 = FindTrack(kTrialFineTracking, trial, 0).GetChi2();
      if (chi2 < bestChi2) {
        bestChi2 = chi2;
        best = pattern;
      }
    }
    // The loop leaves the hits at its last pattern, all kL, so the best one has to be put back.
    apply(best);
  }
  fLRbits = 0;
  for (Int_t i = 0; i < GetNHits(); ++i)
    if (HitAt(i)->GetLR() == TOxMWDCHit::kL)
      fLRbits |= 1u << i;
  return 0;
}

Int_t TOxMWDCGroup::DoLRDiffForType(TOxMWDCPlane::EPlaneType type)
{
  const std::vector<TOxMWDCHit*> hits = GetHitsOfType(type);
  const Int_t n = Int_t(hits.size());
  // A line has two parameters and passes through any two points, so two hits cannot tell the
  // patterns apart.
  if (n < 3)
    return 0;
  const Double_t slope = hits[0]->GetPlane()->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi());
  auto apply = [&](UInt_t pattern, Bool_t fix) {
    for (Int_t k = 0; k < n; ++k) {
      const TOxMWDCHit::ELR lr = pattern & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR;
      fix ? hits[k]->FixLR(lr) : hits[k]->SetLR(lr);
    }
  };
  UInt_t best = 0;
  Double_t bestChi2 = 1e9;
  Double_t y[kMaxHits], z[kMaxHits], w[kMaxHits];
  for (UInt_t pattern = 0; pattern < (1u << n); ++pattern) {
    apply(pattern, kFALSE);
    Double_t S = 0, Sz = 0, Sy = 0, Szz = 0, Szy = 0;
    for (Int_t k = 0; k < n; ++k) {
      const TOxMWDCPlane* plane = hits[k]->GetPlane();
      y[k] = plane->GetXYCorr() + hits[k]->GetCoord(slope, TOxMWDCHit::kNULL, 0);
      z[k] = plane->GetZ();
      w[k] = 1 / (plane->GetPosRes() * plane->GetPosRes());
      S += w[k];
      Sz += w[k] * z[k];
      Sy += w[k] * y[k];
      Szz += w[k] * z[k] * z[k];
      Szy += w[k] * z[k] * y[k];
    }
    // Closed-form weighted fit of y = a + b z, which needs at least two different z. Unit weights
    // with z = 0, 1, 2 and y = 0, 1, 2 give delta = 15 - 9 = 6, a = 0 and b = 1.
    const Double_t delta = S * Szz - Sz * Sz;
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
  // Fixing the choice takes these hits out of the combined search in DoLRDiff.
  apply(best, kTRUE);
  return 1;
}

//---------------------------------------------------------------------------
// Validity

void TOxMWDCGroup::DetermineValidTrack()
{
  // The test on the degrees of freedom demands at least five hits; with three, the ratio would be
  // negative and pass the limit of 50.
  Bool_t valid = FitsChamber() && GetChi2NDoF() < 50 && IsOK() && fTrack.GetNDoF() > 0;
  for (Int_t i = 0; valid && i < GetNHits(); ++i)
    if (!(fChi2Cont[i] < 5))
      valid = kFALSE;
  SetStatus(kValidTrack, valid);
}

Bool_t TOxMWDCGroup::FitsChamber()
{
  const Double_t theta = fTrack.GetTheta(), phi = fTrack.GetPhi();
  // Only planes holding a hit are tested, with the limits themselves allowed; a group without hits
  // passes.
  for (const TOxMWDCHit* hit : fHits) {
    const TOxMWDCPlane* plane = hit->GetPlane();
    const Double_t z = plane->GetZ();
    const Double_t x = fTrack.GetX(z), y = fTrack.GetY(z);
    if (x < plane->GetActAreaMinX() || x > plane->GetActAreaMaxX() || y < plane->GetActAreaMinY() ||
        y > plane->GetActAreaMaxY() || theta < plane->GetActAreaMinTH() ||
        theta > plane->GetActAreaMaxTH() || phi < plane->GetActAreaMinPH() ||
        phi > plane->GetActAreaMaxPH())
      return kFALSE;
  }
  return kTRUE;
}

Bool_t TOxMWDCGroup::IsSimilarTrack(TOxTrack track)
{
  Int_t close = 0;
  for (const TOxMWDCHit* hit : fHits) {
    const TOxMWDCPlane* plane = hit->GetPlane();
    const Double_t z = plane->GetZ();
    const Double_t mine = plane->XYtoPlaneCoord(fTrack.GetX(z), fTrack.GetY(z));
    const Double_t theirs = plane->XYtoPlaneCoord(track.GetX(z), track.GetY(z));
    if (std::fabs(mine - theirs) < plane->GetWSpac())
      ++close;
  }
  // At least seven hits must agree within one wire spacing, so a group of six or fewer is never
  // similar to another track.
  return close > 6;
}
