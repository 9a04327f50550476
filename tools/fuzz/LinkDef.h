#ifdef __CLING__
// Dictionary of the one ROOT class the fuzz harness links; the harness
// builds its own copy so that it needs no other framework source.
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;
#pragma link C++ class TOxEvData+;
#endif
