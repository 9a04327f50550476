// Cost of the output tree per event: TOxOutput::Process split into the copy
// of the variables into the branch buffers (timed on a tree whose branches
// are all switched off) and TTree::Fill, per variable form and for all
// forms together, against reading the variables one at a time (the way the
// output worked before its copy plan).
// Before any figure is printed, every branch buffer is compared with the
// variables' own values over all events; a difference ends the program
// with status 1.
// Usage: bench_output [events] [planes] (defaults 5000 events, 23 planes
// of 22 variables = 506 variables, 5 to 8 hits per plane and event).

#include "BenchVarClasses.h"
#include "TOxOutput.h"
#include "TOxVarList.h"

#include "TBranch.h"
#include "TFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Double_t Median(std::vector<Double_t> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Double_t NsSince(Clock::time_point start)
{
  return std::chrono::duration<Double_t, std::nano>(Clock::now() - start).count();
}

/// The values one variable had in an event, read one variable at a time
/// (GetLen, then GetValue or ReadValues), and where its branches read from.
struct Reference {
  const TOxVar* fVar;
  TBranch* fValueBranch;
  TBranch* fCountBranch;         // arrays only
  const char* fValues = nullptr; // the value branch's buffer
  const Int_t* fCount = nullptr; // the count branch's buffer, arrays only
  std::vector<Double_t> fExpected;

  void Evaluate()
  {
    Int_t n = fVar->IsArray() ? fVar->GetLen() : 1;
    fExpected.resize(n);
    if (!fVar->IsArray())
      fExpected[0] = fVar->GetValue(0);
    else if (n > 0)
      fVar->ReadValues(fExpected.data(), n);
  }
  Bool_t Matches() const
  {
    if (fCount && *fCount != Int_t(fExpected.size()))
      return kFALSE;
    return std::memcmp(fValues, fExpected.data(), fExpected.size() * sizeof(Double_t)) == 0;
  }
};

struct Figures {
  Int_t fNvars = 0;
  Int_t fNbranches = 0;
  Double_t fProcess = 0; // ns per event
  Double_t fCopy = 0;    // ns per event, the copy into the buffers alone
  Double_t fOldCopy = 0; // ns per event, one variable at a time
  Long64_t fMismatches = 0;
};

/// Writes `vars` through a TOxOutput into a scratch file for `nevents`
/// events, five times, and checks every entry against the variables.
Figures Measure(TBenchPlanes& planes, TOxVarList& list, const std::vector<TOxVar*>& vars,
                Int_t nevents, const std::string& dir)
{
  Figures f;
  f.fNvars = Int_t(vars.size());
  const std::string odef = dir + "/bench_output.odef";
  const std::string root = dir + "/bench_output.root";
  {
    std::ofstream out(odef);
    for (const TOxVar* v : vars)
      out << "variable " << v->GetName() << "\n";
  }
  TFile file(root.c_str(), "RECREATE");
  file.SetCompressionSettings(401); // as the analyzer writes
  TOxOutput output;
  output.Init(odef.c_str(), &list, nullptr);
  TTree* tree = output.GetTree();
  f.fNbranches = tree->GetListOfBranches()->GetEntries();
  // the same copy into a tree that writes nothing: the copy's own time
  TOxOutput copyOnly;
  TTree muted("muted", "every branch switched off");
  muted.SetDirectory(nullptr);
  copyOnly.Init(odef.c_str(), &list, &muted);
  muted.SetBranchStatus("*", kFALSE);

  std::vector<Reference> refs;
  for (TOxVar* v : vars) {
    TBranch* count =
      v->IsArray() ? tree->GetBranch((TString("Ndata.") + v->GetName()).Data()) : nullptr;
    refs.push_back({v, tree->GetBranch(v->GetName()), count, nullptr, nullptr, {}});
  }
  auto bindBuffers = [&] {
    // array buffers move as they grow; the branches know where they are
    for (Reference& r : refs) {
      r.fValues = r.fValueBranch->GetAddress();
      if (r.fCountBranch)
        r.fCount = reinterpret_cast<const Int_t*>(r.fCountBranch->GetAddress());
    }
  };

  // one pass per figure, so that none of them disturbs the caches of another
  std::vector<Double_t> process, copy, oldCopy;
  Int_t event = 0;
  for (int rep = 0; rep < 5; ++rep) {
    Double_t tProcess = 0, tCopy = 0, tOld = 0;
    for (Int_t ev = 0; ev < nevents; ++ev) {
      planes.MakeEvent(event++);
      auto start = Clock::now();
      output.Process();
      tProcess += NsSince(start);
    }
    for (Int_t ev = 0; ev < nevents; ++ev) {
      planes.MakeEvent(event++);
      auto start = Clock::now();
      copyOnly.Process();
      tCopy += NsSince(start);
    }
    for (Int_t ev = 0; ev < nevents; ++ev) {
      planes.MakeEvent(event++);
      auto start = Clock::now();
      for (Reference& r : refs)
        r.Evaluate();
      tOld += NsSince(start);
    }
    for (Int_t ev = 0; ev < nevents; ++ev) {
      planes.MakeEvent(event++);
      output.Process();
      bindBuffers();
      for (Reference& r : refs) {
        r.Evaluate();
        if (!r.Matches())
          ++f.fMismatches;
      }
    }
    process.push_back(tProcess / nevents);
    copy.push_back(tCopy / nevents);
    oldCopy.push_back(tOld / nevents);
  }
  output.End();
  file.Close();
  gSystem->Unlink(root.c_str());
  gSystem->Unlink(odef.c_str());
  f.fProcess = Median(process);
  f.fCopy = Median(copy);
  f.fOldCopy = Median(oldCopy);
  return f;
}

} // namespace

