#ifndef Ox_TOxOpticsAnalytical_h
#define Ox_TOxOpticsAnalytical_h

/// The analytical dipole optics of the Corvane arm: a wedge of uniform
/// field between a flat front face and a tilted rear face, straight lines
/// outside it and a circular arc in the bend plane (transport x-z) inside.
/// Owned by the spectrometer that mounts it.
///
/// Geometry in the transport frame: the front face is the plane
/// z = collimator distance + fMagDL; the rear face leans back from it by
/// fMagTheta about the line x = -fMagS on the front face.  The out-of-plane
/// slope of the measured track (trackPhi) is taken as the slope dy/ds of the
/// whole trajectory against its length s in the bend plane, and the
/// tracking frame's y axis as parallel to the field (transport y).
///
/// Calibration: Fitter reads a table of tracks of known momentum into the
/// process-wide sSwapInfo, and FunToMin gives the summed squared momentum
/// residual of the magnet parameters for a minimiser.

#include "TOxOptics.h"

#include "TComplex.h"

class TOxOpticsAnalytical : public TOxOptics {
public:
  TOxOpticsAnalytical(const char* name, const char* desc, TOxSpectrometer* pspec,
                      const char* strBeamDetectorName = "");
  virtual ~TOxOpticsAnalytical();

  /// The base's frames (a refused frame value fails the model), then the
  /// magnet geometry and the momentum scale (from K times the current, or
  /// from the central momentum and radius).
  Int_t ReadDatabase(const TDatime& date) override;
  using TOxOptics::ApplyOptics;
  Int_t ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta, Double_t trackPhi,
                    TVector3 beamPos, TVector3 beamDir, TVector3& P, TVector3& Vertex,
                    Double_t& TargetX, Double_t& TargetY, Double_t& TargetTheta,
                    Double_t& TargetPhi, Double_t& PathLen) override;

  /// Entry x on the front face of the arc that joins the straight line from
  /// (xx, zz) with the exit at (xB, zB) of slope dx/dz = -TanF, in the bend
  /// plane with the front face at z = 0 (m); kBig when there is none.
  Double_t CalxA(Double_t xB, Double_t zB, Double_t TanF, Double_t xx, Double_t zz) const;
  /// Radius of that arc (m).
  Double_t CalR(Double_t xA, Double_t xB, Double_t zB, Double_t TanF, Double_t xx,
                Double_t zz) const;
  /// The bending radius of the central momentum: the stored one when it is
  /// positive, else that of the track along the tracking axis (m); -1 when
  /// that track has no solution.
  Double_t SetRCentral();

  Double_t GetMagneticFieldFrontShift() const { return fMagDL; }
  Double_t GetMagneticFieldRearSlopeAngle() const { return fMagTheta; }
  Double_t GetMagneticFieldTopCrossing() const { return fMagS; }
  Double_t GetCurveRadiusOfCentralMomentum() const { return fRCentral; }
  Double_t SetMagneticFieldFrontShift(Double_t v) { return fMagDL = v; }
  Double_t SetMagneticFieldRearSlopeAngle(Double_t v) { return fMagTheta = v; }
  Double_t SetMagneticFieldTopCrossing(Double_t v) { return fMagS = v; }
  Double_t SetCurveRadiusOfCentralMomentum(Double_t v) { return fRCentral = v; }

  /// Principal square root; of a negative real x it is i*sqrt(-x).
  static TComplex CSqrt(Double_t x);
  static TComplex CSqrt(TComplex x);
  static Double_t Power(Double_t x, Double_t y);
  /// |x|^y at the argument y*arg(x), arg in (-pi, pi].
  static TComplex Power(TComplex x, Double_t y);
  static TComplex Complex(Double_t re, Double_t im);

  /// Reads the calibration table "x,y,theta,phi,p,vz" (m, slopes, GeV, m),
  /// one track per line, into sSwapInfo and makes this the model that
  /// FunToMin varies.  Returns the number of rows read.
  Int_t Fitter(const char* sInputFileName);

protected:
  Double_t fMagDL = 0;            // shift of the field's front face from the sieve (m)
  Double_t fMagTheta = 0;         // angle between front and rear face of the field (rad)
  Double_t fMagS = 0;             // front-face centre to the crossing of the faces (m)
  Double_t fRCentral = -1;        // bending radius of the central momentum (m)
  Double_t fRadius2Momentum = -1; // bending radius to momentum (GeV/m); < 0: model off

private:
  // Largest magnitudes of the magnet keys that a real dipole can have
  static constexpr Double_t kMaxSlopeAngleDeg = 90; // rear slope angle: tan must exist
  static constexpr Double_t kMaxK = 1e3;            // GeV/m per unit of current
  Bool_t CrossFaces(const TVector3& origin, const TVector3& direction, Double_t trackPhi,
                    const TVector3& beamPos, const TVector3& beamDir, Double_t MagFrontZ,
                    TVector3& ExitPoint, TVector3& FirstVertex);
  Bool_t SolveBend(const TVector3& ExitPoint, const TVector3& FirstVertex, Double_t TanF,
                   Double_t MagFrontZ, Double_t& xA, Double_t& R, Double_t& ArcLen2D) const;
  static Bool_t TargetRay(const TVector3& vertex, const TVector3& direction, Double_t& TargetX,
                          Double_t& TargetY, Double_t& TargetTheta, Double_t& TargetPhi);
  Int_t ReadMagnet(FILE* file, const TDatime& date, Double_t& K);
  Int_t SetMomentumScale(Double_t K);

  ClassDefOverride(TOxOpticsAnalytical, 0) // optics class with analytical calculation
};

/// The calibration table of TOxOpticsAnalytical::Fitter (one per process;
/// the last Fitter call fills it).
struct SwapInfo {
  static const Int_t kMaxRows = 10000;
  TOxOpticsAnalytical* pOptics; // model that FunToMin varies, not owned
  Int_t MaxIndex;               // index of the last row, -1 for none
  Double_t x[kMaxRows];         // track x in the tracking frame (m)
  Double_t theta[kMaxRows];     // track dx/dz in the tracking frame
  Double_t y[kMaxRows];         // track y in the tracking frame (m)
  Double_t phi[kMaxRows];       // track dy/dz in the tracking frame
  Double_t p[kMaxRows];         // known momentum (GeV)
  Double_t vz[kMaxRows];        // known vertex z (m), not used by the fit
};

extern SwapInfo sSwapInfo;

/// Sets the three magnet parameters on the model of sSwapInfo and returns
/// the sum over the table of (|P| - p)^2 (GeV^2), for a beam along the hall
/// axis; 0 with an error when no table was read.
Double_t FunToMin(Double_t MagDL, Double_t MagS, Double_t fRCentral);

#endif
