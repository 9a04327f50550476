#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;
#pragma link C++ class TBenchHit+;
#pragma link C++ class TBenchPlane+;
#endif
