/*
 * Copies analysis variables into branch buffers in two phases. Build sorts the slots by the kind
 * of their variable into separate lists and picks a typed copy function where one is needed; Run
 * walks those lists in each event without examining a type again. The slots are the shared state:
 * Build resets their values and counts, Run writes them and adds to the array totals. The lists
 * hold raw addresses, so Run is valid only while the variables and slots seen by the last Build
 * still exist.
 */
#include "TOxOutputPlan.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TError.h"

namespace {

template <typename T>
void CopyAs(Double_t* out, const char* first, Int_t n)
{
  const T* in = reinterpret_cast<const T*>(first);
  for (Int_t i = 0; i < n; ++i)
    out[i] = in[i];
}

template <typename T>
void GatherAs(Double_t* out, const char* const* entries, Int_t n, Long_t offset)
{
  // A missing entry still takes up an element, so all columns of one pool keep the same length and
  // index.
  for (Int_t i = 0; i < n; ++i)
    out[i] = entries[i] ? *reinterpret_cast<const T*>(entries[i] + offset) : TOxVar::kNoValue;
}

template <typename T>
Int_t CountAs(const void* count)
{
  // a negative or out-of-range count means no values
  Double_t n = *static_cast<const T*>(count);
  // Going through Double_t lets one test serve signed, unsigned and floating counts: 7 gives 7,
  // 2.9 gives 2, -1 and NaN give 0. kMaxInt itself is already refused.
  return (n > 0 && n < kMaxInt) ? static_cast<Int_t>(n) : 0;
}

template <typename T>
void RunCopies(const std::vector<T>& copies)
{
  for (const auto& c : copies)
    *c.fTo = *c.fFrom;
}

} // namespace

TOxOutputPlan::ArrayTarget::ArrayTarget(TOxOutputSlot& slot)
  : fSlot(&slot), fBuffer(slot.fArray.data()), fCapacity(static_cast<Int_t>(slot.fArray.size())),
    fCountOut(slot.fCount), fWritten(slot.fNWritten)
{
}

void TOxOutputPlan::ArrayTarget::Grow(Int_t n)
{
  // Reserve may move the buffer, so the cached pointer and capacity are refreshed together.
  fBuffer = fSlot->Reserve(n);
  fCapacity = static_cast<Int_t>(fSlot->fArray.size());
}

void TOxOutputPlan::Clear()
{
  std::apply([](auto&... lists) { (lists.clear(), ...); }, fNumbers);
  fAccessors.clear();
  fArrays.clear();
  fPools.clear();
}

Bool_t TOxOutputPlan::AddNumber(const TOxVar::Source& source, Double_t* to)
{
  // The lambda's argument matters only for its type, which selects the matching list in the tuple.
  return OxWithNumberType(source.fType, [&](auto zero) {
    using T = decltype(zero);
    std::get<NumberCopies<T>>(fNumbers).push_back({static_cast<const T*>(source.fAddr), to});
  });
}

Bool_t TOxOutputPlan::AddArray(TOxOutputSlot& slot, const TOxVar::Source& source)
{
  // Done before ArrayTarget is built, so that the target caches the enlarged buffer.
  if (source.fKind == TOxVar::kFixedArray)
    slot.Reserve(source.fFixedLen);
  ArrayCopy copy{ArrayTarget(slot),
                 static_cast<const char*>(source.fAddr),
                 source.fKind == TOxVar::kPointerArray,
                 nullptr,
                 nullptr,
                 source.fFixedLen,
                 nullptr};
  // Both type checks come before push_back, so a refused array leaves no half-filled entry for
  // Run.
  if (!OxWithNumberType(source.fType, [&](auto zero) { copy.fCopy = &CopyAs<decltype(zero)>; }))
    return kFALSE;
  if (source.fKind != TOxVar::kFixedArray) {
    copy.fCount = source.fCount;
    if (!OxWithNumberType(source.fCountType,
                          [&](auto zero) { copy.fReadCount = &CountAs<decltype(zero)>; }))
      return kFALSE;
  }
  fArrays.push_back(copy);
  return kTRUE;
}

Bool_t TOxOutputPlan::AddPoolColumn(TOxOutputSlot& slot, const TOxVar& var)
{
  const TOxVar::Source& source = var.GetSource();
  PoolColumn column{ArrayTarget(slot), &var, source.fOffset, nullptr};
  // An accessor needs no element type, so the check is skipped and fGather stays null, which tells
  // RunPool to call the accessor.
  if (source.fKind == TOxVar::kPoolMember && !OxWithNumberType(source.fType, [&](auto zero) {
        column.fGather = &GatherAs<decltype(zero)>;
      }))
    return kFALSE;
  PoolRead* pool = nullptr;
  // Columns share a walk only if the entry class agrees too, because the prepared entry pointers
  // are shifted to that class.
  for (auto& p : fPools)
    if (p.fPool == source.fAddr && p.fIsPointer == source.fPoolIsPointer &&
        p.fEntryClass == source.fEntryClass)
      pool = &p;
  if (!pool) {
    fPools.push_back({source.fAddr, source.fPoolIsPointer, source.fEntryClass, {}, {}});
    pool = &fPools.back();
  }
  pool->fColumns.push_back(column);
  return kTRUE;
}

