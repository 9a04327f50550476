#ifndef Ox_TOxVDC_h
#define Ox_TOxVDC_h

/// Drift-chamber stand-in "vdc" of a ZPN arm: four wire planes u1, v1, u2,
/// v2 whose hit wires it publishes ("L.vdc.u1.wire", ...), so that what
/// monitors chamber efficiency finds its variables.  It finds no tracks
/// (the arm reads them from its track bank).  Owns its planes.

#include "TOxTrackingDetector.h"

class TOxVDCPlane;

class TOxVDC : public TOxTrackingDetector {
public:
  static constexpr Int_t kNplanes = 4;

  TOxVDC(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxVDC();
  virtual ~TOxVDC();

  EStatus Init(const TDatime& date) override;
  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;

  TOxVDCPlane* GetPlane(Int_t i) const { return (i >= 0 && i < kNplanes) ? fPlanes[i] : nullptr; }

protected:
  TOxVDCPlane* fPlanes[kNplanes] = {nullptr, nullptr, nullptr, nullptr}; // owned

private:
  TOxVDC(const TOxVDC&) = delete;
  TOxVDC& operator=(const TOxVDC&) = delete;

  ClassDefOverride(TOxVDC, 1)
};

#endif
