/*
 * Corrects a spectrometer's golden track with the reaction point of a vertex module and publishes
 * the result. ReadDatabase has to find both modules before Process can do anything. Process first
 * clears the previous event's results, so an event without a usable track or vertex keeps kBig in
 * the variables and fOK false.
 */
#include "TOxExtTarCor.h"

#include "TOxSpectrometer.h"
#include "TOxVarList.h"
#include "TOxVertexModule.h"

ClassImp(TOxExtTarCor);

TOxExtTarCor::TOxExtTarCor(const char* name, const char* description, const char* spectro,
                           const char* vertex)
  : TOxPhysicsModule(name, description), fSpectroName(spectro), fVertexName(vertex)
{
}

TOxExtTarCor::~TOxExtTarCor()
{
  RemoveVariables();
}

Int_t TOxExtTarCor::ReadDatabase(const TDatime& date)
{
  fSpectro = dynamic_cast<TOxSpectrometer*>(LookupModule(fSpectroName, "TOxSpectrometer"));
  fVertexModule = dynamic_cast<TOxVertexModule*>(LookupModule(fVertexName));
  // Both lookups are tested before returning, so two wrong names are both reported in one go.
  if (!fSpectro)
    Error(Here("ReadDatabase"), "No spectrometer named \"%s\".", fSpectroName.Data());
  if (!fVertexModule)
    Error(Here("ReadDatabase"), "No vertex module named \"%s\".", fVertexName.Data());
  if (!fSpectro || !fVertexModule)
    return kInitError;
  const DBRequest request[] = {
    {"th_corr", &fThCorr, kDouble, 0, kFALSE, 0, "change of dx/dz per m of target x"},
    {"dp_corr", &fDpCorr, kDouble, 0, kFALSE, 0, "change of dp per m of target x"},
    {nullptr, nullptr}};
  return ReadDBRequest(date, request, "ReadDatabase");
}

Int_t TOxExtTarCor::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"x_tg", "Target x of the track from the reaction point (m)", "fXtg"},
    {"p",    "Corrected momentum (GeV)",           "fP"},
    {"dp",   "Corrected relative momentum deviation", "fDp"},
    {"th",   "Corrected target dx/dz",             "fTh"},
    {"ph",   "Target dy/dz",                       "fPh"},
    {"px",   "Corrected momentum x, hall (GeV)",   "fPx"},
    {"py",   "Corrected momentum y, hall (GeV)",   "fPy"},
    {"pz",   "Corrected momentum z, hall (GeV)",   "fPz"},
    {"ok",   "The track was corrected",            "fOK"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxExtTarCor::Clear(Option_t* opt)
{
  TOxPhysicsModule::Clear(opt);
  fTrk = nullptr;
  fTrkIfo.Clear();
  fXtg = fP = fDp = fTh = fPh = fPx = fPy = fPz = kBig;
  fOK = kFALSE;
}

Int_t TOxExtTarCor::Process(const TOxEvData&)
{
  Clear();
  if (!IsOK() || !fSpectro || !fVertexModule)
    return -1;
  const TOxTrack* track = fSpectro->GetGoldenTrack();
  // An event lacking a track, a vertex, a slope or a momentum deviation is an ordinary one without
  // result and returns 0; -1 is for a module that is not ready.
  if (!track || !fVertexModule->HasVertex() || IsBig(track->GetTTheta()) || IsBig(track->GetDp()))
    return 0;
  // where the track, followed back to the reaction point, has its target x
  const TVector3 v = fSpectro->GetToTraRot() * fVertexModule->GetVertex();
  // Follows the track in a straight line from the reaction point to z = 0, using the uncorrected
  // slope. With v.X() = 0.002, v.Z() = 0.05 and a slope of 0.02, fXtg is 0.002 - 0.001 = 0.001 m.
  fXtg = v.X() - v.Z() * track->GetTTheta();
  fTh = track->GetTTheta() + fThCorr * fXtg;
  fPh = track->GetTPhi();
  fDp = track->GetDp() + fDpCorr * fXtg;
  // Needs the corrected fDp: a central momentum of 2 GeV and fDp = 0.01 give 2.02 GeV.
  fP = fSpectro->GetPcentral() * (1 + fDp);
  TVector3 pvect;
  fSpectro->TransportToLab(fP, fTh, fPh, pvect);
  fPx = pvect.X();
  fPy = pvect.Y();
  fPz = pvect.Z();
  // Starting from the whole track keeps what is not set below, and the corrections go into this
  // module's own object, not the spectrometer's track.
  fCorrected = *track;
  fCorrected.SetTarget(fXtg, track->GetTY(), fTh, fPh);
  fCorrected.SetDp(fDp);
  fCorrected.SetMomentum(fP);
  fCorrected.SetPvect(pvect);
  fCorrected.SetVertex(fVertexModule->GetVertex());
  fTrk = &fCorrected;
  fTrkIfo = fCorrected;
  fOK = kTRUE;
  return 0;
}
