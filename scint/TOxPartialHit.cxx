/*
 * Stores one incomplete bar hit as plain values plus a TRef to its bar.
 */
#include "TOxPartialHit.h"

#include "TOxScintBar.h"

ClassImp(TOxPartialHit);

TOxPartialHit::TOxPartialHit(TOxScintBar* bar, Int_t barnum, Int_t CaseNum, Double_t lt,
                             Double_t lt_raw, Double_t rt, Double_t rt_raw, Double_t la,
                             Double_t la_raw, Double_t ra, Double_t ra_raw)
  : fBarNum(barnum), fCaseNum(CaseNum), fLt(lt), fLt_raw(lt_raw), fRt(rt), fRt_raw(rt_raw), fLa(la),
    fLa_raw(la_raw), fRa(ra), fRa_raw(ra_raw)
{
  if (bar)
    fScBar = bar;
}

TOxScintBar* TOxPartialHit::GetScintBar() const
{
  // TRef hands back a plain TObject, null when no bar was set; the cast is unchecked, so fScBar
  // must only ever refer to a TOxScintBar.
  return static_cast<TOxScintBar*>(fScBar.GetObject());
}

void TOxPartialHit::SetScintBar(TOxScintBar* bar)
{
  fScBar = bar;
}
