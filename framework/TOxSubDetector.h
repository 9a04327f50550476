#ifndef Ox_TOxSubDetector_h
#define Ox_TOxSubDetector_h

/// A part of a detector (a wire plane, a scintillator plane).  Its parent
/// creates and deletes it.

#include "TOxDetectorBase.h"

class TOxApparatus;
class TOxDetector;

class TOxSubDetector : public TOxDetectorBase {
public:
  TOxSubDetector(const char* name, const char* description, TOxDetectorBase* parent);
  TOxSubDetector();
  virtual ~TOxSubDetector();

  virtual void SetParent(TOxDetectorBase* parent);
  /// The prefix extends the parent's prefix: "CV.mwdc.u1.".
  void MakePrefix() override;
  /// The parent's database file, so sub-detectors read their keys there.
  const char* GetDBFileName() const override;

  TOxDetectorBase* GetParent() const { return fParent; }
  /// The first detector up the chain of parents, or null.
  TOxDetector* GetMainDetector() const;
  TOxApparatus* GetApparatus() const;

protected:
  TOxDetectorBase* fParent = nullptr; // not owned

  ClassDefOverride(TOxSubDetector, 1)
};

#endif
