/*
 * Keeps the latest counts of one scaler bank under names read from the database. ReadDatabase
 * fixes the bank and sizes fCounts to match fNames, LoadScalers overwrites the counts at each
 * scaler read, and the getters look them up by index or name. Both vectors must stay equally long,
 * because GetNcounters, taken from fNames, also bounds the access to fCounts.
 */
#include "TOxScalerGroup.h"

#include "TOxEvData.h"
#include "TOxString.h"

#include <algorithm>

ClassImp(TOxScalerGroup);

TOxScalerGroup::TOxScalerGroup(const char* name, const char* description)
  : TOxAnalysisObject(name, description)
{
}

Int_t TOxScalerGroup::ReadDatabase(const TDatime& date)
{
  Int_t crate = -1;
  std::string counters;
  // clang-format off
  const DBRequest request[] = {
    {"crate",    &crate,    kInt,    0, kFALSE, 0, "bank of the scaler record"},
    {"counters", &counters, kString, 0, kFALSE, 0, "counter names in bank order"},
    {nullptr, nullptr}
  };
  // clang-format on
  const Int_t status = ReadDBRequest(date, request, "ReadDatabase");
  if (status != kOK)
    return status;
  std::vector<std::string> names = vsplit(counters);
  if (crate < 0 || crate > 31 || names.empty()) {
    Error(Here("ReadDatabase"),
          "db_%s.dat: %scrate = %d must be 0..31 and %scounters must name "
          "at least one counter.",
          GetDBFileName(), GetPrefix(), crate, GetPrefix());
    return kInitError;
  }
  // Each name is compared with those before it. GetIndex returns the first match, so a repeated
  // name would hide the later counter.
  for (size_t i = 0; i < names.size(); ++i)
    if (std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i) {
      Error(Here("ReadDatabase"), "db_%s.dat: counter \"%s\" named twice in %scounters.",
            GetDBFileName(), names[i].c_str(), GetPrefix());
      return kInitError;
    }
  // Members change only after all checks have passed, so a rejected database leaves the former
  // configuration in place.
  fCrate = crate;
  fNames = std::move(names);
  fCounts.assign(fNames.size(), 0);
  return kOK;
}

void TOxScalerGroup::Clear(Option_t*)
{
  std::fill(fCounts.begin(), fCounts.end(), 0);
  fNreads = 0;
  fWarnedShort = kFALSE;
}

Int_t TOxScalerGroup::LoadScalers(const TOxEvData& evdata)
{
  if (!evdata.IsScalerEvent())
    return -1;
  // With 4 counters and a bank of 3 words, n is 3: the first three counts are replaced and the
  // fourth keeps its earlier value. Words beyond the last counter are ignored.
  const Int_t n = std::min(evdata.GetRocLength(fCrate), GetNcounters());
  if (n < GetNcounters() && !fWarnedShort) {
    fWarnedShort = kTRUE;
    Warning(Here("LoadScalers"),
            "Scaler read %d (event %d) has %d words in bank %d for %d "
            "counters; the others keep their counts.",
            fNreads + 1, evdata.GetEvNum(), evdata.GetRocLength(fCrate), fCrate, GetNcounters());
  }
  for (Int_t i = 0; i < n; ++i)
    fCounts[size_t(i)] = evdata.GetRawData(fCrate, i);
  // Short reads count too, which is why the warning above numbers this read fNreads + 1.
  ++fNreads;
  return n;
}

Int_t TOxScalerGroup::GetIndex(const char* counter) const
{
  if (!counter)
    return -1;
  for (size_t i = 0; i < fNames.size(); ++i)
    if (fNames[i] == counter)
      return Int_t(i);
  return -1;
}

const char* TOxScalerGroup::GetCounterName(Int_t index) const
{
  return (index >= 0 && index < GetNcounters()) ? fNames[size_t(index)].c_str() : "";
}

ULong64_t TOxScalerGroup::GetCount(Int_t index) const
{
  // The -1 that GetIndex gives for an unknown name ends here as a count of 0.
  return (index >= 0 && index < GetNcounters()) ? fCounts[size_t(index)] : 0;
}
