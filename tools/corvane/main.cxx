// corvane: ROOT's interpreter with the framework layer and libCorvane
// loaded, so that their classes and the replay entry points can be used
// from the prompt or from macros ("corvane -b -q 'macro.C(...)'").

#include "TInterpreter.h"
#include "TObjArray.h"
#include "TObjString.h"
#include "TRint.h"
#include "TString.h"
#include "TSystem.h"

#include <cstdio>
#include <memory>

namespace {

// libraries in dependency order; all but the first are optional
const char* const kLibraries[] = {"libOxFramework", "libCorvane", "libreplaykit", "libkinecount"};

bool LoadLibraries()
{
  gSystem->AddDynamicPath(CORVANE_LIB_DIR);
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

} // namespace

int main(int argc, char** argv)
{
  TRint app("corvane", &argc, argv, nullptr, 0, /*noLogo=*/kTRUE);
  if (!LoadLibraries())
    return 1;
  std::unique_ptr<TObjArray> dirs(TString(CORVANE_INCLUDE_DIRS).Tokenize(":"));
  for (TObject* dir : *dirs)
    gInterpreter->AddIncludePath(static_cast<TObjString*>(dir)->GetString().Data());
  app.Run(); // -q ends the process from here with the macro's status
  return 0;
}
