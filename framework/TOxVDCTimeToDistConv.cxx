#include "TOxVDCTimeToDistConv.h"

ClassImp(TOxVDCTimeToDistConv);

Double_t TOxVDCTimeToDistConv::ConvertTimeToDist(Double_t, Double_t, Double_t*)
{
  return 0;
}
