/*
 * Keeps a beam's position and direction as given; the direction is not normalised.
 */
#include "TOxBeam.h"

ClassImp(TOxBeam);

TOxBeam::TOxBeam(const char* name, const char* description) : TOxApparatus(name, description) {}

void TOxBeam::SetBeam(const TVector3& position, const TVector3& direction)
{
  fPosition = position;
  fDirection = direction;
}
