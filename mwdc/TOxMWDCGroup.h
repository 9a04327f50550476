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
  enum EGroupStatus {
    kFresh = 1,
    kCoarse = 2,
    kFine = 4,
    kValidTrack = 8,
    kOK = 16,
    kL1 = 32,
    kL2 = 64
  };
  static constexpr Int_t kMaxHits = 20;

  TOxMWDCGroup()
  {
    Reset();
    GeneratePlaneIndex();
  }
  TOxMWDCGroup(std::vector<TOxMWDCHit*> H, UInt_t planebits, TMatrixD* matrix);
  TOxMWDCGroup(TOxMWDCHit** H, Int_t n, UInt_t planebits, TMatrixD* matrix);
  TOxMWDCGroup(TOxMWDCGroup& group);
  TOxMWDCGroup& operator=(const TOxMWDCGroup& group);
  virtual ~TOxMWDCGroup();

  // Every operation that reads the hits or the construct matrix first asks
  // CanFit(); a group that cannot be fitted is refused with an error and the
  // operation's refusal value (given with each).

  /// Track from the wire positions (sigma: half the wire spacing); -1.
  Int_t DoCoarseTracking();
  /// Left/right resolution, then the track from the drift coordinates; -1.
  Int_t DoFineTracking(Double_t offset = 0);
  /// The track of the mode (chi2cont may be null); refused: x, y, theta,
  /// phi and chi-square 1e9, no degree of freedom, chi2cont untouched.
  TOxTrack FindTrack(ETrackingMode mode, Double_t* chi2cont, Double_t offset = 0);
  /// 0; refused: -1, every choice left as it was.
  Int_t DoLRDiff();
  /// 1 when the type was resolved, else 0; refused: 0, nothing changed.
  Int_t DoLRDiffForType(TOxMWDCPlane::EPlaneType type);
  /// refused: the four track values set to 1e9.
  void TransformCoordToTrack(Double_t* coord, Double_t* track);
  /// refused: 1e9, chi2cont untouched (which may be null).
  Double_t CalcChiSquared(ETrackingMode mode, Double_t* coords, TOxTrack track, Double_t* chi2cont);
  /// refused: the track counts as not valid.
  void DetermineValidTrack();
  /// False also for a track with a value that is not a number; refused: false.
  Bool_t FitsChamber();
  void CheckHitData();
  void Reset();
  void GeneratePlaneIndex();
  /// refused: false.
  Bool_t IsSimilarTrack(TOxTrack track);
  /// True when the group may be fitted: at most 20 hits, each with its
  /// plane, one per plane bit, no plane bit above 19, and a construct matrix
  /// of 4 rows with a column for every plane.
  Bool_t CanFit() const;

  /// refused: an empty list.
  std::vector<TOxMWDCHit*> GetHitsOfType(TOxMWDCPlane::EPlaneType type) const;
  /// refused: no hit changed.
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
  Int_t GetNHits() const { return Int_t(fHits.size()); }
  std::vector<TOxMWDCHit*> GetHits() const { return fHits; }
  TOxMWDCHit* GetHit(Int_t i) const;
  UInt_t GetPlaneBits() const { return fPlaneBits; }
  UInt_t GetLRbits() const { return fLRbits; }
  TMatrixD* GetConstructMatrix() const { return fConstructMatrix; }
  Double_t GetChi2Cont(Int_t i) const { return i >= 0 && i < kMaxHits ? fChi2Cont[i] : kNoTrack; }
  Double_t GetCoarseChi2Cont(Int_t i) const
  {
    return i >= 0 && i < kMaxHits ? fCoarseChi2Cont[i] : kNoTrack;
  }
  UInt_t GetStatusBits() const { return fGroupStatus; }
  Int_t GetPlaneIndexForHit(Int_t i) const { return i >= 0 && i < kMaxHits ? fPlaneIndex[i] : -1; }
  Bool_t IsFresh() const { return fGroupStatus & kFresh; }
  Bool_t IsCoarse() const { return fGroupStatus & kCoarse; }
  Bool_t IsFine() const { return fGroupStatus & kFine; }
  Bool_t IsValidTrack() const { return fGroupStatus & kValidTrack; }
  Bool_t IsOK() const { return fGroupStatus & kOK; }
  Bool_t IsL1Group() const { return fGroupStatus & kL1; }
  Bool_t IsL2Group() const { return fGroupStatus & kL2; }
  void SetL1Group(Bool_t b) { SetStatus(kL1, b); }
  void SetL2Group(Bool_t b) { SetStatus(kL2, b); }

private:
  static constexpr Double_t kNoTrack = 1e9; // value of a quantity before any fit

  /// What a fit needs of each hit's plane and of the construct matrix,
  /// gathered once, so that the trial fits of the left/right searches read
  /// plain arrays (the same numbers, in the same order, as a single fit).
  struct FitFrame {
    Int_t n = 0;                         // hits
    const TOxMWDCPlane* plane[kMaxHits]; // not owned
    Double_t column[4][kMaxHits];        // construct matrix column of hit h's plane
  };

  Bool_t HasTrack() const { return fGroupStatus & (kCoarse | kFine); }
  void SetStatus(UInt_t bit, Bool_t on) { on ? fGroupStatus |= bit : fGroupStatus &= ~bit; }
  Bool_t CountMatches() const;
  Bool_t AllHitsValid() const;
  void UpdateOK() { SetStatus(kOK, CountMatches() && AllHitsValid()); }
  void StoreHits(TOxMWDCHit* const* H, Int_t n);
  TOxMWDCHit* HitAt(Int_t i) const { return fHits[i]; }
  /// False, with an error located at the operation, when the group cannot
  /// be fitted.
  Bool_t Usable(const char* operation) const;

  // the operations without the check, for a group known to be usable
  void GatherFrame(FitFrame& frame) const;
  TOxTrack FitTrack(ETrackingMode mode, Double_t* chi2cont);
  static void Transform(const FitFrame& frame, const Double_t* coord, Double_t* p);
  static Double_t ChiSquared(const FitFrame& frame, ETrackingMode mode, const Double_t* coords,
                             const Double_t* p, Double_t* chi2cont);
  void ResolveLeftRight();
  Int_t ResolveType(TOxMWDCPlane::EPlaneType type);
  std::vector<TOxMWDCHit*> HitsOfType(TOxMWDCPlane::EPlaneType type) const;
  Bool_t TrackFitsPlanes() const;

  std::vector<TOxMWDCHit*> fHits;       //! the hits, in increasing plane number, not owned
  UInt_t fLRbits = 0;                   // bit i: hit i has the choice kL after the last resolution
  UInt_t fPlaneBits = 0;                // bit p: plane p holds one of the hits
  UInt_t fGroupStatus = 0;              // EGroupStatus bits
  TMatrixD* fConstructMatrix = nullptr; //! 4 rows (x, theta, y, phi), a column per plane, not owned
  TOxTrack fTrack;                      // the current track
  Double_t fChi2Cont[kMaxHits];         // contribution of hit i to the current track
  Double_t fCoarseChi2Cont[kMaxHits];   // contribution of hit i to the coarse track
  Double_t fChi2NDoF = kNoTrack;        // chi-square per degree of freedom of the current track
  Int_t fPlaneIndex[kMaxHits];          // plane number of hit i, -1 for no hit

  ClassDefOverride(TOxMWDCGroup, 0)
};

#endif
