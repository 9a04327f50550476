#ifndef Ox_TOxGlobals_h
#define Ox_TOxGlobals_h

/// The framework's lists of what the analyzer runs: apparatus, physics
/// modules and scaler groups.  The lists do not own their objects; their
/// Delete() deletes them, as the replay scripts do at the end of a run, and
/// gOxApps' and gOxPhysics' Delete() first end the analyzer's open run.

class TList;

extern TList* gOxApps;
extern TList* gOxPhysics;
extern TList* gOxScalers;

#endif
