#ifndef Corvane_replaykit_h
#define Corvane_replaykit_h

/// replaykit: the replay entry points of the compiled script library.  Each
/// call replays one run: it builds the objects of a replay mode, asks on the
/// console for what the caller left open (run number, number of events,
/// what to do with an existing output file), has the analyzer process
/// every raw-data segment of the run, and tears the objects down again.
/// `runnumber` below 1 means ask; `all` 0 means ask for the event count,
/// any other value is the count (below 0: all events).

#include "ReplaySetUp.h"

void replay(Int_t runnumber = 0, Int_t all = 0, sReplaySetUp ReplaySetUp = DefaultReplay);

void replay_det(Int_t runnumber = 0, Int_t all = 0);      // Det_Replay
void replay_phys(Int_t runnumber = 0, Int_t all = 0);     // Phys_Replay
void replay_phys_L(Int_t runnumber = 0, Int_t all = 0);   // L_ZPN_Phys_Replay
void replay_det_L(Int_t runnumber = 0, Int_t all = 0);    // L_ZPN_Det_Replay
void replay_phys_R(Int_t runnumber = 0, Int_t all = 0);   // R_ZPN_Phys_Replay
void replay_det_R(Int_t runnumber = 0, Int_t all = 0);    // R_ZPN_Det_Replay
void replay_ped(Int_t runnumber = 0, Int_t all = 0);      // PED_Replay
void replay_dec(Int_t runnumber = 0, Int_t all = 0);      // DEC_Replay
void replay_deadtime(Int_t runnumber = 0, Int_t all = 0); // Deadtime_Replay

#endif
