/// Multi-resolution hit pattern of one projection.

#include "Hitpattern.h"
#include "Hit.h"
#include "HitPairIter.h"
#include "PatternTree.h"
#include "TClonesArray.h"
#include "TError.h"
#include "TreeWalk.h"
#include "WirePlane.h"
#include <cassert>
#include <cmath>
#include <new>

namespace Rindle {

Hitpattern::Hitpattern(const PatternTree& tree)
  : fNlevels(tree.GetNlevels()), fNplanes(tree.GetNplanes()), fOffset(tree.GetWidth() / 2)
{
  Init(tree.GetWidth());
}

Hitpattern::Hitpattern(UInt_t nlevels, UInt_t nplanes, Double_t width)
  : fNlevels(nlevels), fNplanes(nplanes), fOffset(width / 2)
{
  if (nplanes == 0 || nplanes > 16 || nlevels == 0 || nlevels > 16) {
    ::Error("Rindle::Hitpattern", "Illegal number of planes or tree levels: %d %d.\nBoth must be 0 < n <= 16.",
            nplanes, nlevels);
    fNplanes = fNlevels = 0;
  } else if (!(width >= 0.01)) {
    ::Error("Rindle::Hitpattern", "Illegal detector width %lf. Must be >= +1cm.", width);
    fNplanes = fNlevels = 0;
  } else {
    Init(width);
  }
}

void Hitpattern::Init(Double_t width)
{
  assert(width >= 1e-2);
  fScale = GetNbins() / width;
  fBinWidth = 1 / fScale;
  try {
    fPattern.clear();
    for (UInt_t i = 0; i < fNplanes; ++i) fPattern.push_back(std::make_unique<Bits>(2 * GetNbins()));
    CacheImages();
    fHits.assign(size_t(fNplanes) * GetNbins(), std::vector<Hit*>());
  } catch (const std::bad_alloc&) {
    ::Error("Hitpattern::Hitpattern", "Out of memory trying to construct new Hitpattern object. Call expert.");
    throw;
  }
}

Hitpattern::Hitpattern(const Hitpattern& orig)
{
  CopyFrom(orig);
}

Hitpattern& Hitpattern::operator=(const Hitpattern& rhs)
{
  if (this != &rhs) CopyFrom(rhs);
  return *this;
}

void Hitpattern::CopyFrom(const Hitpattern& orig)
{
  try {
    std::vector<std::unique_ptr<Bits>> images;
    for (const auto& img : orig.fPattern) images.push_back(std::make_unique<Bits>(*img));
    fHits = orig.fHits;
    fHitList = orig.fHitList;
    fPattern = std::move(images);
    CacheImages();
  } catch (const std::bad_alloc&) {
    ::Error("Hitpattern::Hitpattern", "Out of memory trying to copy Hitpattern object. Call expert.");
    throw;
  }
  fNlevels = orig.fNlevels;
  fNplanes = orig.fNplanes;
  fScale = orig.fScale;
  fBinWidth = orig.fBinWidth;
  fOffset = orig.fOffset;
  fMaxhitBin = orig.fMaxhitBin;
  assert(fHits.size() == fNplanes*GetNbins());
}

// The images never grow (no bit beyond 2 x Nbins is set), so their bytes stay put.
void Hitpattern::CacheImages()
{
  assert(fPattern.size() <= 16);
  for (size_t i = 0; i < fPattern.size(); ++i) fImage[i] = fPattern[i]->GetBytes();
}

void Hitpattern::Clear(const char*)
{
  for (auto& img : fPattern) img->FastClear();
  for (UInt_t idx : fHitList) {
    assert(idx < fHits.size());
    fHits[idx].clear();
  }
  fHitList.clear();
  fMaxhitBin = 0;
}

Int_t Hitpattern::ScanHits(WirePlane* A, WirePlane* B)
{
  assert(A);
  UInt_t planeA = A->GetPlaneNum(), planeB = 0;
  assert(planeA < fNplanes);
  Double_t maxdist = 0;
  if (B) {
    planeB = B->GetPlaneNum();
    assert(planeB < fNplanes);
    maxdist = (B->GetZ() - A->GetZ()) * A->GetMaxSlope();
  }
  bool singles = !(B && A->PairsOnly());
  Int_t n = 0;
  for (HitPairIter it(A->GetHits(), B ? B->GetHits() : nullptr, maxdist); it; ++it) {
    ++n;
    Hit* a = static_cast<Hit*>((*it).first);
    Hit* b = static_cast<Hit*>((*it).second);
    assert(a || b);
    if (a && b) {
      // overlapping ranges without a qualifying combination: keep both hits
      if (!EnterPair(a, b, planeA, planeB, maxdist) && singles) {
        EnterSingle(a, planeA);
        EnterSingle(b, planeB);
      }
    } else if (singles) {
      EnterSingle(a ? a : b, a ? planeA : planeB);
    }
  }
  return n;
}

// Tries (aL,bL), (aL,bR), (aR,bL), (aR,bR); every position of a qualifying
// combination is entered once. A hit without drift distance has one position,
// entered as its right one. Returns whether any combination qualified.
Bool_t Hitpattern::EnterPair(Hit* a, Hit* b, UInt_t planeA, UInt_t planeB, Double_t maxdist)
{
  const Double_t posA[2] = {a->GetPosL(), a->GetPosR()};
  const Double_t posB[2] = {b->GetPosL(), b->GetPosR()};
  bool doneA[2] = {a->GetDriftDist() == 0, false};
  bool doneB[2] = {b->GetDriftDist() == 0, false};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (!(std::fabs(posA[i] - posB[j]) <= maxdist)) continue;
      any = true;
      if (!doneA[i]) SetPosition(posA[i] + fOffset, a->GetResolution(), planeA, a);
      if (!doneB[j]) SetPosition(posB[j] + fOffset, b->GetResolution(), planeB, b);
      doneA[i] = doneB[j] = true;
    }
  }
  return any;
}

