#ifndef Ox_TOxVDCPlane_h
#define Ox_TOxVDCPlane_h

/// One wire plane of the ZPN arms' drift-chamber stand-in: the wires with a
/// TDC hit in the event (first hit of each wire), in read-out order.  Its
/// chamber owns it.

#include "TOxSubDetector.h"

class TOxVDCPlane : public TOxSubDetector {
public:
  TOxVDCPlane(const char* name, const char* description, TOxDetectorBase* parent);
  TOxVDCPlane();
  virtual ~TOxVDCPlane();

  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;
  /// Reads "<prefix>detmap": rows "crate slot lo hi"; wires are numbered
  /// from 0 through the rows in order.
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  Int_t GetNhits() const { return fNhits; }
  Int_t GetWire(Int_t i) const { return (i >= 0 && i < fNhits) ? fWire[i] : -1; }

protected:
  Int_t fNhits = 0;          // wires hit in this event
  Int_t* fWire = nullptr;    //[fNhits] wire numbers, owned
  Int_t* fRawTime = nullptr; //[fNhits] their TDC values, owned

private:
  TOxVDCPlane(const TOxVDCPlane&) = delete;
  TOxVDCPlane& operator=(const TOxVDCPlane&) = delete;

  ClassDefOverride(TOxVDCPlane, 1)
};

#endif
