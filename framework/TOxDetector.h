#ifndef Ox_TOxDetector_h
#define Ox_TOxDetector_h

/// A detector of an apparatus.  The apparatus it is added to owns it.

#include "TOxDetectorBase.h"

class TOxApparatus;

class TOxDetector : public TOxDetectorBase {
public:
  TOxDetector(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxDetector();
  virtual ~TOxDetector();

  virtual void SetApparatus(TOxApparatus* apparatus);
  /// The prefix extends the apparatus' prefix: "CV.mwdc.".
  void MakePrefix() override;

  TOxApparatus* GetApparatus() const { return fApparatus; }

protected:
  TOxApparatus* fApparatus = nullptr; // not owned

  ClassDefOverride(TOxDetector, 1)
};

#endif
