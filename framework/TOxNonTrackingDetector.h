/*
 * Base for detectors that answer no to both IsTracking and IsPid, with two virtual passes over the
 * track array that do nothing by default.
 */
#ifndef Ox_TOxNonTrackingDetector_h
#define Ox_TOxNonTrackingDetector_h

/// A spectrometer detector that processes hits but finds no tracks.

#include "TOxSpectrometerDetector.h"

class TClonesArray;

class TOxNonTrackingDetector : public TOxSpectrometerDetector {
public:
  TOxNonTrackingDetector(const char* name, const char* description,
                         TOxApparatus* apparatus = nullptr);
  // ROOT needs a constructor without arguments to create the object when reading it back.
  TOxNonTrackingDetector();
  virtual ~TOxNonTrackingDetector();

  virtual Int_t CoarseProcess(TClonesArray& tracks);
  virtual Int_t FineProcess(TClonesArray& tracks);

  Bool_t IsTracking() override { return kFALSE; }
  Bool_t IsPid() override { return kFALSE; }

  ClassDefOverride(TOxNonTrackingDetector, 1)
};

#endif
