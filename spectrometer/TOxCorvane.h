#ifndef Ox_TOxCorvane_h
#define Ox_TOxCorvane_h

/// The Corvane spectrometer arm.  Its detectors are added from outside (the
/// framework's apparatus owns them); it owns at most one mounted optics
/// model, which carries every track back to the target after tracking.

#include "TOxSpectrometer.h"

#include "TRef.h"

class TOxOptics;

class TOxCorvane : public TOxSpectrometer {
public:
  TOxCorvane(const char* name, const char* description);
  TOxCorvane();
  virtual ~TOxCorvane();

  /// The spectrometer's initialisation (with its detectors), then the
  /// mounted optics' Init, whose result is returned.
  EStatus Init(const TDatime& date) override;
  /// The apparatus' database file only has to exist; no key is read.
  Int_t ReadDatabase(const TDatime& date) override;
  /// Applies the optics to every track, in array order, and takes track 0
  /// of the spectrometer's array as the golden track.  A mounted model whose
  /// Init did not succeed is not applied (the tracks keep their unset target
  /// values); the first event after each Init says so.
  Int_t FindVertices(TClonesArray& tracks) override;
  Int_t TrackCalc() override;

  /// Takes ownership of optics; a model mounted before is deleted (unless
  /// it is the same one).  True when a model is mounted afterwards.
  virtual Bool_t MountOptics(TOxOptics* optics);
  /// Interpreter hook: carries the track p (a TOxTrack*) through the
  /// mounted model with a beam on the hall axis and returns 0.  Side
  /// effects of the first call in the process (one flag for all
  /// spectrometers): it deletes the mounted model, mounts a
  /// TOxOpticsAnalytical "opticstest" with an empty beam name and runs this
  /// spectrometer's Init with the current date.  Without a mounted model it
  /// warns and returns 1.
  virtual Int_t DebugPort(void* p);

  TOxOptics* GetOptics() const;

protected:
  void PickGoldenTrack();

  TRef fOptics;                        // pointer to optics calculation class (owned)
  Bool_t fOpticsSkipReported = kFALSE; //! the unusable model was reported since Init

  static Bool_t fgDebugOpticsMounted; // DebugPort has mounted its test model (process-wide)

  ClassDefOverride(TOxCorvane, 0) // ABC for Oxel Corvane
};

#endif
