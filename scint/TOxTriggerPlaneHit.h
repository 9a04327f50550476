#ifndef Corvane_TOxTriggerPlaneHit_h
#define Corvane_TOxTriggerPlaneHit_h

/// One paired (E and dE bar hit) or partial (one of them) hit of the trigger
/// plane.  Lives in the trigger plane's pools for one event; refers to the
/// planes' bar hits without owning them.

#include "TObject.h"
#include "TRef.h"
#include "TVector3.h"

class TOxScintHit;

class TOxTriggerPlaneHit : public TObject {
public:
  TOxTriggerPlaneHit(const TOxScintHit* HitOnE = 0, const TOxScintHit* HitOndE = 0);
  virtual ~TOxTriggerPlaneHit() = default;

  TOxScintHit* GetEHit() const;
  TOxScintHit* GetdEHit() const;
  Bool_t IsFullHit() const { return fEHit.IsValid() && fdEHit.IsValid(); }
  Bool_t IsPartialHit() const { return fEHit.IsValid() != fdEHit.IsValid(); }
  /// 3 both, 2 E only, 1 dE only, 0 none.
  Int_t Status() const { return 2 * fEHit.IsValid() + fdEHit.IsValid(); }

  /// The dE hit's value when there is one, else the E hit's.
  Double_t GetHitXPos() const;
  Double_t GetHitYPos() const;
  Double_t GetHitZPos() const;
  Double_t GetHitTOF() const;
  /// The E hit's position when both hits are there, kBig otherwise.
  Double_t GetSecondaryHitXPos() const;
  Double_t GetSecondaryHitYPos() const;
  Double_t GetSecondaryHitZPos() const;
  /// E position minus dE position; the zero vector for a partial hit.
  TVector3 GetDirection() const;
  Double_t Theta() const { return GetDirection().Theta(); }
  Double_t Phi() const { return GetDirection().Phi(); }
  Double_t GetHitEdep() const;
  Double_t GetHitdEdep() const;
  Double_t GetHitTotalEdep() const { return GetHitEdep() + GetHitdEdep(); }

protected:
  TRef fEHit;  // bar hit of the E plane (not owned), invalid for a dE-only hit
  TRef fdEHit; // bar hit of the dE plane (not owned), invalid for an E-only hit

private:
  const TOxScintHit* Primary(const char* method) const;

  ClassDef(TOxTriggerPlaneHit, 0) // Describes hits on Trigger Plane
};

#endif
