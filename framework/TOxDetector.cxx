/*
 * Links a detector to its apparatus through a pointer it does not own, and builds the database
 * prefix from the apparatus name, or from null without one.
 */
#include "TOxDetector.h"

#include "TOxApparatus.h"

ClassImp(TOxDetector);

TOxDetector::TOxDetector(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxDetectorBase(name, description), fApparatus(apparatus)
{
}

TOxDetector::TOxDetector() = default;

TOxDetector::~TOxDetector() = default;

void TOxDetector::SetApparatus(TOxApparatus* apparatus)
{
  fApparatus = apparatus;
}

void TOxDetector::MakePrefix()
{
  TOxAnalysisObject::MakePrefix(fApparatus ? fApparatus->GetName() : nullptr);
}
