#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;
#pragma link C++ nestedclasses;
#pragma link C++ nestedtypedefs;

// ---- spectrometer and optics ----

// ---- tree-search tracking (namespace Rindle) ----
#pragma link C++ namespace Rindle;

// ---- scintillator and calorimeter ----

// ---- group-fit chamber ----

#endif
