/*
 * Keeps the process-wide set of variables and turns textual definitions into readable sources.
 * DefineByRVarDef sends each table row through Resolve, which picks an accessor, a pool or a plain
 * member and uses the class dictionary to fill a Resolution with addresses, types and perhaps a
 * prepared call; AddReplacing then hands the new TOxVar to the list. DefineAtAddress skips the
 * text and starts from an address. Definitions and removals raise shared counters, by which
 * holders of TOxVar pointers notice that those pointers may be stale.
 */
#include "TOxVarList.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TDataMember.h"
#include "TError.h"
#include "TFunction.h"
#include "TMethodCall.h"
#include "TROOT.h"
#include "TRealData.h"

#include <cstdio>
#include <memory>
#include <string>

ClassImp(TOxVarList);

namespace {

// Never deleted: objects destroyed at exit may still remove their variables,
// and TMethodCalls must not outlive the interpreter's shutdown.
TOxVarList* MakeGlobalList()
{
  static TOxVarList* list = new TOxVarList;
  return list;
}

/// A definition resolved into a variable source, or the reason it is not.
struct Resolution {
  TOxVar::Source fSource;
  std::unique_ptr<TMethodCall> fCall;
  TString fError;

  template <typename... Args>
  Bool_t Fail(const char* format, Args... args)
  {
    fError.Form(format, args...);
    return kFALSE;
  }
};

// Enumerations are read as Int_t, the size the compiler gives them here.
EDataType NumberTypeOf(TDataMember* member)
{
  // An enum of another width, such as one with a one-byte base, is refused, because reading it as
  // Int_t would take in neighbouring bytes.
  if (member->IsEnum() && !member->IsaPointer())
    return member->GetUnitSize() == sizeof(Int_t) ? kInt_t : kNoType_t;
  TDataType* type = member->GetDataType();
  if (!type)
    return kNoType_t;
  EDataType t = static_cast<EDataType>(type->GetType());
  return TOxVar::IsNumberType(t) ? t : kNoType_t;
}

Bool_t IsIntegerType(EDataType t)
{
  return TOxVar::IsNumberType(t) && t != kFloat_t && t != kFloat16_t && t != kDouble_t &&
         t != kDouble32_t;
}

// "GetX()" -> "GetX"; false for anything else (accessors take no arguments).
Bool_t ParseCall(TString text, TString& name)
{
  text.ReplaceAll(" ", "");
  if (!text.EndsWith("()"))
    return kFALSE;
  name = text(0, text.Length() - 2);
  // "GetX( )" has become "GetX()" and yields "GetX"; "GetX(1)" failed the test above, and "()" or
  // "f()()" fails here.
  return name.Length() > 0 && name.First('(') == kNPOS;
}

Bool_t ResolveMethod(TClass* cl, const TString& text, Resolution& r)
{
  TString name;
  if (!ParseCall(text, name))
    return r.Fail("\"%s\" is not an accessor call without arguments", text.Data());
  auto call = std::make_unique<TMethodCall>();
  call->InitWithPrototype(cl, name.Data(), "");
  if (!call->IsValid() || !call->GetMethod())
    return r.Fail("class %s has no accessor %s()", cl->GetName(), name.Data());
  std::string returns = call->GetMethod()->GetReturnTypeNormalizedName();
  TDataType* type = gROOT->GetType(returns.c_str());
  EDataType t = type ? static_cast<EDataType>(type->GetType()) : kNoType_t;
  // The call's result is later read from a raw buffer as this type, so a return type that is no
  // plain number must be refused now.
  if (!TOxVar::IsNumberType(t))
    return r.Fail("%s() returns %s, not a number", name.Data(), returns.c_str());
  r.fSource.fType = t;
  r.fCall = std::move(call);
  return kTRUE;
}

Bool_t ResolvePointerArray(TClass* cl, const char* start, const TString& path, TDataMember* member,
                           Resolution& r)
{
  TString fullType = member->GetFullTypeName();
  if (fullType.CountChar('*') != 1 || member->GetArrayDim() > 0)
    return r.Fail("%s is of type %s, not a number array", path.Data(), fullType.Data());
  const char* index = member->GetArrayIndex();
  if (!index || !*index)
    return r.Fail("pointer %s has no //[count] comment naming its length", path.Data());
  // the count lives beside the pointer, in the same (possibly aggregated) object
  Ssiz_t lastDot = path.Last('.');
  // For path "fA.fX" and index "fN" the count is sought as "fA.fN"; without a dot it is plain
  // "fN".
  TString countPath = (lastDot == kNPOS ? TString() : TString(path(0, lastDot + 1))) + index;
  TRealData* countData = cl->GetRealData(countPath.Data());
  EDataType countType = countData ? NumberTypeOf(countData->GetDataMember()) : kNoType_t;
  if (!countData || countData->GetDataMember()->IsaPointer() ||
      countData->GetDataMember()->GetArrayDim() > 0 || !IsIntegerType(countType))
    return r.Fail("length %s of array %s is not an integer member", countPath.Data(), path.Data());
  r.fSource.fKind = TOxVar::kPointerArray;
  // Only the address is kept, so the length is read afresh and follows the object from event to
  // event.
  r.fSource.fCount = start + countData->GetThisOffset();
  r.fSource.fCountType = countType;
  return kTRUE;
}

// Scalars, fixed arrays and //[count] arrays of the object at `start`.
Bool_t ResolveMember(TClass* cl, const char* start, const TString& path, Resolution& r)
{
  TRealData* data = cl->GetRealData(path.Data());
  if (!data)
    return r.Fail("class %s has no data member %s", cl->GetName(), path.Data());
  TDataMember* member = data->GetDataMember();
  EDataType type = NumberTypeOf(member);
  if (type == kNoType_t)
    return r.Fail("%s is of type %s, not a number", path.Data(), member->GetFullTypeName());
  r.fSource.fType = type;
  // For a pointer member this is the address of the pointer, not of the array, so a later
  // reallocation is followed.
  r.fSource.fAddr = start + data->GetThisOffset();
  if (member->IsaPointer())
    return ResolvePointerArray(cl, start, path, member, r);
  Int_t length = 1;
  // Dimensions are multiplied into one flat length: [2][3] gives 6 values, with the last index
  // running fastest.
  for (Int_t d = 0; d < member->GetArrayDim(); ++d)
    length *= member->GetMaxIndex(d);
  r.fSource.fKind = member->GetArrayDim() > 0 ? TOxVar::kFixedArray : TOxVar::kScalar;
  r.fSource.fFixedLen = length;
  return kTRUE;
}

Bool_t RelatedClasses(TClass* a, TClass* b)
{
  // Either direction is accepted: a pool declared with a base class may hold derived entries, and
  // TOxVar::EntryPart checks each entry's own class when it is read.
  return a->InheritsFrom(b) || b->InheritsFrom(a);
}

// "pool.Class.member" or "pool.Class.Method()", `pool` already found.
Bool_t ResolvePool(const char* start, TRealData* poolData, const TString& rest, Resolution& r)
{
  // Splitting at the last dot turns "Rindle::Hit.fTime" into class "Rindle::Hit" and member
  // "fTime". A missing, leading or trailing dot is refused.
  Ssiz_t lastDot = rest.Last('.');
  if (lastDot <= 0 || lastDot == rest.Length() - 1)
    return r.Fail("a pool definition needs the form pool.Class.member, not %s", rest.Data());
  TString className = rest(0, lastDot);
  TString entryDef = rest(lastDot + 1, rest.Length());
  TClass* entryClass = TClass::GetClass(className.Data());
  if (!entryClass || !entryClass->HasDictionary())
    return r.Fail("no dictionary for class %s", className.Data());

  Bool_t isPointer = poolData->GetDataMember()->IsaPointer();
  const void* poolAddr = start + poolData->GetThisOffset();
  // A pool pointer may still be null at definition time; the class check is then skipped and left
  // to the reads.
  const TClonesArray* pool = isPointer ? *static_cast<TClonesArray* const*>(poolAddr)
                                       : static_cast<const TClonesArray*>(poolAddr);
  if (pool && pool->GetClass() && !RelatedClasses(pool->GetClass(), entryClass))
    return r.Fail("the pool holds %s, unrelated to %s", pool->GetClass()->GetName(),
                  entryClass->GetName());
  r.fSource.fAddr = poolAddr;
  r.fSource.fPoolIsPointer = isPointer;
  r.fSource.fEntryClass = entryClass;

  if (entryDef.EndsWith(")")) {
    r.fSource.fKind = TOxVar::kPoolMethod;
    return ResolveMethod(entryClass, entryDef, r);
  }
  TRealData* data = entryClass->GetRealData(entryDef.Data());
  if (!data)
    return r.Fail("class %s has no data member %s", entryClass->GetName(), entryDef.Data());
  TDataMember* member = data->GetDataMember();
  EDataType type = NumberTypeOf(member);
  if (type == kNoType_t || member->IsaPointer() || member->GetArrayDim() > 0)
    return r.Fail("%s of a pool entry is of type %s, not a single number", entryDef.Data(),
                  member->GetFullTypeName());
  r.fSource.fKind = TOxVar::kPoolMember;
  r.fSource.fType = type;
  r.fSource.fOffset = data->GetThisOffset();
  return kTRUE;
}

Bool_t Resolve(const TObject* obj, TString def, Resolution& r)
{
  def = def.Strip(TString::kBoth);
  if (def.IsNull())
    return r.Fail("the definition is empty");
  TClass* cl = obj->IsA();
  // Dictionary offsets and accessor calls count from the start of the complete object, while obj
  // points to its TObject part. If that part lies 16 bytes in, start is 16 bytes before obj.
  const char* start = reinterpret_cast<const char*>(obj) - cl->GetBaseClassOffset(TObject::Class());
  Ssiz_t firstDot = def.First('.');
  Ssiz_t paren = def.First('(');
  // A parenthesis ahead of any dot means an accessor of the object itself. In
  // "fHits.Rindle::Hit.GetX()" the dot comes first, so the pool branch below takes it.
  if (paren != kNPOS && (firstDot == kNPOS || firstDot > paren)) {
    r.fSource.fKind = TOxVar::kMethod;
    r.fSource.fAddr = start;
    return ResolveMethod(cl, def, r);
  }
  if (firstDot != kNPOS) {
    TString head = def(0, firstDot);
    TRealData* headData = cl->GetRealData(head.Data());
    // Other dotted paths, such as "fOrigin.fX", fall through and are looked up whole by
    // ResolveMember.
    if (headData && TString(headData->GetDataMember()->GetTypeName()) == "TClonesArray")
      return ResolvePool(start, headData, def(firstDot + 1, def.Length()), r);
  }
  return ResolveMember(cl, start, def, r);
}

TString JoinName(const char* prefix, const char* name)
{
  // No separator is inserted, so the prefix must carry its own trailing dot.
  return TString(prefix ? prefix : "") + name;
}

} // namespace

