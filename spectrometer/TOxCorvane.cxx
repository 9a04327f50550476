/*
 * Runs a spectrometer arm whose tracks are carried back to the target by one replaceable optics
 * model. Init brings up the base spectrometer first and the model second, and FindVertices later
 * checks the model's status before applying it to the tracks and choosing the golden one. The
 * model is held through a TRef, so mounting and destruction must delete it explicitly.
 */
#include "TOxCorvane.h"

#include "TOxOptics.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TError.h"

#include <cstdlib>

ClassImp(TOxCorvane);

Bool_t TOxCorvane::fgDebugOpticsMounted = kFALSE;

TOxCorvane::TOxCorvane(const char* name, const char* description)
  : TOxSpectrometer(name, description)
{
  SetDebug(0);
}

TOxCorvane::TOxCorvane()
{
  SetDebug(0);
}

TOxCorvane::~TOxCorvane()
{
  // A TRef only refers to its object and never deletes it; with nothing mounted this deletes null,
  // which does nothing.
  delete GetOptics();
}

TOxOptics* TOxCorvane::GetOptics() const
{
  return static_cast<TOxOptics*>(fOptics.GetObject());
}

Bool_t TOxCorvane::MountOptics(TOxOptics* optics)
{
  TOxOptics* old = GetOptics();
  if (old && old == optics)
    return kTRUE; // deleting it would destroy the model being mounted
  if (old) {
    Warning(Here("MountOptics"),
            "The Optics has already been mounted. Deleting the old one and mounting new.");
    delete old;
  }
  fOptics = optics;
  return optics != nullptr;
}

TOxAnalysisObject::EStatus TOxCorvane::Init(const TDatime& date)
{
  // TOxSpectrometer::Init also sorts the detectors into tracking and
  // non-tracking ones before the apparatus initialisation
  fOpticsSkipReported = kFALSE;
  const EStatus status = TOxSpectrometer::Init(date);
  if (status != kOK)
    return status;
  TOxOptics* optics = GetOptics();
  if (!optics) {
    Warning(Here("Init"), "\t No Optics Module found");
    return kOK;
  }
  // Stored in the spectrometer's own status as well, so a failed optics Init marks the whole arm
  // as not initialised even when the base Init succeeded.
  fInitStatus = optics->Init(date);
  return fInitStatus;
}

Int_t TOxCorvane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file) {
    Error(Here("ReadDatabase"), "No database file (db_%s.dat) for %s.", GetDBFileName(),
          date.AsString());
    return kFileError;
  }
  fclose(file);
  return kOK;
}

Int_t TOxCorvane::FindVertices(TClonesArray& tracks)
{
  TOxOptics* optics = GetOptics();
  if (optics && !optics->IsOK()) {
    // a model whose database was read only in part would fill the tracks
    // with numbers that look right
    if (!fOpticsSkipReported)
      Warning(Here("FindVertices"),
              "The optics \"%s\" (%s) is not initialised (status %d); the tracks keep their "
              "unset target values.",
              optics->GetName(), optics->ClassName(), optics->Status());
    fOpticsSkipReported = kTRUE;
    optics = nullptr;
  }
  if (optics) {
    // GetLast is the highest used index, -1 for an empty array, hence the inclusive bound.
    for (Int_t i = 0; i <= tracks.GetLast(); ++i)
      optics->ApplyOptics(static_cast<TOxTrack*>(tracks.At(i)));
  }
  // Must follow the optics loop: the golden track's summary is a copy, and taken earlier it would
  // lack the target values. It runs without usable optics too.
  PickGoldenTrack();
  return 0;
}

void TOxCorvane::PickGoldenTrack()
{
  if (GetNTracks() == 0) {
    fGoldenTrack = nullptr;
    return;
  }
  fGoldenTrack = static_cast<TOxTrack*>(fTracks->At(0));
  if (!fGoldenTrack)
    return; // an empty slot: nothing to summarise
  // fTrkIfo is a copy that later changes to the track do not reach, whereas fTrk points at the
  // track itself.
  fTrkIfo = *fGoldenTrack;
  fTrk = fGoldenTrack;
}

Int_t TOxCorvane::TrackCalc()
{
  return 0;
}

Int_t TOxCorvane::DebugPort(void* p)
{
  Info(Here("DebugPort()"), "\tDebugPort called");
  if (!fgDebugOpticsMounted) {
    auto* test = new TOxOpticsAnalytical("opticstest", "Corvane Optics Child Class", this, "");
    if (!MountOptics(test)) {
      ::Fatal("", kAssertMsg, "MountOptics(test)", __LINE__, __FILE__);
      std::abort();
    }
    // The model just mounted has not been initialised yet; this Init reaches it only after the
    // base spectrometer's Init returns kOK.
    Init(TDatime());
    fgDebugOpticsMounted = kTRUE;
  }
  TOxOptics* optics = GetOptics();
  if (!optics) {
    Warning(Here("DebugPort()"), "\tNo optics mounted; the track is not carried to the target.");
    return 1;
  }
  optics->ApplyOptics(static_cast<TOxTrack*>(p), TVector3(0, 0, 0), TVector3(0, 0, 1));
  return 0;
}
