#ifndef Ox_TOxCherenkov_h
#define Ox_TOxCherenkov_h

/// Stand-in of the framework's gas Cherenkov counter of a ZPN arm: its
/// mirrors' ADC values and their sum "asum".  The apparatus owns it.

#include "TOxAdcCounter.h"

class TOxCherenkov : public TOxAdcCounter {
public:
  TOxCherenkov(const char* name, const char* description, TOxApparatus* apparatus = nullptr)
    : TOxAdcCounter(name, description, apparatus)
  {
  }
  TOxCherenkov() = default;
  virtual ~TOxCherenkov() = default;

  ClassDefOverride(TOxCherenkov, 1)
};

#endif