TOxVarList* gOxVars = MakeGlobalList();

TOxVarList::TOxVarList()
{
  SetOwner(kTRUE);
}

TOxVarList::~TOxVarList()
{
  Delete();
}

TOxVar* TOxVarList::FindByName(const char* name) const
{
  return name ? static_cast<TOxVar*>(FindObject(name)) : nullptr;
}

void TOxVarList::AddReplacing(TOxVar* var, const char* here)
{
  // The old variable leaves before the new one enters, so a name stays unique. A replacement
  // raises fGeneration by 1 and fNchanges by 2, a first definition only fNchanges by 1.
  if (TOxVar* old = FindByName(var->GetName())) {
    ::Warning(here, "Variable \"%s\" already defined (\"%s\"); replaced by \"%s\"", var->GetName(),
              old->GetDefinition(), var->GetDefinition());
    delete Remove(old);
  }
  Add(var);
  ++fNchanges;
}

Int_t TOxVarList::DefineByRVarDef(const char* prefix, const RVarDef* list, const TObject* obj,
                                  const char* here, const void* owner)
{
  if (!here)
    here = "TOxVarList::DefineByRVarDef";
  if (!list || !obj) {
    ::Error(here, "No %s given for the variables with prefix \"%s\"",
            list ? "object" : "variable table", prefix ? prefix : "");
    return -1;
  }
  Int_t ndefined = 0, nfailed = 0;
  for (const RVarDef* row = list; row->name; ++row) {
    TString name = JoinName(prefix, row->name);
    Resolution r;
    if (!row->def || !Resolve(obj, row->def, r)) {
      ::Error(here, "Variable \"%s\" with definition \"%s\" in class %s: %s", name.Data(),
              row->def ? row->def : "(null)", obj->ClassName(),
              row->def ? r.fError.Data() : "no definition");
      ++nfailed;
      continue;
    }
    AddReplacing(
      new TOxVar(name, row->desc ? row->desc : "", row->def, owner, r.fSource, r.fCall.release()),
      here);
    ++ndefined;
  }
  // With 5 rows of which 2 fail, 3 variables are defined and the result is -2; an empty table
  // gives 0.
  return nfailed > 0 ? -nfailed : ndefined;
}

