/*
 * Changes only the answer of IsPid, so code holding a pointer to a base class can recognise these
 * detectors without a cast; construction is passed straight to TOxNonTrackingDetector.
 */
#ifndef Ox_TOxPidDetector_h
#define Ox_TOxPidDetector_h

/// A non-tracking detector that contributes to particle identification.

#include "TOxNonTrackingDetector.h"

class TOxPidDetector : public TOxNonTrackingDetector {
public:
  TOxPidDetector(const char* name, const char* description, TOxApparatus* apparatus = nullptr)
    : TOxNonTrackingDetector(name, description, apparatus)
  {
  }
  TOxPidDetector() = default;
  virtual ~TOxPidDetector() = default;

  Bool_t IsPid() override { return kTRUE; }

  ClassDefOverride(TOxPidDetector, 1)
};

#endif
