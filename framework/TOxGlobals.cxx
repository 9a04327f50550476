#include "TOxGlobals.h"

#include "TOxAnalyzer.h"

#include "TList.h"

namespace {
/// The lists of the modules an analyzer runs: before their objects are
/// deleted, the analyzer ends its open run, so that every module sees its
/// End while it still exists.
class TOxModuleList : public TList {
public:
  void Delete(Option_t* option = "") override
  {
    if (TOxAnalyzer::fgAnalyzer)
      TOxAnalyzer::fgAnalyzer->EndRun();
    TList::Delete(option);
  }
};
} // namespace

// created when the library loads, alive for the whole process
TList* gOxApps = new TOxModuleList;
TList* gOxPhysics = new TOxModuleList;
TList* gOxScalers = new TList;