TOxVar* TOxVarList::DefineAtAddress(const char* name, const char* desc, const void* addr,
                                    EDataType type, const Int_t* count, const void* owner)
{
  if (!name || !*name) {
    ::Error("TOxVarList::Define", "Variable without a name");
    return nullptr;
  }
  TOxVar::Source source;
  // A count pointer makes an array even while *count is 1 or 0; the type of the count is fixed as
  // Int_t.
  source.fKind = count ? TOxVar::kCountedArray : TOxVar::kScalar;
  source.fType = type;
  source.fAddr = addr;
  source.fCount = count;
  source.fCountType = kInt_t;
  auto* var = new TOxVar(name, desc ? desc : "", "", owner, source);
  AddReplacing(var, "TOxVarList::Define");
  return var;
}

Int_t TOxVarList::RemoveByName(const char* name)
{
  TOxVar* var = FindByName(name);
  if (!var)
    return 0;
  delete Remove(var);
  return 1;
}

Int_t TOxVarList::RemoveByRVarDef(const char* prefix, const RVarDef* list)
{
  Int_t nremoved = 0;
  // Names are joined as in DefineByRVarDef; rows whose variable is absent add 0, and a null table
  // removes nothing.
  for (const RVarDef* row = list; row && row->name; ++row)
    nremoved += RemoveByName(JoinName(prefix, row->name).Data());
  return nremoved;
}

