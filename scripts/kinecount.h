#ifndef Corvane_kinecount_h
#define Corvane_kinecount_h

/// kinecount: missing-mass and kinematics histograms from a physics
/// replay's tree "T", written back into the replay's own ROOT file.
/// Entry points of the compiled script library, called from the
/// interpreter (e.g. kinecount(1001)).

#include "Rtypes.h"

/// Finds the physics replay of a run in "./ROOTfiles" or "." (asking for
/// the run number when it is below 1) and the number of events (asking
/// when `all` is 0), then runs do_calculation on it.
void kinecount(Int_t runnumber = 0, Int_t all = 0);

/// Fills the histograms from the first `nev` entries of tree "T" of the
/// file (all when `nev` is not between 0 and the entry count, exclusive)
/// and writes them into the file.
void do_calculation(char* filename, int nev);

#endif
