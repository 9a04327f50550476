/*
 * Builds and searches a list of read-out modules, each covering a channel range of one crate and
 * slot. FillDetMap cuts a flat list of integers into rows whose layout its flags select,
 * ModuleFromRow checks and converts each row, and the finished list replaces the old one only when
 * every row was accepted. AppendModule adds single modules under the same limits. Both report a
 * refusal through ROOT's Error and return -1.
 */
#include "TOxDetMap.h"

#include "TError.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Model numbers of the digitisers in use, by kind.  A model not listed here
// keeps whatever kind its module was given (MakeTDC/MakeADC).
constexpr Int_t kTDCModels[] = {767, 775, 1190, 1290, 1872, 1875, 1877, 6401};
constexpr Int_t kADCModels[] = {250, 792, 965, 1182, 1881, 3123};

bool IsListed(const Int_t* begin, const Int_t* end, Int_t model)
{
  return std::find(begin, end, model) != end;
}

// Why a module with these numbers cannot be stored; empty when it can.
std::string ModuleProblem(Int_t crate, Int_t slot, Int_t lo, Int_t hi)
{
  char text[120];
  // The first failed test decides the text. The numbers are tested while still signed, because
  // Module stores them unsigned, where -1 would become a huge channel.
  if (crate < 0 || crate > TOxDetMap::kMaxCrate)
    snprintf(text, sizeof(text), "crate %d outside 0..%d", crate, TOxDetMap::kMaxCrate);
  else if (slot < 0 || slot > TOxDetMap::kMaxSlot)
    snprintf(text, sizeof(text), "slot %d outside 0..%d", slot, TOxDetMap::kMaxSlot);
  else if (lo < 0 || hi < 0)
    snprintf(text, sizeof(text), "negative channel in range %d..%d", lo, hi);
  else if (lo > hi)
    snprintf(text, sizeof(text), "reversed channel range %d..%d", lo, hi);
  else
    return {};
  return text;
}

// The row layout that FillDetMap's flags select.
struct RowLayout {
  bool first = false, model = false, refchan = false, refindex = false, reversible = false;
  unsigned length = 4; // crate slot lo hi + the optional fields
};

// A flag added to LayoutOf must be listed here too, since FillDetMap refuses bits outside this
// mask.
constexpr UInt_t kKnownFillFlags = TOxDetMap::kFillLogicalChannel | TOxDetMap::kFillModel |
                                   TOxDetMap::kFillRefChan | TOxDetMap::kFillRefIndex |
                                   TOxDetMap::kReversible | TOxDetMap::kFillTreeSearch;

RowLayout LayoutOf(UInt_t flags)
{
  // Expanding the combined flag first lets the single tests below handle it; its rows have 6
  // numbers, the 4 fixed ones plus first and refchan.
  if (flags & TOxDetMap::kFillTreeSearch)
    flags |= TOxDetMap::kFillLogicalChannel | TOxDetMap::kFillRefChan | TOxDetMap::kReversible;
  RowLayout layout;
  layout.first = flags & TOxDetMap::kFillLogicalChannel;
  layout.model = flags & TOxDetMap::kFillModel;
  layout.refchan = flags & TOxDetMap::kFillRefChan;
  layout.refindex = flags & TOxDetMap::kFillRefIndex;
  layout.reversible = flags & TOxDetMap::kReversible;
  // Each true field counts as 1. Reversible is left out because it changes how lo and hi are read
  // but adds no column.
  layout.length += layout.first + layout.model + layout.refchan + layout.refindex;
  return layout;
}

std::string RowText(const std::vector<Int_t>& values, std::size_t begin, std::size_t end)
{
  std::string text;
  // The test against size() stops an incomplete last row from being read past the end of the list.
  for (std::size_t i = begin; i < end && i < values.size(); ++i)
    text += (i == begin ? "" : " ") + std::to_string(values[i]);
  return text;
}

} // namespace

void TOxDetMap::Module::SetModel(Int_t m)
{
  model = m;
  if (IsListed(std::begin(kTDCModels), std::end(kTDCModels), m))
    kind = kTDC;
  else if (IsListed(std::begin(kADCModels), std::end(kADCModels), m))
    kind = kADC;
}

void TOxDetMap::Clear(Option_t*)
{
  fModules.clear();
}

TOxDetMap::Module* TOxDetMap::GetModule(UInt_t i) const
{
  return i < fModules.size() ? fModules[i].get() : nullptr;
}

// Here refindex comes before refchan, the opposite of their order in a database row.
Int_t TOxDetMap::AppendModule(Int_t crate, Int_t slot, Int_t lo, Int_t hi, Int_t first, Int_t model,
                              Int_t refindex, Int_t refchan)
{
  const char* here = "TOxDetMap::AppendModule";
  std::string problem = ModuleProblem(crate, slot, lo, hi);
  if (problem.empty() && first < 0)
    problem = "negative logical channel " + std::to_string(first);
  if (problem.empty() && fModules.size() >= kMaxModules)
    problem = "too many modules (maximum " + std::to_string(kMaxModules) + ")";
  if (!problem.empty()) {
    ::Error(here, "Module cr/sl/lo/hi = %d/%d/%d/%d refused: %s", crate, slot, lo, hi,
            problem.c_str());
    return -1;
  }
  auto m = std::make_unique<Module>();
  m->crate = crate;
  m->slot = slot;
  m->lo = lo;
  m->hi = hi;
  m->first = first;
  m->refindex = refindex;
  m->refchan = refchan;
  // The default model 0 is in neither model list, so such a module keeps the kind kUnknown.
  m->SetModel(model);
  fModules.push_back(std::move(m));
  return GetSize();
}

