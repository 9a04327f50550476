/*
 * Takes over the golden track of a spectrometer in each event and publishes its quantities as
 * variables. ReadDatabase only looks up the spectrometer by name and reads no parameters. Process
 * clears first, so an event without a golden track returns 0 and shows index -1 and kBig.
 */
#include "TOxGoldenTrack.h"

#include "TOxSpectrometer.h"
#include "TOxTrack.h"
#include "TOxVarList.h"

#include "TClonesArray.h"

ClassImp(TOxGoldenTrack);

TOxGoldenTrack::TOxGoldenTrack(const char* name, const char* description, const char* spectro)
  : TOxPhysicsModule(name, description), fSpectroName(spectro)
{
}

TOxGoldenTrack::~TOxGoldenTrack()
{
  RemoveVariables(); // the variables point into this object
}

Int_t TOxGoldenTrack::ReadDatabase(const TDatime&)
{
  // A module that has this name but is not a TOxSpectrometer also gives null and is reported as
  // not found.
  fSpectro = dynamic_cast<TOxSpectrometer*>(LookupModule(fSpectroName, "TOxSpectrometer"));
  if (!fSpectro) {
    Error(Here("ReadDatabase"), "No spectrometer named \"%s\".", fSpectroName.Data());
    return kInitError;
  }
  return kOK;
}

Int_t TOxGoldenTrack::DefineVariables(EMode mode)
{
  // A repeated define succeeds without registering the names again; other modes go through and
  // reset fVarsDefined, after which defining works anew.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"index", "Index of the golden track, -1 none", "fIndex"},
    {"p",     "Momentum (GeV)",                    "fP"},
    {"dp",    "Relative momentum deviation",       "fDp"},
    {"x",     "Target x, transport frame (m)",     "fX"},
    {"y",     "Target y, transport frame (m)",     "fY"},
    {"th",    "Target dx/dz, transport frame",     "fTh"},
    {"ph",    "Target dy/dz, transport frame",     "fPh"},
    {"px",    "Momentum x, hall (GeV)",            "fPx"},
    {"py",    "Momentum y, hall (GeV)",            "fPy"},
    {"pz",    "Momentum z, hall (GeV)",            "fPz"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxGoldenTrack::Clear(Option_t* opt)
{
  TOxPhysicsModule::Clear(opt);
  fTrk = nullptr;
  fTrkIfo.Clear();
  fIndex = -1;
  fP = fDp = fX = fY = fTh = fPh = kBig;
  fPx = fPy = fPz = kBig;
}

Int_t TOxGoldenTrack::Process(const TOxEvData&)
{
  Clear();
  if (!fSpectro || !IsOK())
    return -1;
  TOxTrack* golden = fSpectro->GetGoldenTrack();
  if (!golden)
    return 0;
  // fTrk points to the spectrometer's own track, so it must not be used once that track is gone,
  // while the numbers below are kept in this module.
  fTrk = golden;
  fTrkIfo = *golden;
  fIndex = fSpectro->GetTracks()->IndexOf(golden);
  fP = golden->GetP();
  fDp = golden->GetDp();
  fX = golden->GetTX();
  fY = golden->GetTY();
  fTh = golden->GetTTheta();
  fPh = golden->GetTPhi();
  fPx = golden->GetLabPx();
  fPy = golden->GetLabPy();
  fPz = golden->GetLabPz();
  return 0;
}
