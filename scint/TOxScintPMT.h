#ifndef Corvane_TOxScintPMT_h
#define Corvane_TOxScintPMT_h

/// Calibration of one photomultiplier: one end of a scintillator bar
/// (embedded in its TOxScintBar) or one reference channel (in its plane's
/// reference-channel pool).  Times and amplitudes are in the units the
/// database gives (seconds with the default light speed).

#include "TObject.h"
#include "TRef.h"

class TOxScintBar;

class TOxScintPMT : public TObject {
public:
  TOxScintPMT(Double_t gain = 1.0, Int_t ped = 0, Double_t res = 1.0, Double_t off = 0.0,
              Double_t walk = 0.0, TOxScintBar* bar = 0, Int_t barnum = 0, Int_t side = 0,
              Int_t lowlim = 0, Int_t uplim = 65536, Double_t wraparound = 0, Double_t wexp = -0.5);
  TOxScintPMT(const TOxScintPMT& rhs) = default;
  TOxScintPMT& operator=(const TOxScintPMT& rhs) = default;
  virtual ~TOxScintPMT() = default;

  Double_t GetGain() const { return fGain; }
  void SetGain(Double_t gain) { fGain = gain; }
  Int_t GetPed() const { return fPed; }
  void SetPed(Int_t ped) { fPed = ped; }
  Double_t GetTDCRes() const { return fTDCRes; }
  void SetTDCRes(Double_t res) { fTDCRes = res; }
  Double_t GetTOffset() const { return fTOffset; }
  void SetTOffset(Double_t off) { fTOffset = off; }
  Double_t GetTimeWalk() const { return fTimeWalkPar; }
  void SetTimeWalk(Double_t walk) { fTimeWalkPar = walk; }
  Double_t GetTimeWExp() const { return fTimeWalkExp; }
  void SetTimeWExp(Double_t wexp) { fTimeWalkExp = wexp; }
  /// The bar whose end this is, null for a reference channel.
  TOxScintBar* GetScintBar() const;
  void SetScintBar(TOxScintBar* bar);
  Int_t GetBarNum() const { return fBarNum; }
  void SetBarNum(Int_t barnum) { fBarNum = barnum; }
  Int_t GetSide() const { return fSide; }
  void SetSide(Int_t side) { fSide = side; }
  Int_t GetRawLowLim() const { return fRawLowLim; }
  void SetRawLowLim(Int_t lim) { fRawLowLim = lim; }
  Int_t GetRawUpLim() const { return fRawUpLim; }
  void SetRawUpLim(Int_t lim) { fRawUpLim = lim; }
  Double_t GetRawWrapAround() const { return fRawWrapAround; }
  void SetRawWrapAround(Double_t wrap) { fRawWrapAround = wrap; }

protected:
  Double_t fGain;          // calibrated amplitude per pedestal-corrected ADC channel
  Int_t fPed;              // ADC pedestal (channels)
  Double_t fTDCRes;        // time per TDC count
  Double_t fTOffset;       // subtracted from every calibrated time
  Double_t fTimeWalkPar;   // time-walk parameter
  Double_t fTimeWalkExp;   // time-walk exponent
  TRef fScBar;             // bar of this end (not owned), unset for a reference channel
  Int_t fBarNum;           // index of that bar in its plane
  Int_t fSide;             // 0 left, 1 right
  Int_t fRawLowLim;        // calibrated-time window of usable TDC hits, bounds included
  Int_t fRawUpLim;         //
  Double_t fRawWrapAround; // TDC range (counts) after which the counter wraps; 0: no wrap

  ClassDef(TOxScintPMT, 2) // Class to represent a PMT on the neutron bars
};

#endif
