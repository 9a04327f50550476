// Cost of reading the global variables one value at a time (GetValue, what
// cuts and monitors use), per variable form.  The output's cost is
// bench_output's.  Usage: bench_vars [events] [planes] (defaults 5000
// events, 23 planes of 22 variables = 506 variables).

#include "BenchVarClasses.h"
#include "TOxVarList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Double_t Median(std::vector<Double_t> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using Planes = TBenchPlanes;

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

void PrintEvaluationTable(Planes& planes, TOxVarList& list, Int_t nevents)
{
  const TBenchVarsByKind byKind(list);
  volatile Double_t sink = 0;
  std::printf("%-16s %8s %14s %14s\n", "form", "vars", "ns/variable", "ns/value");
  auto row = [&](const char* name, const std::vector<TOxVar*>& vars) {
    std::vector<Double_t> perVar, perValue;
    for (int rep = 0; rep < 5; ++rep) {
      auto t = TimeEvaluation(planes, vars, nevents, sink);
      perVar.push_back(t.first);
      perValue.push_back(t.second);
    }
    std::printf("%-16s %8zu %14.1f %14.1f\n", name, vars.size(), Median(perVar), Median(perValue));
  };
  for (const auto& [kind, ofKind] : byKind.fByKind)
    row(BenchKindName(kind), ofKind);
  row("all", byKind.fAll);
}

} // namespace

int main(int argc, char** argv)
{
  Int_t nevents = 0, nplanes = 0;
  if (!TBenchPlanes::ParseArguments(argc, argv, "bench_vars", nevents, nplanes))
    return 1;
  Planes planes;
  TOxVarList list;
  if (!planes.Define(list, nplanes))
    return 1;
  std::printf("bench_vars: %d variables, %d events, medians of 5 repetitions\n\n", list.GetSize(),
              nevents);
  PrintEvaluationTable(planes, list, nevents);
  return 0;
}
