/*
 * Turns a drift time into a saturating distance and back; both directions use the same slope
 * cosine, dividing by it for a distance and multiplying for a time.
 */
#include "TOxVDCFuncTTDConv.h"

#include "TTDConvCommon.h"

#include <cmath>

ClassImp(TOxVDCFuncTTDConv);

Double_t TOxVDCFuncTTDConv::ConvertTimeToDist(Double_t time, Double_t tanTheta,
                                              Double_t* drift_dist)
{
  const Double_t dt = time - fC3;
  Double_t distance = fC1 * std::tanh((fDriftVelocity * dt + fC2 * dt * dt) / fC1) /
                      GroupFitTTD::SlopeCosine(tanTheta);
  // Times before fC3 can give a negative tanh; they count as zero distance.
  if (distance < 0)
    distance = 0;
  return GroupFitTTD::Store(distance, drift_dist);
}

Double_t TOxVDCFuncTTDConv::ConvertDistToTime(Double_t plane_intercept, Double_t tanTheta) const
{
  return fC1 * std::atanh(plane_intercept * GroupFitTTD::SlopeCosine(tanTheta) / fC1) /
         fDriftVelocity;
}
