#ifndef Ox_TOxPhysicsModule_h
#define Ox_TOxPhysicsModule_h

/// Base of physics modules, run after every apparatus in each event.

#include "TOxAnalysisObject.h"

class TOxEvData;

class TOxPhysicsModule : public TOxAnalysisObject {
public:
  TOxPhysicsModule(const char* name, const char* description) : TOxAnalysisObject(name, description)
  {
  }
  TOxPhysicsModule() = default;
  virtual ~TOxPhysicsModule() = default;

  virtual Int_t Process(const TOxEvData& evdata);

  ClassDef(TOxPhysicsModule, 1)
};

#endif
