/*
 * Derives the beam position at the target in each event from two raster ADC channels. ReadDatabase
 * supplies the channel address, pedestals and slopes that Decode applies. Within this class only
 * Clear resets fOK, so it has to run between events.
 */
#include "TOxRasteredBeam.h"

#include "TOxEvData.h"
#include "TOxVarList.h"

ClassImp(TOxRasteredBeam);

TOxRasteredBeam::TOxRasteredBeam(const char* name, const char* description)
  : TOxBeam(name, description)
{
}

Int_t TOxRasteredBeam::ReadDatabase(const TDatime& date)
{
  // clang-format off
  const DBRequest request[] = {
    {"raster",       fChannels, kInt,    3, kFALSE, 0, "crate slot channel of the x ADC"},
    {"raster.ped",   fPed,      kDouble, 2, kFALSE, 0, "ADC pedestals x y"},
    {"raster.slope", fSlope,    kDouble, 2, kFALSE, 0, "position per ADC count x y (m)"},
    {nullptr, nullptr}
  };
  // clang-format on
  return ReadDBRequest(date, request, "ReadDatabase");
}

Int_t TOxRasteredBeam::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"x",      "Beam x at the target (m)",  "fPosition.fX"},
    {"y",      "Beam y at the target (m)",  "fPosition.fY"},
    {"rawadc", "Raster ADC values x, y",    "fRawAdc"},
    {"ok",     "Both raster ADCs were read", "fOK"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxRasteredBeam::Clear(Option_t* opt)
{
  TOxBeam::Clear(opt);
  fOK = kFALSE;
  fRawAdc[0] = fRawAdc[1] = 0;
}

Int_t TOxRasteredBeam::Decode(const TOxEvData& evdata)
{
  TOxBeam::Decode(evdata);
  for (Int_t i = 0; i < 2; ++i) {
    // The y ADC is the channel after x. If only y is missing, fRawAdc[0] is already filled but fOK
    // stays unset and SetBeam is not called.
    if (evdata.GetNumHits(fChannels[0], fChannels[1], fChannels[2] + i) == 0)
      return 0;
    fRawAdc[i] = evdata.GetData(fChannels[0], fChannels[1], fChannels[2] + i, 0);
  }
  // With 1500 counts, pedestal 1000 and slope 2e-6 m the position is 500 * 2e-6 = 0.001 m. The
  // direction is always along z.
  SetBeam(TVector3((fRawAdc[0] - fPed[0]) * fSlope[0], (fRawAdc[1] - fPed[1]) * fSlope[1], 0),
          TVector3(0, 0, 1));
  fOK = kTRUE;
  return 2;
}
