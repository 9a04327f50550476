/*
 * Decides which directories hold raw data and finds a run's segment files in them. The directory
 * list is worked out anew on each lookup, so a call to SetRawDataPaths or a changed environment
 * takes effect at the next one. FindRawDataFile probes one known segment and stops at the first
 * readable match, while ListRunSegments scans the directories and keeps every match.
 */
#include "RawDataPaths.h"

#include "ReplayConsole.h"
#include "ReplaySetUp.h"

#include "TString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ReplayKit {

namespace {

std::vector<std::string>& ScriptPaths()
{
  static std::vector<std::string> paths;
  return paths;
}

std::vector<std::string> SplitPaths(const char* list)
{
  std::vector<std::string> paths;
  std::string current;
  for (const char* c = list; *c; ++c) {
    if (*c == ':') {
      if (!current.empty())
        paths.push_back(current);
      current.clear();
    } else {
      current.push_back(*c);
    }
  }
  if (!current.empty())
    paths.push_back(current);
  return paths;
}

} // namespace

std::vector<std::string> GetRawDataPaths()
{
  if (!ScriptPaths().empty())
    return ScriptPaths();
  if (const char* env = std::getenv("CORVANE_RAW_DATA_PATHS")) {
    std::vector<std::string> paths = SplitPaths(env);
    // A value such as "::" splits into nothing and falls through to the default.
    if (!paths.empty())
      return paths;
  }
  return {"./raw", "."};
}

void SetRawDataPaths(const char* list)
{
  ScriptPaths() = list ? SplitPaths(list) : std::vector<std::string>{};
}

std::string RawDataFileName(const std::string& dir, int run, int segment)
{
  return TString::Format(RAW_DATA_FORMAT, dir.c_str(), run, segment).Data();
}

std::string FindRawDataFile(int run, int segment, bool announce)
{
  for (const std::string& dir : GetRawDataPaths()) {
    const std::string name = RawDataFileName(dir, run, segment);
    if (announce)
      std::printf("replay: Try file %s\n", name.c_str());
    // An unreadable copy in an earlier directory does not hide a readable one further on.
    if (IsReadable(name))
      return name;
  }
  return "";
}

std::vector<SegmentFile> ListRunSegments(int run)
{
  // the directory part of the format is the list's; what follows it is the
  // file name with the run number in place and the segment still open
  const std::string prefix = RawDataFileName("", run, 0);
  // Drops the leading "/" left by the empty directory and the final "0" of the segment:
  // "/r58213_12.dat.0" becomes "r58213_12.dat.".
  const std::string stem = prefix.substr(1, prefix.size() - 2); // "r58213_<run>.dat."
  std::vector<SegmentFile> found;
  const std::vector<std::string> paths = GetRawDataPaths();
  for (const std::string& dir : paths) {
    std::error_code ec;
    // A directory that is missing or cannot be opened sets ec and contributes no files; the scan
    // goes on with the next one.
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const std::string file = it->path().filename().string();
      if (file.compare(0, stem.size(), stem) != 0 || file.size() == stem.size())
        continue;
      const std::string digits = file.substr(stem.size());
      // At most nine digits, so that atoi cannot overflow an int.
      if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        continue;
      const int segment = std::atoi(digits.c_str());
      const std::string name = RawDataFileName(dir, run, segment);
      if (name == dir + "/" + file) // the format's own spelling only ("dat.01" is no segment)
        found.push_back({segment, name});
    }
  }
  // Directory iteration has no defined order, so segments are sorted here; stability keeps copies
  // of the same segment in search order.
  std::stable_sort(found.begin(), found.end(), [](const SegmentFile& a, const SegmentFile& b) {
    return a.segment < b.segment;
  });
  return found;
}

} // namespace ReplayKit
