/*
 * Forwards each entry point to replay(), which builds a temporary ReplayKit::ReplayDriver and runs
 * its Replay(). The driver lives only until the end of that statement, so nothing held in it
 * carries over to the next call. The wrappers differ only in the sReplaySetUp value they pass.
 */
#include "replaykit.h"

#include "ReplayDriver.h"

void replay(Int_t runnumber, Int_t all, sReplaySetUp ReplaySetUp)
{
  ReplayKit::ReplayDriver(runnumber, all, ReplaySetUp).Replay();
}

void replay_det(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, Det_Replay);
}
void replay_phys(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, Phys_Replay);
}
void replay_phys_L(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, L_ZPN_Phys_Replay);
}
void replay_det_L(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, L_ZPN_Det_Replay);
}
void replay_phys_R(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, R_ZPN_Phys_Replay);
}
void replay_det_R(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, R_ZPN_Det_Replay);
}
void replay_ped(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, PED_Replay);
}
void replay_dec(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, DEC_Replay);
}
void replay_deadtime(Int_t runnumber, Int_t all)
{
  replay(runnumber, all, Deadtime_Replay);
}
