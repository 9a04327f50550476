/// Drift-chamber hit records of the tree search.

#include "Hit.h"
#include "TimeToDistConv.h"
#include "WirePlane.h"
#include "TBits.h"
#include <cassert>
#include <iostream>

namespace Rindle {

Hit::Hit(Int_t wnum, Double_t pos, Int_t tdc, Double_t time, Double_t res, WirePlane* wp)
  : fWireNum(wnum), fRawTDC(tdc), fTime(time), fPos(pos), fPosL(pos), fPosR(pos), fResolution(res),
    fWirePlane(wp)
{
  assert(fWirePlane);
  fPlaneNum = fWirePlane->GetPlaneNum();
}

Int_t Hit::Compare(const TObject* obj) const
{
  const Hit* rhs = static_cast<const Hit*>(obj);
  if (fPos < rhs->fPos)
    return -1;
  if (fPos > rhs->fPos)
    return 1;
  if (fTime < rhs->fTime)
    return -1;
  if (fTime > rhs->fTime)
    return 1;
  return 0;
}

Int_t Hit::Compare(const Hit* rhs, Double_t maxdist) const
{
  // With maxdist 0.001, a range ending at 0.012 lies before one starting at 0.014 but overlaps one
  // starting at 0.0125. Overlap does not carry over from pair to pair, so 0 is no sort equality.
  if (rhs->fPosL > fPosR + maxdist)
    return -1;
  if (fPosL > rhs->fPosR + maxdist)
    return 1;
  return 0;
}

// Needs a plane with a converter. Until this runs on a new hit, both positions equal the wire
// position and GetDriftDist gives 0.
Double_t Hit::ConvertTimeToDist(Double_t slope)
{
  Double_t d = fWirePlane->GetTTDConv()->ConvertTimeToDist(fTime, slope);
  fPosL = fPos - d;
  fPosR = fPos + d;
  return d;
}

Double_t Hit::GetZ() const
{
  return fWirePlane ? fWirePlane->GetZ() : kBig;
}

void Hit::Print(Option_t* opt) const
{
  std::cout << "Hit: wire=" << fWireNum << "/" << (fWirePlane ? fWirePlane->GetName() : "??")
            << " wpos=" << fPos << " z=" << GetZ() << " res=" << fResolution << " time=" << fTime
            << " drift=" << GetDriftDist();
  // Option C leaves the line open so that MCHit::Print can append to it.
  if (!opt || *opt != 'C')
    std::cout << std::endl;
}

void MCHit::Print(Option_t*) const
{
  Hit::Print("C");
  std::cout << " MCpos=" << fMCPos << std::endl;
}

Hit::WireDistLess::WireDistLess(Int_t maxdist) : fMaxdist(maxdist)
{
  assert(maxdist>=0);
}

UInt_t HitSet::GetMatchValue(const Hset_t& hits)
{
  UInt_t v = 0;
  // Hits sharing a plane set the same bit: planes 0, 2 and 2 give 5. Plane numbers must stay below
  // 32.
  for (const Hit* hit : hits)
    v |= 1U << hit->GetPlaneNum();
  return v;
}

Bool_t HitSet::CheckMatch(const Hset_t& hits, const TBits* bits)
{
  UInt_t v = GetMatchValue(hits);
  // The pattern itself is the bit index; one beyond the table is no match.
  return v < bits->GetNbits() && bits->TestBitNumber(v);
}

Bool_t HitSet::IsSimilarTo(const HitSet& tryset, Int_t maxdist) const
{
  return SimilarHits(hits.begin(), hits.end(), tryset, maxdist);
}

} // namespace Rindle
