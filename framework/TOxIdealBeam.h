#ifndef Ox_TOxIdealBeam_h
#define Ox_TOxIdealBeam_h

/// Stand-in of the framework's ideal beam: energy, position and direction
/// fixed for the run, from the run database, the same in every event.

#include "TOxBeam.h"

class TOxIdealBeam : public TOxBeam {
public:
  TOxIdealBeam(const char* name, const char* description);
  TOxIdealBeam() = default;
  virtual ~TOxIdealBeam() = default;

  /// Reads "<prefix>energy" (GeV, required), "<prefix>x", "<prefix>y" (m)
  /// and "<prefix>dxdz", "<prefix>dydz" (optional, 0).
  Int_t ReadRunDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  ClassDefOverride(TOxIdealBeam, 1)
};

#endif
