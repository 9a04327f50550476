#include "TOxTdcHit.h"

#include "TOxScintPMT.h"

ClassImp(TOxTdcHit);

TOxTdcHit::TOxTdcHit(const TOxScintPMT* pmt, Int_t rawtime, Double_t ext_offset)
  : fRawTime(rawtime), fTime(0), fBarNum(pmt ? pmt->GetBarNum() : 0),
    fSide(pmt ? pmt->GetSide() : 0)
{
  if (pmt)
    fPMT = const_cast<TOxScintPMT*>(pmt); // TRef takes a non-const object; the PMT is not changed
  // as UpdateTime, with the PMT in hand instead of looked up through the reference
  fTime = Time(pmt, ext_offset);
}

TOxScintPMT* TOxTdcHit::GetPMT() const
{
  return static_cast<TOxScintPMT*>(fPMT.GetObject());
}

Double_t TOxTdcHit::Time(const TOxScintPMT* pmt, Double_t ext_offset) const
{
  return pmt ? pmt->GetTDCRes() * fRawTime - pmt->GetTOffset() - ext_offset : 0;
}

void TOxTdcHit::UpdateTime(Double_t ext_offset)
{
  fTime = Time(GetPMT(), ext_offset);
}

void TOxTdcHit::Clear(Option_t*)
{
  fPMT = static_cast<TObject*>(nullptr); // unset, without a temporary reference
  fSide = 0;
  fBarNum = 0;
  fRawTime = 0;
  fTime = 0;
}

Int_t TOxTdcHit::Compare(const TObject* obj) const
{
  // Side and bar are copies made at construction, so sorting needs no TRef lookup.
  const auto* rhs = static_cast<const TOxTdcHit*>(obj);
  if (fSide != rhs->fSide)
    return fSide < rhs->fSide ? -1 : 1;
  if (fBarNum != rhs->fBarNum)
    return fBarNum < rhs->fBarNum ? -1 : 1;
  if (fTime != rhs->fTime)
    return fTime < rhs->fTime ? -1 : 1;
  return 0;
}
