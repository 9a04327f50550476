#ifndef Corvane_TOxPartialHit_h
#define Corvane_TOxPartialHit_h

/// A bar whose four signals (left and right TDC and ADC) are incomplete, made
/// by the script-only bar builder.  Lives in a scintillator plane's pool for
/// one event.

#include "TObject.h"
#include "TRef.h"

class TOxScintBar;

class TOxPartialHit : public TObject {
public:
  TOxPartialHit(TOxScintBar* bar = 0, Int_t barnum = -7, Int_t CaseNum = 0, Double_t lt = 0.0,
                Double_t lt_raw = 0.0, Double_t rt = 0.0, Double_t rt_raw = 0.0, Double_t la = 0.0,
                Double_t la_raw = 0.0, Double_t ra = 0.0, Double_t ra_raw = 0.0);
  virtual ~TOxPartialHit() = default;

  TOxScintBar* GetScintBar() const;
  Int_t GetBarNum() const { return fBarNum; }
  Int_t GetCaseNum() const { return fCaseNum; }
  Double_t GetLt() const { return fLt; }
  Double_t GetRt() const { return fRt; }
  Double_t GetLa() const { return fLa; }
  Double_t GetRa() const { return fRa; }
  Double_t GetLt_raw() const { return fLt_raw; }
  Double_t GetRt_raw() const { return fRt_raw; }
  Double_t GetLa_raw() const { return fLa_raw; }
  Double_t GetRa_raw() const { return fRa_raw; }

  void SetScintBar(TOxScintBar* bar);
  void SetBarNum(Int_t Val) { fBarNum = Val; }
  void SetCaseNum(Int_t Val) { fCaseNum = Val; }
  void SetLt(Double_t Val) { fLt = Val; }
  void SetRt(Double_t Val) { fRt = Val; }
  void SetLa(Double_t Val) { fLa = Val; }
  void SetRa(Double_t Val) { fRa = Val; }
  void SetLt_raw(Double_t Val) { fLt_raw = Val; }
  void SetRt_raw(Double_t Val) { fRt_raw = Val; }
  void SetLa_raw(Double_t Val) { fLa_raw = Val; }
  void SetRa_raw(Double_t Val) { fRa_raw = Val; }

protected:
  TRef fScBar;      // the bar (not owned)
  Int_t fBarNum;    // bar index
  Int_t fCaseNum;   // 8 left TDC + 4 right TDC + 2 left ADC + 1 right ADC present
  Double_t fLt;     // left calibrated time, 0 when missing
  Double_t fLt_raw; // left raw TDC value
  Double_t fRt;     // right calibrated time
  Double_t fRt_raw; // right raw TDC value
  Double_t fLa;     // left gain-corrected amplitude
  Double_t fLa_raw; // left raw ADC value
  Double_t fRa;     // right gain-corrected amplitude
  Double_t fRa_raw; // right raw ADC value

  ClassDef(TOxPartialHit, 1) // Partial(not complete L/R A/T) scintillator hit
};

#endif
