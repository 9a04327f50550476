/*
 * Scales by one constant velocity in both directions, keeping no state between calls; the inverse
 * divides by that velocity, which must therefore be nonzero.
 */
#include "TOxVDCLinearTTDConv.h"

#include "TTDConvCommon.h"

ClassImp(TOxVDCLinearTTDConv);

Double_t TOxVDCLinearTTDConv::ConvertTimeToDist(Double_t time, Double_t tanTheta,
                                                Double_t* drift_dist)
{
  return GroupFitTTD::Store(time * fDriftVelocity / GroupFitTTD::SlopeCosine(tanTheta), drift_dist);
}

Double_t TOxVDCLinearTTDConv::ConvertDistToTime(Double_t plane_intercept, Double_t) const
{
  return plane_intercept / fDriftVelocity;
}
