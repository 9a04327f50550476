#ifndef Ox_TOxADCHelicity_h
#define Ox_TOxADCHelicity_h

/// Stand-in of the framework's ADC helicity detector of a beam: the
/// helicity signal's ADC value against a threshold gives +1 above, -1 at or
/// below, 0 when the channel has no value.  The beam apparatus owns it.

#include "TOxDetector.h"

class TOxADCHelicity : public TOxDetector {
public:
  TOxADCHelicity(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxADCHelicity() = default;
  virtual ~TOxADCHelicity() = default;

  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;
  /// Reads "<prefix>adc" (crate, slot, channel) and "<prefix>threshold".
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  Int_t GetHelicity() const { return fHelicity; }

protected:
  Int_t fChannel[3] = {-1, -1, -1}; // crate, slot, channel
  Double_t fThreshold = 0;          // ADC value between the two states
  Double_t fAdc = 0;                // this event's ADC value
  Int_t fHelicity = 0;              // +1, -1, 0 unknown

  ClassDefOverride(TOxADCHelicity, 1)
};

#endif
