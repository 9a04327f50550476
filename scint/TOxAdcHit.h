#ifndef Corvane_TOxAdcHit_h
#define Corvane_TOxAdcHit_h

/// One ADC value of one photomultiplier with its pedestal- and
/// gain-corrected amplitudes.  Lives in a scintillator plane's hit pool for
/// one event.

#include "TObject.h"
#include "TRef.h"

class TOxScintPMT;

class TOxAdcHit : public TObject {
public:
  TOxAdcHit(TOxScintPMT* pmt = 0, Int_t rawampl = 0);
  virtual ~TOxAdcHit() = default;

  /// Pedestal and gain correction from the PMT; both 0 without one.
  void CorrectHit();
  void SetRawAmpl(Int_t rawampl) { fRawAmpl = rawampl; }
  void SetBarNum(Int_t barnum) { fBarNum = barnum; }
  void SetSide(Int_t side) { fSide = side; }

  TOxScintPMT* GetPMT() const;
  Int_t GetRawAmpl() const { return fRawAmpl; }
  Int_t GetAmplPedCor() const { return fAmplPedCor; }
  Double_t GetAmpl() const { return fAmpl; }
  Int_t GetBarNum() const { return fBarNum; }
  Int_t GetSide() const { return fSide; }

  /// Leaves bar number -1 (a TDC hit's Clear leaves 0).
  void Clear(Option_t* opt = "") override;
  /// By side, then bar, then amplitude (largest first).
  Int_t Compare(const TObject* obj) const override;
  Bool_t IsSortable() const override { return kTRUE; }

protected:
  /// CorrectHit with this PMT (both amplitudes 0 without one).
  void Correct(const TOxScintPMT* pmt);

  TRef fPMT;         // the photomultiplier (not owned)
  Int_t fRawAmpl;    // raw ADC value (channels)
  Int_t fAmplPedCor; // raw minus pedestal (channels)
  Double_t fAmpl;    // gain-corrected amplitude
  Int_t fBarNum;     // bar of the PMT
  Int_t fSide;       // side of the PMT

  ClassDefOverride(TOxAdcHit, 1) // ADC and calibrated amplitude hit
};

#endif
