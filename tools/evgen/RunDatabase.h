#ifndef Evgen_RunDatabase_h
#define Evgen_RunDatabase_h

/// The run database of a generated run: the settings of the Corvane arm
/// ("CV.") and of the left arm ("L.") read from the source database's
/// db_run.dat, changed where the generator sets up its run, and written
/// into the run's database directory.  Owned by the event generator.

#include "TDatime.h"
#include "TVector3.h"

#include <string>
#include <utility>
#include <vector>

namespace Evgen {

/// Position and central ray of one spectrometer arm, as the framework's
/// spectrometer and optics read them from the run database.
struct ArmSetting {
  double theta = 0;    // central-ray angle from the beam, toward hall +x when > 0 (rad)
  double phi = 0;      // central-ray elevation (rad)
  double pcentral = 0; // central momentum (GeV)
  double colldist = 1; // distance from the target to the collimator (m)
  TVector3 offset;     // transport origin in hall coordinates (m); Corvane only
  double current = -1; // magnet current (A), -1 when not given; Corvane only
};

class RunDatabase {
public:
  /// Reads dir/db_run.dat at date; false after an error naming file and key.
  bool Read(const std::string& dir, const TDatime& date);
  /// Writes dir/db_run.dat: the source file with the values changed since
  /// Read replaced (keys missing there are appended).
  bool Write(const std::string& dir) const;

  const ArmSetting& GetCorvane() const { return fCorvane; }
  const ArmSetting& GetLeftArm() const { return fLeft; }
  /// New Corvane central ray; the magnet current follows the momentum.
  void SetCorvane(double theta, double pcentral);
  void SetLeftArm(double theta, double pcentral);

private:
  bool ReadArm(class DatabaseFile& file, const char* prefix, bool corvane, ArmSetting& arm);
  void Change(const std::string& key, double value);

  ArmSetting fCorvane;
  ArmSetting fLeft;
  std::string fSourcePath;                              // the db_run.dat read
  std::vector<std::pair<std::string, double>> fChanged; // key, new value in file units
};

} // namespace Evgen

#endif
