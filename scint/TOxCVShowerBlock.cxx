/*
 * Builds a shower block with zero energy and free status, and assigns one block from another
 * through a pointer.
 */
#include "TOxCVShowerBlock.h"

ClassImp(TOxCVShowerBlock);

const Double_t TOxCVShowerBlock::kBig = 1.e15;

TOxCVShowerBlock::TOxCVShowerBlock(Float_t x, Float_t y, Float_t ped, Float_t gain, Int_t row,
                                   Int_t col)
  : fX(x), fY(y), fPed(ped), fGain(gain), fE(0), fRow(row), fCol(col), fStat(0)
{
}

TOxCVShowerBlock& TOxCVShowerBlock::operator=(const TOxCVShowerBlock* rhs)
{
  if (!rhs || rhs == this)
    return *this;
  // Saved first because the member-wise copy below overwrites fStat too.
  const Int_t stat = fStat;
  *this = *rhs;
  fStat = stat;
  return *this;
}
