#ifndef Ox_TOxDecData_h
#define Ox_TOxDecData_h

/// Stand-in of the framework's decoder-data apparatus ("DL", "D"): the
/// trigger bit pattern "evtypebits" from the trigger-bit TDC channels and
/// the coincidence-time TDCs "t6" and "t7" (every hit, as arrays), at the
/// read-out places its database maps.

#include "TOxApparatus.h"

class TOxDecData : public TOxApparatus {
public:
  static constexpr Int_t kMaxHits = 16; // hits kept per coincidence TDC

  TOxDecData(const char* name, const char* description);
  TOxDecData() = default;
  virtual ~TOxDecData() = default;

  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;
  /// Reads "<prefix>trigbits" (crate, slot, channel of bit 0, number of
  /// bits: bit n is set when channel + n has a hit) and "<prefix>t6",
  /// "<prefix>t7" (crate, slot, channel each).
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  UInt_t GetEvTypeBits() const { return fEvTypeBits; }

protected:
  Int_t fTrigBits[4] = {-1, -1, -1, 0}; // crate, slot, channel of bit 0, bits
  Int_t fT6Chan[3] = {-1, -1, -1};      // crate, slot, channel
  Int_t fT7Chan[3] = {-1, -1, -1};
  UInt_t fEvTypeBits = 0; // bit n: trigger n fired
  Int_t fEvType = 0;      // raw event type
  Int_t fNt6 = 0;         // hits of t6
  Double_t fT6[kMaxHits]; //[fNt6] t6 TDC values
  Int_t fNt7 = 0;
  Double_t fT7[kMaxHits]; //[fNt7] t7 TDC values

  ClassDefOverride(TOxDecData, 1)
};

#endif
