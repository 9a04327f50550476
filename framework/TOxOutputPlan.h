#ifndef Ox_TOxOutputPlan_h
#define Ox_TOxOutputPlan_h

/// The output's per-event work, decided once: for every written variable
/// the address it is read from, its number type and its form, resolved from
/// the variable when the plan is built, so that an event only copies values
/// into the branch buffers.  Owned by TOxOutput, which rebuilds it whenever
/// the variable list has lost or replaced variables; it holds no pointer
/// that outlives such a change.
///
/// Numbers at fixed addresses are copied in runs of one type; arrays with
/// the copy of their element type; a clones-array pool is walked once per
/// event for all the variables that read it, each entry checked once
/// against the class the variables were defined for.  Accessors are called
/// through their compiled wrappers, as before.

#include "TOxOutputSlot.h"
#include "TOxVar.h"

#include <memory>
#include <tuple>
#include <vector>

class TClass;

class TOxOutputPlan {
public:
  /// Resolves the copies of `slots` (each at a stable address); a slot
  /// without a variable writes 1e38 (number) or no values (array).
  void Build(const std::vector<std::unique_ptr<TOxOutputSlot>>& slots);
  /// Copies the current values of every variable into its slot.
  void Run();
  void Clear();

  /// The element copy of an array, chosen by type when the plan is built.
  using CopyFn = void (*)(Double_t* out, const char* first, Int_t n);
  /// The value of a member at `offset` in each of `n` pool entries (1e38
  /// where the entry is missing), chosen by type when the plan is built.
  using GatherFn = void (*)(Double_t* out, const char* const* entries, Int_t n, Long_t offset);
  /// A count member's value as a length (0 when negative or too large).
  using CountFn = Int_t (*)(const void* count);

private:
  template <typename T>
  struct NumberCopy {
    const T* fFrom;
    Double_t* fTo;
  };
  template <typename T>
  using NumberCopies = std::vector<NumberCopy<T>>;

  struct AccessorCopy {
    const TOxVar* fVar; // not owned
    const void* fObject;
    Double_t* fTo;
  };
  /// Where an array's values go: the slot's buffer as last seen (the slot
  /// itself is touched only when the buffer must grow), its count and total.
  struct ArrayTarget {
    TOxOutputSlot* fSlot; // not owned
    Double_t* fBuffer;    // the slot's array buffer
    Int_t fCapacity;      // its size
    Int_t* fCountOut;     // the slot's count buffer
    Long64_t* fWritten;   // the slot's total

    explicit ArrayTarget(TOxOutputSlot& slot);
    /// Room for n values.
    Double_t* Room(Int_t n)
    {
      if (n > fCapacity)
        Grow(n);
      return fBuffer;
    }
    void Grow(Int_t n);
    void Written(Int_t n)
    {
      *fCountOut = n;
      *fWritten += n;
    }
  };
  struct ArrayCopy {
    ArrayTarget fTarget;
    const char* fFirst; // first element (fixed) or the pointer member (pointer array)
    Bool_t fIndirect;   // fFirst holds the address of the array
    const void* fCount; // null for a fixed array
    CountFn fReadCount;
    Int_t fFixedLen;
    CopyFn fCopy;
  };
  struct PoolColumn {
    ArrayTarget fTarget;
    const TOxVar* fVar; // not owned; for accessors
    Long_t fOffset;     // member offset in the entry class part
    GatherFn fGather;   // null for an accessor
  };
  struct PoolRead {
    const void* fPool; // the TClonesArray, or the pointer member holding it
    Bool_t fIsPointer;
    TClass* fEntryClass; // not owned
    std::vector<PoolColumn> fColumns;
    std::vector<const char*> fEntries; // this event's fEntryClass parts, reused
    TClass* fLastClass = nullptr;      // class of the last entry seen and its shift
    Long_t fLastShift = 0;
    Bool_t fLastRelated = kFALSE;
  };

  // false for a number type the plan cannot copy (nothing is added)
  Bool_t AddNumber(const TOxVar::Source& source, Double_t* to);
  Bool_t AddArray(TOxOutputSlot& slot, const TOxVar::Source& source);
  Bool_t AddPoolColumn(TOxOutputSlot& slot, const TOxVar& var);
  static void RunPool(PoolRead& pool);

  std::tuple<NumberCopies<Char_t>, NumberCopies<UChar_t>, NumberCopies<Short_t>,
             NumberCopies<UShort_t>, NumberCopies<Int_t>, NumberCopies<UInt_t>,
             NumberCopies<Long_t>, NumberCopies<ULong_t>, NumberCopies<Long64_t>,
             NumberCopies<ULong64_t>, NumberCopies<Float_t>, NumberCopies<Double_t>,
             NumberCopies<Bool_t>>
    fNumbers;
  std::vector<AccessorCopy> fAccessors;
  std::vector<ArrayCopy> fArrays;
  std::vector<PoolRead> fPools;
};

#endif
