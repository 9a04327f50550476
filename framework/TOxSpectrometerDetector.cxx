/*
 * Places a flat detector in its spectrometer and finds where a straight track meets it. DefineAxes
 * sets the axes that CalcTrackIntercept projects on, so it has to run before any intercept is
 * asked for.
 */
#include "TOxSpectrometerDetector.h"

#include "TOxTrack.h"

#include "TMath.h"

ClassImp(TOxSpectrometerDetector);

TOxSpectrometerDetector::TOxSpectrometerDetector(const char* name, const char* description,
                                                 TOxApparatus* apparatus)
  : TOxDetector(name, description, apparatus)
{
}

TOxSpectrometerDetector::TOxSpectrometerDetector() = default;

TOxSpectrometerDetector::~TOxSpectrometerDetector() = default;

void TOxSpectrometerDetector::DefineAxes(Double_t rotationAngle)
{
  // An angle of 0 leaves x along (1, 0, 0); pi/2 turns it to (0, 1, 0) and y to (-1, 0, 0).
  const Double_t c = TMath::Cos(rotationAngle), s = TMath::Sin(rotationAngle);
  fXax.SetXYZ(c, s, 0);
  fYax.SetXYZ(-s, c, 0);
  fZax.SetXYZ(0, 0, 1);
}

Bool_t TOxSpectrometerDetector::CalcTrackIntercept(const TOxTrack* track, Double_t& pathl,
                                                   Double_t& x, Double_t& y) const
{
  if (!track)
    return kFALSE;
  const TVector3 start(track->GetX(), track->GetY(), 0);
  const TVector3 dir(track->GetTheta(), track->GetPhi(), 1);
  const Double_t denom = fZax.Dot(dir);
  if (denom == 0)
    return kFALSE;
  // While fZax is along z, t is the distance in z from z = 0 to the plane, because dir has z
  // component 1. A plane upstream gives a negative t and so a negative pathl.
  const Double_t t = fZax.Dot(fOrigin - start) / denom;
  const TVector3 local = start + t * dir - fOrigin;
  x = local.Dot(fXax);
  y = local.Dot(fYax);
  pathl = t * dir.Mag();
  return kTRUE;
}
