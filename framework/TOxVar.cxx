/*
 * Turns numbers held in memory, or returned by accessors, into doubles, following the Source fixed
 * at construction. GetLen works out the current length on each call, so a count or pool that
 * changes between events is picked up without a new definition. GetValue checks the index and
 * reads one value; ReadValues copies a run and leaves the range to its caller. Pool reads pass
 * through EntryPart, whose mutable class cache is written even from const calls, so two threads
 * must not read the same pool variable at once.
 */
#include "TOxVar.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TInterpreter.h"
#include "TMethodCall.h"

#include <cstdio>

ClassImp(TOxVar);

TOxVar::TOxVar(const char* name, const char* description, const char* definition, const void* owner,
               const Source& source, TMethodCall* call)
  : TNamed(name, description), fDefinition(definition ? definition : ""), fOwner(owner),
    fSource(source), fCall(call)
{
  if (TDataType* dt = TDataType::GetDataType(source.fType))
    fElemSize = dt->Size();
  // Only a wrapper of the generic kind has the signature fInvoke needs; for other kinds fInvoke
  // stays null and Call goes through Execute.
  if (fCall && fCall->IsValid() && gInterpreter) {
    TInterpreter::CallFuncIFacePtr_t iface = gInterpreter->CallFunc_IFacePtr(fCall->GetCallFunc());
    if (iface.fKind == TInterpreter::CallFuncIFacePtr_t::kGeneric)
      fInvoke = iface.fGeneric;
  }
}

TOxVar::~TOxVar() = default;

Bool_t TOxVar::IsNumberType(EDataType type)
{
  return OxWithNumberType(type, [](auto) {});
}

Double_t TOxVar::ReadNumber(EDataType type, const void* addr)
{
  Double_t value = kNoValue;
  OxWithNumberType(type, [&](auto zero) { value = *static_cast<const decltype(zero)*>(addr); });
  return value;
}

const TClonesArray* TOxVar::GetPool() const
{
  // The member is followed on each call, so a pool created or exchanged after the definition is
  // seen; it may still be null.
  if (fSource.fPoolIsPointer)
    return *static_cast<const TClonesArray* const*>(fSource.fAddr);
  return static_cast<const TClonesArray*>(fSource.fAddr);
}

Int_t TOxVar::ReadCount() const
{
  // a negative or non-integer count means no values
  Double_t n = ReadNumber(fSource.fCountType, fSource.fCount);
  // A count type that cannot be read arrives here as kNoValue, 1e38, which fails the upper bound
  // and gives 0.
  return (n > 0 && n < kMaxInt) ? static_cast<Int_t>(n) : 0;
}

Int_t TOxVar::GetLen() const
{
  switch (fSource.fKind) {
  case kScalar:
  case kMethod:
    return 1;
  case kFixedArray:
    return fSource.fFixedLen;
  case kCountedArray:
    return ReadCount();
  case kPointerArray:
    return *static_cast<const void* const*>(fSource.fAddr) ? ReadCount() : 0;
  case kPoolMember:
  case kPoolMethod: {
    const TClonesArray* pool = GetPool();
    // Counts slots up to the last occupied one, so gaps are included and read as kNoValue; an
    // empty pool gives -1 + 1 = 0.
    return pool ? pool->GetLast() + 1 : 0;
  }
  }
  return 0;
}

const char* TOxVar::EntryAddress(Int_t i) const
{
  const TClonesArray* pool = GetPool();
  if (!pool || i < 0 || i > pool->GetLast())
    return nullptr;
  return EntryPart(pool->UncheckedAt(i));
}

const char* TOxVar::EntryPart(const TObject* entry) const
{
  if (!entry)
    return nullptr;
  TClass* cl = entry->IsA();
  if (cl != fLastClass) {
    // Both offsets run from the start of the full object. With the fEntryClass part at 0 and
    // TObject at 16, the shift is -16. A negative offset marks a class that is not a base, and the
    // entry is refused.
    Int_t classPart = cl->GetBaseClassOffset(fSource.fEntryClass);
    Int_t objectPart = cl->GetBaseClassOffset(TObject::Class());
    fLastClass = cl;
    fLastRelated = (classPart >= 0 && objectPart >= 0);
    fLastShift = classPart - objectPart;
  }
  if (!fLastRelated)
    return nullptr;
  return reinterpret_cast<const char*>(entry) + fLastShift;
}

