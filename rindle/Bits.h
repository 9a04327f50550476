#ifndef Rindle_Bits_h
#define Rindle_Bits_h

/// Bit array with range operations, one per plane of a hit pattern (which owns it).

#include "TBits.h"

namespace Rindle {

class Bits : public TBits {
public:
  explicit Bits(UInt_t nbits = 8) : TBits(nbits) {}
  Bits(const TBits& orig) : TBits(orig) {}
  Bits(const Bits& orig) = default;
  Bits& operator=(const Bits& rhs) = default;
  ~Bits() override = default;

  // sets bits lo..hi inclusive, growing the array as setting bit hi would
  void SetBitRange(UInt_t lo, UInt_t hi);
  // clears bits lo..hi inclusive within the array; never grows it
  void ResetBitRange(UInt_t lo, UInt_t hi);
  // clears every bit, keeping the size
  void FastClear();

private:
  void ApplyRange(UInt_t lo, UInt_t hi, bool set);

  ClassDefOverride(Bits, 1) // TBits container with range setting methods
};

} // namespace Rindle

#endif
