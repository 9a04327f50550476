/*
 * Chooses, for a program that may run from two places, between paths fixed at compile time and
 * paths worked out from the directory of /proc/self/exe. The other functions all ask InBuildTree
 * first, so that one answer decides every place. PutHeadersFirst may also replace the running
 * process, so call it before work that must not happen twice.
 */
#include "InstallLayout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// the running program's directory, empty when unknown; it does not move,
// so it is looked up once
const fs::path& ProgramDir()
{
  static const fs::path dir = [] {
    std::error_code error;
    const fs::path exe = fs::canonical("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
  }();
  return dir;
}

// a path of the prefix, given relative to its bin directory
std::string FromBin(const char* relative)
{
  // Purely textual: "/p/bin" and "../lib" give "/p/lib" without a look at the disk.
  return (ProgramDir() / relative).lexically_normal().string();
}

} // namespace

namespace InstallLayout {

bool InBuildTree()
{
  const fs::path& dir = ProgramDir();
  std::error_code error;
  // With an error code, a missing directory gives false instead of an exception.
  return dir.empty() || fs::equivalent(dir, CORVANE_BUILD_BIN_DIR, error);
}

std::string LibDir()
{
  return InBuildTree() ? CORVANE_LIB_DIR : FromBin(CORVANE_INSTALLED_LIB_DIR);
}

std::string IncludeDirs()
{
  return InBuildTree() ? CORVANE_INCLUDE_DIRS : FromBin(CORVANE_INSTALLED_INCLUDE_DIR);
}

std::string DataPath(const std::string& buildTreePath, const std::string& installedName)
{
  if (InBuildTree())
    return buildTreePath;
  return (fs::path(FromBin(CORVANE_INSTALLED_DATA_DIR)) / installedName).string();
}

void PutHeadersFirst(char** argv)
{
  if (InBuildTree())
    return;
  const std::string ours = IncludeDirs();
  const char* current = std::getenv("ROOT_INCLUDE_PATH");
  const std::string path = current ? current : "";
  // Ends the restart: the second run finds ours in front and returns. The ':' keeps "/p/include2"
  // from passing for "/p/include".
  if (path == ours || path.rfind(ours + ":", 0) == 0)
    return;
  const std::string wanted = path.empty() ? ours : ours + ":" + path;
  setenv("ROOT_INCLUDE_PATH", wanted.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "%s: cannot start again with the installed headers (%s); using %s\n",
               argv[0], std::strerror(errno), wanted.c_str());
}

} // namespace InstallLayout
