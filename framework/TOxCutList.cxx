/*
 * Turns lines of text into compiled formulas over analysis variables and counts how often each one
 * holds. Load reads the file and hands each non-empty line to ParseLine, which swaps variable
 * names for numbered arguments and keeps a pointer to each variable. Evaluate then reads those
 * variables once per call, so they must outlive the list; Passed and Print report what the last
 * calls left behind.
 */
#include "TOxCutList.h"

#include "TOxAnalysisObject.h"
#include "TOxVarList.h"

#include "TFormula.h"
#include "TPRegexp.h"
#include "TSystem.h"

#include <fstream>
#include <string>

ClassImp(TOxCutList);

// Defined here, where TFormula is complete: the header only forward-declares it, and the
// unique_ptr in Cut needs the full type to delete it.
TOxCutList::TOxCutList() = default;
TOxCutList::~TOxCutList() = default;

Int_t TOxCutList::Load(const char* filename, const TOxVarList* vars)
{
  // A reload starts from nothing, counters included. After an error the cuts parsed before the bad
  // line stay in the list.
  fCuts.clear();
  fFileName = filename ? filename : "";
  std::ifstream in(fFileName.Data());
  if (!in) {
    Warning("Load", "Cut-definition file %s not found; no cuts applied.", fFileName.Data());
    return 0;
  }
  std::string text;
  for (int lineno = 1; std::getline(in, text); ++lineno) {
    TString line(text.c_str());
    Ssiz_t hash = line.Index("#");
    if (hash != kNPOS)
      line.Remove(hash);
    line = line.Strip(TString::kBoth);
    if (line.IsNull())
      continue;
    TString where = TString::Format("%s, line %d", fFileName.Data(), lineno);
    if (ParseLine(line, vars, where.Data()) != 0)
      return -1;
  }
  return 0;
}

Int_t TOxCutList::ParseLine(const TString& line, const TOxVarList* vars, const char* where)
{
  Ssiz_t blank = line.First(" \t");
  if (blank == kNPOS) {
    Error("Load", "%s: cut \"%s\" has no expression.", where, line.Data());
    return -1;
  }
  Cut cut;
  cut.fName = line(0, blank);
  cut.fExpr = TString(line(blank, line.Length())).Strip(TString::kBoth);
  // replace every variable name by x[i]; names followed by '(' are functions
  TString formula;
  // Dots belong to a name, so "CV.tr.n>0 && CV.tr.p<1" becomes "x[0]>0 && x[1]<1". A variable used
  // twice simply gets two indices.
  TPRegexp name("[A-Za-z_][A-Za-z0-9_.]*");
  Ssiz_t pos = 0;
  const TString& expr = cut.fExpr;
  while (pos < expr.Length()) {
    Ssiz_t len = 0;
    Ssiz_t at = expr.Index(name, &len, pos);
    if (at == kNPOS || len == 0) {
      formula += expr(pos, expr.Length() - pos);
      break;
    }
    formula += expr(pos, at - pos);
    TString word = expr(at, len);
    Bool_t isFunction = (at + len < expr.Length() && expr[at + len] == '(');
    // Keeps the exponent of a number such as 1e5 from being looked up as a variable "e5".
    Bool_t isNumberPart = (at > 0 && (isdigit(expr[at - 1]) || expr[at - 1] == '.'));
    if (isFunction || isNumberPart) {
      formula += word;
    } else {
      const TOxVar* var = vars ? vars->FindByName(word.Data()) : nullptr;
      if (!var) {
        Error("Load", "%s: unknown variable \"%s\" in cut \"%s\".", where, word.Data(),
              cut.fName.Data());
        return -1;
      }
      formula += TString::Format("x[%zu]", cut.fVars.size());
      cut.fVars.push_back(var);
    }
    pos = at + len;
  }
  // The false keeps the formula out of ROOT's global function list, so the Cut is its only owner.
  cut.fFormula = std::make_unique<TFormula>(cut.fName.Data(), formula.Data(), false);
  if (!cut.fFormula->IsValid()) {
    Error("Load", "%s: cannot compile cut \"%s\": %s", where, cut.fName.Data(), cut.fExpr.Data());
    return -1;
  }
  fCuts.push_back(std::move(cut));
  return 0;
}

void TOxCutList::Evaluate()
{
  for (Cut& cut : fCuts) {
    // One buffer serves every cut; slot i must match x[i] of the formula, the order in which
    // ParseLine filled fVars.
    fValues.resize(cut.fVars.size());
    for (size_t i = 0; i < cut.fVars.size(); ++i)
      fValues[i] = cut.fVars[i]->GetLen() > 0 ? cut.fVars[i]->GetValue(0) : TOxAnalysisObject::kBig;
    cut.fResult = cut.fFormula->EvalPar(fValues.data(), nullptr) != 0;
    ++cut.fNtested;
    if (cut.fResult)
      ++cut.fNpassed;
  }
}

Bool_t TOxCutList::Passed(const char* name) const
{
  // With duplicate names the first cut in the file answers. Before any Evaluate the result is
  // false.
  for (const Cut& cut : fCuts)
    if (cut.fName == name)
      return cut.fResult;
  return kFALSE;
}

void TOxCutList::Print(Option_t*) const
{
  Print(stdout);
}

void TOxCutList::Print(FILE* out) const
{
  for (const Cut& cut : fCuts)
    std::fprintf(out, "  cut %-20s %10llu of %10llu passed   %s\n", cut.fName.Data(),
                 static_cast<unsigned long long>(cut.fNpassed),
                 static_cast<unsigned long long>(cut.fNtested), cut.fExpr.Data());
}
