#ifndef Ox_TOxAnalysisObject_h
#define Ox_TOxAnalysisObject_h

/// Base of every object the analysis framework initialises for a run date:
/// apparatus, detectors, optics and physics modules.  Every instance is
/// listed in fgModules (not owning) while it exists.

#include "TNamed.h"
#include "TDatime.h"
#include "TString.h"
#include "TOxDB.h"

#include <cstdio>
#include <string>
#include <vector>

class TList;
class TOxRunBase;
class TOxOutput;
struct RVarDef;

class TOxAnalysisObject : public TNamed {
public:
  enum EStatus { kOK = 0, kNotinit = 1, kInitError = 2, kFileError = 3 };
  enum EMode { kDefine = 0, kDelete = 1 };

  /// Marks a quantity as not set.
  static const Double_t kBig;
  /// True for values at or beyond kBig in magnitude, also after the value
  /// went through single precision (float(1e38) is slightly below 1e38).
  static Bool_t IsBig(Double_t value);

  TOxAnalysisObject(const char* name, const char* description);
  TOxAnalysisObject();
  virtual ~TOxAnalysisObject();

  /// The per-event reset; an object's name and title are its configuration
  /// and survive it (TNamed::Clear would empty them).
  void Clear(Option_t* opt = "") override;
  virtual Int_t Begin(TOxRunBase* run = nullptr);
  virtual Int_t End(TOxRunBase* run = nullptr);
  virtual const char* GetDBFileName() const;
  virtual EStatus Init(const TDatime& date);
  virtual void SetDebug(Int_t level) { fDebug = level; }
  virtual Int_t InitOutput(TOxOutput* output);
  virtual Int_t DefineVariables(EMode mode = kDefine);
  virtual const char* Here(const char* method) const;
  virtual void MakePrefix();
  virtual FILE* OpenFile(const TDatime& date);
  virtual FILE* OpenRunDBFile(const TDatime& date);
  virtual Int_t ReadDatabase(const TDatime& date);
  virtual Int_t ReadRunDatabase(const TDatime& date);
  virtual Int_t RemoveVariables();

  const char* GetPrefix() const { return fPrefix.Data(); }
  void SetPrefix(const char* prefix) { fPrefix = prefix; }
  EStatus Status() const { return fInitStatus; }
  Bool_t IsOK() const { return fInitStatus == kOK; }
  Bool_t IsInit() const { return fInitDone; }
  Int_t GetDebug() const { return fDebug; }

  /// Registers (kDefine) or removes (kDelete) the variables of a table under
  /// this object's prefix followed by varPrefix.
  Int_t DefineVarsFromList(const RVarDef* list, EMode mode = kDefine,
                           const char* varPrefix = "") const;

  static Int_t LoadDB(FILE* file, const TDatime& date, const DBRequest* request,
                      const char* prefix = "", Int_t search = 0);
  static Int_t LoadDB(FILE* file, const TDatime& date, const TagDef* tags, const char* prefix = "",
                      Int_t search = 0);
  template <typename T>
  static Int_t LoadDBvalue(FILE* file, const TDatime& date, const char* key, T& value)
  {
    return OxDB::LoadDBvalue(file, date, key, value);
  }
  static Int_t SeekDBdate(FILE* file, const TDatime& date, Bool_t endOnTag = kFALSE);
  static Int_t SeekDBconfig(FILE* file, const char* tag, const char* label = "config",
                            Bool_t endOnTag = kFALSE);
  static std::vector<std::string> GetDBFileList(const char* name, const TDatime& date,
                                                const char* here = "GetDBFileList()");

  /// All analysis objects that exist, in creation order (not owning).
  static TList* fgModules;

  /// The analysis object of that name that inherits from classname (any
  /// analysis object for a null or empty classname): the first one in
  /// gOxApps, gOxPhysics, gOxScalers, then among all existing objects.
  /// Null when there is none; the caller reports it.
  static TOxAnalysisObject* LookupModule(const char* name, const char* classname = nullptr);

protected:
  /// Sets the prefix to base + "." + name + "." (name + "." for an empty base).
  void MakePrefix(const char* base);
  /// Opens this object's database file for the date, reads the request
  /// under the object's prefix and closes the file: kOK, kFileError
  /// (reported with the file name) or kInitError (the database layer has
  /// reported the missing or bad key).
  Int_t ReadDBRequest(const TDatime& date, const DBRequest* request, const char* method);

  TString fPrefix;                // prefix of database keys and variable names, ends in "."
  EStatus fInitStatus = kNotinit; // result of the last Init
  Bool_t fInitDone = kFALSE;      // the object's database was read successfully
  Bool_t fVarsDefined = kFALSE;   // the output variables are registered
  Bool_t fOutputReady = kFALSE;   // InitOutput succeeded for the analyzer's current output
  Int_t fDebug = 0;               // debug level, 0 = quiet

private:
  friend class TOxAnalyzer; // clears fOutputReady when it closes its output

  void Register();
  mutable TString fHereBuffer;   //! location text returned by Here
  mutable TString fDBFileBuffer; //! name returned by GetDBFileName

  ClassDefOverride(TOxAnalysisObject, 1)
};

#endif
