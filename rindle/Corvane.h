#ifndef Rindle_Corvane_h
#define Rindle_Corvane_h

/// A minimal spectrometer for running the tree-search chamber on its own:
/// one Rindle::MWDC "mwdc", no optics, no vertex or track calculation, so
/// the tracks stay as the chamber made them. The chamber is handed to the
/// spectrometer base, which owns and deletes it. Created only through the
/// class dictionary (analysis scripts).

#include "TOxSpectrometer.h"

namespace Rindle {

class Corvane : public TOxSpectrometer {
public:
  Corvane(const char* name, const char* description);
  Corvane(); // for the class dictionary only: no chamber
  ~Corvane() override;

  // no optics and no golden track: the tracks are left untouched
  Int_t FindVertices(TClonesArray& tracks) override;
  Int_t TrackCalc() override;

  ClassDefOverride(Corvane, 0) // Corvane spectrometer
};

} // namespace Rindle

#endif
