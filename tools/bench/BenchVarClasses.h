#ifndef Ox_bench_BenchVarClasses_h
#define Ox_bench_BenchVarClasses_h

/// A wire-plane-like object whose members the variable benchmark publishes:
/// counters, per-wire arrays and a hit pool.  Owned by the benchmark.

#include "TOxVar.h"
#include "TOxVarList.h"

#include "TClonesArray.h"
#include "TNamed.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class TBenchHit : public TObject {
public:
  TBenchHit(Int_t wire = 0, Double_t time = 0) : fWireNum(wire), fTime(time) {}
  Double_t GetDriftDist() const { return fTime * 50e-6; }

  Int_t fWireNum;
  Int_t fRawTDC = 0;
  Double_t fTime;     // ns
  Double_t fPosL = 0; // m
  Double_t fPosR = 0; // m

  ClassDefOverride(TBenchHit, 1)
};

class TBenchPlane : public TNamed {
public:
  TBenchPlane();
  ~TBenchPlane() override;
  TBenchPlane(const TBenchPlane&) = delete;
  TBenchPlane& operator=(const TBenchPlane&) = delete;

  Int_t GetNhits() const { return fHits->GetLast() + 1; }
  Double_t GetMeanTime() const { return fSumTime / (fNhitwires > 0 ? fNhitwires : 1); }
  /// Fills the plane with `nhits` hits of the given event.
  void MakeEvent(Int_t event, Int_t nhits);

  UInt_t fNmiss = 0, fNrej = 0, fNhitwires = 0, fNmultihit = 0, fNmaxmul = 0;
  Int_t fWasSorted = 0, fNcl = 0, fNdbl = 0;
  Double_t fSumTime = 0, fT0 = 0;
  Float_t fLE[8] = {};
  Double_t fRT[8] = {};
  Int_t fNwires = 32;
  Double_t* fRawT = nullptr; //[fNwires]
  Double_t* fCorT = nullptr; //[fNwires]
  TClonesArray* fHits;       // of TBenchHit

  ClassDefOverride(TBenchPlane, 1)
};

/// The variables of one bench plane, one or more of each form.
extern const RVarDef kBenchPlaneVars[];
/// A short name of a variable form, for tables.
const char* BenchKindName(TOxVar::EKind kind);

/// The variables of a list grouped by form, and all of them in list order.
struct TBenchVarsByKind {
  std::map<TOxVar::EKind, std::vector<TOxVar*>> fByKind;
  std::vector<TOxVar*> fAll;
  explicit TBenchVarsByKind(const TOxVarList& list);
};

/// Planes publishing kBenchPlaneVars as "B.mwdc.p<n>." in one list.
struct TBenchPlanes {
  std::vector<std::unique_ptr<TBenchPlane>> fPlanes;
  /// Creates `n` planes and defines their variables in `list`; false (after
  /// the list's error messages) when a definition fails.
  Bool_t Define(TOxVarList& list, Int_t n);
  /// Fills every plane with 5 to 8 hits.
  void MakeEvent(Int_t event);
  /// "[events] [planes]" of a benchmark's command line (defaults 5000 and
  /// 23); false after printing the usage of `program`.
  static Bool_t ParseArguments(int argc, char** argv, const char* program, Int_t& nevents,
                               Int_t& nplanes);
};

#endif
