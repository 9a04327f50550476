#ifndef Ox_tests_VarTestClasses_h
#define Ox_tests_VarTestClasses_h

/// Small classes with dictionaries whose members the variable tests
/// resolve: a namespaced hit family for pools, a detector-like object with
/// one member of every form.  Test code owns every instance.

#include "TClonesArray.h"
#include "TNamed.h"
#include "TString.h"
#include "TVector3.h"

namespace VarTest {

constexpr Double_t kDriftVelocity = 50e-6; // m/ns, for GetDriftDist

class Hit : public TObject {
public:
  Hit(Int_t wire = 0, Double_t time = 0) : fWireNum(wire), fTime(time) {}
  Double_t GetDriftDist() const { return fTime * kDriftVelocity; }

  Int_t fWireNum;
  Double_t fTime; // ns

  ClassDefOverride(Hit, 1)
};

class MCHit : public Hit {
public:
  MCHit(Int_t wire = 0, Double_t time = 0, Double_t pos = 0) : Hit(wire, time), fMCPos(pos) {}
  Double_t fMCPos; // m

  ClassDefOverride(MCHit, 1)
};

/// A base without TObject, so that its part of TaggedHit does not start
/// where the entry's TObject does.
struct Tag {
  Double_t GetWeight() const { return fWeight; }
  Int_t fTag = 0;
  Double_t fWeight = 0;
};

class TaggedHit : public Hit, public Tag {
public:
  TaggedHit() = default;
  ClassDefOverride(TaggedHit, 1)
};

class DetBase : public TNamed {
public:
  DetBase() = default;
  Int_t GetNelem() const { return fNelem; }

  Int_t fNelem = 0; // inherited length of fPerElem

  ClassDefOverride(DetBase, 1)
};

class Detector : public DetBase {
public:
  Detector();
  ~Detector() override;
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  Int_t GetNhits() const { return fHits->GetLast() + 1; }
  Double_t GetRatio() const { return fDouble / 2; }
  Bool_t IsOkay() const { return fBool; }
  UInt_t GetBig() const { return fUInt; }
  Char_t GetSide() const { return fChar; }
  Long64_t GetHuge() const { return fLong64; }
  TString GetLabel() const { return fLabel; }

  enum EMode { kIdle = 0, kRunning = 2 };

  Int_t fInt = 0;
  UInt_t fUInt = 0;
  Short_t fShort = 0;
  UShort_t fUShort = 0;
  Char_t fChar = 0;
  UChar_t fUChar = 0;
  Bool_t fBool = kFALSE;
  Long64_t fLong64 = 0;
  ULong64_t fULong64 = 0;
  Float_t fFloat = 0;
  Double_t fDouble = 0;
  Double32_t fDouble32 = 0;
  EMode fMode = kIdle;

  Float_t fFixed[4] = {};
  Int_t fMatrix[2][3] = {};

  Int_t fN = 0;
  Double_t* fValues = nullptr;  //[fN]
  Float_t* fPerElem = nullptr;  //[fNelem]
  Double_t* fNoCount = nullptr; //! not an array ROOT knows the length of

  TVector3 fOrigin;
  TString fLabel;

  TClonesArray fHitsByValue;       // of Hit
  TClonesArray* fHits = nullptr;   // of MCHit
  TClonesArray* fTagged = nullptr; // of TaggedHit
  TClonesArray* fNoPool = nullptr; // never created

  ClassDefOverride(Detector, 1)
};

} // namespace VarTest

#endif
