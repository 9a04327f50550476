#ifndef Evgen_SpectrometerTransport_h
#define Evgen_SpectrometerTransport_h

/// Forward transport of a charged particle through the Corvane arm: from
/// its vertex through the collimator, in a straight line to the front face
/// of the wedge dipole, on a helix in the uniform field between the front
/// and the tilted rear face, and in a straight line to the tracking frame.
/// The magnet and frame geometry is the analytical optics' description
/// (db_CV.optics.dat: front-face shift, top crossing, rear-face angle,
/// central radius, tracking-frame offsets and rotations), read with the
/// framework's database reader; the transport itself is written from that
/// geometry, independent of the reconstruction.  Owned by the generator.
///
/// Geometry in the transport frame: the front face is the plane z = zf =
/// colldist + MagneticFieldFrontShift; the rear face passes through the
/// corner (-MagneticFieldTopCrossing, y, zf) with normal (-tan a, 0, 1), a
/// the rear-face angle; the field points along transport y so that a
/// positive particle bends toward -x (up), on a circle in the x-z
/// projection of radius p_xz / (0.2998 B), p_xz the momentum component
/// normal to the field, while y grows in proportion to the arc length.

#include "RunDatabase.h"

#include "TDatime.h"
#include "TRotation.h"
#include "TVector3.h"

#include <string>

namespace Evgen {

/// Why a particle does not reach the chambers (kOK when it does).
enum class ETransport {
  kOK = 0,
  kCollimator = 1,   // outside the collimator aperture
  kMomentumBite = 2, // momentum outside the accepted bite
  kMagnetEdge = 3,   // meets the front face beyond the wedge's corner
  kNoExit = 4,       // its circle never reaches the rear face
  kBackward = 5,     // leaves the magnet going backward
  kChamber = 6       // misses the wire range of a chamber plane (set by the chambers)
};
const char* TransportStatusName(ETransport s);

/// Where the particle meets the tracking frame, and what it started as.
struct TrackAtDetector {
  ETransport status = ETransport::kOK;
  double x = 0, y = 0;           // tracking frame, at its z = 0 (m)
  double theta = 0, phi = 0;     // tracking frame slopes dx/dz, dy/dz
  double tgX = 0, tgY = 0;       // straight line at the target through transport z = 0 (m)
  double tgTheta = 0, tgPhi = 0; // its transport slopes
  double dp = 0;                 // p / pcentral - 1
  double pathLength = 0;         // vertex to the tracking frame's z = 0 plane (m)
};

/// The aperture and momentum bite that define the arm's acceptance.
struct AcceptanceSettings {
  double collHalfX = 0.066;    // collimator half height, transport x (m)
  double collHalfY = 0.033;    // collimator half width, transport y (m)
  double momentumBite = 0.045; // |dp| accepted
};

class SpectrometerTransport {
public:
  static constexpr double kMomentumPerTm = 0.299792458; // GeV per (T m) for unit charge

  /// Reads the magnet and frame geometry from dir/db_CV.optics.dat and
  /// takes the arm's setting; false after an error naming file and key.
  bool Init(const std::string& dir, const TDatime& date, const ArmSetting& arm,
            const AcceptanceSettings& acceptance = AcceptanceSettings());

  /// Carries a particle of unit positive charge from a hall vertex with a
  /// hall momentum (GeV) to the tracking frame.
  TrackAtDetector Transport(const TVector3& vertexHall, const TVector3& momentumHall) const;
  /// The same from transport-frame vertex and momentum.
  TrackAtDetector TransportInArm(const TVector3& vertex, const TVector3& momentum) const;

  double GetField() const { return fRadiusToMomentum / kMomentumPerTm; } // T
  double GetFrontFaceZ() const { return fFrontZ; }
  const TRotation& GetTransportToHall() const { return fToHall; }
  const TVector3& GetTransportOrigin() const { return fArm.offset; }
  const ArmSetting& GetArm() const { return fArm; }

private:
  bool ReadGeometry(const std::string& dir, const TDatime& date);
  bool SetFieldScale(const std::string& path);
  /// Helix from the front-face point a along unit direction d; false with
  /// status set when it does not leave through the rear face.
  bool Bend(const TVector3& a, const TVector3& d, double p, TVector3& exit, TVector3& exitDir,
            double& length, TrackAtDetector& track) const;
  void ToTrackingFrame(const TVector3& exit, const TVector3& exitDir, TrackAtDetector& track,
                       double& length) const;

  ArmSetting fArm;
  AcceptanceSettings fAcc;
  double fFrontShift = 0;       // front face behind the collimator (m)
  double fTopCrossing = 0;      // corner of the wedge at transport x = -this (m)
  double fRearAngle = 0;        // angle between the faces (rad)
  double fCentralRadius = -1;   // bending radius of the central momentum (m), -1 unknown
  double fK = -1;               // momentum per radius and current (GeV/m/A), -1 unknown
  double fRadiusToMomentum = 0; // GeV per m of projected radius, 0.2998 B
  double fFrontZ = 0;           // transport z of the front face (m)
  TVector3 fTrackingOrigin;     // tracking origin in the transport frame (m)
  TRotation fTrackingToTransport;
  TRotation fTransportToTracking;
  TRotation fToHall;      // transport to hall
  TRotation fToTransport; // hall to transport
};

} // namespace Evgen

#endif
