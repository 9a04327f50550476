/*
 * Copies a track's path length, momentum and target values into a summary that later changes to
 * the track do not affect.
 */
#include "TOxTrackingModule.h"

#include "TOxTrack.h"

ClassImp(TOxTrackInfo);
ClassImp(TOxTrackingModule);

TOxTrackInfo& TOxTrackInfo::operator=(const TOxTrack& track)
{
  fPathl = track.GetPathLen();
  fDp = track.GetDp();
  fP = track.GetP();
  fTX = track.GetTX();
  fTY = track.GetTY();
  fTTheta = track.GetTTheta();
  fTPhi = track.GetTPhi();
  return *this;
}

void TOxTrackInfo::Clear()
{
  *this = TOxTrackInfo();
}
