#include "TOxGlobals.h"

#include "TList.h"

// created when the library loads, alive for the whole process
TList* gOxApps = new TList;
TList* gOxPhysics = new TList;
TList* gOxScalers = new TList;
