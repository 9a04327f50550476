/*
 * Draws a vertex, a scattered electron and a centre-of-mass direction, and solves the two-body
 * kinematics for the proton. Generate supplies random input and CentralProton the nominal one;
 * both go through Solve, so the central direction and the events follow the same formulas. The
 * methods are const and take the random generator from the caller, so no state is carried between
 * events.
 */
#include "Reaction.h"

#include "ArmFrame.h"

#include "TMath.h"
#include "TRandom.h"

namespace Evgen {

const char* ReactionName(EReaction r)
{
  return r == EReaction::kElastic ? "elastic" : "pi0";
}

// The match is exact and case-sensitive; r keeps its value when the name is unknown.
bool ReactionFromName(const std::string& name, EReaction& r)
{
  if (name == "pi0")
    r = EReaction::kPi0;
  else if (name == "elastic")
    r = EReaction::kElastic;
  else
    return false;
  return true;
}

// Momentum of either daughter in the rest frame of a parent of mass m
// decaying into masses m1 and m2 (GeV); 0 at or below threshold.
static double TwoBodyMomentum(double m, double m1, double m2)
{
  // For m = 1.232, m1 = 0.938 and m2 = 0.135 the product is about 0.320, which gives a momentum of
  // about 0.23 GeV.
  const double a = (m * m - (m1 + m2) * (m1 + m2)) * (m * m - (m1 - m2) * (m1 - m2));
  return a > 0 ? TMath::Sqrt(a) / (2 * m) : 0;
}

TVector3 Reaction::DrawVertex(TRandom& rng) const
{
  return TVector3(rng.Gaus(0, fSet.beamSpotSigma), rng.Gaus(0, fSet.beamSpotSigma),
                  rng.Uniform(-fSet.targetHalfLength, fSet.targetHalfLength));
}

// Flat in the left arm's transport slopes and momentum bite.
TVector3 Reaction::DrawElectron(TRandom& rng) const
{
  const double dxdz = rng.Uniform(-fSet.leftVertSlope, fSet.leftVertSlope);
  const double dydz = rng.Uniform(-fSet.leftHorSlope, fSet.leftHorSlope);
  // Because the direction is a unit vector, p is the full momentum and not its component along the
  // arm axis.
  const double p = fSet.leftP * (1 + rng.Uniform(-fSet.leftBite, fSet.leftBite));
  const TVector3 dir = TransportToHall(fSet.leftTheta, 0) * TVector3(dxdz, dydz, 1).Unit();
  return p * dir;
}

bool Reaction::Generate(TRandom& rng, ReactionEvent& ev) const
{
  const TVector3 vertex = DrawVertex(rng);
  const TVector3 electron = DrawElectron(rng);
  // Flat in cos(theta) and phi means isotropic in the rest frame. An elastic reaction ignores this
  // direction.
  const double cost = rng.Uniform(-1, 1);
  const double phi = rng.Uniform(0, TMath::TwoPi());
  const double sint = TMath::Sqrt(1 - cost * cost);
  const TVector3 cmDir(sint * TMath::Cos(phi), sint * TMath::Sin(phi), cost);
  return Solve(vertex, electron, cmDir, ev);
}

// Electrons are massless at these energies (m_e/E < 1e-3 changes nothing
// the detectors resolve); the beam runs along hall z.
bool Reaction::Solve(const TVector3& vertex, const TVector3& electron, const TVector3& cmDirection,
                     ReactionEvent& ev) const
{
  const double E = fSet.beamEnergy;
  ev.vertex = vertex;
  ev.beam.SetXYZT(0, 0, E, E);
  ev.target.SetXYZT(0, 0, 0, kProtonMass);
  const TVector3 dir = electron.Unit();
  if (fSet.type == EReaction::kElastic) {
    // The scattering angle alone fixes the elastic energy, so the length of the electron argument
    // is unused. With E twice the proton mass and dir.Z() = 0.5 the divisor is 1 + 2 * 0.5 = 2,
    // and the electron keeps half the beam energy.
    const double eprime = E / (1 + E / kProtonMass * (1 - dir.Z()));
    ev.electron.SetVectM(eprime * dir, 0);
    ev.proton = ev.beam + ev.target - ev.electron;
  } else {
    ev.electron.SetVectM(electron, 0);
    const TLorentzVector hadrons = ev.beam + ev.target - ev.electron;
    // Too little energy for the final state, the exact threshold included. By then ev has its
    // vertex, beam, target and electron, but the remaining fields are stale, so callers must check
    // the result.
    if (hadrons.M2() <= 0 || hadrons.M() <= kProtonMass + MissingMass())
      return false;
    const double pstar = TwoBodyMomentum(hadrons.M(), kProtonMass, MissingMass());
    ev.proton.SetVectM(pstar * cmDirection.Unit(), kProtonMass);
    ev.proton.Boost(hadrons.BoostVector());
  }
  // Taken from four-momentum conservation: the undetected particle for pi0, zero up to rounding
  // for elastic.
  ev.missing = ev.beam + ev.target - ev.electron - ev.proton;
  const TLorentzVector hadrons = ev.beam + ev.target - ev.electron;
  ev.W = hadrons.M();
  ev.Q2 = -(ev.beam - ev.electron).M2();
  return true;
}

// The target is at rest, so the hadrons move along q; a proton emitted along q in their rest frame
// keeps that direction after the boost. Returns a zero vector when the central setting is below
// threshold.
TVector3 Reaction::CentralProton() const
{
  const TVector3 electron = fSet.leftP * (TransportToHall(fSet.leftTheta, 0) * TVector3(0, 0, 1));
  const TVector3 q = TVector3(0, 0, fSet.beamEnergy) - electron;
  ReactionEvent ev;
  if (!Solve(TVector3(), electron, q.Unit(), ev))
    return TVector3();
  return ev.proton.Vect();
}

} // namespace Evgen
