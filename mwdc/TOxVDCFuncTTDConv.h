#ifndef Corvane_TOxVDCFuncTTDConv_h
#define Corvane_TOxVDCFuncTTDConv_h

/// Drift time-to-distance converter of the group-fit chamber that saturates
/// like a tanh: d = c1 tanh((v dt + c2 dt^2) / c1), dt = time - c3.  Owned by
/// the wire plane that creates it.  Times in ns, distances in m.

#include "TOxVDCTimeToDistConv.h"

class TOxVDCFuncTTDConv : public TOxVDCTimeToDistConv {
public:
  TOxVDCFuncTTDConv() = default;
  TOxVDCFuncTTDConv(Double_t driftvelocity, Double_t c1, Double_t c2, Double_t c3)
    : fDriftVelocity(driftvelocity), fC1(c1), fC2(c2), fC3(c3)
  {
  }
  virtual ~TOxVDCFuncTTDConv() = default;

  /// The function over cos(atan|tanTheta|); a negative result becomes 0.
  Double_t ConvertTimeToDist(Double_t time, Double_t tanTheta,
                             Double_t* drift_dist = nullptr) override;
  /// c1 atanh(d cos / c1) / v: the inverse without c2, and relative to c3.
  Double_t ConvertDistToTime(Double_t plane_intercept, Double_t tanTheta) const;

  Double_t GetDriftVelocity() const { return fDriftVelocity; }

protected:
  Double_t fDriftVelocity = 0; // drift velocity near the wire (m/ns)
  Double_t fC1 = 0;            // saturation distance (m)
  Double_t fC2 = 0;            // quadratic term (m/ns^2)
  Double_t fC3 = 0;            // time of zero distance (ns)

  ClassDefOverride(TOxVDCFuncTTDConv, 0) // VDC Func TTD Conv class
};

#endif
