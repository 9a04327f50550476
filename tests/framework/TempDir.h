#ifndef Ox_tests_TempDir_h
#define Ox_tests_TempDir_h

/// A fresh directory under /tmp, removed with its contents at the end of
/// the test, with a helper to write small text files into it.

#include <cstdlib>
#include <fstream>
#include <string>

#include "TSystem.h"

class TempDir {
public:
  TempDir()
  {
    char templ[] = "/tmp/corvane-test-XXXXXX";
    const char* made = mkdtemp(templ);
    fPath = made ? made : "/tmp";
  }
  ~TempDir() { gSystem->Exec(("rm -rf '" + fPath + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return fPath; }
  std::string operator/(const std::string& name) const { return fPath + "/" + name; }
  /// Writes text to the file name (relative to the directory), making
  /// subdirectories as needed; returns the full path.
  std::string Write(const std::string& name, const std::string& text) const
  {
    const std::string path = *this / name;
    gSystem->mkdir(gSystem->GetDirName(path.c_str()), kTRUE);
    std::ofstream(path) << text;
    return path;
  }

private:
  std::string fPath;
};

#endif
