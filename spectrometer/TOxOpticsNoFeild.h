#ifndef Ox_TOxOpticsNoFeild_h
#define Ox_TOxOpticsNoFeild_h

/// The optics of a run without magnetic field: the model step sets nothing,
/// so every track gets the base's start values (target quantities, vertex
/// and momentum vector 0, momentum 0 and relative deviation -1).  The class
/// name keeps the spelling that scripts use.  Owned by the spectrometer
/// that mounts it.

#include "TOxOptics.h"

class TOxOpticsNoFeild : public TOxOptics {
public:
  /// Warns that the class runs at debug level 2 and sets that level.
  TOxOpticsNoFeild(const char* name, const char* desc, TOxSpectrometer* pspec,
                   TString strBeamDetectorName = "");
  virtual ~TOxOpticsNoFeild() = default;

  /// The database file only has to exist.  The base's frames are read but
  /// not needed: missing frame keys do not count, a frame value the base
  /// refuses does (kInitError).
  Int_t ReadDatabase(const TDatime& date) override;
  using TOxOptics::ApplyOptics;
  /// Sets no result; returns 0.
  Int_t ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta, Double_t trackPhi,
                    TVector3 beamPos, TVector3 beamDir, TVector3& P, TVector3& Vertex,
                    Double_t& TargetX, Double_t& TargetY, Double_t& TargetTheta,
                    Double_t& TargetPhi, Double_t& PathLen) override;

  ClassDefOverride(TOxOpticsNoFeild, 0) // optics class with analytical calculation
};

#endif
