/// Placeholder wire plane (see WirePlane.h).

#include "WirePlane.h"
#include "Hit.h"
#include "TClonesArray.h"
#include <cassert>

namespace Rindle {

Double_t PlaceholderTTD::ConvertTimeToDist(Double_t time, Double_t /*slope*/) const
{
  return time > 0 ? time * fDriftVel : 0;
}

WirePlane::WirePlane(const char* name, UInt_t planenum, Double_t z, Double_t resolution)
  : TNamed(name, name), fPlaneNum(planenum), fZ(z), fResolution(resolution),
    fMaxSlope(kBig), fHits(std::make_unique<TClonesArray>("Rindle::Hit", 200))
{
}

WirePlane::~WirePlane() = default;

void WirePlane::Clear(Option_t* opt)
{
  fHits->Clear(opt);
}

Hit* WirePlane::AddHit(Int_t wire, Double_t pos, Double_t time, Int_t rawtdc)
{
  Hit* hit = new ((*fHits)[GetNhits()]) Hit(wire, pos, rawtdc, time, fResolution, this);
  hit->ConvertTimeToDist(0);
  return hit;
}

void WirePlane::SetPartner(WirePlane* p)
{
  if (p) {
    p->fPartner = this;
    fPartner = p;
  } else if (fPartner) {
    assert(this == fPartner->fPartner);
    fPartner->fPartner = nullptr;
    fPartner = nullptr;
  }
}

Int_t WirePlane::GetNhits() const
{
  return fHits->GetLast() + 1;
}

} // namespace Rindle
