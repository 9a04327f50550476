/// Fit coordinates of the tree-search road fits.

#include "FitCoord.h"
#include "Road.h"
#include <cassert>

ClassImp(Rindle::FitCoord);

namespace Rindle {

FitCoord::FitCoord(Hit* hit, Road* road, Double_t pos, Double_t trackpos, Double_t trackslope,
                   Double_t pos3d, Double_t slope3d, UInt_t rank)
  : fHit(hit), fRoad(road), fPos(pos), fTrackPos(trackpos), fTrackSlope(trackslope),
    f3DTrkPos(pos3d), f3DTrkSlope(slope3d), fFitRank(rank)
{
  // Both pointers are needed: the drift and wire-distance getters dereference the hit unchecked,
  // and the chi-square comes from the road.
  assert(fHit&&fRoad);
}

Double_t FitCoord::GetChi2() const
{
  // The rank selects which of the road's fits supplies the value.
  return fRoad ? fRoad->GetChi2(fFitRank) : kBig;
}

} // namespace Rindle
