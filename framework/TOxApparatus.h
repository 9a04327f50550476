#ifndef Ox_TOxApparatus_h
#define Ox_TOxApparatus_h

/// A group of detectors analysed together (a spectrometer arm, a beam
/// line).  It owns and deletes the detectors added to it.

#include "TOxAnalysisObject.h"

class TList;
class TOxDetector;
class TOxEvData;

class TOxApparatus : public TOxAnalysisObject {
public:
  TOxApparatus(const char* name, const char* description);
  TOxApparatus();
  virtual ~TOxApparatus();

  /// Takes ownership of the detector and makes this its apparatus.  Adding
  /// the same detector again does nothing; a different detector with a
  /// name already in use is refused (-1) and stays the caller's.
  virtual Int_t AddDetector(TOxDetector* detector);
  virtual Int_t Decode(const TOxEvData& evdata);
  virtual TOxDetector* GetDetector(const char* name);
  virtual Int_t CoarseReconstruct();
  virtual Int_t Reconstruct();
  virtual void SetDebugAll(Int_t level);

  /// The apparatus' own initialisation, then each detector's in the order
  /// they were added; the first failure ends it with that status.
  EStatus Init(const TDatime& date) override;
  void Clear(Option_t* opt = "") override;
  void Print(Option_t* opt = "") const override;

  TList* GetDetectors() const { return fDetectors; }
  Int_t GetNumDets() const;

protected:
  TList* fDetectors; // owned, with its detectors

  ClassDefOverride(TOxApparatus, 1)
};

#endif
