#ifndef Rindle_FitCoord_h
#define Rindle_FitCoord_h

/// One hit coordinate as a road fit used it: the position taken (left or
/// right of the wire), the fitted projection track there and, once the 3D
/// fit has run, the 3D track's crossing.  Lives in its wire plane's
/// fit-coordinate array for one event; hit and road are not owned.

#include "Hit.h"
#include "TObject.h"

namespace Rindle {

class Road;

class FitCoord : public TObject {
public:
  FitCoord() = default;
  FitCoord(Hit* hit, Road* road, Double_t pos, Double_t trackpos, Double_t trackslope,
           Double_t pos3d = kBig, Double_t slope3d = kBig, UInt_t rank = 0);
  FitCoord(const FitCoord&) = default;
  FitCoord& operator=(const FitCoord&) = default;
  ~FitCoord() override = default;

  // chi-square of the road fit that used this coordinate; kBig without road
  Double_t GetChi2() const;

  Hit* GetHit() const { return fHit; }
  Road* GetRoad() const { return fRoad; }
  Double_t GetPos() const { return fPos; }
  Double_t GetDriftTime() const { return fHit->GetDriftTime(); }
  Double_t GetDriftDist() const { return fHit->GetDriftDist(); }
  Double_t GetTrackPos() const { return fTrackPos; }
  Double_t GetTrackSlope() const { return fTrackSlope; }
  Double_t GetTrackDist() const { return fTrackPos - fHit->GetWirePos(); }
  Double_t GetResidual() const { return fTrackPos - fPos; }
  Double_t Get3DTrkPos() const { return f3DTrkPos; }
  Double_t Get3DTrkSlope() const { return f3DTrkSlope; }
  Double_t Get3DTrkDist() const { return f3DTrkPos - fHit->GetWirePos(); }
  Double_t Get3DTrkResid() const { return f3DTrkPos - fPos; }
  UInt_t GetRank() const { return fFitRank; }
  void Set3DTrkInfo(Double_t pos, Double_t slope)
  {
    f3DTrkPos = pos;
    f3DTrkSlope = slope;
  }

protected:
  Hit* fHit = nullptr;         //! the hit used; not owned
  Road* fRoad = nullptr;       //! the road whose fit used it; not owned
  Double_t fPos = 0;           // position used in the fit (m)
  Double_t fTrackPos = 0;      // fitted projection track at this plane (m)
  Double_t fTrackSlope = 0;    // slope of the fitted projection track
  Double_t f3DTrkPos = kBig;   // crossing position of the fitted 3D track (m)
  Double_t f3DTrkSlope = kBig; // slope of the 3D track with respect to the projection
  UInt_t fFitRank = 0;         // rank of the road fit that used it (0 = best)

  ClassDefOverride(FitCoord, 1) // Coordinate information from road fit
};

} // namespace Rindle

#endif
