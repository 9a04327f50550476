/*
 * Finds raw-data files by trying each search directory in turn. GetRawDataPaths settles the list
 * anew for every search, so a change by SetRawDataPaths takes effect at the next one, and
 * FindRawDataFile returns the first name that opens.
 */
#include "RawDataPaths.h"

#include "ReplayConsole.h"
#include "ReplaySetUp.h"

#include "TString.h"

#include <cstdio>
#include <cstdlib>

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
      // The list "/a::/b:" gives "/a" and "/b".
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
    // A variable holding only colons yields no directory and falls through to the default.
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
  // RAW_DATA_FORMAT has to take the directory, the run and the segment in this order.
  return TString::Format(RAW_DATA_FORMAT, dir.c_str(), run, segment).Data();
}

std::string FindRawDataFile(int run, int segment, bool announce)
{
  for (const std::string& dir : GetRawDataPaths()) {
    const std::string name = RawDataFileName(dir, run, segment);
    if (announce)
      std::printf("replay: Try file %s\n", name.c_str());
    if (IsReadable(name))
      return name;
  }
  return "";
}

} // namespace ReplayKit
