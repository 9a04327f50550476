/*
 * Fills, resets and prints a track record. Each setter writes one group of four values and leaves
 * the others alone, so the groups can be filled at different stages.
 */
#include "TOxTrack.h"

#include "TOxAnalysisObject.h"

#include <cstdio>

ClassImp(TOxTrackID);
ClassImp(TOxTrack);

// Marks a quantity as not yet set, since 0 is a valid position or slope.
const Double_t TOxTrack::kBig = 1.e38;

TOxTrack::TOxTrack(Double_t x, Double_t y, Double_t theta, Double_t phi,
                   TOxTrackingDetector* creator, TOxTrackID* id)
  : fX(x), fY(y), fTheta(theta), fPhi(phi), fCreator(creator), fID(id)
{
}

// Resets every quantity to its default and drops the creator and identifier pointers without
// deleting what they point to.
void TOxTrack::Clear(Option_t*)
{
  *this = TOxTrack();
}

void TOxTrack::Set(Double_t x, Double_t y, Double_t theta, Double_t phi)
{
  fX = x;
  fY = y;
  fTheta = theta;
  fPhi = phi;
}

void TOxTrack::SetD(Double_t x, Double_t y, Double_t theta, Double_t phi)
{
  fDX = x;
  fDY = y;
  fDTheta = theta;
  fDPhi = phi;
}

void TOxTrack::SetTarget(Double_t x, Double_t y, Double_t theta, Double_t phi)
{
  fTX = x;
  fTY = y;
  fTTheta = theta;
  fTPhi = phi;
}

void TOxTrack::Print(Option_t*) const
{
  std::printf("Track: x=%g y=%g th=%g ph=%g  tg: x=%g y=%g th=%g ph=%g  p=%g dp=%g pathl=%g"
              " chi2=%g/%d\n",
              fX, fY, fTheta, fPhi, fTX, fTY, fTTheta, fTPhi, fP, fDp, fPathl, fChi2, fNDoF);
}
