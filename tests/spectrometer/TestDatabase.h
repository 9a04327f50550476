#ifndef Ox_tests_spectrometer_TestDatabase_h
#define Ox_tests_spectrometer_TestDatabase_h

/// A database directory for one test (test helper): a fresh copy of the
/// fixture files in tests/data/spectrometer with per-test edits, made the
/// framework's database directory while it lives.  Owns the directory.

#include "TOxDB.h"

#include "TDatime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/// One change to a fixture file: set key to value (replacing its line or
/// appending one), or drop the key's line, or remove the whole file.
struct DBEdit {
  enum EKind { kSet, kDrop, kRemoveFile };
  std::string file;  // e.g. "db_run.dat"
  std::string key;   // full key as written in the file
  std::string value; // for kSet
  EKind kind = kSet;
};

inline DBEdit SetKey(const std::string& file, const std::string& key, const std::string& value)
{
  return {file, key, value, DBEdit::kSet};
}
inline DBEdit DropKey(const std::string& file, const std::string& key)
{
  return {file, key, "", DBEdit::kDrop};
}
inline DBEdit RemoveFile(const std::string& file)
{
  return {file, "", "", DBEdit::kRemoveFile};
}

/// Run date of the tests; the fixtures carry no date markers.
inline TDatime TestDate()
{
  return TDatime(2024, 3, 1, 12, 0, 0);
}

class TestDatabase {
public:
  explicit TestDatabase(const std::vector<DBEdit>& edits = {})
  {
    namespace fs = std::filesystem;
    char templ[] = "/tmp/corvane_optics_db_XXXXXX";
    fDir = mkdtemp(templ);
    for (const auto& entry : fs::directory_iterator(FixtureDir()))
      if (entry.is_regular_file()) // subdirectories hold other tests' fixtures
        fs::copy_file(entry.path(), fDir / entry.path().filename());
    for (const auto& edit : edits)
      Apply(edit);
    OxDB::SetDBDir(fDir.c_str());
  }
  ~TestDatabase()
  {
    OxDB::SetDBDir(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(fDir, ec);
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  std::string Dir() const { return fDir.string(); }

  static std::filesystem::path FixtureDir()
  {
    return std::filesystem::path(CORVANE_TEST_DATA) / "spectrometer";
  }

private:
  void Apply(const DBEdit& edit)
  {
    const auto path = fDir / edit.file;
    if (edit.kind == DBEdit::kRemoveFile) {
      std::filesystem::remove(path);
      return;
    }
    std::ifstream in(path);
    std::ostringstream out;
    std::string line;
    bool replaced = false;
    while (std::getline(in, line)) {
      if (KeyOf(line) == edit.key) {
        if (edit.kind == DBEdit::kSet && !replaced)
          out << edit.key << " = " << edit.value << "\n";
        replaced = true;
        continue;
      }
      out << line << "\n";
    }
    if (edit.kind == DBEdit::kSet && !replaced)
      out << edit.key << " = " << edit.value << "\n";
    std::ofstream(path) << out.str();
  }
  static std::string KeyOf(const std::string& line)
  {
    const auto eq = line.find('=');
    if (eq == std::string::npos || line.find('#') < eq)
      return "";
    std::istringstream words(line.substr(0, eq));
    std::string key;
    words >> key;
    return key;
  }

  std::filesystem::path fDir;
};

#endif
