#ifndef Ox_TOxVDCTimeToDistConv_h
#define Ox_TOxVDCTimeToDistConv_h

/// Base of drift time-to-distance converters of drift-chamber wires.  The
/// wire plane that creates a converter owns it; wires refer to it.

#include "TObject.h"

class TOxVDCTimeToDistConv : public TObject {
public:
  TOxVDCTimeToDistConv() = default;
  virtual ~TOxVDCTimeToDistConv() = default;

  /// Drift distance for a drift time and the track slope projected onto the
  /// plane's measuring direction (its sign does not matter).  drift_dist,
  /// when given, receives the same distance that is returned.  Every
  /// converter must give its own conversion, so there is no default.
  virtual Double_t ConvertTimeToDist(Double_t time, Double_t tanTheta,
                                     Double_t* drift_dist = nullptr) = 0;

  ClassDefOverride(TOxVDCTimeToDistConv, 1)
};

#endif
