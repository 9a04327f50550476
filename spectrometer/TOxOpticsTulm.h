#ifndef Ox_TOxOpticsTulm_h
#define Ox_TOxOpticsTulm_h

/// The older effective-bend-plane optics: the dipole is one tilted plane
/// where the track bends; the momentum follows from the deflection angle
/// with a few linear coefficients, the vertex along the beam from another
/// set.  Owned by the spectrometer that mounts it.
///
/// Frames: the step works in the tracking frame and tags the bend point's
/// transport coordinates as tracking coordinates without converting them
/// back, and it sets the vertex's hall z from a tracking-frame y.  That is
/// the design of the model and right only when the tracking frame is the
/// transport frame (no offsets, no rotations); Init warns otherwise.
///
/// Keys (no prefix, all optional, presets in brackets): "effbendx",
/// "effbendy", "effbendz" (m, transport frame) [0], "effbendplanetheta"
/// (deg) [0], "trans_rot_y" (deg, added to the tilt) [0]; momentum
/// p = (ciDef + ciDefXbend x_bend) / deflection + cThetaTarg atan(theta_tg)
///     + cY y + cPhi phi + ca  [0.3, 0, 0, 0, 0, 0];
/// vertex hall z = cV z + cVX x + cVXp theta + cVY y + cVYp phi [1, 0, 0, 0, 0]
/// (x, theta, y, phi of the measured track).

#include "TOxOptics.h"

class TOxOpticsTulm : public TOxOptics {
public:
  TOxOpticsTulm(const char* name, const char* desc, TOxSpectrometer* pspec,
                TString strBeamDetectorName = "");
  virtual ~TOxOpticsTulm() = default;

  /// The base's frames (a refused frame value fails the model), then the
  /// bend plane and the coefficients.
  Int_t ReadDatabase(const TDatime& date) override;
  using TOxOptics::ApplyOptics;
  /// kNoSolution for a degenerate geometry (a beam without a y component in
  /// the tracking frame, a track parallel to the bend plane or to the beam,
  /// no deflection, a deflection of 90 degrees, a ray parallel to the
  /// transport plane z = 0); 0 otherwise.
  Int_t ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta, Double_t trackPhi,
                    TVector3 beamPos, TVector3 beamDir, TVector3& P, TVector3& Vertex,
                    Double_t& TargetX, Double_t& TargetY, Double_t& TargetTheta,
                    Double_t& TargetPhi, Double_t& PathLen) override;

  const TVector3& GetBendPlaneCenter() const { return fBendPlaneCenter; }
  Double_t GetBendTheta() const { return fBendTheta; }
  Double_t GetMomentumCoefficient(Int_t i) const { return fC[i]; }
  Double_t GetVertexCoefficient(Int_t i) const { return fCv[i]; }

protected:
  Double_t fC[10];           // Simple dipole coefficients
  Double_t fCv[10];          // Vertex Coefficients
  TVector3 fBendPlaneCenter; // point of the effective bend plane, transport frame (m)
  Double_t fBendTheta = 0;   // tilt of the bend plane (rad)

private:
  void WarnIfFramesDiffer();

  ClassDefOverride(TOxOpticsTulm, 1) // optics class with old Tulm algorithm
};

#endif
