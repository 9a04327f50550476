#ifndef Ox_TOxOutput_h
#define Ox_TOxOutput_h

/// Writes the global variables that an output-definition file selects into
/// the event tree "T", one entry per event.  Created and owned by the
/// analyzer; the tree belongs to the directory (output file) it lives in.
///
/// A scalar variable becomes branch "<name>" with leaf "<name>/D"; an array
/// or pool variable becomes the Int_t branch "Ndata.<name>" and branch
/// "<name>" with leaf "<name>[Ndata.<name>]/D".  Only variables that exist
/// when Init runs are written.  The file syntax is in doc/output.md.

#include "TOxOutputSlot.h"

#include "TObject.h"
#include "TString.h"

#include <memory>
#include <vector>

class TBranch;
class TOxOutputPlan;
class TOxVar;
class TOxVarList;
class TTree;

class TOxOutput : public TObject {
public:
  TOxOutput();
  ~TOxOutput() override;
  TOxOutput(const TOxOutput&) = delete;
  TOxOutput& operator=(const TOxOutput&) = delete;

  /// Reads the definition file and creates a branch for every variable of
  /// `vars` (gOxVars when null) that it selects.  Without a tree, creates
  /// "T" in the current directory.  Returns the number of branches, or
  /// minus the number of errors in the file (then no branch is made); a
  /// second Init is refused.
  Int_t Init(const char* odefFile, TOxVarList* vars = nullptr, TTree* tree = nullptr);
  /// Copies every selected variable's values into its branch buffers and
  /// fills one tree entry; returns the bytes written, or -1 before Init or
  /// after End.  Names are looked up only when the variable list has lost
  /// or replaced variables since the last event.
  Int_t Process();
  /// Writes the tree into its directory; returns 0, or -1 when there is
  /// nothing to write to.  The tree is not touched afterwards.
  Int_t End();

  TTree* GetTree() const { return fTree; }
  /// The tree the variables are written to; null before Init.
  TTree* GetOutputTree() const { return fTree; }
  Long64_t GetNEvents() const { return fNEvents; }
  Int_t GetNVariables() const { return static_cast<Int_t>(fSlots.size()); }
  const char* GetVariableName(Int_t i) const;
  Bool_t IsArrayVariable(Int_t i) const;
  /// Values written so far for variable i (for an array, the sum of lengths).
  Long64_t GetNValuesWritten(Int_t i) const;
  /// Lists what was written: events, then each variable with its count.
  void Print(Option_t* option = "") const override;

  /// One selected variable with the buffers its branches read.
  using Slot = TOxOutputSlot;

private:
  struct Selection;
  Int_t ReadDefinitions(const char* odefFile, Selection& selection) const;
  void Select(const char* odefFile, Selection& selection) const;
  Int_t MakeBranches(const Selection& selection);
  void MakeBranch(Slot& slot);
  void Relink();

  TOxVarList* fVars = nullptr;               //! not owned
  TTree* fTree = nullptr;                    //! not owned (its directory owns it)
  UInt_t fNchanges = 0;                      //! fVars change count the slots were linked at
  Long64_t fNEvents = 0;                     //  entries filled
  std::vector<std::unique_ptr<Slot>> fSlots; //! stable addresses for the branches
  // one entry per slot, sized once at Init (the branches hold the addresses)
  std::vector<Double_t> fValueBlock;    //! scalar buffers
  std::vector<Int_t> fCountBlock;       //! array length buffers
  std::vector<Long64_t> fWrittenBlock;  //! array values written
  std::unique_ptr<TOxOutputPlan> fPlan; //! the copies into fSlots, rebuilt with the links

  ClassDefOverride(TOxOutput, 1)
};

#endif
