#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;

#pragma link C++ function kinecount;
#pragma link C++ function do_calculation;
#endif
