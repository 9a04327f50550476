#ifndef Rindle_Bits_h
#define Rindle_Bits_h

/// Bit array with range operations, one per plane of a hit pattern (which owns it).

#include "TBits.h"
#include <cstring>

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

  // Word access for operations on many bits at once: word w holds bits
  // 64 w to 64 w + 63, bit k of the word being bit 64 w + k. Bits from
  // GetNbits() on read as 0 and are never written; none of these grows the
  // array.
  ULong64_t GetWord(UInt_t w) const;
  void OrWord(UInt_t w, ULong64_t bits);

private:
  // bits from..to (0 to 7) of a byte
  static UChar_t ByteMask(UInt_t from, UInt_t to)
  {
    return UChar_t((0xFFu << from) & (0xFFu >> (7 - to)));
  }
  void SetBitSpan(UInt_t lo, UInt_t hi);
  void ApplyRange(UInt_t lo, UInt_t hi, bool set);

  ClassDefOverride(Bits, 1) // TBits container with range setting methods
};

// A whole word is one load or store where the byte order matches the bit
// order; a short last word goes byte by byte.
inline ULong64_t Bits::GetWord(UInt_t w) const
{
  const ULong64_t firstbit = 64 * ULong64_t(w);
  ULong64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (firstbit + 64 <= fNbits) {
    std::memcpy(&v, fAllBits + 8 * w, 8);
    return v;
  }
#endif
  if (firstbit >= fNbits)
    return 0;
  const UInt_t first = 8 * w;
  for (UInt_t k = 0; k < 8 && first + k < fNbytes; ++k)
    v |= ULong64_t(fAllBits[first + k]) << (8 * k);
  return fNbits - firstbit < 64 ? v & (~0ULL >> (64 - (fNbits - firstbit))) : v;
}

inline void Bits::OrWord(UInt_t w, ULong64_t bits)
{
  const ULong64_t firstbit = 64 * ULong64_t(w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (firstbit + 64 <= fNbits) {
    ULong64_t v;
    std::memcpy(&v, fAllBits + 8 * w, 8);
    v |= bits;
    std::memcpy(fAllBits + 8 * w, &v, 8);
    return;
  }
#endif
  if (firstbit >= fNbits)
    return;
  const UInt_t first = 8 * w;
  if (fNbits - firstbit < 64)
    bits &= ~0ULL >> (64 - (fNbits - firstbit));
  for (UInt_t k = 0; k < 8 && first + k < fNbytes; ++k)
    fAllBits[first + k] |= UChar_t(bits >> (8 * k));
}

} // namespace Rindle

#endif
