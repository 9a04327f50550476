#ifndef Ox_TOxTrackingDetector_h
#define Ox_TOxTrackingDetector_h

/// A spectrometer detector that finds tracks and appends them to its
/// spectrometer's track array.

#include "TOxSpectrometerDetector.h"

class TClonesArray;
class TOxTrack;
class TOxTrackID;

class TOxTrackingDetector : public TOxSpectrometerDetector {
public:
  TOxTrackingDetector(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxTrackingDetector();
  virtual ~TOxTrackingDetector();

  virtual Int_t CoarseTrack(TClonesArray& tracks);
  virtual Int_t FineTrack(TClonesArray& tracks);
  virtual Int_t FindVertices(TClonesArray& tracks);
  /// Appends a track with position (m) and slopes in the tracking frame;
  /// never null.
  virtual TOxTrack* AddTrack(TClonesArray& tracks, Double_t x, Double_t y, Double_t theta,
                             Double_t phi, TOxTrackID* id = nullptr);

  Bool_t IsTracking() override { return kTRUE; }
  Bool_t IsPid() override { return kFALSE; }

  ClassDefOverride(TOxTrackingDetector, 1)
};

#endif
