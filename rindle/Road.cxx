/// Roads of the tree search (placeholder, see Road.h).

#include "Road.h"
#include <cassert>

ClassImp(Rindle::Road);
ClassImp(Rindle::Road::Corners);

namespace Rindle {

Road::Corners::Corners(Road* rd)
  : fXLL(rd->fCornerX[0]), fXLR(rd->fCornerX[1]), fZL(rd->fZL), fXUL(rd->fCornerX[3]),
    fXUR(rd->fCornerX[2]), fZU(rd->fZU)
{
}

Road::Road(const Projection* proj) : fProjection(proj)
{
  assert(fProjection);
}

Double_t Road::GetChi2(UInt_t ifit) const
{
  assert(ifit < GetNfits());
  (void)ifit;
  return fChi2;
}

} // namespace Rindle
