/*
 * Runs four wire planes as one chamber, passing Init, Clear and Decode on to each in turn. The
 * named constructor creates the planes with the chamber as parent; the default constructor leaves
 * the pointers null, which is why the loops test them.
 */
#include "TOxVDC.h"

#include "TOxVDCPlane.h"

ClassImp(TOxVDC);

static const char* const kPlaneNames[TOxVDC::kNplanes] = {"u1", "v1", "u2", "v2"};

TOxVDC::TOxVDC(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxTrackingDetector(name, description, apparatus)
{
  for (Int_t i = 0; i < kNplanes; ++i)
    fPlanes[i] = new TOxVDCPlane(kPlaneNames[i], Form("%s wire plane", kPlaneNames[i]), this);
}

TOxVDC::TOxVDC() = default;

TOxVDC::~TOxVDC()
{
  for (TOxVDCPlane*& plane : fPlanes) {
    delete plane;
    plane = nullptr;
  }
}

TOxAnalysisObject::EStatus TOxVDC::Init(const TDatime& date)
{
  // If the chamber itself fails, no plane is initialized.
  if (TOxTrackingDetector::Init(date) != kOK)
    return fInitStatus;
  for (TOxVDCPlane* plane : fPlanes) {
    if (!plane)
      continue;
    const EStatus status = plane->Init(date);
    if (status != kOK) {
      Error(Here("Init"), "Initialization of plane \"%s\" failed (status %d).", plane->GetName(),
            status);
      // The plane's failure becomes the chamber's own status, and the remaining planes are
      // skipped.
      return fInitStatus = status;
    }
  }
  return fInitStatus;
}

void TOxVDC::Clear(Option_t* opt)
{
  TOxTrackingDetector::Clear(opt);
  for (TOxVDCPlane* plane : fPlanes)
    if (plane)
      plane->Clear(opt);
}

Int_t TOxVDC::Decode(const TOxEvData& evdata)
{
  // The sum counts hit wires over all planes, not tracks.
  Int_t nhits = 0;
  for (TOxVDCPlane* plane : fPlanes)
    if (plane)
      nhits += plane->Decode(evdata);
  return nhits;
}
