#ifndef Corvane_TOxMWDCHit_h
#define Corvane_TOxMWDCHit_h

/// One hit of a group-fit chamber wire plane: the decoded drift time with
/// the wire offset and reference time it was corrected with, its left/right
/// choice and chi-square contributions.  Kept in its plane's hit pool until
/// the plane's next Clear; plane and wire are not owned.

#include "TOxVDCHit.h"

class TOxMWDCPlane;

class TOxMWDCHit : public TOxVDCHit {
public:
  enum ELR { kL = 1, kR = 2, kUnDef = 4, kNULL = 8 };
  enum EHitStatus {
    kOwned = 1,
    kLRFixed = 2,
    kVerShower = 4,
    kValShower = 8,
    kDataValid = 16,
    kCoordValid = 32
  };

  TOxMWDCHit() = default;
  TOxMWDCHit(TOxMWDCPlane* plane, TOxVDCWire* wire, Int_t rawtime, Double_t time, Double_t offset,
             Double_t reftime, Bool_t valid);
  virtual ~TOxMWDCHit();

  /// Coordinate in the plane for a projected slope and left/right choice
  /// (kNULL: the hit's own), with the time shifted by t0 (ns): the wire
  /// position for kUnDef, else the wire position -/+ the drift distance.
  Double_t GetCoord(Double_t slope, ELR LR, Double_t t0);

  TOxMWDCPlane* GetPlane() const { return fPlane; }
  Double_t GetOffset() const { return fOffset; }
  Double_t GetRefTime() const { return fRefTime; }
  Double_t GetScintOffset() const { return fScintOffset; }
  void SetScintOffset(Double_t t) { fScintOffset = t; }
  void SetTrackNumber(Int_t n) { fTrackNum = n; }
  Int_t GetTrackNumber() const { return fTrackNum; }

  void SetLR(ELR lr) { fLR = lr; }
  void FixLR(ELR lr)
  {
    fLR = lr;
    fHitStatus |= kLRFixed;
  }
  void UnfixLR()
  {
    fLR = kUnDef;
    fHitStatus &= ~UInt_t(kLRFixed);
  }
  ELR GetLR() const { return fLR; }
  Bool_t IsLRFixed() const { return (fHitStatus & kLRFixed) != 0; }

  void SetChi2Cont(Double_t c) { fChi2Cont = c; }
  Double_t GetChi2Cont() const { return fChi2Cont; }
  void SetCoarseChi2Cont(Double_t c) { fCoarseChi2Cont = c; }
  Double_t GetCoarseChi2Cont() const { return fCoarseChi2Cont; }

  UInt_t GetHitStatus() const { return fHitStatus; }
  Bool_t IsDataValid() const { return (fHitStatus & kDataValid) != 0; }
  Bool_t IsCoordValid() const { return (fHitStatus & kCoordValid) != 0; }
  Bool_t IsOwned() const { return (fHitStatus & kOwned) != 0; }
  void SetOwnedStatus(Bool_t b) { SetStatusBit(kOwned, b); }
  Bool_t VerifiedByShower() const { return (fHitStatus & kVerShower) != 0; }
  Bool_t IsValidByShower() const { return (fHitStatus & kValShower) != 0; }
  void SetVerifiedByShower(Bool_t b) { SetStatusBit(kVerShower, b); }
  void SetValidByShower(Bool_t b) { SetStatusBit(kValShower, b); }
  Double_t VerifiedByShowerDouble() const { return VerifiedByShower() ? 1.0 : 0.0; }
  Double_t IsValidByShowerDouble() const { return IsValidByShower() ? 1.0 : 0.0; }

protected:
  void SetStatusBit(UInt_t bit, Bool_t on) { on ? fHitStatus |= bit : fHitStatus &= ~bit; }

  TOxMWDCPlane* fPlane = nullptr; //! plane of the hit, not owned
  Double_t fOffset = 0;           // wire time offset used (ns)
  Double_t fRefTime = 0;          // reference time subtracted (ns)
  Double_t fScintOffset = 0;      // scintillator time offset (ns)
  Int_t fTrackNum = -1;           // track number, -1 until a group sets it
  ELR fLR = kUnDef;               // left/right choice
  UInt_t fHitStatus = 0;          // EHitStatus bits
  Double_t fChi2Cont = 0;         // fine chi-square contribution
  Double_t fCoarseChi2Cont = 0;   // coarse chi-square contribution
  // the last conversion, reused while time and slope stay the same (the
  // left/right searches convert every hit once per trial fit)
  Double_t fLastTime = 0;  //! effective drift time of the last conversion (ns)
  Double_t fLastSlope = 0; //! its slope
  Double_t fLastDist = -1; //! its distance (m), -1: none yet

  ClassDefOverride(TOxMWDCHit, 0)
};

#endif
