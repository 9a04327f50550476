/*
 * Holds one raw ADC value and derives its pedestal-subtracted and gain-scaled amplitudes. The
 * constructor and CorrectHit share Correct and differ only in where the PMT comes from; the
 * setters recompute nothing, so CorrectHit has to follow SetRawAmpl.
 */
#include "TOxAdcHit.h"

#include "TOxScintPMT.h"

ClassImp(TOxAdcHit);

TOxAdcHit::TOxAdcHit(TOxScintPMT* pmt, Int_t rawampl)
  : fRawAmpl(rawampl), fAmplPedCor(0), fAmpl(0), fBarNum(pmt ? pmt->GetBarNum() : 0),
    fSide(pmt ? pmt->GetSide() : 0)
{
  if (pmt)
    fPMT = pmt;
  // as CorrectHit, with the PMT in hand instead of looked up through the reference
  Correct(pmt);
}

TOxScintPMT* TOxAdcHit::GetPMT() const
{
  return static_cast<TOxScintPMT*>(fPMT.GetObject());
}

void TOxAdcHit::CorrectHit()
{
  Correct(GetPMT());
}

void TOxAdcHit::Correct(const TOxScintPMT* pmt)
{
  if (pmt) {
    fAmplPedCor = fRawAmpl - pmt->GetPed();
    // Raw 500, pedestal 100 and gain 1.5 give 400 and then 600.
    fAmpl = pmt->GetGain() * fAmplPedCor;
  } else {
    fAmplPedCor = 0;
    fAmpl = 0;
  }
}

void TOxAdcHit::Clear(Option_t*)
{
  fPMT = static_cast<TObject*>(nullptr); // unset, without a temporary reference
  fSide = 0;
  fAmplPedCor = 0;
  fRawAmpl = 0;
  fBarNum = -1;
  fAmpl = 0;
}

Int_t TOxAdcHit::Compare(const TObject* obj) const
{
  // Unchecked cast: obj must be a TOxAdcHit.
  const auto* rhs = static_cast<const TOxAdcHit*>(obj);
  if (fSide != rhs->fSide)
    return fSide < rhs->fSide ? -1 : 1;
  if (fBarNum != rhs->fBarNum)
    return fBarNum < rhs->fBarNum ? -1 : 1;
  if (fAmpl != rhs->fAmpl)
    return fAmpl > rhs->fAmpl ? -1 : 1;
  return 0;
}
