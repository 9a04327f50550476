#ifndef Corvane_TOxScintBar_h
#define Corvane_TOxScintBar_h

/// One scintillator bar: its place and size in its plane, its light transport
/// and the calibration of its two ends, embedded by value.  Lives in its
/// plane's bar pool, made by the plane's database reader.

#include "TOxScintPMT.h"

class TOxScintBar : public TObject {
public:
  enum EBarType { kSpecial = -1 };

  TOxScintBar(Double_t x = 0., Double_t y = 0., Double_t z = 0., Double_t wx = 1., Double_t wy = 1.,
              Double_t wz = 1., Double_t c = 3.e8, Double_t att = 0., Double_t lgain = 1.,
              Int_t lped = 0, Double_t lres = 1., Double_t loff = 0., Double_t lwalk = 0.,
              Double_t rgain = 1., Int_t rped = 0, Double_t rres = 1., Double_t roff = 0.,
              Double_t rwalk = 0., Int_t barnum = 0, Int_t llowlim = 0, Int_t luplim = 65535,
              Double_t lwrapa = 0., Int_t rlowlim = 0, Int_t ruplim = 65535, Double_t rwrapa = 0.);
  // member-wise: the copied end records keep referring to the original bar
  TOxScintBar(const TOxScintBar& rhs) = default;
  TOxScintBar& operator=(const TOxScintBar& rhs) = default;
  virtual ~TOxScintBar() = default;

  void SetXPos(Double_t pos) { fXPosPlane = pos; }
  void SetYPos(Double_t pos) { fYPosPlane = pos; }
  void SetZPos(Double_t pos) { fZPosPlane = pos; }
  void SetXWidth(Double_t w) { fXWidth = w; }
  void SetYWidth(Double_t w) { fYWidth = w; }
  void SetZWidth(Double_t w) { fZWidth = w; }
  void SetC(Double_t c) { fc = c; }
  void SetAtt(Double_t a) { fatt = a; }
  void SetBarType(EBarType t) { fBarType = t; }
  void SetBarNum(Int_t n) { fBarNum = n; }
  void SetBarNum_nd(Int_t n) { fBarNum_nd = n; }

  Double_t GetXPos() const { return fXPosPlane; }
  Double_t GetYPos() const { return fYPosPlane; }
  Double_t GetZPos() const { return fZPosPlane; }
  Double_t GetXWidth() const { return fXWidth; }
  Double_t GetYWidth() const { return fYWidth; }
  Double_t GetZWidth() const { return fZWidth; }
  Double_t GetC() const { return fc; }
  Double_t GetAtt() const { return fatt; }
  EBarType GetBarType() const { return fBarType; }
  Int_t GetBarNum() const { return fBarNum; }
  Int_t GetBarNum_nd() const { return fBarNum_nd; }
  TOxScintPMT* GetLPMT() { return &fLPMT; }
  TOxScintPMT* GetRPMT() { return &fRPMT; }

protected:
  TOxScintPMT fLPMT;   // left end (side 0)
  TOxScintPMT fRPMT;   // right end (side 1)
  Double_t fXPosPlane; // middle of the bar relative to the plane's centre
  Double_t fYPosPlane; //
  Double_t fZPosPlane; //
  Double_t fXWidth;    // full widths; y runs between the two read-out ends
  Double_t fYWidth;    //
  Double_t fZWidth;    //
  Double_t fc;         // effective speed of light in the bar
  Double_t fatt;       // attenuation length
  EBarType fBarType;   // always kSpecial
  Int_t fBarNum;       // index in the plane
  Int_t fBarNum_nd;    // second bar number, copied into every bar hit

  ClassDef(TOxScintBar, 1) // Scintillator bar (PMT pointers/geometry) info.
};

#endif
