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

namespace {
// the bits of word w (bits 64 w to 64 w + 63) that lie in first..last; w is
// one of the words that the range touches
ULong64_t WordMask(UInt_t w, UInt_t first, UInt_t last)
{
  const UInt_t base = 64 * w;
  const UInt_t from = first > base ? first - base : 0;
  const UInt_t to = last < base + 63 ? last - base : 63;
  return (~0ULL << from) & (~0ULL >> (63 - to));
}

// bit j of the result is bit 2j or bit 2j+1 of x: a level's bits onto the
// level above
UInt_t OrPairs(ULong64_t x)
{
  x = (x | (x >> 1)) & 0x5555555555555555ULL;
  x = (x | (x >> 1)) & 0x3333333333333333ULL;
  x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
  x = (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
  return UInt_t(x);
}
} // namespace

Hitpattern::Hitpattern(const PatternTree& tree)
  : fNlevels(tree.GetNlevels()), fNplanes(tree.GetNplanes()), fOffset(tree.GetWidth() / 2)
{
  Init(tree.GetWidth());
}

Hitpattern::Hitpattern(UInt_t nlevels, UInt_t nplanes, Double_t width)
  : fNlevels(nlevels), fNplanes(nplanes), fOffset(width / 2)
{
  if (nplanes == 0 || nplanes > 16 || nlevels == 0 || nlevels > 16) {
    ::Error("Rindle::Hitpattern",
            "Illegal number of planes or tree levels: %d %d.\nBoth must be 0 < n <= 16.", nplanes,
            nlevels);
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
    for (UInt_t i = 0; i < fNplanes; ++i)
      fPattern.push_back(std::make_unique<Bits>(2 * GetNbins()));
    CacheImages();
    fHits.assign(size_t(fNplanes) * GetNbins(), std::vector<Hit*>());
    fPending.assign(fNplanes, BinRange_t());
    fUsed.assign(fNplanes, BinRange_t());
  } catch (const std::bad_alloc&) {
    ::Error("Hitpattern::Hitpattern",
            "Out of memory trying to construct new Hitpattern object. Call expert.");
    throw;
  }
}

Hitpattern::Hitpattern(const Hitpattern& orig)
{
  CopyFrom(orig);
}

Hitpattern& Hitpattern::operator=(const Hitpattern& rhs)
{
  if (this != &rhs)
    CopyFrom(rhs);
  return *this;
}

void Hitpattern::CopyFrom(const Hitpattern& orig)
{
  try {
    std::vector<std::unique_ptr<Bits>> images;
    for (const auto& img : orig.fPattern)
      images.push_back(std::make_unique<Bits>(*img));
    fHits = orig.fHits;
    fHitList = orig.fHitList;
    fBinsSet = orig.fBinsSet;
    fPending = orig.fPending;
    fUsed = orig.fUsed;
    fPattern = std::move(images);
    CacheImages();
  } catch (const std::bad_alloc&) {
    ::Error("Hitpattern::Hitpattern",
            "Out of memory trying to copy Hitpattern object. Call expert.");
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
  for (size_t i = 0; i < fPattern.size(); ++i)
    fImage[i] = fPattern[i]->GetBytes();
}

// Only the images of the planes with bins marked since the last Clear are
// cleared (each whole: one memset costs less than clearing its levels' marked
// words one by one), and only the bin hit lists that were filled.
void Hitpattern::Clear(const char*)
{
  for (UInt_t plane = 0; plane < fUsed.size(); ++plane) {
    if (fUsed[plane].IsEmpty() && fPending[plane].IsEmpty())
      continue;
    fPattern[plane]->FastClear();
    fUsed[plane] = fPending[plane] = BinRange_t();
  }
  for (UInt_t idx : fHitList) {
    assert(idx < fHits.size());
    fHits[idx].clear();
  }
  fHitList.clear();
  fBinsSet = 0;
  fMaxhitBin = 0;
}

inline void Hitpattern::MarkRange(Double_t start, Double_t end, UInt_t plane, Hit* hit)
{
  // compared in floating point first: huge, infinite or NaN positions set nothing
  Double_t s = start * fScale, e = end * fScale;
  const UInt_t nbins = GetNbins();
  if (std::isnan(s) || std::isnan(e))
    return;
  assert(plane<fNplanes && start<=end);
  if (!(e >= 0) || !(s < Double_t(nbins)))
    return;
  const UInt_t lo = s <= 0 ? 0 : UInt_t(s);
  const UInt_t hi = e >= Double_t(nbins) ? nbins - 1 : UInt_t(e);
  assert(hit);
  for (UInt_t bin = lo; bin <= hi; ++bin) {
    const UInt_t idx = plane * nbins + bin;
    std::vector<Hit*>& inbin = fHits[idx];
    inbin.push_back(hit);
    if (inbin.size() == 1)
      ++fBinsSet;
    fHitList.push_back(idx);
    if (inbin.size() > fMaxhitBin)
      fMaxhitBin = inbin.size();
  }
  Bits& img = *fPattern[plane];
  const UInt_t first = nbins + lo, last = nbins + hi;
  if (first == last)
    img.OrWord(first >> 6, 1ULL << (first & 63));
  else
    for (UInt_t w = first >> 6; w <= last >> 6; ++w)
      img.OrWord(w, WordMask(w, first, last));
  fPending[plane].Add(lo, hi);
}

inline void Hitpattern::EnterPosition(Double_t pos, Double_t res, UInt_t plane, Hit* hit)
{
  MarkRange(pos - res, pos + res, plane, hit);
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
  const bool singles = !(B && A->PairsOnly());
  Int_t n = 0;
  for (fPairs.Start(A->GetHits(), B ? B->GetHits() : nullptr, maxdist); fPairs; ++fPairs) {
    ++n;
    Hit* a = static_cast<Hit*>((*fPairs).first);
    Hit* b = static_cast<Hit*>((*fPairs).second);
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
  FillCoarseLevels(planeA);
  if (B)
    FillCoarseLevels(planeB);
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
      if (!(std::fabs(posA[i] - posB[j]) <= maxdist))
        continue;
      any = true;
      if (!doneA[i])
        EnterPosition(posA[i] + fOffset, a->GetResolution(), planeA, a);
      if (!doneB[j])
        EnterPosition(posB[j] + fOffset, b->GetResolution(), planeB, b);
      doneA[i] = doneB[j] = true;
    }
  }
  return any;
}

void Hitpattern::EnterSingle(Hit* hit, UInt_t plane)
{
  EnterPosition(hit->GetPosR() + fOffset, hit->GetResolution(), plane, hit);
  if (hit->GetDriftDist() != 0)
    EnterPosition(hit->GetPosL() + fOffset, hit->GetResolution(), plane, hit);
}

void Hitpattern::SetPositionRange(Double_t start, Double_t end, UInt_t plane, Hit* hit)
{
  MarkRange(start, end, plane, hit);
  FillCoarseLevels(plane);
}

void Hitpattern::FillCoarseLevels(UInt_t plane)
{
  assert(plane < fNplanes);
  BinRange_t& pending = fPending[plane];
  if (pending.IsEmpty())
    return;
  fUsed[plane].Add(pending.lo, pending.hi);
  Bits& img = *fPattern[plane];
  // bits a..b of one level; their parents a/2..b/2 lie on the level above.
  // A level of 64 bits or more fills whole words, so it goes word by word
  // into half words above it; its bits outside a..b have their parents set
  // already.
  UInt_t a = GetNbins() + pending.lo, b = GetNbins() + pending.hi;
  for (; a >= 64; a >>= 1, b >>= 1) {
    for (UInt_t w = a >> 6; w <= b >> 6; ++w) {
      const ULong64_t children = img.GetWord(w);
      if (children)
        img.OrWord(w >> 1, ULong64_t(OrPairs(children)) << (32 * (w & 1)));
    }
  }
  // the levels within word 0: one pass takes every bit of the word onto its
  // parent, so each pass fills one level more; bits of levels that are
  // already filled only meet their own parents again. Bit 0 is no level.
  ULong64_t word0 = img.GetWord(0);
  for (; a >= 2; a >>= 1)
    word0 |= OrPairs(word0);
  img.OrWord(0, word0 & ~1ULL);
  pending = BinRange_t();
}

} // namespace Rindle
