#ifndef Tracking_TrackingFixture_h
#define Tracking_TrackingFixture_h

// Helpers of the tracking tests: a scratch copy of the sample database with
// lines appended to the chamber's file, the Corvane arm built as the replay
// builds it, events made from hand-chosen straight tracks by the generator's
// chamber model, and small generated runs read back with their truth.

#include "ChamberHits.h"
#include "EventGenerator.h"
#include "TrackRecords.h"

#include "TOxEvData.h"

#include "TempDir.h"

#include "TDatime.h"

#include <memory>
#include <string>
#include <vector>

class TClonesArray;
class TOxCorvane;
class TOxTrack;
namespace Rindle {
class MWDC;
}

namespace TrackingTest {

/// A fresh directory under the system's temporary directory, removed when
/// the object goes.
using ScratchDir = TempDir;

/// Copies the sample database into dir and appends extra lines to the
/// chamber's file (later lines win).
void WriteDatabase(const std::string& dir, const std::string& extraChamberLines = "");

/// A straight track in the tracking frame: position at z = 0 (m), slopes.
Evgen::TrackAtDetector Line(double x, double y, double th, double ph);

/// The arm "CV" with chamber "mwdc" and optics "optics" (beam "B"), listed in
/// gOxApps and initialised from dbDir; deleted with gOxApps when it goes.
class Arm {
public:
  explicit Arm(const std::string& dbDir);
  ~Arm();

  bool IsOK() const { return fStatus == 0; }
  TOxCorvane& Spectrometer() const { return *fArm; }
  Rindle::MWDC& Chamber() const;
  void Process(const TOxEvData& evdata);
  const TClonesArray& Tracks() const;
  TOxTrack* Track(int i) const;
  int NTracks() const;
  /// Current value of an output variable (1e38 when it does not exist).
  static double Var(const char* name, int i = 0);

private:
  TOxCorvane* fArm = nullptr; // owned by gOxApps
  int fStatus = -1;
};

/// Raw events from hand-chosen tracks through the chamber of a database.
class HandMadeEvents {
public:
  explicit HandMadeEvents(const std::string& dbDir,
                          const Evgen::ChamberNoise& noise = Evgen::ChamberNoise());
  /// The event of these tracks (with the noise sources switched on).
  const TOxEvData& Make(const std::vector<Evgen::TrackAtDetector>& tracks);

private:
  Evgen::ChamberGeometry fGeometry;
  std::unique_ptr<Evgen::ChamberHits> fHits;
  std::unique_ptr<TOxEvData> fEvent;
  int fEvnum = 0;
};

/// A generated run in dir, read back: raw events and truth, entry by entry.
struct GeneratedRun {
  std::vector<std::unique_ptr<TOxEvData>> events;
  std::vector<CorvaneReplay::TrueTracks> truth;
  std::vector<int> burstPlane;
  std::string dbDir;
};
/// Generates with the configuration (outdir set by the caller); fails the
/// calling test when the generator fails.
GeneratedRun Generate(const Evgen::GeneratorConfig& config);

/// The arm's tracks of the current event as plain records (with the optics'
/// target quantities and the fit's errors).
CorvaneReplay::RecoTracks RecoTracks(const Arm& arm);

/// The run date that every sample-database file is valid for.
TDatime RunDate();

} // namespace TrackingTest

#endif
