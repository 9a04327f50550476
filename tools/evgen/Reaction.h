#ifndef Evgen_Reaction_h
#define Evgen_Reaction_h

/// The physics of a generated event: an electron beam on a proton target,
/// p(e,e'p)X with X a pi0 (default) or nothing (elastic scattering).  The
/// electron is drawn inside the left arm's acceptance, the proton follows
/// from exact two-body kinematics.  Owned by the event generator; it knows
/// nothing of the detectors.

#include "TLorentzVector.h"
#include "TVector3.h"

#include <string>

class TRandom;

namespace Evgen {

enum class EReaction { kPi0 = 0, kElastic = 1 };

/// Name used on the command line and in the truth file ("pi0", "elastic").
const char* ReactionName(EReaction r);
/// False when the name is not a reaction.
bool ReactionFromName(const std::string& name, EReaction& r);

struct ReactionSettings {
  EReaction type = EReaction::kPi0;
  double beamEnergy = 1.195;      // beam energy (GeV)
  double targetHalfLength = 0.05; // target extends over hall z in +-this (m)
  double beamSpotSigma = 1e-3;    // Gaussian beam spot in hall x and y (m)
  double leftTheta = 0;           // left-arm central angle (rad)
  double leftP = 1;               // left-arm central momentum (GeV)
  double leftVertSlope = 0.06;    // left-arm acceptance, |dx/dz| in its transport frame
  double leftHorSlope = 0.03;     // left-arm acceptance, |dy/dz|
  double leftBite = 0.045;        // left-arm momentum bite, |dp/p|
};

/// One reaction; all four-vectors in the hall frame (GeV), vertex in m.
struct ReactionEvent {
  TLorentzVector beam;
  TLorentzVector target;
  TLorentzVector electron; // scattered electron
  TLorentzVector proton;
  TLorentzVector missing; // X = beam + target - electron - proton
  TVector3 vertex;
  double W = 0;  // invariant mass of the hadronic system (GeV)
  double Q2 = 0; // four-momentum transfer squared (GeV^2)
};

class Reaction {
public:
  static constexpr double kProtonMass = 0.938272; // GeV
  static constexpr double kPi0Mass = 0.1349768;   // GeV

  explicit Reaction(const ReactionSettings& settings) : fSet(settings) {}

  /// Draws one reaction.  False (ev partly filled) when the drawn electron
  /// leaves the hadronic system below the threshold of X.
  bool Generate(TRandom& rng, ReactionEvent& ev) const;
  /// The reaction for a given vertex, electron momentum (hall) and proton
  /// direction in the rest frame of the hadronic system; false below
  /// threshold.  Generate draws these inputs; tests give them.
  bool Solve(const TVector3& vertex, const TVector3& electron, const TVector3& cmDirection,
             ReactionEvent& ev) const;
  /// Momentum vector (hall, GeV) of the proton for the central electron of
  /// the left arm with the proton along q: the central ray of an arm set
  /// for this reaction.
  TVector3 CentralProton() const;

  double MissingMass() const { return fSet.type == EReaction::kPi0 ? kPi0Mass : 0; }
  const ReactionSettings& GetSettings() const { return fSet; }

private:
  TVector3 DrawElectron(TRandom& rng) const;
  TVector3 DrawVertex(TRandom& rng) const;

  ReactionSettings fSet;
};

} // namespace Evgen

#endif
