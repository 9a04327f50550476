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
  void SetBitRange(UInt_t lo, UInt_t hi)
  {
    // a hit's range lies within one byte at most levels of a hit pattern; the
    // mask is empty when hi < lo
    if ((lo >> 3) == (hi >> 3) && hi < fNbits)
      fAllBits[lo >> 3] |= ByteMask(lo & 7, hi & 7);
    else
      SetBitSpan(lo, hi);
  }
  // clears bits lo..hi inclusive within the array; never grows it
  void ResetBitRange(UInt_t lo, UInt_t hi);
  // clears every bit, keeping the size
  void FastClear();
  // the bytes of the array, bit n being bit n%8 of byte n/8; valid until the
  // array grows or is copied into
  const UChar_t* GetBytes() const { return fAllBits; }

private:
  // bits from..to (0 to 7) of a byte
  static UChar_t ByteMask(UInt_t from, UInt_t to) { return UChar_t((0xFFu << from) & (0xFFu >> (7 - to))); }
  void SetBitSpan(UInt_t lo, UInt_t hi);
  void ApplyRange(UInt_t lo, UInt_t hi, bool set);

  ClassDefOverride(Bits, 1) // TBits container with range setting methods
};

} // namespace Rindle

#endif
