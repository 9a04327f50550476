#ifndef Ox_TOxVDCHit_h
#define Ox_TOxVDCHit_h

/// One hit on a drift-chamber wire: raw and corrected drift time and the
/// drift distance.  Kept in its plane's pool; the wire is not owned.
/// Hits sort by wire number, then by time.

#include "TObject.h"

#include "TOxVDCWire.h"

class TOxVDCHit : public TObject {
public:
  static const Double_t kBig;

  TOxVDCHit(TOxVDCWire* wire = nullptr, Int_t rawtime = 0, Double_t time = 0)
    : fWire(wire), fRawTime(rawtime), fTime(time)
  {
  }
  virtual ~TOxVDCHit() = default;

  Int_t Compare(const TObject* obj) const override;
  Bool_t IsSortable() const override { return kTRUE; }

  TOxVDCWire* GetWire() const { return fWire; }
  Int_t GetWireNum() const { return fWire ? fWire->GetNum() : -1; }
  Double_t GetPos() const { return fWire ? fWire->GetPos() : kBig; }
  Int_t GetRawTime() const { return fRawTime; }
  Double_t GetTime() const { return fTime; }
  Double_t GetDist() const { return fDist; }
  Double_t GetdDist() const { return fdDist; }
  void SetWire(TOxVDCWire* wire) { fWire = wire; }
  void SetRawTime(Int_t t) { fRawTime = t; }
  void SetTime(Double_t t) { fTime = t; }
  void SetDist(Double_t d) { fDist = d; }
  void SetdDist(Double_t d) { fdDist = d; }

protected:
  TOxVDCWire* fWire = nullptr; //! wire of the hit, not owned
  Int_t fRawTime = 0;          // raw TDC value
  Double_t fTime = 0;          // corrected drift time
  Double_t fDist = 0;          // drift distance (m)
  Double_t fdDist = 1;         // uncertainty of the drift distance (m)

  ClassDefOverride(TOxVDCHit, 1)
};

#endif
