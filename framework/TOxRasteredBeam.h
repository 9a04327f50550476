#ifndef Ox_TOxRasteredBeam_h
#define Ox_TOxRasteredBeam_h

/// Stand-in of the framework's rastered beam: the beam position at the
/// target from the two raster-magnet current ADCs (x, y), each linear in
/// its ADC value; the beam runs along the hall z axis.

#include "TOxBeam.h"

class TOxRasteredBeam : public TOxBeam {
public:
  TOxRasteredBeam(const char* name, const char* description);
  TOxRasteredBeam() = default;
  virtual ~TOxRasteredBeam() = default;

  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;
  /// Reads "<prefix>raster" (crate, slot, channel of x; y is the next
  /// channel), "<prefix>raster.ped" (2 ADC pedestals) and
  /// "<prefix>raster.slope" (2 values, m per ADC count).
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

protected:
  Int_t fChannels[3] = {-1, -1, -1}; // crate, slot, x channel
  Double_t fPed[2] = {0, 0};         // ADC pedestals x, y
  Double_t fSlope[2] = {0, 0};       // m per ADC count, x, y
  Double_t fRawAdc[2] = {0, 0};      // this event's ADC values x, y
  Bool_t fOK = kFALSE;               // both ADCs had a value

  ClassDefOverride(TOxRasteredBeam, 1)
};

#endif
