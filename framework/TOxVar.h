#ifndef Ox_TOxVar_h
#define Ox_TOxVar_h

/// One global analysis variable: a number, a fixed or variable-length array,
/// an accessor result, or one value per entry of a clones-array pool, read
/// through addresses resolved once when the variable is defined.  Owned by
/// the variable list (gOxVars); the object it reads is not owned and must
/// outlive the variable (its owner removes its variables before it dies).

#include "TNamed.h"
#include "TDataType.h"
#include "TMethodCall.h"
#include "TString.h"

#include <memory>
#include <type_traits>

class TClass;
class TClonesArray;

/// EDataType of the basic types a variable can read.
template <typename T>
constexpr EDataType OxDataTypeOf()
{
  if constexpr (std::is_same_v<T, Char_t>)
    return kChar_t;
  else if constexpr (std::is_same_v<T, UChar_t>)
    return kUChar_t;
  else if constexpr (std::is_same_v<T, Short_t>)
    return kShort_t;
  else if constexpr (std::is_same_v<T, UShort_t>)
    return kUShort_t;
  else if constexpr (std::is_same_v<T, Int_t>)
    return kInt_t;
  else if constexpr (std::is_same_v<T, UInt_t>)
    return kUInt_t;
  else if constexpr (std::is_same_v<T, Long_t>)
    return kLong_t;
  else if constexpr (std::is_same_v<T, ULong_t>)
    return kULong_t;
  else if constexpr (std::is_same_v<T, Long64_t>)
    return kLong64_t;
  else if constexpr (std::is_same_v<T, ULong64_t>)
    return kULong64_t;
  else if constexpr (std::is_same_v<T, Float_t>)
    return kFloat_t;
  else if constexpr (std::is_same_v<T, Double_t>)
    return kDouble_t;
  else if constexpr (std::is_same_v<T, Bool_t>)
    return kBool_t;
  else
    return kNoType_t;
}

/// Calls `f` with a value of the C++ type that holds a number of `type`;
/// false for a type a variable cannot read.  Float16_t and Double32_t are
/// float and double in memory, counters and bit sets Int_t and UInt_t.
template <typename F>
Bool_t OxWithNumberType(EDataType type, F&& f)
{
  switch (type) {
  case kChar_t:
  case kchar:
    f(Char_t());
    return kTRUE;
  case kUChar_t:
    f(UChar_t());
    return kTRUE;
  case kShort_t:
    f(Short_t());
    return kTRUE;
  case kUShort_t:
    f(UShort_t());
    return kTRUE;
  case kInt_t:
  case kCounter:
    f(Int_t());
    return kTRUE;
  case kUInt_t:
  case kBits:
    f(UInt_t());
    return kTRUE;
  case kLong_t:
    f(Long_t());
    return kTRUE;
  case kULong_t:
    f(ULong_t());
    return kTRUE;
  case kLong64_t:
    f(Long64_t());
    return kTRUE;
  case kULong64_t:
    f(ULong64_t());
    return kTRUE;
  case kFloat_t:
  case kFloat16_t:
    f(Float_t());
    return kTRUE;
  case kDouble_t:
  case kDouble32_t:
    f(Double_t());
    return kTRUE;
  case kBool_t:
    f(Bool_t());
    return kTRUE;
  default:
    return kFALSE;
  }
}

class TOxVar : public TNamed {
public:
  enum EKind {
    kScalar,       // a number at an address
    kFixedArray,   // a C array of fixed length
    kCountedArray, // a C array whose length is an integer at another address
    kPointerArray, // a pointer member to an array, length in a count member
    kMethod,       // an accessor of the object
    kPoolMember,   // a data member of every entry of a TClonesArray
    kPoolMethod    // an accessor of every entry of a TClonesArray
  };

