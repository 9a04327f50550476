#ifndef Corvane_TOxMWDCLine_h
#define Corvane_TOxMWDCLine_h

/// Unweighted least-squares straight line y = slope z + intercept through
/// (z, y) points, for scripts fitting group-fit chamber hits.  Owns nothing.

#include "TObject.h"

class TOxMWDCLine : public TObject {
public:
  TOxMWDCLine() = default;
  /// Fits the first npoints points.  Points all at one z (or none) give
  /// slope 0 and the mean y as intercept.
  TOxMWDCLine(Double_t* Z, Double_t* Y, Int_t npoints, Double_t t0);
  virtual ~TOxMWDCLine() = default;

  Double_t GetSlope() const { return fSlope; }
  Double_t GetIntercept() const { return fIntercept; }
  Double_t GetChiSquared() const { return fChiSquared; }
  Double_t GetTimeOffset() const { return fTimeOffset; }
  Double_t Y(Double_t z) const { return fSlope * z + fIntercept; }

private:
  Double_t fSlope = 0;      // dy/dz
  Double_t fIntercept = 0;  // y at z = 0
  Double_t fChiSquared = 0; // sum of squared residuals
  Double_t fTimeOffset = 0; // time offset the points were made with (ns)

  ClassDefOverride(TOxMWDCLine, 0)
};

#endif
