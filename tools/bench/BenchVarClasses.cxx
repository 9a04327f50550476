#include "BenchVarClasses.h"

ClassImp(TBenchHit);
ClassImp(TBenchPlane);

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

void TBenchPlane::MakeEvent(Int_t event, Int_t nhits)
{
  fHits->Clear();
  for (Int_t i = 0; i < nhits; ++i)
    new ((*fHits)[i]) TBenchHit(i * 3, 100.0 + event % 50 + i);
  fNhitwires = nhits;
  fSumTime = 100.0 * nhits;
  fNmiss = event % 3;
}
