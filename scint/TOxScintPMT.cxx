/*
 * Stores one channel's calibration and links it by TRef to the bar it belongs to, without owning
 * that bar.
 */
#include "TOxScintPMT.h"

#include "TOxScintBar.h"

ClassImp(TOxScintPMT);

TOxScintPMT::TOxScintPMT(Double_t gain, Int_t ped, Double_t res, Double_t off, Double_t walk,
                         TOxScintBar* bar, Int_t barnum, Int_t side, Int_t lowlim, Int_t uplim,
                         Double_t wraparound, Double_t wexp)
  : fGain(gain), fPed(ped), fTDCRes(res), fTOffset(off), fTimeWalkPar(walk), fTimeWalkExp(wexp),
    fBarNum(barnum), fSide(side), fRawLowLim(lowlim), fRawUpLim(uplim), fRawWrapAround(wraparound)
{
  // A reference channel passes no bar, so its reference stays unset and GetScintBar returns null.
  if (bar)
    fScBar = bar;
}

TOxScintBar* TOxScintPMT::GetScintBar() const
{
  return static_cast<TOxScintBar*>(fScBar.GetObject());
}

void TOxScintPMT::SetScintBar(TOxScintBar* bar)
{
  fScBar = bar;
}
