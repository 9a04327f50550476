#ifndef Corvane_TOxMWDCGroup_h
#define Corvane_TOxMWDCGroup_h

/// A combination of hits of the group-fit chamber, at most one per plane,
/// with the straight track a precomputed construct matrix gives for them,
/// the left/right choices found by exhaustive trial fits, the chi-square
/// contributions and the track's validity.  Created by scripts; the hits
/// (owned by their planes, valid for the current event only) and the
/// construct matrix are not owned.

#include "TOxMWDCPlane.h"
#include "TOxTrack.h"

#include "TMatrixD.h"
#include "TObject.h"

#include <vector>

class TOxMWDCHit;

class TOxMWDCGroup : public TObject {
public:
  enum ETrackingMode { kCoarseTracking = 0, kFineTracking = 1, kTrialFineTracking = 2 };
  enum EGroupStatus { kFresh = 1, kCoarse = 2, kFine = 4, kValidTrack = 8, kOK = 16, kL1 = 32, kL2 = 64 };
  static constexpr Int_t kMaxHits = 20;

  TOxMWDCGroup() { Reset(); GeneratePlaneIndex(); }
  TOxMWDCGroup(std::vector<TOxMWDCHit*> H, UInt_t planebits, TMatrixD* matrix);
  TOxMWDCGroup(TOxMWDCHit** H, Int_t n, UInt_t planebits, TMatrixD* matrix);
  TOxMWDCGroup(TOxMWDCGroup& group);
  TOxMWDCGroup& operator=(const TOxMWDCGroup& group);
  virtual ~TOxMWDCGroup();

  /// Track from the wire positions (sigma: half the wire spacing).  -1,
  /// and no fit, when the hits do not match the plane bits (see CanFit).
  Int_t    DoCoarseTracking();
  /// Left/right resolution, then the track from the drift coordinates.
  Int_t    DoFineTracking(Double_t offset = 0);
  TOxTrack FindTrack(ETrackingMode mode, Double_t* chi2cont, Double_t offset = 0);
  Int_t    DoLRDiff();
  Int_t    DoLRDiffForType(TOxMWDCPlane::EPlaneType type);
  void     TransformCoordToTrack(Double_t* coord, Double_t* track);
  Double_t CalcChiSquared(ETrackingMode mode, Double_t* coords, TOxTrack track, Double_t* chi2cont);
  void     DetermineValidTrack();
  Bool_t   FitsChamber();
  void     CheckHitData();
  void     Reset();
  void     GeneratePlaneIndex();
  Bool_t   IsSimilarTrack(TOxTrack track);
  /// True when the group may be fitted: at most 20 hits, one per plane bit,
  /// and a construct matrix of 4 rows with a column for every plane.
  Bool_t   CanFit() const;

  std::vector<TOxMWDCHit*> GetHitsOfType(TOxMWDCPlane::EPlaneType type) const;
  void SetTrackNumber(Int_t n);
  void SetChi2Cont();

  TOxTrack GetTrack() const { return fTrack; }
  Double_t GetX() const { return HasTrack() ? fTrack.GetX() : kNoTrack; }
  Double_t GetY() const { return HasTrack() ? fTrack.GetY() : kNoTrack; }
  Double_t GetTheta() const { return HasTrack() ? fTrack.GetTheta() : kNoTrack; }
  Double_t GetPhi() const { return HasTrack() ? fTrack.GetPhi() : kNoTrack; }
  Double_t GetChi2() const { return HasTrack() ? fTrack.GetChi2() : kNoTrack; }
  Double_t GetNDoF() const { return HasTrack() ? fTrack.GetNDoF() : kNoTrack; }
  Double_t GetChi2NDoF() const { return HasTrack() ? fChi2NDoF : kNoTrack; }
  Int_t    GetNHits() const { return Int_t(fHits.size()); }
  std::vector<TOxMWDCHit*> GetHits() const { return fHits; }
  TOxMWDCHit* GetHit(Int_t i) const;
  UInt_t   GetPlaneBits() const { return fPlaneBits; }
  UInt_t   GetLRbits() const { return fLRbits; }
  TMatrixD* GetConstructMatrix() const { return fConstructMatrix; }
  Double_t GetChi2Cont(Int_t i) const { return i >= 0 && i < kMaxHits ? fChi2Cont[i] : kNoTrack; }
  Double_t GetCoarseChi2Cont(Int_t i) const { return i >= 0 && i < kMaxHits ? fCoarseChi2Cont[i] : kNoTrack; }
  UInt_t   GetStatusBits() const { return fGroupStatus; }
  Int_t    GetPlaneIndexForHit(Int_t i) const { return i >= 0 && i < kMaxHits ? fPlaneIndex[i] : -1; }
  Bool_t   IsFresh() const { return fGroupStatus & kFresh; }
  Bool_t   IsCoarse() const { return fGroupStatus & kCoarse; }
  Bool_t   IsFine() const { return fGroupStatus & kFine; }
  Bool_t   IsValidTrack() const { return fGroupStatus & kValidTrack; }
  Bool_t   IsOK() const { return fGroupStatus & kOK; }
  Bool_t   IsL1Group() const { return fGroupStatus & kL1; }
  Bool_t   IsL2Group() const { return fGroupStatus & kL2; }
  void     SetL1Group(Bool_t b) { SetStatus(kL1, b); }
  void     SetL2Group(Bool_t b) { SetStatus(kL2, b); }

private:
  static constexpr Double_t kNoTrack = 1e9; // value of a quantity before any fit

  Bool_t HasTrack() const { return fGroupStatus & (kCoarse | kFine); }
  void   SetStatus(UInt_t bit, Bool_t on) { on ? fGroupStatus |= bit : fGroupStatus &= ~bit; }
  Bool_t CountMatches() const;
  Bool_t AllHitsValid() const;
  void   UpdateOK() { SetStatus(kOK, CountMatches() && AllHitsValid()); }
  void   StoreHits(TOxMWDCHit* const* H, Int_t n);
  TOxMWDCHit* HitAt(Int_t i) const { return fHits[i]; }

  std::vector<TOxMWDCHit*> fHits; //! the hits, in increasing plane number, not owned
  UInt_t    fLRbits = 0;         // bit i: hit i has the choice kL after the last resolution
  UInt_t    fPlaneBits = 0;      // bit p: plane p holds one of the hits
  UInt_t    fGroupStatus = 0;    // EGroupStatus bits
  TMatrixD* fConstructMatrix = nullptr; //! 4 rows (x, theta, y, phi), a column per plane, not owned
  TOxTrack  fTrack;              // the current track
  Double_t  fChi2Cont[kMaxHits];       // contribution of hit i to the current track
  Double_t  fCoarseChi2Cont[kMaxHits]; // contribution of hit i to the coarse track
  Double_t  fChi2NDoF = kNoTrack;      // chi-square per degree of freedom of the current track
  Int_t     fPlaneIndex[kMaxHits];     // plane number of hit i, -1 for no hit

  ClassDefOverride(TOxMWDCGroup, 0)
};

#endif
