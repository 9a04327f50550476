#ifndef Ox_TOxTrackProj_h
#define Ox_TOxTrackProj_h

/// Where a track crosses a non-tracking detector's plane and which element
/// it matched; kept in that detector's pool, one per track.

#include "TObject.h"

class TOxNonTrackingDetector;

class TOxTrackProj : public TObject {
public:
  TOxTrackProj(Double_t x = kBig, Double_t y = kBig, Double_t pathl = kBig, Double_t dx = kBig,
               Int_t channel = -1, TOxNonTrackingDetector* parent = nullptr)
    : fX(x), fY(y), fPathl(pathl), fdX(dx), fChannel(channel), fParent(parent)
  {
  }
  virtual ~TOxTrackProj() = default;

  static constexpr Double_t kBig = 1.e38;

  Double_t GetX() const { return fX; }
  Double_t GetY() const { return fY; }
  Double_t GetPathl() const { return fPathl; }
  Double_t GetdX() const { return fdX; }
  Int_t GetChannel() const { return fChannel; }
  Bool_t IsOK() const { return fChannel >= 0; }
  void SetdX(Double_t dx) { fdX = dx; }
  void SetChannel(Int_t ch) { fChannel = ch; }

protected:
  Double_t fX;                     // crossing x in the detector plane (m)
  Double_t fY;                     // crossing y (m)
  Double_t fPathl;                 // path length from the tracking frame to the plane (m)
  Double_t fdX;                    // distance to the matched element (m)
  Int_t fChannel;                  // matched element, -1 for none
  TOxNonTrackingDetector* fParent; //! detector, not owned

  ClassDef(TOxTrackProj, 1)
};

#endif
