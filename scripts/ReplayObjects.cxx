#include "ReplayObjects.h"

#include "ReplaySetUp.h"

#include "MWDC.h"
#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxGlobals.h"
#include "TOxOpticsAnalytical.h"

#include "TError.h"
#include "TList.h"

#include <cstdio>

namespace ReplayKit {

namespace {

void Announce(const char* message)
{
  std::printf("%s\n", message);
}

// The apparatus takes the detector; one it refuses stays ours to delete.
void AddDetectorTo(TOxApparatus& apparatus, TOxDetector* detector)
{
  if (apparatus.AddDetector(detector) != 0) {
    ::Error("replay", "Apparatus \"%s\" refused detector \"%s\".", apparatus.GetName(),
            detector->GetName());
    delete detector;
  }
}

void BuildCorvane(Int_t modules)
{
  Announce("replay: Adding Corvane ...");
  auto* corvane = new TOxCorvane("CV", "Corvane");
  gOxApps->Add(corvane);
  if ((modules & kRepKineL) && (modules & kRepMWDC)) {
    Announce("replay: Adding Corvane Golden Track ...");
    // TOxGoldenTrack "CV.gold"
  }
  if (modules & kRepMWDC)
    AddDetectorTo(*corvane, new Rindle::MWDC("mwdc", "MWDC", corvane));
  if (modules & kRepOptics)
    corvane->MountOptics(
      new TOxOpticsAnalytical("optics", "Corvane Optics Child Class", corvane, "B"));
}

} // namespace

ReplayObjects BuildReplayObjects(Int_t modules, Int_t runnumber, TOxAnalyzer& analyzer)
{
  ReplayObjects built;
  (void)runnumber;
  (void)analyzer;
  if (modules & kRepCorvane)
    BuildCorvane(modules);
  return built;
}

void DeleteReplayObjects()
{
  gOxApps->Delete("");
  gOxPhysics->Delete("");
}

} // namespace ReplayKit
