#ifndef Ox_tests_spectrometer_ForwardTracer_h
#define Ox_tests_spectrometer_ForwardTracer_h

/// Forward trajectory of a charged particle through a wedge dipole (test
/// helper, independent of the optics code): a straight line from the vertex
/// to the front face, a circular arc in the bend plane (transport x-z) with
/// constant dy/ds inside the field, and a straight line from the rear face
/// to the tracking plane.  Transport frame, metres, GeV, radians.

#include "TMath.h"
#include "TVector3.h"

#include <cmath>

/// Uniform field between the front face z = frontZ and the rear face that
/// leans back by rearAngle about the line x = cornerX on the front face.
struct WedgeMagnet {
  double frontZ;    // m
  double cornerX;   // m
  double rearAngle; // rad
  double pPerpPerR; // transverse momentum per bending radius (GeV/m)
};

/// The tracking frame: origin in the transport frame, rotated about y.
struct TrackingPlane {
  TVector3 origin; // m
  double angleY;   // rad, rotation of its axes about transport y
  TVector3 Ex() const { return {std::cos(angleY), 0, -std::sin(angleY)}; }
  TVector3 Ey() const { return {0, 1, 0}; }
  TVector3 Ez() const { return {std::sin(angleY), 0, std::cos(angleY)}; }
};

/// A particle leaving the vertex at angle alpha from z in the x-z plane
/// (dx/dz = tan alpha), with dy/ds = pitch along its bend-plane length s;
/// it bends toward -x.
struct Particle {
  TVector3 vertex; // m
  double alpha;    // rad
  double pitch;    // dy/ds
  double pPerp;    // momentum in the bend plane (GeV)
};

struct Trajectory {
  bool ok = false;
  TVector3 entry, exit, atTracking;                                // m
  TVector3 momentum;                                               // GeV, at the vertex
  double pathLength = 0;                                           // m, vertex to tracking plane
  double x = 0, y = 0, theta = 0, phi = 0;                         // tracking frame
  double targetX = 0, targetY = 0, targetTheta = 0, targetPhi = 0; // transport z = 0
};

inline Trajectory Trace(const WedgeMagnet& m, const TrackingPlane& plane, const Particle& p)
{
  Trajectory t;
  const double R = p.pPerp / m.pPerpPerR;
  const double ca = std::cos(p.alpha), sa = std::sin(p.alpha);
  // straight to the front face
  const double s1 = (m.frontZ - p.vertex.Z()) / ca;
  t.entry = TVector3(p.vertex.X() + s1 * sa, p.vertex.Y() + s1 * p.pitch, m.frontZ);
  // the arc: direction angle psi(s) = alpha - s/R from z toward +x
  auto onArc = [&](double s) {
    const double psi = p.alpha - s / R;
    return TVector3(t.entry.X() + R * (std::cos(psi) - ca), t.entry.Y() + p.pitch * s,
                    t.entry.Z() + R * (sa - std::sin(psi)));
  };
  auto beyondRear = [&](double s) {
    const TVector3 q = onArc(s);
    return (q.Z() - m.frontZ) - std::tan(m.rearAngle) * (q.X() - m.cornerX);
  };
  double lo = 0, hi = 0;
  for (double s = 0; s < TMath::Pi() * R; s += 0.001 * R) {
    if (beyondRear(s) > 0) {
      hi = s;
      break;
    }
    lo = s;
  }
  if (hi == 0)
    return t;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (beyondRear(mid) > 0 ? hi : lo) = mid;
  }
  const double s2 = 0.5 * (lo + hi);
  t.exit = onArc(s2);
  const double psiB = p.alpha - s2 / R;
  const TVector3 d(std::sin(psiB), p.pitch, std::cos(psiB));
  // straight to the tracking plane
  const double u = plane.Ez().Dot(plane.origin - t.exit) / plane.Ez().Dot(d);
  t.atTracking = t.exit + u * d;
  const TVector3 rel = t.atTracking - plane.origin;
  t.x = rel.Dot(plane.Ex());
  t.y = rel.Dot(plane.Ey());
  t.theta = d.Dot(plane.Ex()) / d.Dot(plane.Ez());
  t.phi = d.Dot(plane.Ey()) / d.Dot(plane.Ez());

  const double stretch = std::sqrt(1 + p.pitch * p.pitch); // 3D length per bend-plane length
  t.pathLength = (s1 + s2) * stretch + u * d.Mag();
  t.momentum = p.pPerp * TVector3(sa, p.pitch, ca);
  t.targetTheta = sa / ca;
  t.targetPhi = p.pitch / ca;
  t.targetX = p.vertex.X() - p.vertex.Z() * t.targetTheta;
  t.targetY = p.vertex.Y() - p.vertex.Z() * t.targetPhi;
  t.ok = true;
  return t;
}

/// Hall placement of the transport frame after the framework's convention:
/// z along the central ray at theta0 from the beam toward hall +x, x down,
/// y = z cross x; origin at offset (m) in the hall.
struct HallPlacement {
  double theta0;   // rad
  TVector3 offset; // m
  TVector3 Axis(int i) const
  {
    const double c = std::cos(theta0), s = std::sin(theta0);
    return i == 0 ? TVector3(0, -1, 0) : i == 1 ? TVector3(c, 0, -s) : TVector3(s, 0, c);
  }
  TVector3 DirToHall(const TVector3& v) const
  {
    return v.X() * Axis(0) + v.Y() * Axis(1) + v.Z() * Axis(2);
  }
  TVector3 PosToHall(const TVector3& v) const { return DirToHall(v) + offset; }
  TVector3 DirToTransport(const TVector3& h) const
  {
    return TVector3(h.Dot(Axis(0)), h.Dot(Axis(1)), h.Dot(Axis(2)));
  }
  TVector3 PosToTransport(const TVector3& h) const { return DirToTransport(h - offset); }
};

/// The geometry of the fixture files in tests/data/spectrometer.
namespace fixture {
constexpr double kTheta0 = 30 * TMath::Pi() / 180; // CV.theta
constexpr double kPcentral = 1.0;                  // CV.pcentral (GeV)
constexpr double kCollDist = 1.0;                  // CV.colldist (m)
inline TVector3 Offset()
{
  return {0.001, -0.002, 0.003};
} // CV.off_x/y/z
constexpr double kCurrent = 400;
constexpr double kK = 0.00125;       // GeV/m per A
constexpr double kFrontShift = 0.2;  // m
constexpr double kTopCrossing = 2.0; // m
constexpr double kRearAngle = 30 * TMath::Pi() / 180;
inline WedgeMagnet Magnet()
{
  return {kCollDist + kFrontShift, -kTopCrossing, kRearAngle, kK * kCurrent};
}
inline TrackingPlane Tracking()
{
  return {TVector3(-0.7679491924311228, 0, 3.0660254037844386), -30 * TMath::Pi() / 180};
}
inline HallPlacement Hall()
{
  return {kTheta0, Offset()};
}
} // namespace fixture

#endif
