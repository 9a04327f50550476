// Cost of the global variables: evaluation per variable form and per tree
// entry of TOxOutput::Process.  Usage: bench_vars [events] [planes]
// (defaults 5000 events, 23 planes of 22 variables = 506 variables).

#include "BenchVarClasses.h"
#include "TOxOutput.h"
#include "TOxVarList.h"

#include "TError.h"
#include "TFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const RVarDef kPlaneVars[] = {
  {"nmiss", "", "fNmiss"},           {"nrej", "", "fNrej"},
  {"nwhit", "", "fNhitwires"},       {"nmulti", "", "fNmultihit"},
  {"maxmul", "", "fNmaxmul"},        {"sorted", "", "fWasSorted"},
  {"ncl", "", "fNcl"},               {"ndbl", "", "fNdbl"},
  {"sumtime", "", "fSumTime"},       {"t0", "", "fT0"},
  {"nhits", "", "GetNhits()"},       {"meantime", "", "GetMeanTime()"},
  {"le", "", "fLE"},                 {"rt", "", "fRT"},
  {"rawt", "", "fRawT"},             {"cort", "", "fCorT"},
  {"hit.wire", "", "fHits.TBenchHit.fWireNum"},
  {"hit.tdc", "", "fHits.TBenchHit.fRawTDC"},
  {"hit.time", "", "fHits.TBenchHit.fTime"},
  {"hit.posl", "", "fHits.TBenchHit.fPosL"},
  {"hit.posr", "", "fHits.TBenchHit.fPosR"},
  {"hit.dist", "", "fHits.TBenchHit.GetDriftDist()"},
  {nullptr, nullptr, nullptr}};

const char* KindName(TOxVar::EKind kind)
{
  switch (kind) {
  case TOxVar::kScalar: return "member";
  case TOxVar::kFixedArray: return "fixed array";
  case TOxVar::kCountedArray: return "counted array";
  case TOxVar::kPointerArray: return "//[fN] array";
  case TOxVar::kMethod: return "accessor";
  case TOxVar::kPoolMember: return "pool member";
  case TOxVar::kPoolMethod: return "pool accessor";
  }
  return "?";
}

using Clock = std::chrono::steady_clock;

Double_t Median(std::vector<Double_t> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Planes {
  std::vector<std::unique_ptr<TBenchPlane>> planes;
  void MakeEvent(Int_t event)
  {
    for (auto& p : planes)
      p->MakeEvent(event, 5 + event % 4);
  }
};

// Time of evaluating every value of `vars` over `nevents` events, per
// variable and per value, in ns.
std::pair<Double_t, Double_t> TimeEvaluation(Planes& planes, const std::vector<TOxVar*>& vars,
                                             Int_t nevents, volatile Double_t& sink)
{
  Double_t elapsed = 0;
  Long64_t nvalues = 0;
  for (Int_t ev = 0; ev < nevents; ++ev) {
    planes.MakeEvent(ev);
    auto start = Clock::now();
    for (const TOxVar* var : vars) {
      Int_t n = var->GetLen();
      for (Int_t i = 0; i < n; ++i)
        sink = sink + var->GetValue(i);
      nvalues += n;
    }
    elapsed += std::chrono::duration<Double_t, std::nano>(Clock::now() - start).count();
  }
  return {elapsed / (Double_t(vars.size()) * nevents), elapsed / std::max<Long64_t>(nvalues, 1)};
}

// Returns the median ns per event of evaluating all variables.
Double_t PrintEvaluationTable(Planes& planes, TOxVarList& list, Int_t nevents)
{
  std::map<TOxVar::EKind, std::vector<TOxVar*>> byKind;
  std::vector<TOxVar*> all;
  for (TObject* obj : list) {
    auto* var = static_cast<TOxVar*>(obj);
    byKind[var->GetKind()].push_back(var);
    all.push_back(var);
  }
  volatile Double_t sink = 0;
  std::printf("%-16s %8s %14s %14s\n", "form", "vars", "ns/variable", "ns/value");
  Double_t allPerEvent = 0;
  auto row = [&](const char* name, const std::vector<TOxVar*>& vars) {
    std::vector<Double_t> perVar, perValue;
    for (int rep = 0; rep < 5; ++rep) {
      auto t = TimeEvaluation(planes, vars, nevents, sink);
      perVar.push_back(t.first);
      perValue.push_back(t.second);
    }
    std::printf("%-16s %8zu %14.1f %14.1f\n", name, vars.size(), Median(perVar), Median(perValue));
    allPerEvent = Median(perVar) * vars.size();
  };
  for (const auto& [kind, vars] : byKind)
    row(KindName(kind), vars);
  row("all", all);
  return allPerEvent;
}

void PrintFillTable(Planes& planes, TOxVarList& list, Int_t nevents, Double_t evaluation)
{
  std::string odef = std::string(gSystem->TempDirectory()) + "/bench_vars.odef";
  std::string root = std::string(gSystem->TempDirectory()) + "/bench_vars.root";
  std::ofstream(odef) << "block *\n";
  TFile file(root.c_str(), "RECREATE");
  TOxOutput output;
  Int_t nbranches = output.Init(odef.c_str(), &list, nullptr);
  std::vector<Double_t> perEvent;
  const Int_t segment = std::max(1, nevents / 5);
  for (int rep = 0; rep < 5; ++rep) {
    Double_t elapsed = 0;
    for (Int_t ev = 0; ev < segment; ++ev) {
      planes.MakeEvent(ev);
      auto start = Clock::now();
      output.Process();
      elapsed += std::chrono::duration<Double_t, std::nano>(Clock::now() - start).count();
    }
    perEvent.push_back(elapsed / segment);
  }
  output.End();
  file.Close();
  gSystem->Unlink(root.c_str());
  gSystem->Unlink(odef.c_str());
  Double_t median = Median(perEvent);
  std::printf("\n%-34s %14s\n", "TOxOutput::Process (to file)", "median");
  std::printf("%-34s %14.0f\n", "ns per event (evaluate + fill)", median);
  std::printf("%-34s %14.0f\n", "  of which evaluation (above)", evaluation);
  std::printf("%-34s %14.0f\n", "  of which TTree::Fill", median - evaluation);
  std::printf("%-34s %14.1f\n", "ns per variable", median / std::max(nbranches, 1));
  std::printf("%-34s %14d\n", "variables written", nbranches);
}

} // namespace

int main(int argc, char** argv)
{
  Int_t nevents = argc > 1 ? std::atoi(argv[1]) : 5000;
  Int_t nplanes = argc > 2 ? std::atoi(argv[2]) : 23;
  if (nevents < 1 || nplanes < 1) {
    std::fprintf(stderr, "usage: bench_vars [events > 0] [planes > 0]\n");
    return 1;
  }
  Planes planes;
  TOxVarList list;
  for (Int_t p = 0; p < nplanes; ++p) {
    planes.planes.push_back(std::make_unique<TBenchPlane>());
    TString prefix = TString::Format("B.mwdc.p%d.", p);
    if (list.DefineByRVarDef(prefix.Data(), kPlaneVars, planes.planes.back().get(), "bench_vars",
                             planes.planes.back().get()) < 0)
      return 1;
  }
  std::printf("bench_vars: %d variables, %d events, medians of 5 repetitions\n\n", list.GetSize(),
              nevents);
  Double_t evaluation = PrintEvaluationTable(planes, list, nevents);
  PrintFillTable(planes, list, nevents, evaluation);
  return 0;
}
