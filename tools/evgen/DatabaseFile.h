#ifndef Evgen_DatabaseFile_h
#define Evgen_DatabaseFile_h

/// One database file of the generator's source database ("db_<name>.dat"
/// in a directory), open for keyed reading through the framework's reader,
/// so that the generator reads exactly what the reconstruction will read.
/// Owns the open file and closes it on destruction.

#include "TDatime.h"
#include "TOxDB.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Evgen {

class DatabaseFile {
public:
  /// Opens dir/db_<name>.dat, whose keys are then read as valid at date;
  /// reports an error at here when it cannot.
  DatabaseFile(const std::string& dir, const std::string& name, const TDatime& date,
               const char* here);

  bool IsOpen() const { return fFile != nullptr; }
  const std::string& GetPath() const { return fPath; }
  /// The framework's LoadDB on this file (0: all required keys found).
  Int_t Load(const DBRequest* request, const std::string& prefix, const char* here);

  /// Path of dir/db_<name>.dat.
  static std::string PathOf(const std::string& dir, const std::string& name);

private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> fFile; // owned
  std::string fPath;
  TDatime fDate; // date at which keys are read (the run date)
};

} // namespace Evgen

#endif
