/*
 * Collects the wires of one plane that have a TDC hit in the event. ReadDatabase sizes the two
 * parallel arrays to the channels of the detector map, Decode fills their first fNhits entries,
 * and the published variables read them in place. Those variables must therefore go before the
 * arrays are freed.
 */
#include "TOxVDCPlane.h"

#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"

#include <vector>

ClassImp(TOxVDCPlane);

TOxVDCPlane::TOxVDCPlane(const char* name, const char* description, TOxDetectorBase* parent)
  : TOxSubDetector(name, description, parent)
{
}

TOxVDCPlane::TOxVDCPlane() = default;

TOxVDCPlane::~TOxVDCPlane()
{
  RemoveVariables(); // the variables point into the arrays
  delete[] fWire;
  delete[] fRawTime;
}

Int_t TOxVDCPlane::ReadDatabase(const TDatime& date)
{
  const Int_t status = ReadDetMapRows(date, nullptr, "ReadDatabase");
  if (status != kOK)
    return status;
  const Int_t nwires = Int_t(fDetMap->GetTotNumChan());
  // With an unchanged wire count the arrays stay where they are, so variables already defined
  // remain valid.
  if (nwires != fNelem) {
    RemoveVariables(); // the arrays move
    fVarsDefined = kFALSE;
    delete[] fWire;
    delete[] fRawTime;
    fNelem = nwires;
    fWire = new Int_t[fNelem];
    fRawTime = new Int_t[fNelem];
  }
  fNhits = 0;
  return kOK;
}

Int_t TOxVDCPlane::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"nhit",    "Wires hit",                "fNhits"},
    {"wire",    "Wire numbers hit",         "fWire"},
    {"rawtime", "TDC values of those wires", "fRawTime"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxVDCPlane::Clear(Option_t* opt)
{
  TOxSubDetector::Clear(opt);
  fNhits = 0;
}

Int_t TOxVDCPlane::Decode(const TOxEvData& evdata)
{
  fNhits = 0;
  if (!fDetMap || !fWire)
    return 0;
  for (UInt_t m = 0; const TOxDetMap::Module* module = fDetMap->GetModule(m); ++m) {
    const Int_t nchan = evdata.GetNumChan(module->crate, module->slot);
    for (Int_t i = 0; i < nchan; ++i) {
      const Int_t chan = evdata.GetNextChan(module->crate, module->slot, i);
      // Skips channels of the slot outside this row; the fNhits bound keeps writes inside the
      // arrays.
      if (chan < Int_t(module->lo) || chan > Int_t(module->hi) || fNhits >= fNelem)
        continue;
      // A row with lo 16 and first 32 turns channel 20 into wire 36.
      fWire[fNhits] = Int_t(module->first + UInt_t(chan) - module->lo);
      fRawTime[fNhits] = Int_t(evdata.GetData(module->crate, module->slot, chan, 0));
      ++fNhits;
    }
  }
  return fNhits;
}
