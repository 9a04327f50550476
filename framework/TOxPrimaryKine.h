#ifndef Ox_TOxPrimaryKine_h
#define Ox_TOxPrimaryKine_h

/// Physics module of the kinematics of the scattered beam particle
/// (electron): from the beam's energy and direction and the track of a
/// tracking module (a spectrometer or a correcting module, found by name),
/// the momentum transfer q, Q^2, the energy transfer nu, the invariant mass
/// W of the hadronic system and Bjorken x, for a target at rest of the
/// given mass (GeV).

#include "TOxPhysicsModule.h"
#include "TString.h"
#include "TVector3.h"

class TOxBeam;
class TOxTrackingModule;

class TOxPrimaryKine : public TOxPhysicsModule {
public:
  static constexpr Double_t kElectronMass = 0.510998950e-3; // GeV

  TOxPrimaryKine(const char* name, const char* description, const char* spectro, const char* beam,
                 Double_t targetMass);
  TOxPrimaryKine() = default;
  virtual ~TOxPrimaryKine();

  void Clear(Option_t* opt = "") override;
  Int_t Process(const TOxEvData& evdata) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  Bool_t HasKinematics() const { return fOK; }
  const TVector3& GetQ() const { return fQ; }
  Double_t GetNu() const { return fNu; }
  Double_t GetQ2() const { return fQ2; }
  Double_t GetTargetMass() const { return fMA; }

protected:
  TString fTrackName;                        // tracking module's name
  TString fBeamName;                         // beam's name
  Double_t fMA = 0;                          // target mass (GeV)
  TOxTrackingModule* fTrackModule = nullptr; //! found at Init, not owned
  TOxBeam* fBeam = nullptr;                  //! found at Init, not owned
  TVector3 fQ;                               // momentum transfer, hall (GeV)
  Double_t fQ3mag = kBig;                    // |q| (GeV)
  Double_t fQ2 = kBig;                       // four-momentum transfer squared (GeV^2)
  Double_t fNu = kBig;                       // energy transfer (GeV)
  Double_t fW2 = kBig;                       // invariant mass squared (GeV^2)
  Double_t fW = kBig;                        // invariant mass, kBig when W2 < 0 (GeV)
  Double_t fXbj = kBig;                      // Bjorken x
  Double_t fScatAngle = kBig;                // scattering angle (rad)
  Double_t fThetaQ = kBig;                   // polar angle of q to the beam line (rad)
  Double_t fPhiQ = kBig;                     // azimuth of q (rad)
  Bool_t fOK = kFALSE;                       // this event has kinematics

  ClassDefOverride(TOxPrimaryKine, 1)
};

#endif
