/*
 * Grows a slot's array buffer and keeps its branch pointed at it.
 */
#include "TOxOutputSlot.h"

#include "TBranch.h"

Double_t* TOxOutputSlot::Reserve(Int_t n)
{
  if (n > static_cast<Int_t>(fArray.size())) {
    fArray.resize(std::max<size_t>(n, 2 * fArray.size()));
    if (fBranch)
      fBranch->SetAddress(fArray.data());
  }
  return fArray.data();
}
