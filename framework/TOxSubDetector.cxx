/*
 * Ties a detector part to its parent, from which it takes its name prefix, database file, main
 * detector and apparatus. Each lookup goes through fParent at the time of the call.
 */
#include "TOxSubDetector.h"

#include "TOxDetector.h"

ClassImp(TOxSubDetector);

TOxSubDetector::TOxSubDetector(const char* name, const char* description, TOxDetectorBase* parent)
  : TOxDetectorBase(name, description), fParent(parent)
{
}

TOxSubDetector::TOxSubDetector() = default;

TOxSubDetector::~TOxSubDetector() = default;

void TOxSubDetector::SetParent(TOxDetectorBase* parent)
{
  fParent = parent;
}

void TOxSubDetector::MakePrefix()
{
  if (!fParent) {
    TOxAnalysisObject::MakePrefix(nullptr);
    return;
  }
  TString base = fParent->GetPrefix();
  // Passes "CV.mwdc." on as "CV.mwdc", without the closing dot.
  if (base.EndsWith("."))
    base.Chop();
  TOxAnalysisObject::MakePrefix(base.Data());
}

const char* TOxSubDetector::GetDBFileName() const
{
  return fParent ? fParent->GetDBFileName() : TOxDetectorBase::GetDBFileName();
}

TOxDetector* TOxSubDetector::GetMainDetector() const
{
  // Climbs through nested sub-detectors; a parent that is neither a detector nor a sub-detector
  // ends the search with null.
  for (TOxDetectorBase* p = fParent; p;) {
    if (auto* det = dynamic_cast<TOxDetector*>(p))
      return det;
    auto* sub = dynamic_cast<TOxSubDetector*>(p);
    p = sub ? sub->GetParent() : nullptr;
  }
  return nullptr;
}

TOxApparatus* TOxSubDetector::GetApparatus() const
{
  TOxDetector* det = GetMainDetector();
  return det ? det->GetApparatus() : nullptr;
}
