#ifndef Ox_TOxEvent_h
#define Ox_TOxEvent_h

/// The event header written with every entry of tree "T": run, event
/// number and type, event length.  Attached to the analyzer, which owns it.

#include "TObject.h"

class TOxEvData;

class TOxEvent : public TObject {
public:
  TOxEvent() = default;
  virtual ~TOxEvent() = default;

  void Clear(Option_t* opt = "") override;
  /// Copies the header of the raw event.
  void Fill(const TOxEvData& evdata);

  Int_t GetRun() const { return fRun; }
  Int_t GetEvtNum() const { return fEvtNum; }
  Int_t GetEvtType() const { return fEvtType; }
  Int_t GetEvtLen() const { return fEvtLen; }

protected:
  Int_t fRun = 0;     // run number
  Int_t fEvtNum = 0;  // event number
  Int_t fEvtType = 0; // event type
  Int_t fEvtLen = 0;  // event length (words)

  ClassDefOverride(TOxEvent, 1)
};

#endif
