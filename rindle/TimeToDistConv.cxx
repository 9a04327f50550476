/// Drift time-to-distance converters of the tree search.

#include "TimeToDistConv.h"
#include "Hit.h"
#include "TMath.h"
#include <cmath>

ClassImp(Rindle::TimeToDistConv);
ClassImp(Rindle::LinearTTD);
ClassImp(Rindle::TanhFitTTD);

namespace Rindle {

namespace {
// track slopes below this count as perpendicular for the linear model
constexpr Double_t kMinSlopeCorrection = 0.01;
} // namespace

Double_t TimeToDistConv::GetParameter(UInt_t) const
{
  return kBig;
}

Int_t TimeToDistConv::SetParameters(const std::vector<Double_t>&)
{
  return 0;
}

Bool_t TimeToDistConv::IsUsable(Double_t value)
{
  return std::isfinite(value) && std::fabs(value) < kBig;
}

Double_t LinearTTD::ConvertTimeToDist(Double_t time, Double_t slope) const
{
  if (time <= 0)
    return 0;
  Double_t dist = time * fDriftVel;
  if (std::fabs(slope) < kMinSlopeCorrection)
    return dist;
  return dist * TMath::Sqrt(1 + slope * slope);
}

Double_t LinearTTD::GetParameter(UInt_t i) const
{
  return i == 0 ? fDriftVel : kBig;
}

Int_t LinearTTD::SetParameters(const std::vector<Double_t>& param)
{
  // a negative velocity would put the left position right of the wire, a
  // zero one every hit on its wire
  if (param.empty() || !IsUsable(param[0]) || param[0] <= 0)
    return -1;
  fDriftVel = param[0];
  return 0;
}

Double_t TanhFitTTD::ConvertTimeToDist(Double_t time, Double_t slope) const
{
  Double_t dt = time - fT0;
  if (dt <= 0)
    return 0;
  return fC0 * TMath::TanH((fDriftVel * dt + fC2 * dt * dt) * fInvC0) *
         TMath::Sqrt(1 + slope * slope);
}

Double_t TanhFitTTD::GetParameter(UInt_t i) const
{
  switch (i) {
  case 0:
    return fDriftVel;
  case 1:
    return fC0;
  case 2:
    return fC2;
  case 3:
    return fT0;
  default:
    return kBig;
  }
}

Int_t TanhFitTTD::SetParameters(const std::vector<Double_t>& param)
{
  if (param.size() < 4)
    return -1;
  for (UInt_t i = 0; i < 4; ++i)
    if (!IsUsable(param[i]))
      return -1;
  // without a positive drift velocity no distance grows with the time
  if (param[0] <= 0)
    return -1;
  // C0 = 0 (or so small that its inverse overflows) divides by zero
  const Double_t inv = 1 / param[1];
  if (!std::isfinite(inv))
    return -1;
  fDriftVel = param[0];
  fC0 = param[1];
  fC2 = param[2];
  fT0 = param[3];
  fInvC0 = inv;
  return 0;
}

} // namespace Rindle
