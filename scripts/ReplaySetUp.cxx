/*
 * Defines the built-in replay modes and the file name formats as constants. The header must be
 * included here, since its extern declarations give these constants external linkage; a
 * namespace-scope const would otherwise be local to this unit.
 */
#include "ReplaySetUp.h"

const sReplaySetUp DefaultReplay = {0x0, -1, "%s/r58213_test_%d.root", "./replay_test.odef",
                                    "./replay_test.cdef"};
// 0xF is 0x1 + 0x2 + 0x4 + 0x8: trigger plane, chamber, optics and left arm, without kinematics.
const sReplaySetUp Det_Replay = {0xF, 10000, "%s/r58213_det_%d.root", "./replay_det.odef",
                                 "./replay_det.cdef"};
// 0x800 adds the left-arm kinematics to 0xF.
const sReplaySetUp Phys_Replay = {0x80F, -1, "%s/r58213_phys_%d.root", "./replay_phys.odef",
                                  "./replay_phys.cdef"};
const sReplaySetUp L_ZPN_Phys_Replay = {0x808, -1, "%s/r58213_phys_L_%d.root", "./replay_phys.odef",
                                        "./replay_phys.cdef"};
const sReplaySetUp L_ZPN_Det_Replay = {0x8, 10000, "%s/r58213_det_L_%d.root", "./replay_det.odef",
                                       "./replay_det.cdef"};
const sReplaySetUp R_ZPN_Phys_Replay = {0x1010, -1, "%s/r58213_phys_R_%d.root", "./replay_R.odef",
                                        "./replay_R.cdef"};
const sReplaySetUp R_ZPN_Det_Replay = {0x10, 10000, "%s/r58213_det_R_%d.root", "./replay_R.odef",
                                       "./replay_R.cdef"};
// 0x9 is the trigger plane (0x1) and the left arm (0x8).
const sReplaySetUp PED_Replay = {0x9, -1, "%s/r58213_ped_%d.root", "./replay_det.odef",
                                 "./replay_det.cdef"};
const sReplaySetUp DEC_Replay = {0x200000, -1, "%s/r58213_dec_%d.root", "./replay_test.odef",
                                 "./replay_test.cdef"};
const sReplaySetUp Deadtime_Replay = {0x2000, -1, "%s/r58213_dead_%d.root", "./replay_det.odef",
                                      "./replay_det.cdef"};

// Directory "./data", run 1234 and segment 0 give "./data/r58213_1234.dat.0".
const char* const RAW_DATA_FORMAT = "%s/r58213_%d.dat.%d";
const char* const STD_REPLAY_OUTPUT_DIR = "./ROOTfiles";
const char* const CUSTOM_REPLAY_OUTPUT_DIR = "./ScratchROOTfiles";
const char* const SUMMARY_PHYSICS_FORMAT = "./summaryfiles/summaryphy_%d.log";
const char* const DEADTIMELOGFILE_FORMAT = "./NormAna/trigger_livetime_%d.dat";
