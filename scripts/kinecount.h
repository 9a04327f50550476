#ifndef Corvane_kinecount_h
#define Corvane_kinecount_h

/// kinecount: missing-mass and kinematics histograms from a physics
/// replay's tree "T", written back into the replay's own ROOT file.
/// Entry points of the compiled script library, called from the
/// interpreter (e.g. kinecount(1001)).

#include "Rtypes.h"

// Both leave the call's outcome in ROOT's environment for the interpreter's
// exit status in batch use: "Corvane.LastOutcome" is 0 on success and when
// the user quits at the run-number prompt, 1 on any failure (no file, no
// tree "T" or variable, a write error, the end of input at a prompt).

/// Finds the physics replay of a run in "./ROOTfiles" or "." (asking for
/// the run number when it is below 1) and the number of events (asking
/// when `all` is 0), then runs do_calculation on it.
void kinecount(Int_t runnumber = 0, Int_t all = 0);

/// Fills the histograms from the first `nev` entries of tree "T" of the
/// file (all when `nev` is not between 0 and the entry count, exclusive)
/// and writes them into the file.  The file is never damaged: what is
/// needed is checked with the file opened read-only, and the histograms
/// are written into a copy that replaces the file only when every write
/// succeeded (see KineFileUpdate).
void do_calculation(char* filename, int nev);

#endif
