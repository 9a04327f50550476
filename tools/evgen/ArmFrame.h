#ifndef Evgen_ArmFrame_h
#define Evgen_ArmFrame_h

/// The transport frame of a spectrometer arm in hall coordinates, after the
/// framework's convention (hall z along the beam, y up, x to the beam's
/// left; transport z along the central ray at angle theta from the beam,
/// toward hall +x for theta > 0 and tilted up by phi, x down, y = z cross x).
/// Shared by every piece of the generator that places a particle in an arm.

#include "TMath.h"
#include "TRotation.h"
#include "TVector3.h"

namespace Evgen {

/// Rotation taking transport-frame components to hall components.
inline TRotation TransportToHall(double theta, double phi)
{
  const TVector3 z(TMath::Sin(theta) * TMath::Cos(phi), TMath::Sin(phi),
                   TMath::Cos(theta) * TMath::Cos(phi));
  const TVector3 horizontal(TMath::Cos(theta), 0, -TMath::Sin(theta));
  const TVector3 x = horizontal.Cross(z).Unit(); // down for phi = 0
  const TVector3 y = z.Cross(x);
  TRotation rot;
  rot.RotateAxes(x, y, z);
  return rot;
}

} // namespace Evgen

#endif
