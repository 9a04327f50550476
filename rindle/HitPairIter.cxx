/// Iterator over the hit pairs of two partner planes.

#include "HitPairIter.h"
#include "Hit.h"
#include "TObjArray.h"
#include "TSeqCollection.h"
#include <algorithm>
#include <cmath>

namespace Rindle {

HitPairIter::HitPairIter(const TSeqCollection* collA, const TSeqCollection* collB, Double_t maxdist)
  : fCollA(collA), fCollB(collB), fArrayA(dynamic_cast<const TObjArray*>(collA) != nullptr),
    fArrayB(dynamic_cast<const TObjArray*>(collB) != nullptr), fMaxDist(maxdist)
{
  Reset();
}

HitPairIter::HitPairIter()
{
  Reset();
}

void HitPairIter::Start(const TObjArray* collA, const TObjArray* collB, Double_t maxdist)
{
  fCollA = collA;
  fCollB = collB;
  fArrayA = fArrayB = kTRUE;
  fMaxDist = maxdist;
  Reset();
}

void HitPairIter::Reset()
{
  fHitsA = Entries(fCollA, fArrayA, fCopyA, fNa);
  fHitsB = Entries(fCollB, fArrayB, fCopyB, fNb);
  fReach = MaxReach(fHitsA, fNa) + MaxReach(fHitsB, fNb) + std::max(fMaxDist, 0.0);
  fIa = fIwin = fIflush = fIscan = 0;
  fScanning = fFoundPartner = kFALSE;
  fPairedB.assign(fNb, 0);
  Next();
}

// The entries of a collection as an array: an array's own, in place, or a
// copy of any other collection's.
TObject* const* HitPairIter::Entries(const TSeqCollection* coll, Bool_t isarray,
                                     std::vector<TObject*>& copy, Int_t& n)
{
  n = 0;
  if (!coll)
    return nullptr;
  if (isarray) {
    const TObjArray* array = static_cast<const TObjArray*>(coll);
    n = array->GetLast() + 1;
    return array->GetObjectRef();
  }
  copy.clear();
  for (Int_t i = 0; i <= coll->GetLast(); ++i)
    copy.push_back(coll->At(i));
  n = Int_t(copy.size());
  return copy.data();
}

inline Hit* HitPairIter::HitA(Int_t i) const
{
  return static_cast<Hit*>(fHitsA[i]);
}

inline Hit* HitPairIter::HitB(Int_t i) const
{
  return static_cast<Hit*>(fHitsB[i]);
}

// largest distance of a range edge from its wire
Double_t HitPairIter::MaxReach(TObject* const* hits, Int_t n)
{
  Double_t reach = 0;
  for (Int_t i = 0; i < n; ++i) {
    const Hit* hit = static_cast<const Hit*>(hits[i]);
    reach =
      std::max({reach, hit->GetWirePos() - hit->GetPosL(), hit->GetPosR() - hit->GetWirePos()});
  }
  return reach;
}

// B hits below the window can meet no further A hit: those without a partner
// are returned alone
bool HitPairIter::FlushB()
{
  while (fIflush < fIwin) {
    Int_t i = fIflush++;
    if (!fPairedB[i]) {
      fCurrent = ObjPair_t(nullptr, HitB(i));
      return true;
    }
  }
  return false;
}

// next pair of A hit fIa with the B hits of its window; after the last, the
// A hit alone if it found no partner
bool HitPairIter::PairCurrentA()
{
  Hit* a = HitA(fIa);
  Double_t hi = a->GetWirePos() + fReach;
  while (fIscan < fNb && HitB(fIscan)->GetWirePos() <= hi) {
    Int_t i = fIscan++;
    Hit* b = HitB(i);
    if (a->Compare(b, fMaxDist) == 0) {
      fPairedB[i] = 1;
      fFoundPartner = kTRUE;
      fCurrent = ObjPair_t(a, b);
      return true;
    }
  }
  fScanning = kFALSE;
  ++fIa;
  if (fFoundPartner)
    return false;
  fCurrent = ObjPair_t(a, nullptr);
  return true;
}

void HitPairIter::Next()
{
  fCurrent = ObjPair_t(nullptr, nullptr);
  while (true) {
    if (FlushB())
      return;
    if (fIa >= fNa) {
      if (fIwin == fNb)
        return; // the end
      fIwin = fNb;
      continue;
    }
    if (!fScanning) {
      Double_t lo = HitA(fIa)->GetWirePos() - fReach;
      Int_t win = fIwin;
      while (win < fNb && HitB(win)->GetWirePos() < lo)
        ++win;
      if (win != fIwin) {
        fIwin = win;
        continue;
      }
      fScanning = kTRUE;
      fFoundPartner = kFALSE;
      fIscan = fIwin;
    }
    if (PairCurrentA())
      return;
  }
}

} // namespace Rindle
