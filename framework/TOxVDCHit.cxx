/*
 * Defines the order in which ROOT collections sort drift-chamber hits.
 */
#include "TOxVDCHit.h"

ClassImp(TOxVDCWire);
ClassImp(TOxVDCHit);

const Double_t TOxVDCHit::kBig = 1.e38;

Int_t TOxVDCHit::Compare(const TObject* obj) const
{
  const auto* rhs = dynamic_cast<const TOxVDCHit*>(obj);
  // An object of another type compares as equal.
  if (!rhs)
    return 0;
  // A hit without a wire counts as -1, ahead of wire 0.
  const Int_t a = GetWireNum(), b = rhs->GetWireNum();
  if (a != b)
    return a < b ? -1 : 1;
  if (fTime != rhs->fTime)
    return fTime < rhs->fTime ? -1 : 1;
  return 0;
}
