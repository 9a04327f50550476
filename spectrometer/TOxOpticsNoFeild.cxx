#include "TOxOpticsNoFeild.h"

#include <cstdio>

ClassImp(TOxOpticsNoFeild);

TOxOpticsNoFeild::TOxOpticsNoFeild(const char* name, const char* desc, TOxSpectrometer* pspec,
                                   TString strBeamDetectorName)
  : TOxOptics(name, desc, pspec, strBeamDetectorName.Data())
{
  Warning(Here("Constructor"),
          "\tThis class is compliled with DEBUG_LEVEL=%d.\n\tChange DEBUG_LEVEL to <=1 to gain "
          "full speed.",
          4);
  SetDebug(2);
}

Int_t TOxOpticsNoFeild::ReadDatabase(const TDatime& date)
{
  // the step uses no frame, but a refused frame value is a broken file:
  // the model fails with it rather than report the failure and then succeed
  Int_t status = kOK;
  FILE* file = ReadFramesAndOpenFile(date, status);
  if (!file)
    return status;
  fclose(file);
  Info(Here("ReadDatabase"), "\tDB File open OK");
  return kOK;
}

// The parameters are unnamed because none is read or written, and the 0 reports success.
Int_t TOxOpticsNoFeild::ApplyOptics(Double_t, Double_t, Double_t, Double_t, TVector3, TVector3,
                                    TVector3&, TVector3&, Double_t&, Double_t&, Double_t&,
                                    Double_t&, Double_t&)
{
  return 0;
}
