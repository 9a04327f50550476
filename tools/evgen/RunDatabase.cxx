/*
 * Loads the settings of both arms from the source run database, lets the caller move them, and
 * writes a copy of the source with the moved values in place. Members hold radians while the list
 * of changes holds file units, so each setter updates both. Read comes first: it fills the arms,
 * stores the source path that Write reopens, and drops earlier changes.
 */
#include "RunDatabase.h"

#include "DatabaseFile.h"

#include "TOxDB.h"

#include "TError.h"
#include "TMath.h"

#include <cstdio>
#include <fstream>
#include <set>

namespace Evgen {

bool RunDatabase::ReadArm(DatabaseFile& file, const char* prefix, bool corvane, ArmSetting& arm)
{
  double theta = 0, phi = 0, off[3] = {0, 0, 0};
  // The left arm's request has no current key, so this is the value it ends up with.
  arm.current = -1;
  // angles are degrees in the file
  // clang-format off
  std::vector<DBRequest> request = {
    {"theta",    &theta,         kDouble, 0, kFALSE, 0, "central angle (deg)"},
    {"pcentral", &arm.pcentral,  kDouble, 0, kFALSE, 0, "central momentum (GeV)"},
    {"phi",      &phi,           kDouble, 0, kTRUE,  0, "central elevation (deg)"},
    {"colldist", &arm.colldist,  kDouble, 0, kTRUE,  0, "collimator distance (m)"}};
  // clang-format on
  if (corvane) {
    request.push_back({"off_x", &off[0], kDouble, 0, kFALSE, 0, "transport origin x (m)"});
    request.push_back({"off_y", &off[1], kDouble, 0, kFALSE, 0, "transport origin y (m)"});
    request.push_back({"off_z", &off[2], kDouble, 0, kFALSE, 0, "transport origin z (m)"});
    request.push_back({"current", &arm.current, kDouble, 0, kFALSE, 0, "magnet current (A)"});
  }
  // The request array is passed without a length; the null name ends it, so this entry must stay
  // last.
  request.push_back({nullptr, nullptr});
  if (file.Load(request.data(), prefix, "RunDatabase::Read") != 0)
    return false;
  arm.theta = theta * TMath::DegToRad();
  arm.phi = phi * TMath::DegToRad();
  arm.offset.SetXYZ(off[0], off[1], off[2]);
  return true;
}

bool RunDatabase::Read(const std::string& dir, const TDatime& date)
{
  DatabaseFile file(dir, "run", date, "RunDatabase::Read");
  if (!file.IsOpen())
    return false;
  fSourcePath = file.GetPath();
  fChanged.clear();
  // The left arm is read only if the Corvane succeeded.
  return ReadArm(file, "CV.", true, fCorvane) && ReadArm(file, "L.", false, fLeft);
}

void RunDatabase::Change(const std::string& key, double value)
{
  // A key is kept once with its latest value, so Write emits one replacement for a matching line.
  for (auto& kv : fChanged)
    if (kv.first == key) {
      kv.second = value;
      return;
    }
  fChanged.emplace_back(key, value);
}

void RunDatabase::SetCorvane(double theta, double pcentral)
{
  // The ratio needs the old momentum, so this runs before pcentral is overwritten: 100 A at 1.0
  // GeV becomes 120 A at 1.2 GeV. Transport may take its field from the current, which must
  // therefore follow the momentum.
  if (fCorvane.current > 0 && fCorvane.pcentral > 0) {
    fCorvane.current *= pcentral / fCorvane.pcentral;
    Change("CV.current", fCorvane.current);
  }
  fCorvane.theta = theta;
  fCorvane.pcentral = pcentral;
  Change("CV.theta", theta * TMath::RadToDeg());
  Change("CV.pcentral", pcentral);
}

void RunDatabase::SetLeftArm(double theta, double pcentral)
{
  fLeft.theta = theta;
  fLeft.pcentral = pcentral;
  Change("L.theta", theta * TMath::RadToDeg());
  Change("L.pcentral", pcentral);
}

static std::string KeyLine(const std::string& key, double value)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return key + " = " + buf;
}

bool RunDatabase::Write(const std::string& dir) const
{
  std::ifstream in(fSourcePath);
  const std::string path = DatabaseFile::PathOf(dir, "run");
  std::ofstream out(path);
  if (!in || !out) {
    ::Error("RunDatabase::Write", "Cannot copy %s to %s.", fSourcePath.c_str(), path.c_str());
    return false;
  }
  out << "# Written by corvane-evgen from " << fSourcePath
      << "; the values marked \"set by corvane-evgen\" are this run's.\n";
  std::set<std::string> written;
  std::string line;
  while (std::getline(in, line)) {
    // A changed key that stands on several lines is replaced on each of them.
    const std::string key = OxDB::KeyOfLine(line);
    bool replaced = false;
    for (const auto& kv : fChanged)
      if (kv.first == key) {
        out << KeyLine(key, kv.second) << "   # set by corvane-evgen\n";
        written.insert(key);
        replaced = true;
      }
    if (!replaced)
      out << line << '\n';
  }
  for (const auto& kv : fChanged)
    if (!written.count(kv.first))
      out << KeyLine(kv.first, kv.second) << "   # set by corvane-evgen\n";
  // Closing flushes the buffer, so the test below also catches a failure in the last write.
  out.close();
  if (!out) {
    ::Error("RunDatabase::Write", "Error writing %s.", path.c_str());
    return false;
  }
  return true;
}

} // namespace Evgen
