/*
 * Gives analysis objects their common life cycle: registration in a global list, initialisation
 * for a date, and lookup by name. Init builds the prefix, reads the run database and the object's
 * own database, then registers output variables; the virtual steps succeed by default, so a
 * derived class overrides just those it needs. The prefix ties these together, as it yields the
 * database file name, the key prefix and the variable names.
 */
#include "TOxAnalysisObject.h"

#include "TOxGlobals.h"
#include "TOxVarList.h"

#include "TList.h"

#include <cmath>
#include <cstring>

ClassImp(TOxAnalysisObject);

const Double_t TOxAnalysisObject::kBig = 1.e38;
TList* TOxAnalysisObject::fgModules = nullptr;

Bool_t TOxAnalysisObject::IsBig(Double_t value)
{
  // About 9.9999997e37, so a kBig that was stored in a Float_t still compares as not set.
  static const Double_t kBigAsFloat = static_cast<Float_t>(kBig);
  return !(std::fabs(value) < kBigAsFloat); // NaN counts as not set, too
}

TOxAnalysisObject::TOxAnalysisObject(const char* name, const char* description)
  : TNamed(name, description)
{
  Register();
}

TOxAnalysisObject::TOxAnalysisObject()
{
  Register();
}

TOxAnalysisObject::~TOxAnalysisObject()
{
  // The derived part is already destroyed here, so a class whose variables point into memory it
  // frees must call RemoveVariables in its own destructor.
  RemoveVariables();
  if (fgModules)
    fgModules->Remove(this);
}

void TOxAnalysisObject::Register()
{
  if (!fgModules)
    fgModules = new TList; // lives as long as the process
  fgModules->Add(this);
}

void TOxAnalysisObject::Clear(Option_t*) {}

Int_t TOxAnalysisObject::Begin(TOxRunBase*)
{
  return 0;
}

Int_t TOxAnalysisObject::End(TOxRunBase*)
{
  return 0;
}

const char* TOxAnalysisObject::GetDBFileName() const
{
  // "CV.mwdc." reads db_CV.mwdc.dat; an object without prefix its own name
  fDBFileBuffer = fPrefix;
  if (fDBFileBuffer.EndsWith("."))
    fDBFileBuffer.Chop();
  if (fDBFileBuffer.IsNull())
    fDBFileBuffer = GetName();
  // The pointer refers to a member buffer and holds until the next call on this object.
  return fDBFileBuffer.Data();
}

TOxAnalysisObject::EStatus TOxAnalysisObject::Init(const TDatime& date)
{
  // Comes first because the steps below use fPrefix for the file name, keys and variable names.
  MakePrefix();
  Int_t status = ReadRunDatabase(date);
  if (status == kOK)
    status = ReadDatabase(date);
  // Skipped after a failed read, so the read's own status, such as kFileError, is what gets
  // returned.
  if (status == kOK && DefineVariables(kDefine) != 0)
    status = kInitError;
  fInitStatus = static_cast<EStatus>(status);
  // A later failed Init does not reset fInitDone: IsInit stays true while IsOK turns false.
  if (status == kOK)
    fInitDone = kTRUE;
  return fInitStatus;
}

Int_t TOxAnalysisObject::InitOutput(TOxOutput*)
{
  return 0;
}

Int_t TOxAnalysisObject::DefineVariables(EMode)
{
  return kOK;
}

const char* TOxAnalysisObject::Here(const char* method) const
{
  // ROOT's messages put the class name in front: "Rindle::MWDC::Init[CV.mwdc]"
  TString where = fPrefix;
  if (where.EndsWith("."))
    where.Chop();
  if (where.IsNull())
    where = GetName();
  // Gives for example "ReadDatabase[CV.mwdc]". The next call overwrites the buffer, so a caller
  // that keeps the text has to copy it.
  fHereBuffer.Form("%s[%s]", method ? method : "", where.Data());
  return fHereBuffer.Data();
}

void TOxAnalysisObject::MakePrefix()
{
  MakePrefix(nullptr);
}

void TOxAnalysisObject::MakePrefix(const char* base)
{
  if (base && *base)
    fPrefix.Form("%s.%s.", base, GetName());
  else
    fPrefix.Form("%s.", GetName());
}

FILE* TOxAnalysisObject::OpenFile(const TDatime& date)
{
  return OxDB::OpenDBFile(GetDBFileName(), date, Here("OpenFile"));
}

