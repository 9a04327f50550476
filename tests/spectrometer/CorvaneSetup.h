#ifndef Ox_tests_spectrometer_CorvaneSetup_h
#define Ox_tests_spectrometer_CorvaneSetup_h

/// The Corvane arm "CV" with an analytical optics mounted, as replaykit
/// builds it (test helper).  Owns the arm, which owns the optics.

#include "TestDatabase.h"
#include "TOxCorvane.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTrack.h"

#include "TClonesArray.h"

#include <memory>

struct CorvaneSetup {
  explicit CorvaneSetup(const char* opticsName = "optics", const char* beamName = "")
    : spec(new TOxCorvane("CV", "Corvane arm of the tests")),
      optics(new TOxOpticsAnalytical(opticsName, "analytical optics", spec.get(), beamName))
  {
    spec->MountOptics(optics);
  }
  /// Initialises the arm and its optics from the database in force.
  TOxAnalysisObject::EStatus Init() { return spec->Init(TestDate()); }

  /// Appends a track measured in the tracking frame to the arm's array.
  TOxTrack* AddTrack(Double_t x, Double_t y, Double_t theta, Double_t phi)
  {
    TClonesArray& tracks = *spec->GetTracks();
    return new (tracks[tracks.GetLast() + 1]) TOxTrack(x, y, theta, phi);
  }

  std::unique_ptr<TOxCorvane> spec;
  TOxOpticsAnalytical* optics; // owned by spec
};

#endif
