/*
 * Opens the optics database only to prove that it exists, and leaves each track's result arguments
 * as the caller passed them.
 */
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
  // The base status only keeps a missing file from being reported twice; once the file opens, the
  // result is kOK whatever the base returned.
  const Int_t base = TOxOptics::ReadDatabase(date);
  FILE* file = OpenFile(date);
  if (!file) {
    if (base != kFileError) // else the base has said so
      Error(Here("ReadDatabase"), "No optics database (db_%s.dat) for %s.", GetDBFileName(),
          date.AsString());
    return kFileError;
  }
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
