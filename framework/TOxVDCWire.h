#ifndef Ox_TOxVDCWire_h
#define Ox_TOxVDCWire_h

/// One wire of a drift-chamber plane: number, position along the plane's
/// measuring direction, time offset and the plane's converter (not owned).

#include "TObject.h"

class TOxVDCTimeToDistConv;

class TOxVDCWire : public TObject {
public:
  TOxVDCWire(Int_t num = 0, Double_t pos = 0, Double_t offset = 0,
             TOxVDCTimeToDistConv* ttd = nullptr)
    : fNum(num), fFlag(0), fPos(pos), fTOffset(offset), fTTDConv(ttd)
  {
  }
  virtual ~TOxVDCWire() = default;

  Int_t GetNum() const { return fNum; }
  Int_t GetFlag() const { return fFlag; }
  Double_t GetPos() const { return fPos; }
  Double_t GetTOffset() const { return fTOffset; }
  TOxVDCTimeToDistConv* GetTTDConv() const { return fTTDConv; }

  void SetNum(Int_t num) { fNum = num; }
  void SetFlag(Int_t flag) { fFlag = flag; }
  void SetPos(Double_t pos) { fPos = pos; }
  void SetTOffset(Double_t offset) { fTOffset = offset; }
  void SetTTDConv(TOxVDCTimeToDistConv* ttd) { fTTDConv = ttd; }

protected:
  Int_t fNum;                     // wire number
  Int_t fFlag;                    // status flag of the wire (0 = good)
  Double_t fPos;                  // position along the measuring direction (m)
  Double_t fTOffset;              // time offset of its channel
  TOxVDCTimeToDistConv* fTTDConv; //! converter, not owned

  ClassDefOverride(TOxVDCWire, 1)
};

#endif
