/*
 * Gives physics modules a default event step that does nothing.
 */
#include "TOxPhysicsModule.h"

ClassImp(TOxPhysicsModule);

Int_t TOxPhysicsModule::Process(const TOxEvData&)
{
  return 0;
}
