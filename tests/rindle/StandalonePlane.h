#ifndef Rindle_tests_StandalonePlane_h
#define Rindle_tests_StandalonePlane_h

/// A real wire plane without a database, for the template-engine tests and
/// the benchmark: a plane number, z and resolution given directly, hits
/// added by hand, a linear drift converter, and the chamber option and
/// projection slope set through a private chamber and projection of its
/// own.  Owns its chamber and projection; whoever creates it owns it.

#include "Hit.h"
#include "MWDC.h"
#include "Projection.h"
#include "TClonesArray.h"
#include "TimeToDistConv.h"
#include "WirePlane.h"
#include <memory>

namespace RindleTest {

/// The chamber (and, once a slope is set, the projection) a standalone
/// plane belongs to; a base class so that it exists before the plane.
class StandaloneOwner {
protected:
  /// A projection that counts as initialised without a database.
  class ReadyProjection : public Rindle::Projection {
  public:
    explicit ReadyProjection(TOxDetectorBase* parent)
      : Rindle::Projection(Rindle::kXPlane, "x", 0, parent)
    {
      fInitDone = kTRUE;
    }
  };

  std::unique_ptr<Rindle::MWDC> fChamber = std::make_unique<Rindle::MWDC>("mwdc");
  std::unique_ptr<ReadyProjection> fOwnProjection;
};

class StandalonePlane : private StandaloneOwner, public Rindle::WirePlane {
public:
  StandalonePlane(const char* name, UInt_t planenum, Double_t z, Double_t resolution)
    : Rindle::WirePlane(name, name, fChamber.get())
  {
    SetPlaneNum(planenum);
    fOrigin.SetZ(z);
    fResolution = resolution;
    SetDriftVelocity(0);
  }

  /// Appends a hit as decoding does: the plane's resolution, left and right
  /// positions from the converter at slope 0.
  Rindle::Hit* AddHit(Int_t wire, Double_t pos, Double_t time, Int_t rawtdc = 0)
  {
    auto* hit = new ((*fHits)[GetNhits()]) Rindle::Hit(wire, pos, rawtdc, time, fResolution, this);
    hit->ConvertTimeToDist(0);
    return hit;
  }
  void SetDriftVelocity(Double_t v)
  {
    auto conv = std::make_unique<Rindle::LinearTTD>();
    conv->SetParameters({v});
    fTTDConv = std::move(conv);
  }
  void SetWireSpacing(Double_t s) { fWireSpacing = s; }
  void SetMaxSlope(Double_t s)
  {
    if (!fOwnProjection) {
      fOwnProjection = std::make_unique<ReadyProjection>(fChamber.get());
      SetProjection(fOwnProjection.get());
    }
    fOwnProjection->SetMaxSlope(s);
  }
  void SetPairsOnly(Bool_t b) { fChamber->SetBit(Rindle::MWDC::kPairsOnly, b); }
};

} // namespace RindleTest

#endif
