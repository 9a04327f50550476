/*
 * Builds a spectrometer arm with a drift chamber, a trigger plane and an analytical optics model.
 * The detectors go in before the optics is mounted, and each pointer is fetched back by name from
 * the detector list.
 */
#include "TOxCorvaneTpMwdc.h"

#include "MWDC.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTriggerPlane.h"

#include "TError.h"

#include <cstdlib>
#include <iostream>

ClassImp(TOxCorvaneTpMwdc);

namespace {

// Stops the program on a broken construction with ROOT's assertion message
// (expression, line, file), also under an error handler that returns.
void Require(bool ok, const char* expression, int line)
{
  if (ok)
    return;
  ::Fatal("", kAssertMsg, expression, line, __FILE__);
  std::abort();
}

} // namespace

TOxCorvaneTpMwdc::TOxCorvaneTpMwdc(const char* name, const char* description)
  : TOxCorvane(name, description)
{
  SetDebug(0);
  TOxSpectrometer::AddDetector(new Rindle::MWDC("mwdc", "Corvane Multi Wire Drift Chamber", this));
  fMWDC = dynamic_cast<Rindle::MWDC*>(GetDetector("mwdc"));
  TOxSpectrometer::AddDetector(new TOxTriggerPlane("tp", "Corvane trigger plane", this));
  fTriggerPlane = dynamic_cast<TOxTriggerPlane*>(GetDetector("tp"));
  // Later users of GetTriggerPlane rely on this check, because the cast yields null for a detector
  // of another type.
  Require(fTriggerPlane != nullptr, "fTriggerPlane", __LINE__);
  const Bool_t mounted =
    MountOptics(new TOxOpticsAnalytical("optics", "Corvane Optics Child Class", this, ""));
  Require(mounted, "MountOptics(optics)", __LINE__);
}

Int_t TOxCorvaneTpMwdc::DebugPort(void*)
{
  Info(Here("DebugPort()"), "\tDebugPort called");
  // Init precedes the print, so GetPcentral is read after initialization for the current time.
  Init(TDatime());
  std::cout << "GetPcentral()=" << GetPcentral() << std::endl;
  return 0;
}
