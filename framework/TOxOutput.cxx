/*
 * Turns a definition file into tree branches and fills them event by event. Init parses the file
 * into directives, expands these to variable names, gives each usable name a slot with fixed
 * buffers and has the copy plan built over the slots. Process runs the plan and fills one entry,
 * first relinking the slots if the list's change count has moved. End writes the tree and drops
 * the pointer, after which Process and End return -1. Init has to come first, since fVars and
 * fTree are null until then.
 */
#include "TOxOutput.h"

#include "TOxOutputPlan.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include "TBranch.h"
#include "TDirectory.h"
#include "TError.h"
#include "TROOT.h"
#include "TRegexp.h"
#include "TTree.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

ClassImp(TOxOutput);

namespace {
const char* const kHere = "TOxOutput::Init";
const char* const kCountPrefix = "Ndata.";
} // namespace

/// The lines of a definition file and the variable names they select.
struct TOxOutput::Selection {
  struct Directive {
    Bool_t fIsBlock; // "block <pattern>" rather than "variable <name>"
    TString fArgument;
    // Kept because names are matched only after the whole file is parsed, and the warning in
    // Select still has to point at the line.
    Int_t fLine;
  };
  std::vector<Directive> fDirectives;
  std::vector<TString> fNames; // in file order, each once
};

TOxOutput::TOxOutput() : fPlan(std::make_unique<TOxOutputPlan>()) {}
TOxOutput::~TOxOutput() = default;

Int_t TOxOutput::ReadDefinitions(const char* odefFile, Selection& selection) const
{
  std::ifstream in(odefFile ? odefFile : "");
  if (!in) {
    ::Error(kHere, "Cannot open output definition file \"%s\"", odefFile ? odefFile : "(null)");
    // A file that cannot be opened counts as one error, so Init returns -1 for it.
    return 1;
  }
  Int_t nerrors = 0;
  std::string line;
  for (Int_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
    // Without a '#', find gives npos and substr takes the whole line. With one, "variable x #
    // note" is cut to "variable x ", so the words of the remark are not counted as extra
    // arguments.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string keyword, argument, extra;
    if (!(words >> keyword))
      continue;
    TString key(keyword.c_str());
    key.ToLower();
    if (key != "variable" && key != "block") {
      ::Error(kHere, "%s line %d: unknown keyword \"%s\"", odefFile, lineNumber, keyword.c_str());
      // Parsing goes on after a bad line, so one run reports every error; a count above zero then
      // makes Init give up before any branch exists.
      ++nerrors;
      continue;
    }
    if (!(words >> argument) || (words >> extra)) {
      ::Error(kHere, "%s line %d: \"%s\" takes exactly one name", odefFile, lineNumber,
              keyword.c_str());
      ++nerrors;
      continue;
    }
    selection.fDirectives.push_back({key == "block", argument.c_str(), lineNumber});
  }
  return nerrors;
}

void TOxOutput::Select(const char* odefFile, Selection& selection) const
{
  std::set<TString> taken;
  auto take = [&](const TString& name) {
    // A name chosen twice, say by "variable a.x" and then by "block a.*", keeps its first position
    // and gets a single slot.
    if (taken.insert(name).second)
      selection.fNames.push_back(name);
  };
  for (const auto& d : selection.fDirectives) {
    Int_t nmatched = 0;
    if (!d.fIsBlock) {
      if (fVars->FindByName(d.fArgument.Data())) {
        take(d.fArgument);
        ++nmatched;
      }
    } else {
      TRegexp pattern(d.fArgument, kTRUE);
      for (TObject* obj : *fVars) {
        TString name = obj->GetName();
        Ssiz_t length = 0;
        // Index finds a match anywhere in the name, so it must also start at 0 and span the full
        // length: a match of 3 characters in a name of 5 does not select it.
        if (pattern.Index(name, &length) == 0 && length == name.Length()) {
          take(name);
          // Counted even when the name was already taken, so a block that overlaps earlier lines
          // does not warn.
          ++nmatched;
        }
      }
    }
    if (nmatched == 0)
      ::Warning(kHere, "%s line %d: %s \"%s\" matches no defined variable; nothing written",
                odefFile, d.fLine, d.fIsBlock ? "block" : "variable", d.fArgument.Data());
  }
}

void TOxOutput::MakeBranch(Slot& slot)
{
  const char* name = slot.fName.Data();
  if (!slot.fIsArray) {
    slot.fBranch = fTree->Branch(name, slot.fValue, Form("%s/D", name));
    return;
  }
  TString count = TString(kCountPrefix) + name;
  // The count branch comes first because the value branch's leaf list refers to it by name: for
  // "a.x" that list is "a.x[Ndata.a.x]/D".
  fTree->Branch(count.Data(), slot.fCount, Form("%s/I", count.Data()));
  // Gives the branch a real address to start from; 16 is no limit, as the plan enlarges the buffer
  // through Reserve.
  slot.fArray.resize(16);
  slot.fBranch = fTree->Branch(name, slot.fArray.data(), Form("%s[%s]/D", name, count.Data()));
}

