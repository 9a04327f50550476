#ifndef Ox_TOxQ7Helicity_h
#define Ox_TOxQ7Helicity_h

/// Stand-in of the framework's Q7 helicity detector of a ZPN arm.  It
/// reads the helicity like the ADC stand-in (the delayed-reporting scheme
/// of the real read-out is not modelled; doc/framework-standins.md).  The
/// beam apparatus owns it.

#include "TOxADCHelicity.h"

class TOxQ7Helicity : public TOxADCHelicity {
public:
  TOxQ7Helicity(const char* name, const char* description, TOxApparatus* apparatus = nullptr)
    : TOxADCHelicity(name, description, apparatus)
  {
  }
  TOxQ7Helicity() = default;
  virtual ~TOxQ7Helicity() = default;

  ClassDefOverride(TOxQ7Helicity, 1)
};

#endif