  /// Where and how the values are read.  Addresses are absolute; for pools
  /// fOffset is the member's offset inside fEntryClass.
  struct Source {
    EKind fKind = kScalar;            //!
    EDataType fType = kNoType_t;      //! type of one value (member, element, return value)
    const void* fAddr = nullptr;      //! number, first element, pointer member, pool, or object
    Int_t fFixedLen = 1;              //! length of a fixed array
    const void* fCount = nullptr;     //! current length of a counted or pointer array
    EDataType fCountType = kNoType_t; //!
    Bool_t fPoolIsPointer = kFALSE;   //! fAddr holds a TClonesArray* rather than the pool
    TClass* fEntryClass = nullptr;    //! class named in the definition
    Long_t fOffset = 0;               //! member offset in fEntryClass
  };

  /// Value returned for an index outside the current length, for a missing
  /// pool entry, and for an entry not of the defined class; equal to the
  /// framework's kBig.
  static constexpr Double_t kNoValue = 1e38;

  TOxVar() = default;
  /// A call, when given, belongs to the variable; it must have been set up
  /// for fEntryClass (pools) or for the class of the object at fAddr.
  TOxVar(const char* name, const char* description, const char* definition, const void* owner,
         const Source& source, TMethodCall* call = nullptr);
  ~TOxVar() override;
  TOxVar(const TOxVar&) = delete;
  TOxVar& operator=(const TOxVar&) = delete;

  Int_t GetLen() const;
  Double_t GetValue(Int_t i = 0) const;
  Double_t GetValueAsDouble(Int_t i = 0) const { return GetValue(i); }
  /// Writes the first `n` values into `out` (n at most GetLen(), as
  /// GetValue(0..n-1) would give them) with the type and kind decided once.
  void ReadValues(Double_t* out, Int_t n) const;
  Bool_t IsArray() const { return fSource.fKind != kScalar && fSource.fKind != kMethod; }
  EKind GetKind() const { return fSource.fKind; }
  /// Where the values are read; the output copies from these addresses.
  const Source& GetSource() const { return fSource; }
  /// The accessor's result for `object`: the object itself (kMethod) or the
  /// fEntryClass part of a pool entry (kPoolMethod).  Only for those kinds.
  Double_t CallAccessor(const void* object) const { return Call(object); }
  const void* GetOwner() const { return fOwner; }
  /// The text the variable was defined from ("fHits.Rindle::Hit.fTime"), or
  /// empty for a variable defined at an address.
  const char* GetDefinition() const { return fDefinition.Data(); }

  void Print(Option_t* option = "") const override;

  /// The number of type `type` at `addr`, as a double.
  static Double_t ReadNumber(EDataType type, const void* addr);
  /// True for the integer and floating-point types a variable can read.
  static Bool_t IsNumberType(EDataType type);

private:
  const TClonesArray* GetPool() const;
  Int_t ReadCount() const;
  const char* EntryAddress(Int_t i) const;
  Double_t Call(const void* object) const;
  const char* EntryPart(const TObject* entry) const;
  void ReadEntries(Double_t* out, Int_t n) const;

  TString fDefinition;                // definition text, for listings
  const void* fOwner = nullptr;       //! tag of the object that defined the variable, not owned
  Source fSource;                     //!
  Int_t fElemSize = 0;                //! bytes of one array element
  std::unique_ptr<TMethodCall> fCall; //! owned accessor call
  // The interpreter's compiled wrapper behind fCall, called directly: the
  // same code TMethodCall::Execute reaches, without its per-call set-up.
  void (*fInvoke)(void*, int, void**, void*) = nullptr; //!
  // Pool entries are of one class per pool; the shift from an entry's
  // TObject to its fEntryClass part is kept for the last class seen.
  mutable TClass* fLastClass = nullptr; //!
  mutable Long_t fLastShift = 0;        //! bytes from the entry's TObject to its fEntryClass part
  mutable Bool_t fLastRelated = kFALSE; //! the last class derives from fEntryClass

  ClassDefOverride(TOxVar, 1)
};

#endif
