#ifndef Corvane_ToyDetector_h
#define Corvane_ToyDetector_h

/// A toy counter detector for demonstrations and tests of the event loop:
/// it records every hit of its read-out modules (channel and value) in a
/// pool it owns and publishes them as output variables.

#include "TOxNonTrackingDetector.h"

class TClonesArray;

/// One hit of the toy detector.
class ToyHit : public TObject {
public:
  ToyHit(Int_t channel = 0, Double_t value = 0) : fChannel(channel), fValue(value) {}
  virtual ~ToyHit() = default;
  Int_t GetChannel() const { return fChannel; }
  Double_t GetValue() const { return fValue; }

  Int_t fChannel;  // logical channel
  Double_t fValue; // raw value

  ClassDefOverride(ToyHit, 1)
};

class ToyDetector : public TOxNonTrackingDetector {
public:
  ToyDetector(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  ToyDetector();
  virtual ~ToyDetector();

  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  Int_t GetNhits() const;
  Double_t GetSum() const { return fSum; }

protected:
  TClonesArray* fHits; // hits of the event, owned
  Double_t fSum;       // sum of the hit values of the event

  ClassDefOverride(ToyDetector, 1)
};

#endif
