#ifndef Ox_TOxCutList_h
#define Ox_TOxCutList_h

/// Cuts of a cut-definition file, evaluated for every analysed event and
/// counted; the counts go into the run summary.  Owned by the analyzer.
///
/// File syntax: one cut per line, "name expression", where the expression
/// is a ROOT formula over output variable names ("CV.tr.n>0 && CV.tr.p<1"),
/// an array variable standing for its first value (1e38 when empty).  '#'
/// starts a comment.  A missing file only warns: no cuts are applied.

#include "TObject.h"
#include "TString.h"

#include <cstdio>
#include <memory>
#include <vector>

class TFormula;
class TOxVar;
class TOxVarList;

class TOxCutList : public TObject {
public:
  TOxCutList();
  virtual ~TOxCutList();

  /// Reads the cuts; 0 on success (also for a missing file), -1 after an
  /// error naming file and line.
  Int_t Load(const char* filename, const TOxVarList* vars);
  void Evaluate();
  /// Whether the named cut passed in the current event (false if unknown).
  Bool_t Passed(const char* name) const;
  UInt_t GetNcuts() const { return static_cast<UInt_t>(fCuts.size()); }
  void Print(Option_t* opt = "") const override;
  void Print(FILE* out) const;

private:
  struct Cut {
    TString fName;                      // cut name
    TString fExpr;                      // expression as written
    std::unique_ptr<TFormula> fFormula; // expression over x[i]
    std::vector<const TOxVar*> fVars;   // variable of x[i], not owned
    Bool_t fResult = kFALSE;
    ULong64_t fNpassed = 0;
    ULong64_t fNtested = 0;
  };
  Int_t ParseLine(const TString& line, const TOxVarList* vars, const char* where);

  std::vector<Cut> fCuts;
  std::vector<Double_t> fValues; //! argument buffer
  TString fFileName;

  ClassDefOverride(TOxCutList, 0)
};

#endif
