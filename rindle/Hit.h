#ifndef Rindle_Hit_h
#define Rindle_Hit_h

/// Drift-chamber hit records of the tree search: Hit (with its simulated-data
/// variant MCHit) and HitSet, the hits found in one template. Hits live in their
/// wire plane's clones array; hit sets refer to them without owning them.

#include "Big.h"
#include "TObject.h"
#include <cassert>
#include <iterator>
#include <set>

class TBits;

namespace Rindle {

class WirePlane;
class MCTrack; // simulated-track record; declared only
struct BuildInfo_t;

/// One drift-chamber hit: wire, drift time and the two track positions left and
/// right of the wire. Owned by its wire plane's hit array; valid for one event.
class Hit : public TObject {
public:
  Hit() = default;
  Hit(Int_t wnum, Double_t pos, Int_t tdc, Double_t time, Double_t res, WirePlane* wp);
  ~Hit() override = default;

  // by wire position, then drift time
  Int_t Compare(const TObject* obj) const override;
  Bool_t IsSortable() const override { return kTRUE; }
  void Print(Option_t* opt = "") const override;

  // -1: this hit lies wholly before rhs, 1: wholly after it, 0: their left/right
  // ranges overlap within maxdist (m)
  Int_t Compare(const Hit* rhs, Double_t maxdist) const;

  // sets the left and right positions from the plane's drift converter;
  // returns the drift distance (m)
  Double_t ConvertTimeToDist(Double_t slope);

  Int_t GetWireNum() const { return fWireNum; }
  Double_t GetWirePos() const { return fPos; }
  Double_t GetZ() const;
  Double_t GetRawTDC() const { return fRawTDC; }
  Double_t GetDriftTime() const { return fTime; }
  Double_t GetDriftDist() const { return fPosR - fPos; }
  Double_t GetPosL() const { return fPosL; }
  Double_t GetPosR() const { return fPosR; }
  Double_t GetResolution() const { return fResolution; }
  WirePlane* GetWirePlane() const { return fWirePlane; }
  // inline: every comparison of hit sets reads it
  UInt_t GetPlaneNum() const { return fPlaneNum; }

  /// Orders hits by plane number, wire number and drift time.
  struct WireNumLess {
    bool operator()(const Hit* a, const Hit* b) const
    {
      assert(a && b);
      if (a->fPlaneNum != b->fPlaneNum)
        return a->fPlaneNum < b->fPlaneNum;
      if (a->fWireNum != b->fWireNum)
        return a->fWireNum < b->fWireNum;
      return a->fTime < b->fTime;
    }
  };

  /// Orders hits by plane, treating hits of one plane whose wires differ by at
  /// most maxdist as equivalent (maxdist 0: by wire, then time).
  class WireDistLess {
  public:
    explicit WireDistLess(Int_t maxdist);
    // inline: road building compares hit sets with it for every pattern pair
    bool operator()(const Hit* a, const Hit* b) const
    {
      if (a->fPlaneNum != b->fPlaneNum)
        return a->fPlaneNum < b->fPlaneNum;
      if (a->fWireNum + fMaxdist < b->fWireNum)
        return true;
      return fMaxdist == 0 && a->fWireNum == b->fWireNum && a->fTime < b->fTime;
    }

  private:
    Int_t fMaxdist; // largest wire-number difference of equivalent hits
  };

protected:
  friend class WirePlane;    // decoding fills the cross-talk flags
  friend struct BuildInfo_t; // road building marks the hits its cluster took

  Int_t fWireNum = 0;              // wire number within the plane
  Int_t fRawTDC = 0;               // raw TDC value
  Double_t fTime = 0;              // drift time (s)
  Double_t fPos = 0;               // wire position along the projection axis (m)
  Double_t fPosL = 0;              // track position if it passed left of the wire (m)
  Double_t fPosR = 0;              // track position if it passed right of the wire (m)
  Double_t fResolution = 0;        // position resolution (m)
  WirePlane* fWirePlane = nullptr; //! the plane; not owned
  UInt_t fPlaneNum = kMaxUInt;     //! the plane's number in its projection when the hit was made
                                   //  (hits live one event, planes are numbered at Init)
  Int_t fCl = 0;                   // 1 if a neighbouring wire has a hit
  Int_t fMulti = 0;                // 1 if the wire has more than one hit
  Double_t fTdiff = 0;             // time since the previous hit of the wire (s)
  ULong64_t fClusterMark = 0;      //! mark of the road build whose cluster took this hit last:
                                   //  lets a merge skip the search for hits the road has already

