#ifndef Corvane_TOxVDCLinearTTDConv_h
#define Corvane_TOxVDCLinearTTDConv_h

/// Constant-velocity drift time-to-distance converter of the group-fit
/// chamber.  Owned by the wire plane that creates it; its wires refer to it.
/// Times in ns, distances in m, velocity in m/ns.

#include "TOxVDCTimeToDistConv.h"

class TOxVDCLinearTTDConv : public TOxVDCTimeToDistConv {
public:
  TOxVDCLinearTTDConv() = default;
  explicit TOxVDCLinearTTDConv(Double_t driftvelocity) : fDriftVelocity(driftvelocity) {}
  virtual ~TOxVDCLinearTTDConv() = default;

  /// time x velocity, divided by cos(atan|tanTheta|); negative times give
  /// negative distances.
  Double_t ConvertTimeToDist(Double_t time, Double_t tanTheta,
                             Double_t* drift_dist = nullptr) override;
  /// Distance over velocity; the slope takes no part.
  Double_t ConvertDistToTime(Double_t plane_intercept, Double_t tanTheta) const;

  Double_t GetDriftVelocity() const { return fDriftVelocity; }

protected:
  Double_t fDriftVelocity = 0; // average drift velocity (m/ns)

  ClassDefOverride(TOxVDCLinearTTDConv, 0) // VDC Linear TTD Conv class
};

#endif