int main(int argc, char** argv)
{
  Int_t nevents = 0, nplanes = 0;
  if (!TBenchPlanes::ParseArguments(argc, argv, "bench_output", nevents, nplanes))
    return 1;
  TBenchPlanes planes;
  TOxVarList list;
  if (!planes.Define(list, nplanes))
    return 1;
  const TBenchVarsByKind vars(list);
  const std::string dir = gSystem->TempDirectory();
  const Int_t eventsPerRep = std::max(1, nevents / 5);

  std::vector<std::pair<std::string, Figures>> rows;
  for (const auto& [kind, ofKind] : vars.fByKind)
    rows.emplace_back(BenchKindName(kind), Measure(planes, list, ofKind, eventsPerRep, dir));
  rows.emplace_back("all", Measure(planes, list, vars.fAll, eventsPerRep, dir));

  Long64_t mismatches = 0;
  for (const auto& row : rows)
    mismatches += row.second.fMismatches;
  if (mismatches > 0) {
    std::fprintf(stderr,
                 "bench_output: %lld variable values differ from the variables' own; "
                 "no figures\n",
                 mismatches);
    return 1;
  }
  std::printf("bench_output: %d variables, %d events, medians of 5 repetitions, "
              "every entry equal to the variables' values\n\n",
              list.GetSize(), 5 * eventsPerRep);
  std::printf("%-14s %5s %8s | %11s %11s %11s | %13s %11s\n", "form", "vars", "branches",
              "copy ns/var", "fill ns/br", "old ns/var", "Process ns/ev", "events/s");
  for (const auto& [name, f] : rows) {
    const Double_t fill = f.fProcess - f.fCopy;
    std::printf("%-14s %5d %8d | %11.1f %11.1f %11.1f | %13.0f %11.0f\n", name.c_str(), f.fNvars,
                f.fNbranches, f.fCopy / f.fNvars, fill / f.fNbranches, f.fOldCopy / f.fNvars,
                f.fProcess, 1e9 / f.fProcess);
  }
  std::printf("\ncopy = Process into a tree with every branch switched off; fill = the rest of\n"
              "Process into the file; old = reading every variable through TOxVar (GetLen,\n"
              "then GetValue or ReadValues), the output's former per-event work.\n");
  return 0;
}
