#ifndef Ox_TOxSecondaryKine_h
#define Ox_TOxSecondaryKine_h

/// Physics module of the reaction seen in a second spectrometer: with the
/// momentum transfer of a primary-kinematics module and the golden track of
/// the spectrometer taken as a particle of the given mass (GeV), the
/// missing momentum pmiss = q - p, the missing energy Emiss = nu + M_target
/// - E (the total energy of what was not detected) and the missing mass.

#include "TOxPhysicsModule.h"
#include "TString.h"
#include "TVector3.h"

class TOxPrimaryKine;
class TOxSpectrometer;

class TOxSecondaryKine : public TOxPhysicsModule {
public:
  TOxSecondaryKine(const char* name, const char* description, const char* spectro,
                   const char* primary, Double_t particleMass);
  TOxSecondaryKine() = default;
  virtual ~TOxSecondaryKine();

  void Clear(Option_t* opt = "") override;
  Int_t Process(const TOxEvData& evdata) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  Double_t GetMissingMass2() const { return fMmiss2; }

protected:
  TString fSpectroName;                // spectrometer's name
  TString fPrimaryName;                // primary-kinematics module's name
  Double_t fMX = 0;                    // mass of the detected particle (GeV)
  TOxSpectrometer* fSpectro = nullptr; //! found at Init, not owned
  TOxPrimaryKine* fPrimary = nullptr;  //! found at Init, not owned
  TVector3 fPmiss;                     // missing momentum, hall (GeV)
  Double_t fPmissMag = kBig;           // |pmiss| (GeV)
  Double_t fEmiss = kBig;              // missing energy (GeV)
  Double_t fMmiss2 = kBig;             // missing mass squared (GeV^2)
  Double_t fMmiss = kBig;              // missing mass, kBig when squared < 0 (GeV)
  Double_t fE = kBig;                  // detected particle's energy (GeV)
  Double_t fThetaXq = kBig;            // angle between the particle and q (rad)
  Bool_t fOK = kFALSE;                 // this event has kinematics

  ClassDefOverride(TOxSecondaryKine, 1)
};

#endif
