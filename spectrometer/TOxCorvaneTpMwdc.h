#ifndef Ox_TOxCorvaneTpMwdc_h
#define Ox_TOxCorvaneTpMwdc_h

/// The Corvane arm with its whole detector package built in its
/// constructor: the tree-search chamber "mwdc", the trigger plane "tp" (both
/// added as detectors, so the framework's apparatus owns and deletes them)
/// and the analytical optics "optics" with an empty beam name (mounted,
/// owned like any mounted model).  Created by interpreted scripts.
///
/// Its optics finds the beam apparatus only by the optics database's
/// "BeamDetectorName"; the replay's arm names "B" itself.

#include "TOxCorvane.h"

class TOxTriggerPlane;
namespace Rindle {
class MWDC;
}

class TOxCorvaneTpMwdc : public TOxCorvane {
public:
  /// Builds "mwdc", "tp" and "optics" in this order; the program stops when
  /// the trigger plane is not found after being added or the optics cannot
  /// be mounted.
  TOxCorvaneTpMwdc(const char* name, const char* description);
  /// For the class dictionary only: builds no detector.
  TOxCorvaneTpMwdc() = default;
  virtual ~TOxCorvaneTpMwdc() = default;

  /// Interpreter hook: runs Init with the current date and prints the
  /// central momentum ("GetPcentral()=...") to standard output; p is not
  /// used.  Returns 0.
  Int_t DebugPort(void* p) override;

  Rindle::MWDC* GetMWDC() const { return fMWDC; }
  TOxTriggerPlane* GetTriggerPlane() const { return fTriggerPlane; }

protected:
  Rindle::MWDC* fMWDC = nullptr;            // Pointer to drift Chamber detector (not owned)
  TOxTriggerPlane* fTriggerPlane = nullptr; // Pointer to trigger plane (not owned)

  ClassDefOverride(TOxCorvaneTpMwdc, 0) // Corvane class for Tessary R58-213 & R61-447
};

#endif
