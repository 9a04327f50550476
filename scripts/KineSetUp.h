#ifndef Corvane_KineSetUp_h
#define Corvane_KineSetUp_h

/// kinecount's own copies of the physics replay's set-up record and output
/// directory, with replaykit's values: kinecount meets the replay only
/// through the file these name, so it refers to nothing of replaykit at run
/// time (internal linkage, no symbol of either library).

#include "ReplaySetUp.h" // the record's type only

namespace KineCount {

constexpr sReplaySetUp Phys_Replay = {0x80F, -1, "%s/r58213_phys_%d.root", "./replay_phys.odef",
                                      "./replay_phys.cdef"};
constexpr const char* STD_REPLAY_OUTPUT_DIR = "./ROOTfiles";

} // namespace KineCount

#endif
