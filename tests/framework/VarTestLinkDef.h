#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;

#pragma link C++ namespace VarTest;
#pragma link C++ class VarTest::Hit+;
#pragma link C++ class VarTest::MCHit+;
#pragma link C++ struct VarTest::Tag+;
#pragma link C++ class VarTest::TaggedHit+;
#pragma link C++ class VarTest::DetBase+;
#pragma link C++ class VarTest::Detector+;
#endif
