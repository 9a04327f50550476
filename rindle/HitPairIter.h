#ifndef Rindle_HitPairIter_h
#define Rindle_HitPairIter_h

/// Iterates over the hits of a plane (A) and its partner plane (B), both ordered
/// by wire position, yielding every pair of an A and a B hit whose left/right
/// ranges overlap within the maximum distance, and every hit that overlaps no
/// hit of the other plane alone. Lives for one hit-pattern scan; it does not own
/// the collections or the hits.
///
/// Drift distances differ from hit to hit, so ranges are not ordered like the
/// wires: a hit may reach past its neighbours. The window of B hits tried
/// against an A hit is therefore bounded by wire positions, widened by the
/// largest drift distances found in the two lists.

#include "Rtypes.h"
#include <utility>
#include <vector>

class TObjArray;
class TSeqCollection;
class TObject;

namespace Rindle {

class Hit;

class HitPairIter {
public:
  typedef std::pair<TObject*, TObject*> ObjPair_t;

  HitPairIter(const TSeqCollection* collA, const TSeqCollection* collB, Double_t maxdist);
  // an iterator at its end, to be started on two planes' hits
  HitPairIter();
  virtual ~HitPairIter() = default;

  // starts over on two arrays of hits (collB may be none), reading them in
  // place; the iterator's storage is kept, so a reused iterator allocates
  // nothing once it has seen the largest plane
  void Start(const TObjArray* collA, const TObjArray* collB, Double_t maxdist);

  void Next();
  HitPairIter& operator++()
  {
    Next();
    return *this;
  }
  const ObjPair_t& operator*() const { return fCurrent; }
  explicit operator bool() const { return fCurrent.first || fCurrent.second; }
  void Reset();

private:
  Hit* HitA(Int_t i) const;
  Hit* HitB(Int_t i) const;
  static TObject* const* Entries(const TSeqCollection* coll, Bool_t isarray,
                                 std::vector<TObject*>& copy, Int_t& n);
  static Double_t MaxReach(TObject* const* hits, Int_t n);
  bool FlushB();
  bool PairCurrentA();

  const TSeqCollection* fCollA = nullptr; // hits of plane A; not owned
  const TSeqCollection* fCollB = nullptr; // hits of the partner plane, or none; not owned
  Bool_t fArrayA = kFALSE;                // fCollA is an array, read in place
  Bool_t fArrayB = kFALSE;                // the same for fCollB
  TObject* const* fHitsA = nullptr;       // hits of plane A; not owned
  TObject* const* fHitsB = nullptr;       // hits of the partner plane, or none; not owned
  std::vector<TObject*> fCopyA;           // A's hits when its collection is no array
  std::vector<TObject*> fCopyB;           // the same for B
  Int_t fNa = 0, fNb = 0;                 // hit counts
  Double_t fMaxDist = 0;                  // largest gap between the ranges of a pair (m)
  Double_t fReach = 0;                    // largest wire distance of an overlapping pair (m)
  Int_t fIa = 0;                          // A hit being paired
  Int_t fIwin = 0;                        // first B hit that an A hit from fIa on can reach
  Int_t fIflush = 0;                      // next B hit to be returned alone if it has no partner
  Int_t fIscan = 0;                       // next B hit to try against A hit fIa
  Bool_t fScanning = kFALSE;              // A hit fIa is being tried against the window
  Bool_t fFoundPartner = kFALSE;          // A hit fIa has a partner
  std::vector<char> fPairedB;             // B hit i has had a partner
  ObjPair_t fCurrent;                     // current pair; either side may be none

  ClassDef(HitPairIter, 0) // Iterator over two lists of hits
};

} // namespace Rindle

#endif
