#ifndef Ox_tests_TempDir_h
#define Ox_tests_TempDir_h

/// A fresh directory under /tmp, removed with its contents at the end of
/// the test, with a helper to write small text files into it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TSystem.h"

class TempDir {
public:
  /// tag names the test in the directory name, for a reader of /tmp.
  explicit TempDir(const std::string& tag = "test")
  {
    const std::string pattern =
      (std::filesystem::temp_directory_path() / ("corvane-" + tag + "-XXXXXX")).string();
    std::vector<char> templ(pattern.begin(), pattern.end());
    templ.push_back('\0');
    const char* made = mkdtemp(templ.data());
    fPath = made ? made : std::filesystem::temp_directory_path().string();
    fMade = made != nullptr;
  }
  ~TempDir()
  {
    std::error_code ec;
    if (fMade)
      std::filesystem::remove_all(fPath, ec);
  }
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
  bool fMade = false; // only a directory made here is removed
};

#endif
