/*
 * Turns one ADC channel into a helicity sign per event: Clear resets the state to unknown, then
 * Decode compares the channel's value with the threshold read from the database.
 */
#include "TOxADCHelicity.h"

#include "TOxEvData.h"
#include "TOxVarList.h"

ClassImp(TOxADCHelicity);

TOxADCHelicity::TOxADCHelicity(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxDetector(name, description, apparatus)
{
}

Int_t TOxADCHelicity::ReadDatabase(const TDatime& date)
{
  // clang-format off
  const DBRequest request[] = {
    {"adc",       fChannel,    kInt,    3, kFALSE, 0, "crate slot channel of the helicity ADC"},
    {"threshold", &fThreshold, kDouble, 0, kFALSE, 0, "ADC value between the two states"},
    {nullptr, nullptr}
  };
  // clang-format on
  return ReadDBRequest(date, request, "ReadDatabase");
}

Int_t TOxADCHelicity::DefineVariables(EMode mode)
{
  // Skips a second registration when Init runs again; kDelete passes through and resets the flag.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"helicity", "Beam helicity (+1, -1, 0 unknown)", "fHelicity"},
    {"adc",      "Helicity ADC value",                "fAdc"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxADCHelicity::Clear(Option_t* opt)
{
  TOxDetector::Clear(opt);
  fAdc = 0;
  fHelicity = 0;
}

Int_t TOxADCHelicity::Decode(const TOxEvData& evdata)
{
  // Returning early keeps the zeros set by Clear, so Clear has to run before each event.
  if (evdata.GetNumHits(fChannel[0], fChannel[1], fChannel[2]) == 0)
    return 0;
  fAdc = evdata.GetData(fChannel[0], fChannel[1], fChannel[2], 0);
  // With a threshold of 500, a value of 500 gives -1 and 501 gives +1.
  fHelicity = fAdc > fThreshold ? +1 : -1;
  return 1;
}
