#ifndef Corvane_ReplayObjects_h
#define Corvane_ReplayObjects_h

/// The analysis objects of a replay mode, built for its module bits in the
/// replay's fixed order (announced on standard output) and listed in
/// gOxApps, gOxPhysics and gOxScalers, which own them from then on.

#include "Rtypes.h"

class CVNormAna;
class TOxAnalyzer;

namespace ReplayKit {

/// What the caller must reach again after building.
struct ReplayObjects {
  CVNormAna* normAna = nullptr; // the normalisation module "N" when built; not owned
};

/// Builds every object the bits ask for.  The live-time file name of the
/// normalisation module is formed from `runnumber` (renamed later when the
/// run is only known after the dialogue).
ReplayObjects BuildReplayObjects(Int_t modules, Int_t runnumber, TOxAnalyzer& analyzer);

/// Deletes every apparatus (with its detectors and optics) and every
/// physics module: gOxApps, then gOxPhysics.  gOxScalers stays as it is.
void DeleteReplayObjects();

} // namespace ReplayKit

#endif