TOxDetMap::Module* TOxDetMap::Find(UInt_t crate, UInt_t slot, UInt_t chan) const
{
  // Where ranges overlap, the module stored earlier wins.
  for (const auto& m : fModules)
    if (m->Contains(crate, slot, chan))
      return m.get();
  return nullptr;
}

UInt_t TOxDetMap::GetTotNumChan() const
{
  UInt_t n = 0;
  for (const auto& m : fModules)
    n += m->GetNchan();
  return n;
}

// The module of one database row; empty problem when the row is sound.
std::unique_ptr<TOxDetMap::Module> TOxDetMap::ModuleFromRow(const Int_t* v, UInt_t flags,
                                                            UInt_t next_first, std::string& problem)
{
  const RowLayout layout = LayoutOf(flags);
  Int_t lo = v[2], hi = v[3];
  const bool reversed = layout.reversible && lo > hi;
  // Swapping before the check lets 31..0 pass as 0..31 with the reverse mark; without the
  // reversible flag the same row is refused.
  if (reversed)
    std::swap(lo, hi);
  problem = ModuleProblem(v[0], v[1], lo, hi);
  if (!problem.empty())
    return nullptr;
  auto m = std::make_unique<Module>();
  m->crate = v[0];
  m->slot = v[1];
  m->lo = lo;
  m->hi = hi;
  m->reverse = reversed;
  // The pointer moves on only past columns that are present, so the reads below must stay in row
  // order. With the tree-search flag, the row 1 5 31 0 32 -1 gives channels 0..31 reversed with
  // first 32, so channel 31 is logical channel 32, and no reference channel.
  const Int_t* field = v + 4;
  if (layout.first && *field < 0) {
    problem = "negative logical channel " + std::to_string(*field);
    return nullptr;
  }
  m->first = layout.first ? *field++ : next_first;
  if (layout.model)
    m->SetModel(*field++);
  if (layout.refchan)
    m->refchan = *field++;
  if (layout.refindex)
    m->refindex = *field++;
  return m;
}

Int_t TOxDetMap::FillDetMap(const std::vector<Int_t>& values, UInt_t flags, const char* here)
{
  if (flags & ~kKnownFillFlags) {
    ::Error(here, "Detector map: unknown fill flags 0x%x", flags & ~kKnownFillFlags);
    return -1;
  }
  const std::size_t length = LayoutOf(flags).length;
  // Rounded up so that leftover numbers form a last row: 10 numbers at length 4 give 3 rows, and
  // the third is reported as incomplete instead of being dropped.
  const std::size_t nrows = (values.size() + length - 1) / length;
  // Rows collect in a local list, so an early return leaves the present map untouched.
  std::vector<std::unique_ptr<Module>> modules;
  UInt_t next_first = 0;
  for (std::size_t row = 0; row < nrows; ++row) {
    const std::size_t begin = row * length;
    std::string problem;
    if (begin + length > values.size())
      problem = "incomplete row: " + std::to_string(values.size()) +
                " numbers, not a multiple of the row length " + std::to_string(length);
    else if (row >= kMaxModules)
      problem = "too many modules (maximum " + std::to_string(kMaxModules) + ")";
    else
      modules.push_back(ModuleFromRow(&values[begin], flags, next_first, problem));
    if (!problem.empty()) {
      ::Error(here, "Detector map row %zu (%s): %s", row + 1,
              RowText(values, begin, begin + length).c_str(), problem.c_str());
      return -1;
    }
    // Matters only for rows without a logical channel column: two rows with channels 0..15 start
    // at logical channels 0 and 16. The last entry is not null here, because ModuleFromRow returns
    // null only together with a problem text, which has already ended the loop.
    next_first = modules.back()->first + modules.back()->GetNchan();
  }
  // An empty value list also gets here: it empties the map and returns 0, not -1.
  fModules = std::move(modules);
  return GetSize();
}

void TOxDetMap::Print(Option_t*) const
{
  printf("Detector map with %u modules, %u channels\n", GetSize(), GetTotNumChan());
  for (const auto& m : fModules)
    printf(" cr %2u sl %2u ch %3u-%3u first %5u model %5d ref %3d/%3d res %g s%s%s\n", m->crate,
           m->slot, m->lo, m->hi, m->first, m->model, m->refchan, m->refindex, m->resolution,
           m->IsTDC() ? " TDC" : (m->IsADC() ? " ADC" : ""), m->reverse ? " reversed" : "");
}

ClassImp(TOxDetMap);
