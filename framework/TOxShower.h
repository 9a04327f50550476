#ifndef Ox_TOxShower_h
#define Ox_TOxShower_h

/// Stand-in of the framework's lead-glass (pre)shower of a ZPN arm: its
/// blocks' ADC values and the deposited energy "e" (GeV, the database gain
/// converts counts).  The apparatus owns it.

#include "TOxAdcCounter.h"

class TOxShower : public TOxAdcCounter {
public:
  TOxShower(const char* name, const char* description, TOxApparatus* apparatus = nullptr)
    : TOxAdcCounter(name, description, apparatus)
  {
  }
  TOxShower() = default;
  virtual ~TOxShower() = default;

protected:
  const char* SumName() const override { return "e"; }
  const char* SumDescription() const override { return "Energy in the blocks (GeV)"; }

  ClassDefOverride(TOxShower, 1)
};

#endif
