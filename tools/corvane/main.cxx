// corvane: ROOT's interpreter with the framework layer and libCorvane
// loaded, so that their classes and the replay entry points can be used
// from the prompt or from macros ("corvane -b -q 'macro.C(...)'").

#include "InstallLayout.h"
#include "TOxMessageLimiter.h"

#include "TEnv.h"
#include "TRint.h"
#include "TString.h"
#include "TSystem.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// libraries in dependency order; all but the first are optional
const char* const kLibraries[] = {"libOxFramework", "libCorvane", "libreplaykit", "libkinecount"};

// where the replay and kinecount entry points, which return nothing, leave
// their outcome for a batch job
const char* const kOutcomeKey = "Corvane.LastOutcome";

bool LoadLibraries(const char* libDir)
{
  gSystem->AddDynamicPath(libDir);
  bool first = true;
  for (const char* lib : kLibraries) {
    TString name = lib;
    if (!gSystem->FindDynamicLibrary(name, kTRUE)) {
      if (first) {
        std::fprintf(stderr, "corvane: cannot find %s\n", lib);
        return false;
      }
      continue;
    }
    if (gSystem->Load(lib) < 0) {
      std::fprintf(stderr, "corvane: cannot load %s\n", lib);
      return false;
    }
    first = false;
  }
  return true;
}

/// The exit status of a -q session: the outcome the last entry point left,
/// unless the session ended on a line the interpreter could not run (ROOT
/// stops there, and that failure is the news) or no entry point was
/// called; then ROOT's own status (that of the last line or macro).
int BatchStatus(int rootStatus, bool lastLineFailed)
{
  // only a value set during the session counts, not one of a resource file
  const TEnvRec* outcome = gEnv->Lookup(kOutcomeKey);
  if (lastLineFailed || !outcome || outcome->GetLevel() != kEnvChange)
    return rootStatus;
  const int value = gEnv->GetValue(kOutcomeKey, -1);
  if (value < 0)
    return rootStatus;
  return value > 255 ? 255 : value;
}

/// ROOT's interpreter application; every way out of the session (-q, .q,
/// the end of input) goes through Terminate, which reports the messages
/// still held back and, at -q, exits with BatchStatus.
class Corvane : public TRint {
public:
  using TRint::TRint;

  Longptr_t ProcessLine(const char* line, Bool_t sync = kFALSE, Int_t* error = nullptr) override
  {
    Int_t status = 0;
    const Longptr_t value = TRint::ProcessLine(line, sync, &status);
    fLastLineFailed = status != 0; // the outermost line decides: it ends last
    if (error)
      *error = status;
    return value;
  }

  void Terminate(Int_t status) override
  {
    TOxMessageLimiter::ReportHeldBack();
    TRint::Terminate(QuitOpt() ? BatchStatus(status, fLastLineFailed) : status);
  }

private:
  bool fLastLineFailed = false; // the interpreter could not run the last line
};

} // namespace

int main(int argc, char** argv)
{
  // The interpreter searches include directories in the order they came,
  // and the dictionaries bring those of the build tree, registered as soon
  // as it starts; only ROOT_INCLUDE_PATH comes before them.  So ours go
  // there for the start, ahead of the user's, and the user's value is back
  // for the session and the programs it runs.
  const char* userPath = std::getenv("ROOT_INCLUDE_PATH");
  const std::string savedPath = userPath ? userPath : "";
  const std::string startPath = InstallLayout::IncludeDirs() + (userPath ? ":" + savedPath : "");
  setenv("ROOT_INCLUDE_PATH", startPath.c_str(), 1);
  Corvane app("corvane", &argc, argv, nullptr, 0, /*noLogo=*/kTRUE);
  if (userPath)
    setenv("ROOT_INCLUDE_PATH", savedPath.c_str(), 1);
  else
    unsetenv("ROOT_INCLUDE_PATH");
  // a file-size limit must end in the loop's write-error path ("Cannot
  // write output file ..."), not kill the process
  std::signal(SIGXFSZ, SIG_IGN);
  if (!LoadLibraries(InstallLayout::LibDir().c_str()))
    return 1;
  // one limiter for the session: a replay's per-event warnings are shown a
  // few times each and counted; the replay driver reports them per replay
  TOxMessageLimiter limiter;
  app.Run(); // returns only through Terminate's exit
  return 0;
}
