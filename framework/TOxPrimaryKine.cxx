/*
 * Computes electron scattering kinematics from one track and the beam. ReadDatabase resolves the
 * two modules by name, and Process uses them in each event, so both must have been found before.
 * Process starts by setting all results to kBig and fOK to false, which is what remains when it
 * returns early. The results are members that DefineVariables publishes by name.
 */
#include "TOxPrimaryKine.h"

#include "TOxBeam.h"
#include "TOxTrack.h"
#include "TOxTrackingModule.h"
#include "TOxVarList.h"

#include "TMath.h"

ClassImp(TOxPrimaryKine);

TOxPrimaryKine::TOxPrimaryKine(const char* name, const char* description, const char* spectro,
                               const char* beam, Double_t targetMass)
  : TOxPhysicsModule(name, description), fTrackName(spectro), fBeamName(beam), fMA(targetMass)
{
}

TOxPrimaryKine::~TOxPrimaryKine()
{
  // The published variables refer to members of this object, so they are removed while those
  // members still exist.
  RemoveVariables();
}

Int_t TOxPrimaryKine::ReadDatabase(const TDatime&)
{
  // A module of the wrong type gives null just as a missing one does. Both lookups are made and
  // reported before returning, so one run shows both problems.
  fTrackModule = dynamic_cast<TOxTrackingModule*>(LookupModule(fTrackName));
  fBeam = dynamic_cast<TOxBeam*>(LookupModule(fBeamName, "TOxBeam"));
  if (!fTrackModule)
    Error(Here("ReadDatabase"), "No tracking module named \"%s\".", fTrackName.Data());
  if (!fBeam)
    Error(Here("ReadDatabase"), "No beam named \"%s\".", fBeamName.Data());
  // Written as a negation so that NaN is refused along with 0, the default; the mass is a divisor
  // in Bjorken x.
  if (!(fMA > 0)) {
    Error(Here("ReadDatabase"), "Target mass %g GeV must be positive.", fMA);
    return kInitError;
  }
  return (fTrackModule && fBeam) ? kOK : kInitError;
}

Int_t TOxPrimaryKine::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"Q2",    "Four-momentum transfer squared (GeV^2)", "fQ2"},
    {"nu",    "Energy transfer (GeV)",                  "fNu"},
    {"W2",    "Invariant mass squared (GeV^2)",         "fW2"},
    {"W",     "Invariant mass (GeV)",                   "fW"},
    {"x_bj",  "Bjorken x",                              "fXbj"},
    {"angle", "Scattering angle (rad)",                 "fScatAngle"},
    {"q3m",   "Magnitude of q (GeV)",                   "fQ3mag"},
    {"q_x",   "q x, hall (GeV)",                        "fQ.fX"},
    {"q_y",   "q y, hall (GeV)",                        "fQ.fY"},
    {"q_z",   "q z, hall (GeV)",                        "fQ.fZ"},
    {"th_q",  "Polar angle of q (rad)",                 "fThetaQ"},
    {"ph_q",  "Azimuth of q (rad)",                     "fPhiQ"},
    {"ok",    "Kinematics computed",                    "fOK"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxPrimaryKine::Clear(Option_t* opt)
{
  TOxPhysicsModule::Clear(opt);
  fQ.SetXYZ(kBig, kBig, kBig);
  fQ3mag = fQ2 = fNu = fW2 = fW = fXbj = fScatAngle = fThetaQ = fPhiQ = kBig;
  fOK = kFALSE;
}

Int_t TOxPrimaryKine::Process(const TOxEvData&)
{
  Clear();
  if (!IsOK() || !fTrackModule || !fBeam)
    return -1;
  const TOxTrack* track = fTrackModule->GetTrack();
  const Double_t E = fBeam->GetEnergy();
  // Without a usable track or beam energy the event is skipped, not failed: the return is 0 and
  // fOK stays false. An energy above the mass also keeps the square root for the beam momentum
  // real.
  if (!track || !(E > kElectronMass) || IsBig(track->GetP()))
    return 0;
  const Double_t m = kElectronMass;
  const TVector3 k = fBeam->GetBeamDir().Unit() * TMath::Sqrt(E * E - m * m);
  const TVector3& kp = track->GetPvect();
  const Double_t Ep = TMath::Sqrt(kp.Mag2() + m * m);
  fQ = k - kp;
  fQ3mag = fQ.Mag();
  fNu = E - Ep;
  fQ2 = fQ.Mag2() - fNu * fNu;
  // For mass 0.938, nu = 2 and Q2 = 1 this gives 0.880 + 3.752 - 1 = 3.632, so W is about 1.906
  // and x is 1 / 3.752, about 0.267.
  fW2 = fMA * fMA + 2 * fMA * fNu - fQ2;
  // W and x can each be kBig while fOK is true, so their users must test them separately.
  fW = fW2 >= 0 ? TMath::Sqrt(fW2) : kBig;
  fXbj = fNu != 0 ? fQ2 / (2 * fMA * fNu) : kBig;
  fScatAngle = k.Angle(kp);
  fThetaQ = fQ.Theta();
  fPhiQ = fQ.Phi();
  fOK = kTRUE;
  return 0;
}
