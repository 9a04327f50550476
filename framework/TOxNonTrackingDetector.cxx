/*
 * Gives both processing passes a default that leaves the track array untouched and returns 0, so a
 * derived detector overrides only the pass it needs.
 */
#include "TOxNonTrackingDetector.h"

ClassImp(TOxNonTrackingDetector);

TOxNonTrackingDetector::TOxNonTrackingDetector(const char* name, const char* description,
                                               TOxApparatus* apparatus)
  : TOxSpectrometerDetector(name, description, apparatus)
{
}

TOxNonTrackingDetector::TOxNonTrackingDetector() = default;

TOxNonTrackingDetector::~TOxNonTrackingDetector() = default;

Int_t TOxNonTrackingDetector::CoarseProcess(TClonesArray&)
{
  return 0;
}

Int_t TOxNonTrackingDetector::FineProcess(TClonesArray&)
{
  return 0;
}
