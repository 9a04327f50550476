/*
 * Builds synthetic wire planes, publishes their members, arrays, accessors and pooled hits as
 * variables, and refills them with predictable data. Define comes first: it creates the planes and
 * registers the shared table once per plane, after which MakeEvent updates those same objects in
 * place. TBenchVarsByKind sorts a list's entries by form.
 */
#include "BenchVarClasses.h"

#include <cstdio>
#include <cstdlib>

ClassImp(TBenchHit);
ClassImp(TBenchPlane);

// Both arrays must hold fNwires elements, 32 by default; the trailing () zeroes them.
TBenchPlane::TBenchPlane()
  : fRawT(new Double_t[32]()), fCorT(new Double_t[32]()), fHits(new TClonesArray("TBenchHit", 20))
{
}

TBenchPlane::~TBenchPlane()
{
  delete fHits;
  delete[] fRawT;
  delete[] fCorT;
}

// Event 7 with 8 hits gets wires 0, 3, ... 21 and times 107 to 114. fSumTime is a flat 100 per
// hit, so GetMeanTime then gives 100.
void TBenchPlane::MakeEvent(Int_t event, Int_t nhits)
{
  // Without this a smaller event would keep the tail of a larger one, and GetNhits would still
  // count it.
  fHits->Clear();
  for (Int_t i = 0; i < nhits; ++i)
    new ((*fHits)[i]) TBenchHit(i * 3, 100.0 + event % 50 + i);
  fNhitwires = nhits;
  fSumTime = 100.0 * nhits;
  fNmiss = event % 3;
}

// clang-format off
const RVarDef kBenchPlaneVars[] = {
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
// clang-format on

const char* BenchKindName(TOxVar::EKind kind)
{
  switch (kind) {
  case TOxVar::kScalar:
    return "member";
  case TOxVar::kFixedArray:
    return "fixed array";
  case TOxVar::kCountedArray:
    return "counted array";
  case TOxVar::kPointerArray:
    return "//[fN] array";
  case TOxVar::kMethod:
    return "accessor";
  case TOxVar::kPoolMember:
    return "pool member";
  case TOxVar::kPoolMethod:
    return "pool accessor";
  }
  return "?";
}

Bool_t TBenchPlanes::Define(TOxVarList& list, Int_t n)
{
  for (Int_t p = 0; p < n; ++p) {
    fPlanes.push_back(std::make_unique<TBenchPlane>());
    // Growing the vector moves only the unique_ptrs, so this address stays valid for the variables
    // defined on it.
    TBenchPlane* plane = fPlanes.back().get();
    TString prefix = TString::Format("B.mwdc.p%d.", p);
    if (list.DefineByRVarDef(prefix.Data(), kBenchPlaneVars, plane, "TBenchPlanes", plane) < 0)
      return kFALSE;
  }
  return kTRUE;
}

void TBenchPlanes::MakeEvent(Int_t event)
{
  for (auto& p : fPlanes)
    p->MakeEvent(event, 5 + event % 4);
}

Bool_t TBenchPlanes::ParseArguments(int argc, char** argv, const char* program, Int_t& nevents,
                                    Int_t& nplanes)
{
  nevents = argc > 1 ? std::atoi(argv[1]) : 5000;
  nplanes = argc > 2 ? std::atoi(argv[2]) : 23;
  // atoi yields 0 for text that is not a number, so such arguments end here too.
  if (nevents >= 1 && nplanes >= 1)
    return kTRUE;
  std::fprintf(stderr, "usage: %s [events > 0] [planes > 0]\n", program);
  return kFALSE;
}

TBenchVarsByKind::TBenchVarsByKind(const TOxVarList& list)
{
  for (TObject* obj : list) {
    // The cast relies on the list holding only TOxVar objects; the stored pointers are borrowed,
    // never deleted here.
    auto* var = static_cast<TOxVar*>(obj);
    fByKind[var->GetKind()].push_back(var);
    fAll.push_back(var);
  }
}
