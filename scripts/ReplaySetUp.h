#ifndef Corvane_ReplaySetUp_h
#define Corvane_ReplaySetUp_h

/// A replay mode: which objects the replay builds (module bits), how many
/// events it offers to analyse, and the output file name format and the
/// output- and cut-definition files it hands to the analyzer.  Plain values,
/// passed by value; the ten built-in modes are constants of replaykit.

#include "Rtypes.h"

struct _sReplaySetUp {
  Int_t modules;         // bit mask of kRep... module bits
  Int_t nevents;         // default number of events; below 1 means all events
  const char* outformat; // output ROOT file name: directory (%s) and run number (%d)
  const char* odef;      // output-definition file handed to the analyzer
  const char* cdef;      // cut-definition file handed to the analyzer
};
typedef _sReplaySetUp sReplaySetUp;

// Module bits of sReplaySetUp::modules; any of the first three builds the
// Corvane spectrometer "CV" itself.
const Int_t kRepTriggerPlane = 0x1; // trigger plane "tp" in "CV"
const Int_t kRepMWDC = 0x2;         // tree-search chamber "mwdc" in "CV"
const Int_t kRepOptics = 0x4;       // analytical optics "optics" mounted on "CV"
const Int_t kRepLeftArm = 0x8;      // beam, helicity, decoder data and the left arm "L"
const Int_t kRepRightArm = 0x10;    // beam, helicity, decoder data and the right arm "R"
const Int_t kRepKineL = 0x800;      // left-arm (and Corvane) kinematics
const Int_t kRepKineR = 0x1000;     // right-arm kinematics
const Int_t kRepDeadtime = 0x2000;  // scaler group "Left" and the normalisation analysis "N"
const Int_t kRepDecData = 0x200000; // decoder data "DL" alone
const Int_t kRepCorvane = kRepTriggerPlane | kRepMWDC | kRepOptics;

extern const sReplaySetUp DefaultReplay;
extern const sReplaySetUp Det_Replay;
extern const sReplaySetUp Phys_Replay;
extern const sReplaySetUp L_ZPN_Phys_Replay;
extern const sReplaySetUp L_ZPN_Det_Replay;
extern const sReplaySetUp R_ZPN_Phys_Replay;
extern const sReplaySetUp R_ZPN_Det_Replay;
extern const sReplaySetUp PED_Replay;
extern const sReplaySetUp DEC_Replay;
extern const sReplaySetUp Deadtime_Replay;

// File names
extern const char* const RAW_DATA_FORMAT;          // directory, run number, segment number
extern const char* const STD_REPLAY_OUTPUT_DIR;    // directory of the output file
extern const char* const CUSTOM_REPLAY_OUTPUT_DIR; // offered when the user refuses to overwrite
extern const char* const SUMMARY_PHYSICS_FORMAT;   // run number
extern const char* const DEADTIMELOGFILE_FORMAT;   // run number

#endif
