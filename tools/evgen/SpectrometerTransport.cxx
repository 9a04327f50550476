#include "SpectrometerTransport.h"

#include "ArmFrame.h"
#include "DatabaseFile.h"

#include "TError.h"
#include "TMath.h"
#include "TVector2.h"

namespace Evgen {

const char* TransportStatusName(ETransport s)
{
  switch (s) {
  case ETransport::kOK:
    return "accepted";
  case ETransport::kCollimator:
    return "collimator";
  case ETransport::kMomentumBite:
    return "momentum bite";
  case ETransport::kMagnetEdge:
    return "magnet edge";
  case ETransport::kNoExit:
    return "no rear-face exit";
  case ETransport::kBackward:
    return "backward exit";
  case ETransport::kChamber:
    return "chamber edge";
  }
  return "?";
}

bool SpectrometerTransport::ReadGeometry(const std::string& dir, const TDatime& date)
{
  DatabaseFile file(dir, "CV.optics", date, "SpectrometerTransport::Init");
  if (!file.IsOpen())
    return false;
  double rearAngle = 0, rot[3] = {0, 0, 0}, trans[3] = {0, 0, 0};
  fCentralRadius = -1;
  fK = -1;
  // the analytical optics' own keys carry no prefix; angles in degrees
  // clang-format off
  const DBRequest request[] = {
    {"MagneticFieldFrontShift",      &fFrontShift,    kDouble, 0, kFALSE, 0, "front-face shift (m)"},
    {"MagneticFieldTopCrossing",     &fTopCrossing,   kDouble, 0, kFALSE, 0, "wedge corner (m)"},
    {"MagneticFieldRearSlopeAngle",  &rearAngle,      kDouble, 0, kFALSE, 0, "rear-face angle (deg)"},
    {"CurveRadiusOfCentralMomentum", &fCentralRadius, kDouble, 0, kTRUE,  0, "central radius (m)"},
    {"K",                            &fK,             kDouble, 0, kTRUE,  0, "GeV/m per ampere"},
    {"trans_rot_x", &rot[0],   kDouble, 0, kTRUE, 0, "tracking rotation about x (deg)"},
    {"trans_rot_y", &rot[1],   kDouble, 0, kTRUE, 0, "tracking rotation about y (deg)"},
    {"trans_rot_z", &rot[2],   kDouble, 0, kTRUE, 0, "tracking rotation about z (deg)"},
    {"trans_x",     &trans[0], kDouble, 0, kTRUE, 0, "tracking origin x (m)"},
    {"trans_y",     &trans[1], kDouble, 0, kTRUE, 0, "tracking origin y (m)"},
    {"trans_z",     &trans[2], kDouble, 0, kTRUE, 0, "tracking origin z (m)"},
    {nullptr, nullptr}};
  // clang-format on
  if (file.Load(request, "", "SpectrometerTransport::Init") != 0)
    return false;
  fRearAngle = rearAngle * TMath::DegToRad();
  fTrackingOrigin.SetXYZ(trans[0], trans[1], trans[2]);
  // tracking to transport: rotations about x, then y, then z (Rz Ry Rx)
  fTrackingToTransport = TRotation();
  fTrackingToTransport.RotateX(rot[0] * TMath::DegToRad());
  fTrackingToTransport.RotateY(rot[1] * TMath::DegToRad());
  fTrackingToTransport.RotateZ(rot[2] * TMath::DegToRad());
  fTransportToTracking = fTrackingToTransport.Inverse();
  return SetFieldScale(file.GetPath());
}

// The reconstruction converts radius to momentum with K * current when both
// are positive, else with pcentral / central radius; the field follows the
// same rule so that generated and reconstructed momenta agree.
bool SpectrometerTransport::SetFieldScale(const std::string& path)
{
  if (fK > 0 && fArm.current > 0)
    fRadiusToMomentum = fK * fArm.current;
  else if (fArm.pcentral > 0 && fCentralRadius > 0)
    fRadiusToMomentum = fArm.pcentral / fCentralRadius;
  else {
    ::Error("SpectrometerTransport::Init",
            "%s: the field needs \"CurveRadiusOfCentralMomentum\" (with CV.pcentral > 0) or "
            "\"K\" with CV.current > 0.",
            path.c_str());
    return false;
  }
  return true;
}

bool SpectrometerTransport::Init(const std::string& dir, const TDatime& date, const ArmSetting& arm,
                                 const AcceptanceSettings& acceptance)
{
  fArm = arm;
  fAcc = acceptance;
  fToHall = TransportToHall(arm.theta, arm.phi);
  fToTransport = fToHall.Inverse();
  if (!ReadGeometry(dir, date))
    return false;
  fFrontZ = fArm.colldist + fFrontShift;
  return true;
}

TrackAtDetector SpectrometerTransport::Transport(const TVector3& vertexHall,
                                                 const TVector3& momentumHall) const
{
  return TransportInArm(fToTransport * (vertexHall - fArm.offset), fToTransport * momentumHall);
}

// Point where the line through p along d meets the plane z = const.
static TVector3 AtZ(const TVector3& p, const TVector3& d, double z)
{
  return p + ((z - p.Z()) / d.Z()) * d;
}

TrackAtDetector SpectrometerTransport::TransportInArm(const TVector3& vertex,
                                                      const TVector3& momentum) const
{
  TrackAtDetector track;
  const double p = momentum.Mag();
  const TVector3 d = momentum.Unit();
  track.dp = p / fArm.pcentral - 1;
  if (d.Z() <= 0) {
    track.status = ETransport::kCollimator;
    return track;
  }
  track.tgTheta = d.X() / d.Z();
  track.tgPhi = d.Y() / d.Z();
  const TVector3 tg = AtZ(vertex, d, 0);
  track.tgX = tg.X();
  track.tgY = tg.Y();
  const TVector3 coll = AtZ(vertex, d, fArm.colldist);
  if (TMath::Abs(coll.X()) > fAcc.collHalfX || TMath::Abs(coll.Y()) > fAcc.collHalfY) {
    track.status = ETransport::kCollimator;
    return track;
  }
  if (TMath::Abs(track.dp) > fAcc.momentumBite) {
    track.status = ETransport::kMomentumBite;
    return track;
  }
  const TVector3 entry = AtZ(vertex, d, fFrontZ);
  if (entry.X() <= -fTopCrossing) {
    track.status = ETransport::kMagnetEdge;
    return track;
  }
  TVector3 exit, exitDir;
  double arc = 0;
  if (!Bend(entry, d, p, exit, exitDir, arc, track))
    return track;
  double drift = 0;
  ToTrackingFrame(exit, exitDir, track, drift);
  track.pathLength = (entry - vertex).Mag() + arc + drift;
  return track;
}

// In the x-z projection the particle turns counter-clockwise (from +z
// toward -x) about a centre at distance R to its left; the rear face is
// n.(P - corner) = 0 with n = (-tan a, 1).  Writing the turned position as
// centre + Rot(s) (entry - centre), the crossing solves
// alpha cos s + beta sin s = -k, taken at the smallest positive turn s.
bool SpectrometerTransport::Bend(const TVector3& a, const TVector3& d, double p, TVector3& exit,
                                 TVector3& exitDir, double& length, TrackAtDetector& track) const
{
  const double dxz = TMath::Hypot(d.X(), d.Z());
  const double radius = p * dxz / fRadiusToMomentum;
  const TVector2 t0(d.X() / dxz, d.Z() / dxz); // (x, z) direction
  const TVector2 toCentre(-t0.Y(), t0.X());
  const TVector2 centre = TVector2(a.X(), a.Z()) + radius * toCentre;
  const TVector2 r0 = -radius * toCentre;
  const TVector2 normal(-TMath::Tan(fRearAngle), 1);
  const TVector2 corner(-fTopCrossing, fFrontZ);
  const double k = normal * (centre - corner);
  const double alpha = normal.X() * r0.X() + normal.Y() * r0.Y();
  const double beta = -normal.X() * r0.Y() + normal.Y() * r0.X();
  const double rho = TMath::Hypot(alpha, beta);
  if (rho <= 0 || TMath::Abs(k) > rho) {
    track.status = ETransport::kNoExit;
    return false;
  }
  const double delta = TMath::ATan2(beta, alpha);
  const double half = TMath::ACos(-k / rho);
  double turn = TMath::TwoPi();
  for (double s : {delta - half, delta + half}) {
    s = s - TMath::TwoPi() * TMath::Floor(s / TMath::TwoPi()); // into [0, 2 pi)
    if (s > 0 && s < turn)
      turn = s;
  }
  const TVector2 pos = centre + r0.Rotate(turn);
  const TVector2 dir = t0.Rotate(turn);
  if (dir.Y() <= 0) {
    track.status = ETransport::kBackward;
    return false;
  }
  const double arc2D = radius * turn;
  exit.SetXYZ(pos.X(), a.Y() + arc2D * d.Y() / dxz, pos.Y());
  exitDir.SetXYZ(dir.X() * dxz, d.Y(), dir.Y() * dxz);
  length = arc2D / dxz;
  return true;
}

void SpectrometerTransport::ToTrackingFrame(const TVector3& exit, const TVector3& exitDir,
                                            TrackAtDetector& track, double& length) const
{
  const TVector3 pos = fTransportToTracking * (exit - fTrackingOrigin);
  const TVector3 dir = fTransportToTracking * exitDir;
  const TVector3 at0 = AtZ(pos, dir, 0);
  track.x = at0.X();
  track.y = at0.Y();
  track.theta = dir.X() / dir.Z();
  track.phi = dir.Y() / dir.Z();
  // signed: negative if the tracking origin lies inside the magnet
  length = (0 - pos.Z()) / dir.Z() * dir.Mag();
}

} // namespace Evgen
