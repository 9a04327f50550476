/*
 * Reads a row of ADC channels into one array and sums them with a common gain. ReadDatabase sizes
 * the array from the detector map, DefineVariables publishes it, and for each event Clear must
 * zero it before Decode fills it, since Decode adds to the running sum and hit count.
 */
#include "TOxAdcCounter.h"

#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"

#include <algorithm>
#include <vector>

ClassImp(TOxAdcCounter);

TOxAdcCounter::TOxAdcCounter(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxPidDetector(name, description, apparatus)
{
}

TOxAdcCounter::TOxAdcCounter() = default;

TOxAdcCounter::~TOxAdcCounter()
{
  RemoveVariables(); // the variables point into fAdc
  delete[] fAdc;
}

Int_t TOxAdcCounter::ReadDatabase(const TDatime& date)
{
  // Read into a local so that a failed database read leaves fGain as it was.
  Double_t gain = 1;
  const DBRequest more[] = {{"gain", &gain, kDouble, 0, kFALSE, 0, "sum units per ADC count"},
                            {nullptr, nullptr}};
  const Int_t status = ReadDetMapRows(date, more, "ReadDatabase");
  if (status != kOK)
    return status;
  const Int_t nelem = Int_t(fDetMap->GetTotNumChan());
  if (nelem != fNelem) {
    // Registered variables hold the old array's address, so they go before it is freed; Init
    // registers them again afterwards.
    RemoveVariables(); // the array moves
    fVarsDefined = kFALSE;
    delete[] fAdc;
    fNelem = nelem;
    fAdc = new Double_t[fNelem];
  }
  fGain = gain;
  // new Double_t[] leaves its elements uninitialised; this zeroes them.
  Clear();
  return kOK;
}

// The table is not static because SumName and SumDescription are virtual and may differ between
// derived classes.
Int_t TOxAdcCounter::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  const RVarDef vars[] = {
    {"nhit",    "Elements with an ADC hit",  "fNhits"},
    {"a",       "ADC value per element",     "fAdc"},
    {SumName(), SumDescription(),            "fSum"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxAdcCounter::Clear(Option_t* opt)
{
  TOxPidDetector::Clear(opt);
  fNhits = 0;
  fSum = 0;
  if (fAdc)
    std::fill(fAdc, fAdc + fNelem, 0.0);
}

Int_t TOxAdcCounter::Decode(const TOxEvData& evdata)
{
  if (!fDetMap || !fAdc)
    return 0;
  for (UInt_t m = 0; const TOxDetMap::Module* module = fDetMap->GetModule(m); ++m) {
    for (UInt_t chan = module->lo; chan <= module->hi; ++chan) {
      if (evdata.GetNumHits(module->crate, module->slot, chan) == 0)
        continue;
      // Channels map to consecutive elements: with lo 4 and first 16, channel 6 is element 18.
      const Int_t element = Int_t(module->first + chan - module->lo);
      fAdc[element] = evdata.GetData(module->crate, module->slot, chan, 0);
      fSum += fGain * fAdc[element];
      ++fNhits;
    }
  }
  return fNhits;
}
