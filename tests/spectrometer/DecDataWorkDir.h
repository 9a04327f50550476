#ifndef Corvane_tests_DecDataWorkDir_h
#define Corvane_tests_DecDataWorkDir_h

/// A fresh working directory with an empty database directory "DB" inside,
/// both in force while it lives (the decoder-data apparatus looks for
/// "decdata.map" in the working directory).  Test helper; owns the
/// directory and restores the previous working directory.

#include "TempDir.h"

#include "TOxDB.h"

#include "TSystem.h"

#include <filesystem>
#include <string>

class DecDataWorkDir {
public:
  explicit DecDataWorkDir(const std::string& tag) : fDir(tag), fOldDir(gSystem->WorkingDirectory())
  {
    gSystem->ChangeDirectory(fDir.Path().c_str());
    std::filesystem::create_directory(fDir / "DB");
    OxDB::SetDBDir((fDir / "DB").c_str());
  }
  ~DecDataWorkDir()
  {
    gSystem->ChangeDirectory(fOldDir.c_str());
    OxDB::SetDBDir(nullptr);
  }
  DecDataWorkDir(const DecDataWorkDir&) = delete;
  DecDataWorkDir& operator=(const DecDataWorkDir&) = delete;

  const TempDir& Dir() const { return fDir; }
  std::string operator/(const std::string& name) const { return fDir / name; }

private:
  TempDir fDir;
  std::string fOldDir;
};

#endif