Int_t TOxVarList::RemoveByOwner(const void* owner)
{
  Int_t nremoved = 0;
  TObjLink* link = FirstLink();
  while (link) {
    // Fetched first, since Remove frees the current link.
    TObjLink* next = link->Next();
    auto* var = static_cast<TOxVar*>(link->GetObject());
    // The owner is only compared, never dereferenced. A null owner matches the variables defined
    // without one.
    if (var->GetOwner() == owner) {
      delete Remove(var);
      ++nremoved;
    }
    link = next;
  }
  return nremoved;
}

TObject* TOxVarList::Remove(TObject* obj)
{
  TObject* removed = THashList::Remove(obj);
  if (removed) {
    ++fGeneration;
    ++fNchanges;
  }
  return removed;
}

void TOxVarList::Clear(Option_t* option)
{
  // Raised even for an empty list. As the list owns its entries, clearing it also deletes them, so
  // pointers held elsewhere become invalid.
  ++fGeneration;
  ++fNchanges;
  THashList::Clear(option);
}

void TOxVarList::Delete(Option_t* option)
{
  ++fGeneration;
  ++fNchanges;
  THashList::Delete(option);
}

void TOxVarList::Print(Option_t* option) const
{
  std::printf("Global variables: %d\n", GetSize());
  for (TObject* obj : *this)
    obj->Print(option);
}
