/*
 * Turns the raw hits of an event into a pool of ToyHit objects and a running sum. ReadDatabase
 * must fill the detector map first, since Decode walks its modules to learn which channels to
 * read. Clear has to run between events, because Decode appends to the pool and adds to the sum.
 * DefineVariables names members in strings, so renaming fHits, fSum or a ToyHit field means
 * changing those too.
 */
#include "ToyDetector.h"

#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"

#include "TClonesArray.h"

#include <vector>

ClassImp(ToyHit);
ClassImp(ToyDetector);

ToyDetector::ToyDetector(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxNonTrackingDetector(name, description, apparatus), fHits(new TClonesArray("ToyHit", 64)),
    fSum(0)
{
}

ToyDetector::ToyDetector() : fHits(new TClonesArray("ToyHit", 64)), fSum(0) {}

ToyDetector::~ToyDetector()
{
  // The variables refer to fHits and fSum, so they go before the pool does.
  RemoveVariables();
  delete fHits;
}

void ToyDetector::Clear(Option_t*)
{
  // Keeps the array's memory for the next event; ToyHit owns nothing, so no destructor needs to
  // run.
  fHits->Clear();
  fSum = 0;
}

Int_t ToyDetector::GetNhits() const
{
  // GetLast is -1 for an empty pool, which gives 0.
  return fHits->GetLast() + 1;
}

Int_t ToyDetector::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  std::vector<Int_t> detmap;
  const DBRequest request[] = {{"detmap", &detmap, kIntV, 0, kFALSE, 0, "read-out modules"},
                               {nullptr, nullptr}};
  Int_t err = LoadDB(file, date, request, GetPrefix());
  fclose(file);
  if (err != 0) {
    if (err > 0)
      Error(Here("ReadDatabase"), "Key \"%sdetmap\" missing.", GetPrefix());
    return kInitError;
  }
  fDetMap->Clear();
  if (fDetMap->FillDetMap(detmap, 0, Here("ReadDatabase")) < 1)
    return kInitError;
  fNelem = static_cast<Int_t>(fDetMap->GetTotNumChan());
  return kOK;
}

Int_t ToyDetector::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  static const RVarDef vars[] = {
    {"nhits",     "Number of hits",        "GetNhits()"},
    {"sum",       "Sum of hit values",     "fSum"},
    {"hit.chan",  "Hit logical channel",   "fHits.ToyHit.fChannel"},
    {"hit.value", "Hit raw value",         "fHits.ToyHit.fValue"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  return DefineVarsFromList(vars, mode);
}

Int_t ToyDetector::Decode(const TOxEvData& evdata)
{
  for (UInt_t m = 0; m < fDetMap->GetSize(); ++m) {
    const TOxDetMap::Module* mod = fDetMap->GetModule(m);
    const Int_t nchan = evdata.GetNumChan(mod->crate, mod->slot);
    for (Int_t i = 0; i < nchan; ++i) {
      const Int_t chan = evdata.GetNextChan(mod->crate, mod->slot, i);
      if (chan < static_cast<Int_t>(mod->lo) || chan > static_cast<Int_t>(mod->hi))
        continue;
      // Counts on from the module's first logical channel: with lo 16 and first 32, channel 18
      // becomes 34.
      const Int_t logical = static_cast<Int_t>(mod->first) + chan - static_cast<Int_t>(mod->lo);
      for (Int_t h = 0; h < evdata.GetNumHits(mod->crate, mod->slot, chan); ++h) {
        const Double_t value = evdata.GetData(mod->crate, mod->slot, chan, h);
        // Builds the hit in place in the slot after the last one; the array grows when needed.
        new ((*fHits)[fHits->GetLast() + 1]) ToyHit(logical, value);
        fSum += value;
      }
    }
  }
  return GetNhits();
}
