/*
 * Combines the momentum transfer from a primary-kinematics module with the golden track's momentum
 * to get the missing quantities of each event. ReadDatabase finds both partner modules, and
 * Process reads their current results, so both must have handled the event before it runs. Values
 * stay at kBig and fOK stays false unless all inputs are there.
 */
#include "TOxSecondaryKine.h"

#include "TOxPrimaryKine.h"
#include "TOxSpectrometer.h"
#include "TOxTrack.h"
#include "TOxVarList.h"

#include "TMath.h"

ClassImp(TOxSecondaryKine);

TOxSecondaryKine::TOxSecondaryKine(const char* name, const char* description, const char* spectro,
                                   const char* primary, Double_t particleMass)
  : TOxPhysicsModule(name, description), fSpectroName(spectro), fPrimaryName(primary),
    fMX(particleMass)
{
}

TOxSecondaryKine::~TOxSecondaryKine()
{
  RemoveVariables();
}

Int_t TOxSecondaryKine::ReadDatabase(const TDatime&)
{
  fSpectro = dynamic_cast<TOxSpectrometer*>(LookupModule(fSpectroName, "TOxSpectrometer"));
  fPrimary = dynamic_cast<TOxPrimaryKine*>(LookupModule(fPrimaryName, "TOxPrimaryKine"));
  // Both lookups are done before either is tested, so one pass reports both names if both are
  // wrong.
  if (!fSpectro)
    Error(Here("ReadDatabase"), "No spectrometer named \"%s\".", fSpectroName.Data());
  if (!fPrimary)
    Error(Here("ReadDatabase"), "No primary kinematics named \"%s\".", fPrimaryName.Data());
  // The mass enters Process only as its square, where a wrong sign would go unnoticed.
  if (fMX < 0) {
    Error(Here("ReadDatabase"), "Particle mass %g GeV must not be negative.", fMX);
    return kInitError;
  }
  return (fSpectro && fPrimary) ? kOK : kInitError;
}

Int_t TOxSecondaryKine::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"Emiss",   "Missing energy nu + M_target - E (GeV)", "fEmiss"},
    {"pmiss",   "Missing momentum |q - p| (GeV)",          "fPmissMag"},
    {"pmiss_x", "Missing momentum x, hall (GeV)",          "fPmiss.fX"},
    {"pmiss_y", "Missing momentum y, hall (GeV)",          "fPmiss.fY"},
    {"pmiss_z", "Missing momentum z, hall (GeV)",          "fPmiss.fZ"},
    {"Mmiss2",  "Missing mass squared (GeV^2)",            "fMmiss2"},
    {"Mmiss",   "Missing mass (GeV)",                      "fMmiss"},
    {"E",       "Energy of the detected particle (GeV)",   "fE"},
    {"th_xq",   "Angle between the particle and q (rad)",  "fThetaXq"},
    {"ok",      "Kinematics computed",                     "fOK"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxSecondaryKine::Clear(Option_t* opt)
{
  TOxPhysicsModule::Clear(opt);
  fPmiss.SetXYZ(kBig, kBig, kBig);
  fPmissMag = fEmiss = fMmiss2 = fMmiss = fE = fThetaXq = kBig;
  fOK = kFALSE;
}

Int_t TOxSecondaryKine::Process(const TOxEvData&)
{
  Clear();
  if (!IsOK() || !fSpectro || !fPrimary)
    return -1;
  const TOxTrack* track = fSpectro->GetGoldenTrack();
  // An event without a track, primary kinematics or a reconstructed momentum is no error: it
  // returns 0 with fOK false, while -1 is kept for a module that is not set up.
  if (!track || !fPrimary->HasKinematics() || IsBig(track->GetP()))
    return 0;
  const TVector3& p = track->GetPvect();
  const TVector3& q = fPrimary->GetQ();
  fE = TMath::Sqrt(p.Mag2() + fMX * fMX);
  fPmiss = q - p;
  fPmissMag = fPmiss.Mag();
  fEmiss = fPrimary->GetNu() + fPrimary->GetTargetMass() - fE;
  fMmiss2 = fEmiss * fEmiss - fPmiss.Mag2();
  // Emiss = 0.5 and pmiss = 0.3 give Mmiss2 = 0.16 and Mmiss = 0.4. Swapped, they give -0.16:
  // Mmiss stays kBig while Mmiss2 keeps its sign and fOK still becomes true.
  fMmiss = fMmiss2 >= 0 ? TMath::Sqrt(fMmiss2) : kBig;
  fThetaXq = p.Angle(q);
  fOK = kTRUE;
  return 0;
}
