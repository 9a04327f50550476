#ifndef Corvane_TOxScintHit_h
#define Corvane_TOxScintHit_h

/// A bar hit reconstructed from both ends of a bar: position along the bar,
/// time of flight, time difference and energy.  Lives in a scintillator
/// plane's bar-hit pool for one event; the trigger plane refers to it.

#include "TObject.h"
#include "TRef.h"

class TOxScintBar;

class TOxScintHit : public TObject {
public:
  TOxScintHit(const TOxScintBar* bar, Int_t planenum, Int_t barnum, Double_t ypos, Double_t Tof,
              Double_t HitEnergy, Double_t Tdiff);
  TOxScintHit(const TOxScintHit* pScHit = 0);
  TOxScintHit(const TOxScintHit* pScHit, Int_t clusternum);
  TOxScintHit(const TOxScintHit* pScHit, Int_t planenum, Int_t barnum_nd);
  TOxScintHit(const TOxScintHit& rhs) = default;
  TOxScintHit& operator=(const TOxScintHit& rhs) = default;
  virtual ~TOxScintHit() = default;

  /// Copies the hit; bar number 2, cluster and plane numbers only where this
  /// hit's own value is negative.  Always 0.
  Int_t CopyScintHit(const TOxScintHit* pScHit);

  TOxScintBar* GetScintBar() const;
  Int_t GetPlaneNum() const { return fPlaneNum; }
  Int_t GetBarNum() const { return fBarNum; }
  Int_t GetBarNum_nd() const { return fBarNum_nd; }
  Double_t GetHitXPos() const { return fHitXPos; }
  Double_t GetHitYPos() const { return fHitYPos; }
  Double_t GetHitZPos() const { return fHitZPos; }
  Double_t GetHitTOF() const { return fHitTOF; }
  Double_t GetHitEdep() const { return fHitEdep; }
  Double_t GetHitTdiff() const { return fTdiff; }
  Int_t GetOrder() const { return fOrder; }
  Int_t GetClusterNum() const { return fClusterNum; }

  void SetScintBar(TOxScintBar* bar);
  void SetPlaneNum(Int_t planenum) { fPlaneNum = planenum; }
  void SetBarNum(Int_t barnum) { fBarNum = barnum; }
  void SetBarNum_nd(Int_t barnum_nd) { fBarNum_nd = barnum_nd; }
  void SetYHitPos(Double_t ypos) { fHitYPos = ypos; }
  void SetHitTOF(Double_t Tof) { fHitTOF = Tof; }
  void SetHitEdep(Double_t HitEnergy) { fHitEdep = HitEnergy; }
  void SetHitTdiff(Double_t Tdiff) { fTdiff = Tdiff; }
  void SetHitOrder(Int_t order) { fOrder = order; }
  void SetClusterNum(Int_t clusternum) { fClusterNum = clusternum; }
  void AddEnergy(Double_t HitEnergy) { fHitEdep += HitEnergy; }

  void Clear(Option_t* s = "") override;
  /// By plane, then bar, then time of flight.
  Int_t Compare(const TObject* obj) const override;
  Bool_t IsSortable() const override { return kTRUE; }

protected:
  TRef fScBar;       // the bar (not owned)
  Int_t fPlaneNum;   // plane number; the planes make their hits with 0
  Int_t fBarNum;     // bar index
  Int_t fBarNum_nd;  // second bar number
  Double_t fHitXPos; // position in the plane's coordinates
  Double_t fHitYPos; //
  Double_t fHitZPos; //
  Double_t fHitTOF;  // mean of the two end times
  Double_t fTdiff;   // half the right-minus-left time difference
  Double_t fHitEdep; // deposited energy
  Int_t fOrder;      // order number
  Int_t fClusterNum; // cluster number

  ClassDefOverride(TOxScintHit, 2) // Reconstructed hit-information for a complete hit
};

#endif
