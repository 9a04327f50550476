#ifndef Corvane_KineEvent_h
#define Corvane_KineEvent_h

/// One entry of a physics replay as kinecount sees it (the first value of
/// each variable it reads), the acceptance cuts, and the reaction's
/// kinematics for a 1.195 GeV beam on a proton at rest.  Energies, momenta
/// and masses in GeV; coincidence times in the TDC's units until converted.

namespace KineCount {

struct KineEvent {
  double t7 = 0, t6 = 0;                    // coincidence-time TDC values
  double evtypebits = 0;                    // trigger bit pattern
  double nL = 0, nCV = 0;                   // track counts of the left and Corvane arms
  double pL = 0, pLx = 0, pLy = 0, pLz = 0; // left-arm track momentum
  double pB = 0, pBx = 0, pBy = 0, pBz = 0; // Corvane track momentum
  double x = 0, y = 0, th = 0, ph = 0;      // Corvane track position (m) and slopes
};

/// Marker of a mass or an angle that cannot be computed (it lands in the
/// underflow of every histogram).
constexpr double kNoValue = -123456;

struct Kinematics {
  double ct7 = 0, ct6 = 0;                      // coincidence times
  double EL = 0, EB = 0;                        // left-arm and Corvane particle energies
  double nu = 0;                                // energy transfer
  double qx = 0, qy = 0, qz = 0, q2 = 0, q = 0; // momentum transfer and |q|^2, |q|
  double W = 0;                                 // invariant mass, kNoValue when not a number
  double Emiss = 0, pmiss = 0, MM2 = 0, MM = 0; // missing energy, momentum, mass^2, mass
  double thetapq = 0;                           // angle between q and the Corvane particle (deg)
};

/// Trigger bit 0x20, exactly one track in each arm and the Corvane
/// acceptance band in (y, ph) and (x, th); every comparison strict.
bool PassesCuts(const KineEvent& event);
/// The first two of them: trigger bit 0x20 and one track in each arm.
bool PassesTriggerAndCounts(const KineEvent& event);

Kinematics ComputeKinematics(const KineEvent& event);

/// Coincidence windows of ct7, both open intervals.
bool InSignalWindow(double ct7);
bool InBackgroundWindow(double ct7);

} // namespace KineCount

#endif
