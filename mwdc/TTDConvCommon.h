#ifndef Corvane_TTDConvCommon_h
#define Corvane_TTDConvCommon_h

// Small helpers shared by the group-fit chamber's drift converters.

#include "Rtypes.h"

#include <cmath>

namespace GroupFitTTD {

/// cos(atan|tanTheta|): a track crossing the cell at a slope sees the drift
/// distance along the plane stretched by 1/cos.
inline Double_t SlopeCosine(Double_t tanTheta)
{
  return std::cos(std::atan(std::fabs(tanTheta)));
}

/// Stores the distance where the caller asked for it and returns it, so
/// that every conversion path hands back the same value both ways.
inline Double_t Store(Double_t distance, Double_t* drift_dist)
{
  if (drift_dist)
    *drift_dist = distance;
  return distance;
}

} // namespace GroupFitTTD

#endif
