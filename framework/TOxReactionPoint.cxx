/*
 * Solves for the closest approach of two straight lines, the golden track and the beam, and keeps
 * the point on the beam's side. ReadDatabase resolves both module names to pointers that Process
 * uses for each event, so the spectrometer must have picked its golden track before Process runs.
 * fVertexOK tells a found point from the kBig filler left by Clear.
 */
#include "TOxReactionPoint.h"

#include "TOxBeam.h"
#include "TOxSpectrometer.h"
#include "TOxTrack.h"
#include "TOxVarList.h"

ClassImp(TOxReactionPoint);

TOxReactionPoint::TOxReactionPoint(const char* name, const char* description, const char* spectro,
                                   const char* beam)
  : TOxPhysicsModule(name, description), fSpectroName(spectro), fBeamName(beam)
{
}

TOxReactionPoint::~TOxReactionPoint()
{
  RemoveVariables();
}

Int_t TOxReactionPoint::ReadDatabase(const TDatime&)
{
  fSpectro = dynamic_cast<TOxSpectrometer*>(LookupModule(fSpectroName, "TOxSpectrometer"));
  fBeam = dynamic_cast<TOxBeam*>(LookupModule(fBeamName, "TOxBeam"));
  if (!fSpectro)
    Error(Here("ReadDatabase"), "No spectrometer named \"%s\".", fSpectroName.Data());
  if (!fBeam)
    Error(Here("ReadDatabase"), "No beam named \"%s\".", fBeamName.Data());
  return (fSpectro && fBeam) ? kOK : kInitError;
}

Int_t TOxReactionPoint::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"x",  "Reaction point x, hall (m)", "fVertex.fX"},
    {"y",  "Reaction point y, hall (m)", "fVertex.fY"},
    {"z",  "Reaction point z, hall (m)", "fVertex.fZ"},
    {"ok", "A reaction point was found", "fVertexOK"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxReactionPoint::Clear(Option_t* opt)
{
  TOxPhysicsModule::Clear(opt);
  fVertex.SetXYZ(kBig, kBig, kBig);
  fVertexOK = kFALSE;
}

Int_t TOxReactionPoint::Process(const TOxEvData&)
{
  // Clearing first makes the early returns below leave fVertexOK false instead of the previous
  // event's point.
  Clear();
  if (!IsOK() || !fSpectro || !fBeam)
    return -1;
  const TOxTrack* track = fSpectro->GetGoldenTrack();
  if (!track || TOxAnalysisObject::IsBig(track->GetTTheta()))
    return 0;
  // the track's straight line at the target, in the hall
  const TVector3 t0 = fSpectro->GetToLabRot() * TVector3(track->GetTX(), track->GetTY(), 0);
  const TVector3 td = fSpectro->GetToLabRot() * TVector3(track->GetTTheta(), track->GetTPhi(), 1);
  const TVector3& b0 = fBeam->GetBeamPos();
  const TVector3 bd = fBeam->GetBeamDir();
  // point b0 + s bd of the beam nearest the line t0 + u td
  const TVector3 w = b0 - t0;
  const Double_t a = bd.Dot(bd), b = bd.Dot(td), c = td.Dot(td), d = bd.Dot(w), e = td.Dot(w);
  const Double_t denom = a * c - b * b;
  // denom is a * c times the squared sine of the angle between the lines, so the cut does not
  // depend on their lengths; the negated test also stops NaN.
  if (!(denom > 1e-12 * a * c))
    return 0; // track parallel to the beam
  // Example: b0 = (0,0,0), bd = (0,0,1), t0 = (1,0,0), td = (1,0,1) give b = 1, c = 2, d = 0, e =
  // -1, denom = 1, so s = -1 and the point is (0,0,-1).
  const Double_t s = (b * e - c * d) / denom;
  fVertex = b0 + s * bd;
  fVertexOK = kTRUE;
  return 0;
}
