/*
 * Copies run, number, type and length of a raw event; Clear sets all four to 0.
 */
#include "TOxEvent.h"

#include "TOxEvData.h"

ClassImp(TOxEvent);

void TOxEvent::Clear(Option_t*)
{
  fRun = fEvtNum = fEvtType = fEvtLen = 0;
}

void TOxEvent::Fill(const TOxEvData& evdata)
{
  fRun = evdata.GetRunNum();
  fEvtNum = evdata.GetEvNum();
  fEvtType = evdata.GetEvType();
  fEvtLen = evdata.GetEvLength();
}
