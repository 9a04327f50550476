#ifndef Ox_TOxCVShowerBlock_h
#define Ox_TOxCVShowerBlock_h

/// One block of a shower layer: its centre, pedestal and gain, its place in
/// the layer's grid and whether the event's cluster took it.  Owned by its
/// layer (TOxCVShower); clusters only point at it.

#include "TObject.h"

class TOxCVShowerBlock : public TObject {
public:
  static const Double_t kBig; // marks a value as not set (1e15)

  TOxCVShowerBlock(Float_t x = 0, Float_t y = 0, Float_t ped = 0, Float_t gain = 1, Int_t row = 0,
                   Int_t col = 0);
  ~TOxCVShowerBlock() override = default;
  TOxCVShowerBlock(const TOxCVShowerBlock&) = default;
  TOxCVShowerBlock& operator=(const TOxCVShowerBlock&) = default;
  /// Copies everything but the status; a null block changes nothing.
  TOxCVShowerBlock& operator=(const TOxCVShowerBlock* rhs);

  /// Start of an event: no energy, not in a cluster.
  void ClearEvent()
  {
    fE = 0;
    fStat = 0;
  }

  Float_t GetX() const { return fX; }
  Float_t GetY() const { return fY; }
  Float_t GetPed() const { return fPed; }
  Float_t GetGain() const { return fGain; }
  Float_t GetE() const { return fE; }
  Int_t GetRow() const { return fRow; }
  Int_t GetCol() const { return fCol; }
  Int_t GetStat() const { return fStat; }
  void SetX(Float_t x) { fX = x; }
  void SetY(Float_t y) { fY = y; }
  void SetPed(Float_t ped) { fPed = ped; }
  void SetGain(Float_t gain) { fGain = gain; }
  void SetE(Float_t e) { fE = e; }
  void SetRow(Int_t row) { fRow = row; }
  void SetCol(Int_t col) { fCol = col; }
  void SetStat(Int_t stat) { fStat = stat; }

private:
  Float_t fX;    // block centre x, layer frame (database units, m)
  Float_t fY;    // block centre y (m)
  Float_t fPed;  // pedestal (ADC counts)
  Float_t fGain; // gain (MeV per ADC count)
  Float_t fE;    // energy; the layer does not fill it (MeV)
  Int_t fRow;    // grid row (along x)
  Int_t fCol;    // grid column (along y)
  Int_t fStat;   // 1 once a cluster took the block, else 0

  ClassDefOverride(TOxCVShowerBlock, 0) // Generic shower block class
};

#endif
