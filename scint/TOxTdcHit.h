#ifndef Corvane_TOxTdcHit_h
#define Corvane_TOxTdcHit_h

/// One TDC value of one photomultiplier with its calibrated time.  Lives in
/// a scintillator plane's hit pool for one event.

#include "TObject.h"
#include "TRef.h"

class TOxScintPMT;

class TOxTdcHit : public TObject {
public:
  TOxTdcHit(const TOxScintPMT* pmt = 0, Int_t rawtime = 0, Double_t ext_offset = 0);
  virtual ~TOxTdcHit() = default;

  /// time = resolution * raw - offset - ext_offset; 0 without a PMT.
  void UpdateTime(Double_t ext_offset = 0.);
  void SetRawTime(Int_t rawtime) { fRawTime = rawtime; }

  TOxScintPMT* GetPMT() const;
  Int_t GetRawTime() const { return fRawTime; }
  Double_t GetTime() const { return fTime; }
  Int_t GetBarNum() const { return fBarNum; }
  Int_t GetSide() const { return fSide; }

  void Clear(Option_t* opt = "") override;
  /// By side, then bar, then time (earliest first).
  Int_t Compare(const TObject* obj) const override;
  Bool_t IsSortable() const override { return kTRUE; }

protected:
  /// The calibrated time of the raw value with this PMT (0 without one).
  Double_t Time(const TOxScintPMT* pmt, Double_t ext_offset) const;

  TRef fPMT;      // the photomultiplier (not owned)
  Int_t fRawTime; // raw TDC value (counts)
  Double_t fTime; // calibrated time
  Int_t fBarNum;  // bar of the PMT
  Int_t fSide;    // side of the PMT

  ClassDefOverride(TOxTdcHit, 1) // TDC and real-time for a Hit. Per PMT
};

#endif