FILE* TOxAnalysisObject::OpenRunDBFile(const TDatime& date)
{
  return OxDB::OpenDBFile("run", date, Here("OpenRunDBFile"));
}

Int_t TOxAnalysisObject::ReadDatabase(const TDatime&)
{
  return kOK;
}

Int_t TOxAnalysisObject::ReadRunDatabase(const TDatime&)
{
  return kOK;
}

Int_t TOxAnalysisObject::RemoveVariables()
{
  // Cleared even without a variable list, so the next DefineVariables(kDefine) is not skipped.
  fVarsDefined = kFALSE;
  if (!gOxVars)
    return 0;
  return gOxVars->RemoveByOwner(this);
}

Int_t TOxAnalysisObject::DefineVarsFromList(const RVarDef* list, EMode mode,
                                            const char* varPrefix) const
{
  // Without a global variable list there is nothing to register, and that does not fail Init.
  if (!gOxVars || !list)
    return kOK;
  // Both modes build the prefix the same way, so kDelete needs the varPrefix and fPrefix that were
  // in force at kDefine.
  TString prefix = fPrefix + (varPrefix ? varPrefix : "");
  if (mode == kDelete) {
    gOxVars->RemoveByRVarDef(prefix.Data(), list);
    return kOK;
  }
  TString here = Here("DefineVarsFromList");
  Int_t n = gOxVars->DefineByRVarDef(prefix.Data(), list, this, here.Data(), this);
  return n < 0 ? kInitError : kOK;
}

Int_t TOxAnalysisObject::LoadDB(FILE* file, const TDatime& date, const DBRequest* request,
                                const char* prefix, Int_t search)
{
  return OxDB::LoadDB(file, date, request, prefix, search);
}

Int_t TOxAnalysisObject::LoadDB(FILE* file, const TDatime& date, const TagDef* tags,
                                const char* prefix, Int_t search)
{
  return OxDB::LoadDB(file, date, tags, prefix, search);
}

Int_t TOxAnalysisObject::SeekDBdate(FILE* file, const TDatime& date, Bool_t endOnTag)
{
  return OxDB::SeekDBdate(file, date, endOnTag);
}

Int_t TOxAnalysisObject::SeekDBconfig(FILE* file, const char* tag, const char* label,
                                      Bool_t endOnTag)
{
  return OxDB::SeekDBconfig(file, tag, label, endOnTag);
}

std::vector<std::string> TOxAnalysisObject::GetDBFileList(const char* name, const TDatime& date,
                                                          const char* here)
{
  return OxDB::GetDBFileList(name, date, here);
}

TOxAnalysisObject* TOxAnalysisObject::LookupModule(const char* name, const char* classname)
{
  if (!name || !*name)
    return nullptr;
  const Bool_t anyClass = !classname || !*classname;
  // The name must match exactly, case included, and is the bare name without prefix: "mwdc", not
  // "CV.mwdc".
  auto match = [&](TObject* obj) -> TOxAnalysisObject* {
    auto* module = dynamic_cast<TOxAnalysisObject*>(obj);
    if (module && !strcmp(module->GetName(), name) && (anyClass || module->InheritsFrom(classname)))
      return module;
    return nullptr;
  };
  // The global lists are searched first, so an object listed there wins over one of the same name
  // that merely exists, even if that one was created earlier.
  for (TList* list : {gOxApps, gOxPhysics, gOxScalers}) {
    if (!list)
      continue;
    for (TObject* obj : *list)
      if (TOxAnalysisObject* found = match(obj))
        return found;
  }
  // Reaches objects in none of the three lists, in creation order.
  if (fgModules)
    for (TObject* obj : *fgModules)
      if (TOxAnalysisObject* found = match(obj))
        return found;
  return nullptr;
}

Int_t TOxAnalysisObject::ReadDBRequest(const TDatime& date, const DBRequest* request,
                                       const char* method)
{
  FILE* file = OpenFile(date);
  if (!file) {
    // Here and GetDBFileName return separate buffers, so both can be used in one call.
    Error(Here(method), "No database file db_%s.dat for %s.", GetDBFileName(), date.AsString());
    return kFileError;
  }
  const Int_t err = LoadDB(file, date, request, GetPrefix());
  // Closed before the result is looked at, so a failed read does not leave the file open.
  fclose(file);
  return err == 0 ? kOK : kInitError;
}
