#ifndef Rindle_TimeToDistConv_h
#define Rindle_TimeToDistConv_h

/// Drift time-to-distance converters of the tree-search wire planes: the
/// abstract TimeToDistConv and the two models LinearTTD and TanhFitTTD.
/// A wire plane creates its converter by class name through the class
/// dictionary and owns it; other libraries may add converter classes.
///
/// Times are in seconds, distances in metres, slopes dx/dz of the track in
/// the projection.  SetParameters refuses (returns -1 and keeps the old
/// parameters) any set that would make distances not finite.

#include "Hit.h" // kBig
#include "Rtypes.h"
#include <vector>

namespace Rindle {

class TimeToDistConv {
public:
  explicit TimeToDistConv(UInt_t npar = 0) : fNparam(npar) {}
  virtual ~TimeToDistConv() = default;

  // drift distance (m) of a hit with drift time (s) on a track of this slope
  virtual Double_t ConvertTimeToDist(Double_t time, Double_t slope) const = 0;
  // parameter i in SI units; kBig for an index the converter does not have
  virtual Double_t GetParameter(UInt_t i) const;
  // 0 when the parameters were taken, -1 when refused
  virtual Int_t SetParameters(const std::vector<Double_t>& param);

  UInt_t GetNparam() const { return fNparam; }

protected:
  // a parameter that can enter a distance: finite and not the not-set value
  static Bool_t IsUsable(Double_t value);

  UInt_t fNparam; // number of parameters of the model

  ClassDef(TimeToDistConv, 0) // Drift time to diatance converter ABC
};

/// Constant drift velocity; the path through the cell grows as
/// sqrt(1+slope^2) once the slope is noticeable (|slope| >= 0.01).
class LinearTTD : public TimeToDistConv {
public:
  LinearTTD() : TimeToDistConv(1) {}
  ~LinearTTD() override = default;

  Double_t ConvertTimeToDist(Double_t time, Double_t slope) const override;
  Double_t GetParameter(UInt_t i) const override;
  // param[0]: drift velocity (m/s), finite and not negative
  Int_t SetParameters(const std::vector<Double_t>& param) override;

  Double_t GetDriftVel() const { return fDriftVel; }

protected:
  Double_t fDriftVel = kBig; // drift velocity (m/s); kBig until set

  ClassDefOverride(LinearTTD, 0) // Linear drift time-to-distance converter
};

/// Saturating drift: d = C0 tanh((v dt + C2 dt^2) / C0) sqrt(1+slope^2),
/// dt = t - T0, so distances approach C0 at long drift times.
class TanhFitTTD : public TimeToDistConv {
public:
  TanhFitTTD() : TimeToDistConv(4) {}
  ~TanhFitTTD() override = default;

  Double_t ConvertTimeToDist(Double_t time, Double_t slope) const override;
  Double_t GetParameter(UInt_t i) const override;
  // drift velocity (m/s), C0 (m, not 0), C2 (m/s^2), T0 (s), all finite
  Int_t SetParameters(const std::vector<Double_t>& param) override;

protected:
  Double_t fDriftVel = kBig; // drift velocity at small times (m/s)
  Double_t fC0 = kBig;       // saturation distance (m)
  Double_t fC2 = kBig;       // quadratic coefficient (m/s^2)
  Double_t fT0 = kBig;       // time offset (s)
  Double_t fInvC0 = 0;       // 1/fC0 (1/m); 0 until set

  ClassDefOverride(TanhFitTTD, 0) // TanhFit drift time-to-distance converter
};

} // namespace Rindle

#endif
