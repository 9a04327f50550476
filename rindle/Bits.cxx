/// Bit array with range operations.

#include "Bits.h"
#include <cstring>

namespace Rindle {

void Bits::SetBitSpan(UInt_t lo, UInt_t hi)
{
  if (hi < lo)
    return;
  SetBitNumber(hi);
  ApplyRange(lo, hi, true);
}

void Bits::ResetBitRange(UInt_t lo, UInt_t hi)
{
  if (hi < lo || lo >= fNbits)
    return;
  if (hi >= fNbits)
    hi = fNbits - 1;
  ApplyRange(lo, hi, false);
}

void Bits::FastClear()
{
  std::memset(fAllBits, 0, fNbytes);
}

// whole bytes at once, partial bytes at the two ends by mask
void Bits::ApplyRange(UInt_t lo, UInt_t hi, bool set)
{
  UInt_t first = lo >> 3, last = hi >> 3;
  auto apply = [this, set](UInt_t byte, UChar_t m) {
    if (set)
      fAllBits[byte] |= m;
    else
      fAllBits[byte] &= UChar_t(~m);
  };
  if (first == last) {
    apply(first, ByteMask(lo & 7, hi & 7));
    return;
  }
  apply(first, ByteMask(lo & 7, 7));
  if (last > first + 1)
    std::memset(fAllBits + first + 1, set ? 0xFF : 0, last - first - 1);
  apply(last, ByteMask(0, hi & 7));
}

} // namespace Rindle
