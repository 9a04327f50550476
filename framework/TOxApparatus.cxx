/*
 * Passes the calls an apparatus receives on to its detectors, in the order they were added. Only
 * Init checks what a detector returns; Decode reports 0 regardless. Both reconstruct stages do
 * nothing here and leave the work to overrides.
 */
#include "TOxApparatus.h"

#include "TOxDetector.h"

#include "TList.h"

ClassImp(TOxApparatus);

TOxApparatus::TOxApparatus(const char* name, const char* description)
  : TOxAnalysisObject(name, description), fDetectors(new TList)
{
}

TOxApparatus::TOxApparatus() : fDetectors(new TList) {}

TOxApparatus::~TOxApparatus()
{
  // A TList does not own its objects by default, so deleting the list alone would leak the
  // detectors.
  fDetectors->Delete();
  delete fDetectors;
}

Int_t TOxApparatus::AddDetector(TOxDetector* detector)
{
  if (!detector) {
    Error(Here("AddDetector"), "No detector given.");
    return -1;
  }
  // Identity is tested before the name: a detector added twice would otherwise match its own name
  // and be refused.
  if (fDetectors->FindObject(detector))
    return 0;
  if (fDetectors->FindObject(detector->GetName())) {
    Error(Here("AddDetector"), "A detector named \"%s\" already exists in apparatus \"%s\".",
          detector->GetName(), GetName());
    return -1;
  }
  detector->SetApparatus(this);
  fDetectors->Add(detector);
  return 0;
}

Int_t TOxApparatus::Decode(const TOxEvData& evdata)
{
  for (TObject* obj : *fDetectors)
    static_cast<TOxDetector*>(obj)->Decode(evdata);
  return 0;
}

TOxDetector* TOxApparatus::GetDetector(const char* name)
{
  return static_cast<TOxDetector*>(fDetectors->FindObject(name));
}

Int_t TOxApparatus::CoarseReconstruct()
{
  return 0;
}

Int_t TOxApparatus::Reconstruct()
{
  return 0;
}

void TOxApparatus::SetDebugAll(Int_t level)
{
  SetDebug(level);
  for (TObject* obj : *fDetectors)
    static_cast<TOxDetector*>(obj)->SetDebug(level);
}

TOxAnalysisObject::EStatus TOxApparatus::Init(const TDatime& date)
{
  if (TOxAnalysisObject::Init(date) != kOK)
    return fInitStatus;
  for (TObject* obj : *fDetectors) {
    auto* det = static_cast<TOxDetector*>(obj);
    EStatus status = det->Init(date);
    if (status != kOK) {
      Error(Here("Init"), "Initialization of detector \"%s\" failed (status %d).", det->GetName(),
            status);
      // Stored in the apparatus as well, so that its own status carries the failure; later
      // detectors stay uninitialised.
      fInitStatus = status;
      return fInitStatus;
    }
  }
  return fInitStatus;
}

// Does not call TNamed::Clear, which would blank the apparatus' name and title.
void TOxApparatus::Clear(Option_t* opt)
{
  for (TObject* obj : *fDetectors)
    obj->Clear(opt);
}

void TOxApparatus::Print(Option_t* opt) const
{
  TNamed::Print(opt);
  for (TObject* obj : *fDetectors)
    obj->Print(opt);
}

Int_t TOxApparatus::GetNumDets() const
{
  return fDetectors->GetSize();
}
