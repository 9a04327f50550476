#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;

#pragma link C++ struct _sReplaySetUp;
#pragma link C++ typedef sReplaySetUp;

#pragma link C++ global DefaultReplay;
#pragma link C++ global Det_Replay;
#pragma link C++ global Phys_Replay;
#pragma link C++ global L_ZPN_Phys_Replay;
#pragma link C++ global L_ZPN_Det_Replay;
#pragma link C++ global R_ZPN_Phys_Replay;
#pragma link C++ global R_ZPN_Det_Replay;
#pragma link C++ global PED_Replay;
#pragma link C++ global DEC_Replay;
#pragma link C++ global Deadtime_Replay;

#pragma link C++ global kRepTriggerPlane;
#pragma link C++ global kRepMWDC;
#pragma link C++ global kRepOptics;
#pragma link C++ global kRepLeftArm;
#pragma link C++ global kRepRightArm;
#pragma link C++ global kRepKineL;
#pragma link C++ global kRepKineR;
#pragma link C++ global kRepDeadtime;
#pragma link C++ global kRepDecData;
#pragma link C++ global kRepCorvane;

#pragma link C++ global RAW_DATA_FORMAT;
#pragma link C++ global STD_REPLAY_OUTPUT_DIR;
#pragma link C++ global CUSTOM_REPLAY_OUTPUT_DIR;
#pragma link C++ global SUMMARY_PHYSICS_FORMAT;
#pragma link C++ global DEADTIMELOGFILE_FORMAT;

#pragma link C++ function replay;
#pragma link C++ function replay_det;
#pragma link C++ function replay_phys;
#pragma link C++ function replay_phys_L;
#pragma link C++ function replay_det_L;
#pragma link C++ function replay_phys_R;
#pragma link C++ function replay_det_R;
#pragma link C++ function replay_ped;
#pragma link C++ function replay_dec;
#pragma link C++ function replay_deadtime;

#pragma link C++ namespace ReplayKit;
#pragma link C++ function ReplayKit::SetRawDataPaths;
#pragma link C++ function ReplayKit::GetRawDataPaths;
#endif
