#ifndef Ox_TOxVarList_h
#define Ox_TOxVarList_h

/// The registry of global analysis variables (gOxVars): a hashed list that
/// owns its TOxVar entries, filled by the analysis objects from their RVarDef
/// tables and read by the output module and by monitors.  Variables are found
/// by full name ("CV.mwdc.u1.hit.wire") and removed by owner.

#include "THashList.h"
#include "TOxVar.h"

/// One row of an output-variable table; a table ends with a row whose name
/// is null.  The definition names a data member ("fNhits", "fLE",
/// "fOrigin.fX"), an accessor ("GetNhits()"), or a member or accessor of
/// every entry of a TClonesArray member: "pool.Class.member",
/// "pool.Class.Method()" (Class may be namespaced).
struct RVarDef {
  const char* name; // variable name, appended to the object's prefix
  const char* desc; // description
  const char* def;  // definition, see above
};

class TOxVarList : public THashList {
public:
  TOxVarList();
  ~TOxVarList() override;

  /// Defines every row of `list` under `prefix`, resolving the definitions
  /// through the dictionary of obj->IsA().  Rows that resolve are defined
  /// even when others fail.  Returns the number defined, or minus the number
  /// of rows that failed (each reported with ::Error at `here`).  A name
  /// already defined is replaced, with a warning.
  Int_t DefineByRVarDef(const char* prefix, const RVarDef* list, const TObject* obj,
                        const char* here, const void* owner);
  /// Removes the variables named by `list` under `prefix`; returns how many.
  Int_t RemoveByRVarDef(const char* prefix, const RVarDef* list);
  Int_t RemoveByName(const char* name);
  /// Removes every variable defined with this owner tag; returns how many.
  Int_t RemoveByOwner(const void* owner);
  TOxVar* FindByName(const char* name) const;

  /// A variable at the address of `var`; with `count`, an array starting at
  /// `var` whose current length is *count.  Returns the variable, or null
  /// for a null name.  The addresses must stay valid while it is defined.
  template <typename T>
  TOxVar* Define(const char* name, const char* desc, const T& var, const Int_t* count = nullptr,
                 const void* owner = nullptr)
  {
    static_assert(OxDataTypeOf<T>() != kNoType_t, "not a basic number type");
    return DefineAtAddress(name, desc, &var, OxDataTypeOf<T>(), count, owner);
  }

  /// Grows whenever a variable is removed or replaced, so that holders of
  /// TOxVar pointers know when to look their names up again.
  UInt_t GetGeneration() const { return fGeneration; }
  /// Grows whenever a variable is defined, removed or replaced: holders
  /// that must also find a name defined again after a removal (the output)
  /// look their names up again when it has changed.
  UInt_t GetNchanges() const { return fNchanges; }

  using THashList::Remove;
  TObject* Remove(TObject* obj) override;
  void Clear(Option_t* option = "") override;
  void Delete(Option_t* option = "") override;
  void Print(Option_t* option = "") const override;

private:
  TOxVar* DefineAtAddress(const char* name, const char* desc, const void* addr, EDataType type,
                          const Int_t* count, const void* owner);
  /// Adds `var`, replacing a variable of the same name.
  void AddReplacing(TOxVar* var, const char* here);

  UInt_t fGeneration = 0; // removals and replacements so far
  UInt_t fNchanges = 0;   // definitions, removals and replacements so far

  ClassDefOverride(TOxVarList, 1)
};

/// The process-wide variable list; exists from library load on.
extern TOxVarList* gOxVars;

#endif