Int_t TOxOutput::MakeBranches(const Selection& selection)
{
  // never resized after this: the branches read these addresses
  const size_t nslots = selection.fNames.size();
  fValueBlock.assign(nslots, TOxVar::kNoValue);
  fCountBlock.assign(nslots, 0);
  fWrittenBlock.assign(nslots, 0);
  for (const TString& name : selection.fNames) {
    // these characters carry meaning in ROOT's leaf lists
    if (name.First("[]/:* \t") != kNPOS) {
      ::Error(kHere, "Variable \"%s\": name not usable as a branch name; not written", name.Data());
      continue;
    }
    auto slot = std::make_unique<Slot>();
    // The index follows the slots made, not the names read. With 5 names of which the second is
    // refused, the slots use entries 0 to 3 and entry 4 stays unused.
    const size_t index = fSlots.size();
    slot->fValue = &fValueBlock[index];
    slot->fCount = &fCountBlock[index];
    slot->fNWritten = &fWrittenBlock[index];
    slot->fName = name;
    slot->fVar = fVars->FindByName(name.Data());
    slot->fIsArray = slot->fVar->IsArray();
    MakeBranch(*slot);
    fSlots.push_back(std::move(slot));
  }
  fPlan->Build(fSlots);
  return GetNVariables();
}

Int_t TOxOutput::Init(const char* odefFile, TOxVarList* vars, TTree* tree)
{
  if (fVars) {
    ::Error(kHere, "Output already initialised; definition file \"%s\" ignored",
            odefFile ? odefFile : "(null)");
    return -1;
  }
  TOxVarList* list = vars ? vars : gOxVars;
  if (!list) {
    ::Error(kHere, "No variable list");
    return -1;
  }
  Selection selection;
  Int_t nerrors = ReadDefinitions(odefFile, selection);
  if (nerrors > 0) {
    ::Error(kHere, "%d error(s) in output definition file \"%s\"; no output variables", nerrors,
            odefFile ? odefFile : "(null)");
    return -nerrors;
  }
  // Set only once the file has been read without errors, so Init can be called again after a bad
  // file but not after this point.
  fVars = list;
  fNchanges = list->GetNchanges();
  Select(odefFile, selection);
  // A new TTree attaches itself to the current directory, which then owns it.
  fTree = tree ? tree : new TTree("T", "Corvane analysis output");
  return MakeBranches(selection);
}

void TOxOutput::Relink()
{
  for (auto& slot : fSlots) {
    TOxVar* var = fVars->FindByName(slot->fName.Data());
    // The branch layout is fixed at Init, so a variable that comes back in the other form cannot
    // use its slot. The slot stays and is looked up again at the next relink.
    if (var && var->IsArray() != slot->fIsArray) {
      ::Warning("TOxOutput::Process", "Variable \"%s\" redefined as %s; no longer written",
                slot->fName.Data(), var->IsArray() ? "an array" : "a scalar");
      var = nullptr;
    }
    slot->fVar = var;
  }
  fNchanges = fVars->GetNchanges();
  // The plan still holds addresses taken from the former variables, so it must be rebuilt before
  // the next Run.
  fPlan->Build(fSlots);
}

Int_t TOxOutput::Process()
{
  if (!fTree)
    return -1;
  // This check must precede Run, which reads through stored addresses without looking at the list.
  if (fVars->GetNchanges() != fNchanges)
    Relink();
  fPlan->Run();
  ++fNEvents;
  return fTree->Fill();
}

Int_t TOxOutput::End()
{
  if (!fTree)
    return -1;
  TDirectory* dir = fTree->GetDirectory();
  TTree* tree = fTree;
  // Cleared before the directory is checked, so a failed End also finishes the output.
  fTree = nullptr;
  if (!dir || dir == gROOT) {
    ::Warning("TOxOutput::End", "Tree \"%s\" has no output file; not written", tree->GetName());
    return -1;
  }
  // Makes the tree's directory current for Write and restores the previous one on leaving the
  // function.
  TDirectory::TContext context(dir);
  tree->Write("", TObject::kOverwrite);
  return 0;
}

const char* TOxOutput::GetVariableName(Int_t i) const
{
  return (i >= 0 && i < GetNVariables()) ? fSlots[i]->fName.Data() : "";
}

Bool_t TOxOutput::IsArrayVariable(Int_t i) const
{
  return (i >= 0 && i < GetNVariables()) && fSlots[i]->fIsArray;
}

Long64_t TOxOutput::GetNValuesWritten(Int_t i) const
{
  if (i < 0 || i >= GetNVariables())
    return 0;
  // a number is written in every event, also as "not set" once removed
  return fSlots[i]->fIsArray ? *fSlots[i]->fNWritten : fNEvents;
}

void TOxOutput::Print(Option_t*) const
{
  std::printf("Output tree \"T\": %lld events, %d variables\n", fNEvents, GetNVariables());
  for (Int_t i = 0; i < GetNVariables(); ++i)
    std::printf("  %-40s %-6s %12lld values\n", GetVariableName(i),
                IsArrayVariable(i) ? "array" : "scalar", GetNValuesWritten(i));
}