  ClassDefOverride(Hit, 1) // Horizontal drift chamber hit
};

/// A hit of simulated data, with the true track position. Owned like Hit.
class MCHit : public Hit {
public:
  MCHit() = default;
  MCHit(Int_t wnum, Double_t pos, Int_t tdc, Double_t time, Double_t res, WirePlane* wp,
        MCTrack* track = nullptr, Double_t mcpos = 0)
    : Hit(wnum, pos, tdc, time, res, wp), fMCTrack(track), fMCPos(mcpos)
  {
  }
  ~MCHit() override = default;
  void Print(Option_t* opt = "") const override;

  MCTrack* fMCTrack = nullptr; //! simulated track; not owned
  Double_t fMCPos = 0;         // true track position (m)

  ClassDefOverride(MCHit, 1) // Monte Carlo hit in horizontal drift chamber
};

typedef std::set<Hit*, Hit::WireNumLess> Hset_t;

/// Adds the hits of from to into. Both are sorted, so each hit is tried just
/// after the place of the one before it, where it mostly belongs.
inline void MergeHits(Hset_t& into, const Hset_t& from)
{
  auto hint = into.begin();
  for (Hit* hit : from)
    hint = std::next(into.insert(hint, hit));
}

class HitSet;

/// The similarity walk of HitSet::IsSimilarTo, for our hits given as any
/// range in set order (the set itself, or a flat copy of it): true when
/// every plane of tryset, and no other, has a hit equivalent to one of ours
/// under WireDistLess(maxdist). It returns as soon as the answer is known:
/// at a plane of the try set that none of ours matched, or at a matched
/// plane outside tryset's pattern.
template <typename OurIt>
Bool_t SimilarHits(OurIt ours, OurIt oursEnd, const HitSet& tryset, Int_t maxdist);

/// The hits found in the bins of one template, with their plane pattern.
/// Owned by the record of the found template; the hits are not owned.
class HitSet {
public:
  HitSet() = default;
  virtual ~HitSet() = default;

  // OR of 2^(plane number) over the hits
  static UInt_t GetMatchValue(const Hset_t& hits);
  // the hits' plane pattern is a set bit of the allowed-combination table
  static Bool_t CheckMatch(const Hset_t& hits, const TBits* bits);
  // every plane of tryset has a hit matching one of ours within maxdist wires
  Bool_t IsSimilarTo(const HitSet& tryset, Int_t maxdist = 0) const;

  Hset_t hits;              //! hits of the set; not owned
  UInt_t plane_pattern = 0; // bit p set for every plane number p with a hit
  UInt_t nplanes = 0;       // number of planes with hits
  UInt_t used = 0;          // set when road building takes the pattern

  ClassDef(HitSet, 0) // A set of hits associated with a pattern
};

template <typename OurIt>
Bool_t SimilarHits(OurIt ours, OurIt oursEnd, const HitSet& tryset, Int_t maxdist)
{
  assert(tryset.plane_pattern);
  assert(maxdist >= 0);
  const UInt_t pattern = tryset.plane_pattern;
  auto theirs = tryset.hits.begin();
  const auto theirsEnd = tryset.hits.end();
  if (ours == oursEnd || theirs == theirsEnd)
    return kFALSE;
  const Hit::WireDistLess less(maxdist);
  UInt_t matched = 0;
  while (ours != oursEnd && theirs != theirsEnd) {
    const Hit* tryhit = *theirs;
    if (less(tryhit, *ours)) {
      // the try hits come in plane order: past the last one of a plane,
      // a plane not matched yet stays so
      const UInt_t plane = tryhit->GetPlaneNum();
      ++theirs;
      if (!(matched >> plane & 1) && (pattern >> plane & 1) &&
          (theirs == theirsEnd || (*theirs)->GetPlaneNum() != plane))
        return kFALSE;
    } else if (less(*ours, tryhit)) {
      ++ours;
    } else {
      const UInt_t plane = tryhit->GetPlaneNum();
      if (!(pattern >> plane & 1))
        return kFALSE;
      matched |= 1U << plane;
      ++ours;
      ++theirs;
    }
  }
  return matched == pattern;
}

} // namespace Rindle

#endif