Double_t TOxVar::Call(const void* object) const
{
  // room for any number type the call may return
  alignas(16) unsigned char result[16] = {};
  if (fInvoke)
    fInvoke(const_cast<void*>(object), 0, nullptr, result);
  else
    fCall->Execute(const_cast<void*>(object), nullptr, 0, result);
  return ReadNumber(fSource.fType, result);
}

Double_t TOxVar::GetValue(Int_t i) const
{
  const char* base = static_cast<const char*>(fSource.fAddr);
  switch (fSource.fKind) {
  case kScalar:
    return i == 0 ? ReadNumber(fSource.fType, base) : kNoValue;
  case kMethod:
    return i == 0 ? Call(base) : kNoValue;
  case kFixedArray:
  case kCountedArray:
    if (i < 0 || i >= GetLen())
      return kNoValue;
    return ReadNumber(fSource.fType, base + static_cast<Long_t>(i) * fElemSize);
  case kPointerArray: {
    if (i < 0 || i >= GetLen())
      return kNoValue;
    const char* array = *reinterpret_cast<const char* const*>(base);
    return ReadNumber(fSource.fType, array + static_cast<Long_t>(i) * fElemSize);
  }
  case kPoolMember: {
    const char* entry = EntryAddress(i);
    // fOffset counts from the fEntryClass part, which EntryAddress has already shifted to.
    return entry ? ReadNumber(fSource.fType, entry + fSource.fOffset) : kNoValue;
  }
  case kPoolMethod: {
    const char* entry = EntryAddress(i);
    return entry ? Call(entry) : kNoValue;
  }
  }
  return kNoValue;
}

namespace {

// n consecutive numbers of one type; false for a type ReadNumber does not know
Bool_t CopyNumbers(EDataType type, Double_t* out, const char* first, Int_t n)
{
  // The type is chosen once, outside the loop; an unknown type returns false with out untouched.
  return OxWithNumberType(type, [&](auto zero) {
    const auto* in = reinterpret_cast<const decltype(zero)*>(first);
    for (Int_t i = 0; i < n; ++i)
      out[i] = in[i];
  });
}

} // namespace

void TOxVar::ReadValues(Double_t* out, Int_t n) const
{
  if (n <= 0)
    return;
  const char* base = static_cast<const char*>(fSource.fAddr);
  const char* first = nullptr;
  switch (fSource.fKind) {
  case kFixedArray:
  case kCountedArray:
    first = base;
    break;
  case kPointerArray:
    first = *reinterpret_cast<const char* const*>(base);
    break;
  case kPoolMember:
  case kPoolMethod:
    ReadEntries(out, n);
    return;
  default:
    break;
  }
  // Scalars, accessors, a null array pointer and unknown types have no run to copy, so GetValue
  // handles them one by one and gives kNoValue where nothing can be read.
  if (!first || !CopyNumbers(fSource.fType, out, first, n))
    for (Int_t i = 0; i < n; ++i)
      out[i] = GetValue(i);
}

void TOxVar::ReadEntries(Double_t* out, Int_t n) const
{
  const TClonesArray* pool = GetPool();
  Int_t nentries = pool ? pool->GetLast() + 1 : 0;
  for (Int_t i = 0; i < n; ++i) {
    const char* entry = i < nentries ? EntryPart(pool->UncheckedAt(i)) : nullptr;
    if (!entry)
      out[i] = kNoValue;
    else if (fSource.fKind == kPoolMember)
      out[i] = ReadNumber(fSource.fType, entry + fSource.fOffset);
    else
      out[i] = Call(entry);
  }
}

void TOxVar::Print(Option_t*) const
{
  Int_t n = GetLen();
  std::printf("%-32s %s[%d]  %-28s \"%s\"", GetName(), IsArray() ? "array" : "value", n,
              fDefinition.Data(), GetTitle());
  Int_t shown = n < 5 ? n : 5;
  for (Int_t i = 0; i < shown; ++i)
    std::printf(" %g", GetValue(i));
  std::printf(n > shown ? " ...\n" : "\n");
}
