#ifndef GroupFit_ConstructMatrix_h
#define GroupFit_ConstructMatrix_h

// The least-squares construct matrix of a group-fit chamber group, for
// scripts and programs fitting its hits (the chamber itself makes none).
// Header only, so that interpreted scripts include it as it stands.

#include "TOxMWDC.h"
#include "TOxMWDCPlane.h"

#include "TMatrixD.h"
#include "TMatrixDSym.h"

namespace GroupFit {

/// The matrix that turns the coordinates c_h = u_h / r_h a group hands it
/// into the track p = (x, theta, y, phi) of least chi-square for the planes
/// of planebits, u_h = (x + z theta) X_h + (y + z phi) Y_h with X_h, Y_h the
/// plane's coordinate of a unit step in x and in y: (A^T W A)^-1 A^T W^(1/2).
/// One column per plane of the chamber; columns of other planes are 0.
inline TMatrixD MakeConstructMatrix(const TOxMWDC* mwdc, UInt_t planebits)
{
  const Int_t nplanes = mwdc->GetNPlanes();
  TMatrixDSym normal(4);
  TMatrixD weighted(4, nplanes);
  for (Int_t p = 0; p < nplanes; ++p) {
    if (!(planebits & (1u << p)))
      continue;
    const TOxMWDCPlane* plane = mwdc->GetPlane(p);
    const Double_t z = plane->GetZ(), r = plane->GetPosRes();
    const Double_t X = plane->XYtoPlaneCoord(1, 0), Y = plane->XYtoPlaneCoord(0, 1);
    const Double_t row[4] = {X, X * z, Y, Y * z};
    for (Int_t i = 0; i < 4; ++i) {
      weighted(i, p) = row[i] / r;
      for (Int_t j = 0; j < 4; ++j)
        normal(i, j) += row[i] * row[j] / (r * r);
    }
  }
  normal.Invert();
  return TMatrixD(normal, TMatrixD::kMult, weighted);
}

} // namespace GroupFit

#endif
