#ifndef Ox_TOxGoldenTrack_h
#define Ox_TOxGoldenTrack_h

/// Physics module holding a spectrometer's golden (first) track of the
/// event and publishing its target quantities and momentum.  The
/// spectrometer is found by name when the module initialises.

#include "TOxPhysicsModule.h"
#include "TOxTrackingModule.h"
#include "TString.h"

class TOxSpectrometer;

class TOxGoldenTrack : public TOxPhysicsModule, public TOxTrackingModule {
public:
  TOxGoldenTrack(const char* name, const char* description, const char* spectro);
  TOxGoldenTrack() = default;
  virtual ~TOxGoldenTrack();

  void Clear(Option_t* opt = "") override;
  Int_t Process(const TOxEvData& evdata) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

protected:
  TString fSpectroName;                        // spectrometer's name
  TOxSpectrometer* fSpectro = nullptr;         //! found at Init, not owned
  Int_t fIndex = -1;                           // golden track's index, -1 none
  Double_t fP = kBig, fDp = kBig;              // momentum (GeV), relative deviation
  Double_t fX = kBig, fY = kBig;               // target position, transport frame (m)
  Double_t fTh = kBig, fPh = kBig;             // target slopes, transport frame
  Double_t fPx = kBig, fPy = kBig, fPz = kBig; // momentum in the hall (GeV)

  ClassDefOverride(TOxGoldenTrack, 1)
};

#endif
