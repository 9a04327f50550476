#ifndef Ox_TOxSpectrometerDetector_h
#define Ox_TOxSpectrometerDetector_h

/// A detector of a spectrometer: it knows whether it tracks or identifies
/// particles and where a track crosses its plane.

#include "TOxDetector.h"

class TOxTrack;

class TOxSpectrometerDetector : public TOxDetector {
public:
  TOxSpectrometerDetector(const char* name, const char* description,
                          TOxApparatus* apparatus = nullptr);
  TOxSpectrometerDetector();
  virtual ~TOxSpectrometerDetector();

  virtual Bool_t IsTracking() = 0;
  virtual Bool_t IsPid() = 0;
  /// Detector axes rotated by rotationAngle (rad) about z in the x-y plane.
  virtual void DefineAxes(Double_t rotationAngle);

  /// Where the straight track crosses the detector plane (through fOrigin,
  /// normal fZax): x and y along fXax and fYax (m), and the path length from
  /// the track's reference point at z = 0 (m).  False, and nothing set, when
  /// the track runs parallel to the plane.
  Bool_t CalcTrackIntercept(const TOxTrack* track, Double_t& pathl, Double_t& x, Double_t& y) const;

  ClassDef(TOxSpectrometerDetector, 1)
};

#endif
