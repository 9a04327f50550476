/*
 * Fits a straight line to points in one pass for the means, one for the sums and one for the
 * residuals.
 */
#include "TOxMWDCLine.h"

#include <iostream>

ClassImp(TOxMWDCLine);

TOxMWDCLine::TOxMWDCLine(Double_t* Z, Double_t* Y, Int_t npoints, Double_t t0) : fTimeOffset(t0)
{
  if (npoints <= 0 || !Z || !Y)
    return;
  Double_t zavg = 0, yavg = 0;
  for (Int_t i = 0; i < npoints; ++i) {
    zavg += Z[i];
    yavg += Y[i];
  }
  zavg /= npoints;
  yavg /= npoints;
  Double_t Szz = 0, Szy = 0;
  for (Int_t i = 0; i < npoints; ++i) {
    // Subtracting the mean from one factor is enough. Z = 0, 1, 2 with Y = 1, 3, 5 gives Szz = 2,
    // Szy = 4, slope 2.
    Szz += Z[i] * (Z[i] - zavg);
    Szy += Z[i] * (Y[i] - yavg);
  }
  if (Szz == 0) {
    std::clog << "Considered " << npoints << std::endl
              << "Divide by zero in TOxMWDCLine::TOxMWDCLine" << std::endl;
    fSlope = 0;
  } else {
    fSlope = Szy / Szz;
  }
  fIntercept = yavg - zavg * fSlope;
  for (Int_t i = 0; i < npoints; ++i) {
    const Double_t r = Y[i] - (fIntercept + fSlope * Z[i]);
    fChiSquared += r * r;
  }
}