void TOxOutputPlan::Build(const std::vector<std::unique_ptr<TOxOutputSlot>>& slots)
{
  Clear();
  for (const auto& slotPtr : slots) {
    // The reset comes before the variable is examined. Run does not touch a slot that got no list
    // entry, so without it a removed variable would repeat its last value in every later event.
    TOxOutputSlot& slot = *slotPtr;
    *slot.fValue = TOxVar::kNoValue;
    *slot.fCount = 0;
    const TOxVar* var = slot.fVar;
    if (!var)
      continue; // removed: "not set" or no values from now on
    const TOxVar::Source& source = var->GetSource();
    Bool_t planned = kTRUE;
    switch (source.fKind) {
    case TOxVar::kScalar:
      planned = AddNumber(source, slot.fValue);
      break;
    case TOxVar::kMethod:
      fAccessors.push_back({var, source.fAddr, slot.fValue});
      break;
    case TOxVar::kFixedArray:
    case TOxVar::kCountedArray:
    case TOxVar::kPointerArray:
      planned = AddArray(slot, source);
      break;
    case TOxVar::kPoolMember:
    case TOxVar::kPoolMethod:
      planned = AddPoolColumn(slot, *var);
      break;
    }
    if (!planned)
      ::Error("TOxOutput", "Variable \"%s\": values of type %d cannot be written; no values",
              slot.fName.Data(), Int_t(source.fType));
  }
}

void TOxOutputPlan::RunPool(PoolRead& pool)
{
  // A pointer member is followed anew in each event, so a replaced array is noticed; a null one
  // gives n = 0 and empty columns.
  const TClonesArray* array = pool.fIsPointer ? *static_cast<const TClonesArray* const*>(pool.fPool)
                                              : static_cast<const TClonesArray*>(pool.fPool);
  // GetLast is the index of the last filled position, -1 for an empty array, so gaps below it are
  // counted.
  const Int_t n = array ? array->GetLast() + 1 : 0;
  pool.fEntries.resize(n);
  for (Int_t i = 0; i < n; ++i) {
    const TObject* entry = array->UncheckedAt(i);
    const char* part = nullptr;
    if (entry) {
      // entries of one pool are nearly always of one class
      TClass* cl = entry->IsA();
      if (cl != pool.fLastClass) {
        // Both offsets are from the start of the entry's full object, and -1 means not a base. The
        // entry pointer addresses the TObject part, so the difference leads to the fEntryClass
        // part: with that class at 16 and TObject at 0 the shift is 16. An unrelated class is
        // remembered too, and its entries stay null.
        Int_t classPart = cl->GetBaseClassOffset(pool.fEntryClass);
        Int_t objectPart = cl->GetBaseClassOffset(TObject::Class());
        pool.fLastClass = cl;
        pool.fLastRelated = (classPart >= 0 && objectPart >= 0);
        pool.fLastShift = classPart - objectPart;
      }
      if (pool.fLastRelated)
        part = reinterpret_cast<const char*>(entry) + pool.fLastShift;
    }
    pool.fEntries[i] = part;
  }
  const char* const* entries = pool.fEntries.data();
  for (PoolColumn& column : pool.fColumns) {
    Double_t* out = column.fTarget.Room(n);
    if (column.fGather) {
      column.fGather(out, entries, n, column.fOffset);
    } else {
      for (Int_t i = 0; i < n; ++i)
        out[i] = entries[i] ? column.fVar->CallAccessor(entries[i]) : TOxVar::kNoValue;
    }
    column.fTarget.Written(n);
  }
}

void TOxOutputPlan::Run()
{
  std::apply([](const auto&... lists) { (RunCopies(lists), ...); }, fNumbers);
  for (const AccessorCopy& a : fAccessors)
    *a.fTo = a.fVar->CallAccessor(a.fObject);
  for (ArrayCopy& a : fArrays) {
    const char* first = a.fFirst;
    Int_t n = a.fFixedLen;
    if (a.fIndirect) {
      first = *reinterpret_cast<const char* const*>(first);
      // The count is not read when the array pointer is null.
      n = first ? a.fReadCount(a.fCount) : 0;
    } else if (a.fCount) {
      n = a.fReadCount(a.fCount);
    }
    if (n > 0)
      a.fCopy(a.fTarget.Room(n), first, n);
    // Called for n = 0 as well; otherwise the count branch would keep the length of the previous
    // event.
    a.fTarget.Written(n);
  }
  for (PoolRead& pool : fPools)
    RunPool(pool);
}