void Hitpattern::EnterSingle(Hit* hit, UInt_t plane)
{
  SetPosition(hit->GetPosR() + fOffset, hit->GetResolution(), plane, hit);
  if (hit->GetDriftDist() != 0) SetPosition(hit->GetPosL() + fOffset, hit->GetResolution(), plane, hit);
}

void Hitpattern::SetPositionRange(Double_t start, Double_t end, UInt_t plane, Hit* hit)
{
  // compared in floating point first: huge, infinite or NaN positions set nothing
  Double_t s = start * fScale, e = end * fScale;
  const Double_t nbins = GetNbins();
  if (std::isnan(s) || std::isnan(e)) return;
  assert(plane<fNplanes && start<=end);
  if (!(e >= 0) || !(s < nbins)) return;
  UInt_t lo = s <= 0 ? 0 : UInt_t(s);
  UInt_t hi = e >= nbins ? GetNbins() - 1 : UInt_t(e);
  assert(hit);
  for (UInt_t bin = lo; bin <= hi; ++bin) {
    UInt_t idx = plane * GetNbins() + bin;
    fHits[idx].push_back(hit);
    fHitList.push_back(idx);
    if (fHits[idx].size() > fMaxhitBin) fMaxhitBin = fHits[idx].size();
  }
  Bits& img = *fPattern[plane];
  for (UInt_t n = GetNbins(); n >= 1; n >>= 1, lo >>= 1, hi >>= 1) img.SetBitRange(n + lo, n + hi);
}

UInt_t Hitpattern::GetBinsSet() const
{
  UInt_t n = 0;
  for (const auto& img : fPattern) n += img->CountBits(GetNbins());
  return n;
}

const std::vector<Hit*>& Hitpattern::GetHits(UInt_t plane, UInt_t bin) const
{
  assert(plane<fNplanes && bin<GetNbins());
  UInt_t idx = plane * GetNbins() + bin;
  assert(idx < fHits.size());
  return fHits[idx];
}

} // namespace Rindle
