/*
 * Supplies tracking steps that do nothing, for detectors to override as needed, and the helper
 * that stores a found track in the caller's array.
 */
#include "TOxTrackingDetector.h"

#include "TOxTrack.h"

#include "TClonesArray.h"

ClassImp(TOxTrackingDetector);

TOxTrackingDetector::TOxTrackingDetector(const char* name, const char* description,
                                         TOxApparatus* apparatus)
  : TOxSpectrometerDetector(name, description, apparatus)
{
}

TOxTrackingDetector::TOxTrackingDetector() = default;

TOxTrackingDetector::~TOxTrackingDetector() = default;

Int_t TOxTrackingDetector::CoarseTrack(TClonesArray&)
{
  return 0;
}

Int_t TOxTrackingDetector::FineTrack(TClonesArray&)
{
  return 0;
}

Int_t TOxTrackingDetector::FindVertices(TClonesArray&)
{
  return 0;
}

TOxTrack* TOxTrackingDetector::AddTrack(TClonesArray& tracks, Double_t x, Double_t y,
                                        Double_t theta, Double_t phi, TOxTrackID* id)
{
  // Builds the track inside the array's own slot, so the array owns it. GetLast() is -1 for an
  // empty array, which makes the first index 0.
  return new (tracks[tracks.GetLast() + 1]) TOxTrack(x, y, theta, phi, this, id);
}
