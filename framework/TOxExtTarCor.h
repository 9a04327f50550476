#ifndef Ox_TOxExtTarCor_h
#define Ox_TOxExtTarCor_h

/// Physics module correcting a spectrometer's golden track for an extended
/// target: the optics assumes the reaction on the transport z = 0 plane at
/// x = 0; the reaction point of a vertex module gives the track's real
/// target x, from which the slope dx/dz and the momentum deviation are
/// corrected linearly (coefficients from the database).  It provides the
/// corrected track (owned) to later modules.

#include "TOxPhysicsModule.h"
#include "TOxTrack.h"
#include "TOxTrackingModule.h"
#include "TString.h"

class TOxSpectrometer;
class TOxVertexModule;

class TOxExtTarCor : public TOxPhysicsModule, public TOxTrackingModule {
public:
  TOxExtTarCor(const char* name, const char* description, const char* spectro, const char* vertex);
  TOxExtTarCor() = default;
  virtual ~TOxExtTarCor();

  void Clear(Option_t* opt = "") override;
  Int_t Process(const TOxEvData& evdata) override;
  /// Finds the modules and reads "<prefix>th_corr" and "<prefix>dp_corr"
  /// (change of dx/dz and of dp per metre of target x).
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

protected:
  TString fSpectroName;                     // spectrometer's name
  TString fVertexName;                      // vertex module's name
  TOxSpectrometer* fSpectro = nullptr;      //! found at Init, not owned
  TOxVertexModule* fVertexModule = nullptr; //! found at Init, not owned
  Double_t fThCorr = 0;                     // d(dx/dz) per m of target x
  Double_t fDpCorr = 0;                     // d(dp) per m of target x
  TOxTrack fCorrected;                      // the corrected track of the event
  Double_t fXtg = kBig;                     // target x of the track (m)
  Double_t fP = kBig, fDp = kBig, fTh = kBig, fPh = kBig;
  Double_t fPx = kBig, fPy = kBig, fPz = kBig;
  Bool_t fOK = kFALSE; // this event's track was corrected

  ClassDefOverride(TOxExtTarCor, 1)
};

#endif
