/*
 * Turns one KineEvent into a yes/no decision and a set of derived quantities, without keeping any
 * state between calls. PassesCuts starts with the cheaper trigger and count test, which can also
 * be called alone. ComputeKinematics applies no cuts itself, and the window functions expect the
 * converted time it puts in ct7.
 */
#include "KineEvent.h"

#include <cmath>

namespace KineCount {

namespace {
constexpr double kBeamEnergy = 1.195;      // beam energy and momentum along +z
constexpr double kProtonMassSq = 0.879844; // 0.938^2
constexpr double kTwiceProtonMass = 1.876; // 2 x 0.938
constexpr double kInitialEnergy = 2.133;   // 1.195 + 0.938
constexpr double kTdcOffset = 770, kTdcScale = 0.5;
constexpr double kDegPerRad = 57.29579143313326;

// The value cut towards zero as (int) does; a value that no int holds
// (the framework's 1e38 for "no value", NaN) gives the fallback.
int TruncateToInt(double value, int fallback)
{
  // Written as a negated range test so that NaN, which fails both comparisons, also takes the
  // fallback.
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return fallback;
  return static_cast<int>(value);
}
} // namespace

bool PassesTriggerAndCounts(const KineEvent& e)
{
  if (!(TruncateToInt(e.evtypebits, 0) & 0x20))
    return false;
  // The fallback is -1 so that a missing count can never pass as one track.
  return TruncateToInt(e.nL, -1) == 1 && TruncateToInt(e.nCV, -1) == 1;
}

bool PassesCuts(const KineEvent& e)
{
  if (!PassesTriggerAndCounts(e))
    return false;
  // For y = 0 the band centre is 0.21, so ph must lie between -0.02 and 0.04.
  const double phBand = (e.y + 0.5) * 0.42;
  if (!(phBand - 0.23 < e.ph && e.ph < phBand - 0.17))
    return false;
  return (e.x + 1) * 0.3875 - 0.5 < e.th && e.th < (e.x + 1.5) * 0.3875 - 0.5;
}

Kinematics ComputeKinematics(const KineEvent& e)
{
  Kinematics k;
  // A t7 of 830 becomes (830 - 770) * 0.5 = 30, inside the signal window.
  k.ct7 = (e.t7 - kTdcOffset) * kTdcScale;
  k.ct6 = (e.t6 - kTdcOffset) * kTdcScale;
  k.EL = std::sqrt(e.pL * e.pL);
  k.EB = std::sqrt(e.pB * e.pB + kProtonMassSq);
  k.nu = kBeamEnergy - k.EL;
  k.qx = -e.pLx;
  k.qy = -e.pLy;
  k.qz = kBeamEnergy - e.pLz;
  k.q2 = k.qx * k.qx + k.qy * k.qy + k.qz * k.qz;
  k.q = std::sqrt(k.q2);
  k.W = std::sqrt(k.nu * k.nu - k.q2 + kTwiceProtonMass * k.nu + kProtonMassSq);
  if (std::isnan(k.W))
    k.W = kNoValue;
  k.Emiss = kInitialEnergy - k.EB - k.EL;
  const double dx = k.qx - e.pBx, dy = k.qy - e.pBy, dz = k.qz - e.pBz;
  k.pmiss = std::sqrt(dx * dx + dy * dy + dz * dz);
  k.MM2 = k.Emiss * k.Emiss - k.pmiss * k.pmiss;
  k.MM = k.MM2 >= 0 ? std::sqrt(k.MM2) : kNoValue;
  // Law of cosines on q, pB and pmiss. A zero q or pB makes c infinite or NaN, which fails the
  // test below and yields kNoValue, as does c of exactly 1 or -1.
  const double c = (k.q2 + e.pB * e.pB - k.pmiss * k.pmiss) / (2 * k.q * e.pB);
  k.thetapq = std::abs(c) < 1 ? std::acos(c) * kDegPerRad : kNoValue;
  return k;
}

bool InSignalWindow(double ct7)
{
  return 25 < ct7 && ct7 < 40;
}

bool InBackgroundWindow(double ct7)
{
  return 5 < ct7 && ct7 < 20;
}

} // namespace KineCount
