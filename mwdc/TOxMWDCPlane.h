#ifndef Corvane_TOxMWDCPlane_h
#define Corvane_TOxMWDCPlane_h

/// One wire plane of the group-fit chamber TOxMWDC: its wires, reference
/// channels and converter from its database sections, and per event the
/// reference-corrected, drift-time-cut hits, sorted by wire and time, with
/// per-wire summaries.  Created and owned by its chamber; owns its wire,
/// reference and hit records, its converter and its per-wire arrays.
/// Units: m, ns, rad.

#include "TOxSubDetector.h"

#include "TClonesArray.h"
#include "TString.h"

#include <cstdio>
#include <vector>

class TOxMWDCHit;
class TOxVDCTimeToDistConv;
class TOxVDCWire;
namespace GroupFitDB {
class LineReader;
}

class TOxMWDCPlane : public TOxSubDetector {
public:
  enum EPlaneType { kXchamber = 0, kVchamber = 1, kUchamber = 2, kYchamber = 3, kOchamber = 4 };

  TOxMWDCPlane(const char* name, const char* description, TOxDetectorBase* parent);
  TOxMWDCPlane();
  virtual ~TOxMWDCPlane();

  void Clear(Option_t* opt = "") override;
  EStatus Init(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  /// Hits of the event; 0, or -1 for a non-physics event or a reference
  /// channel set-up that does not match the detector map.
  Int_t Decode(const TOxEvData& evdata) override;

  // database key lines (see ReadDatabase): 0 found, 1 (optional) absent, 3 failed
  Int_t GetParameter(FILE* file, TString tag, Double_t* value);
  Int_t GetOptionalParameter(FILE* file, TString tag, Double_t* value);
  Int_t GetParameter(FILE* file, TString tag, char* string);

  void SetWAngle(Double_t a);    // rad
  void SetWAngleDeg(Double_t a); // deg
  /// Coordinate along the measuring direction of a point (or slope) in x, y.
  Double_t XYtoPlaneCoord(Double_t x, Double_t y) const
  {
    return x * fSinAngle - fCosSignAngle * y;
  }
  Double_t GetXYCorr() const { return XYtoPlaneCoord(fXCorr, fYCorr); }
  Double_t ConvertDriftTimeToDistance(Double_t time, Double_t tanTheta);
  /// Replaces the event's hits by those a straight track through (x, y) at
  /// the plane with slopes (xp, yp) would give.
  void LoadMCHitAt(Double_t x, Double_t y, Double_t xp, Double_t yp);
  /// This plane's line of the end-of-run drift-time-cut table.
  void PrintDriftCuts() const;

  // geometry and settings
  Double_t GetZ() const { return fZ; }
  Double_t GetWBeg() const { return fWBeg; }
  Double_t GetWSpac() const { return fWSpac; }
  Double_t GetWAngle() const { return fWAngle; }
  Double_t GetCellHeight() const { return fCellHeight; }
  Double_t GetPosRes() const { return fPosRes; }
  Double_t GetTDCRes() const { return fTDCRes; }
  Double_t GetDriftVel() const { return fDriftVel; }
  Double_t GetDriftC1() const { return fDriftC1; }
  Double_t GetDriftC2() const { return fDriftC2; }
  Double_t GetDriftC3() const { return fDriftC3; }
  Double_t GetMinTime() const { return fMinTime; }
  Double_t GetMaxTime() const { return fMaxTime; }
  Double_t GetXWidth() const { return fXWidth; }
  Double_t GetYWidth() const { return fYWidth; }
  Double_t GetActAreaMaxX() const { return fXMax; }
  Double_t GetActAreaMinX() const { return fXMin; }
  Double_t GetActAreaMaxY() const { return fYMax; }
  Double_t GetActAreaMinY() const { return fYMin; }
  Double_t GetActAreaMaxTH() const { return fTHMax; }
  Double_t GetActAreaMinTH() const { return fTHMin; }
  Double_t GetActAreaMaxPH() const { return fPHMax; }
  Double_t GetActAreaMinPH() const { return fPHMin; }
  Double_t GetXCorr() const { return fXCorr; }
  Double_t GetYCorr() const { return fYCorr; }
  Double_t GetThetaCorr() const { return fThetaCorr; }
  Double_t GetPhiCorr() const { return fPhiCorr; }
  EPlaneType GetPlaneType() const { return fPlaneType; }
  Bool_t IsXPlane() const { return fPlaneType == kXchamber; }
  Bool_t IsUPlane() const { return fPlaneType == kUchamber; }
  Bool_t IsVPlane() const { return fPlaneType == kVchamber; }
  Bool_t IsYPlane() const { return fPlaneType == kYchamber; }
  Bool_t IsInReconstruction() const { return fUseInReconstruct; }
  TOxVDCTimeToDistConv* GetTTDConv() const { return fTTDConv; }
  TOxDetectorBase* GetMWDC() const { return fMWDC; }

  // records of the event
  Int_t AreRefChOkay() const { return fRefOkay ? -1 : 0; }
  Int_t GetNHits() const { return fHits.GetLast() + 1; }
  TOxMWDCHit* GetHit(Int_t i) const;
  Int_t GetNWires() const { return fWires.GetLast() + 1; }
  TOxVDCWire* GetWire(Int_t i) const;
  Int_t GetNRefCh() const { return fRefCh.GetLast() + 1; }
  TOxVDCWire* GetRefCh(Int_t i) const;
  Int_t GetNRefHits() const { return fRefHits.GetLast() + 1; }
  TOxMWDCHit* GetRefHit(Int_t i) const;
  Int_t GetTotalHits() const { return fTotalHits; }
  Int_t GetRejectedHits() const { return fRejectedHits; }
  /// Per wire: raw value and drift time of its earliest hit, hit count.
  Double_t GetRawTimeOf(Int_t wire) const;
  Double_t GetCorTimeOf(Int_t wire) const;
  Int_t GetNHitsOf(Int_t wire) const;
  Double_t GetRefTimeOf(Int_t refch) const;

  void SetZ(Double_t z) { fZ = z; }
  void SetWBeg(Double_t w) { fWBeg = w; }
  void SetWSpac(Double_t w) { fWSpac = w; }
  void SetTDCRes(Double_t r) { fTDCRes = r; }
  void SetPosRes(Double_t r) { fPosRes = r; }
  void SetDriftVel(Double_t v) { fDriftVel = v; }
  void SetActAreaMaxX(Double_t v) { fXMax = v; }
  void SetActAreaMinX(Double_t v) { fXMin = v; }
  void SetActAreaMaxY(Double_t v) { fYMax = v; }
  void SetActAreaMinY(Double_t v) { fYMin = v; }
  void SetActAreaMaxTH(Double_t v) { fTHMax = v; }
  void SetActAreaMinTH(Double_t v) { fTHMin = v; }
  void SetActAreaMaxPH(Double_t v) { fPHMax = v; }
  void SetActAreaMinPH(Double_t v) { fPHMin = v; }
  void SetXCorr(Double_t c) { fXCorr = c; }
  void SetYCorr(Double_t c) { fYCorr = c; }
  void SetThetaDegCorr(Double_t deg);
  void SetPhiDegCorr(Double_t deg);
  void SetInReconstruct(Bool_t b) { fUseInReconstruct = b; }
  void SetXWidth() { fXWidth = fXMax - fXMin; }
  void SetYWidth() { fYWidth = fYMax - fYMin; }

protected:
  struct GeometryKeys; // what the key lines give besides the fields (TOxMWDCPlaneDB.cxx)

  // database reading (TOxMWDCPlaneDB.cxx)
  void ResetSetup();
  Int_t ReadSections(GroupFitDB::LineReader& reader);
  Int_t ReadMapBlock(GroupFitDB::LineReader& reader, Bool_t references, Int_t nref,
                     Int_t& nchannels);
  Int_t ReadGeometryKeys(GroupFitDB::LineReader& reader, GeometryKeys& keys);
  Int_t ReadDriftFunction(GroupFitDB::LineReader& reader, GeometryKeys& keys);
  Int_t ReadToleratedKeys(GroupFitDB::LineReader& reader, GeometryKeys& keys);
  Int_t MakeConverter(const GeometryKeys& keys);
  Int_t ReadOffsets(GroupFitDB::LineReader& reader, std::vector<Float_t>& offsets);
  void MakeRecords(const Float_t* offsets);
  Int_t ReadKeyLine(FILE* file, const TString& tag, TString& rest, Bool_t optional,
                    const char* here, const char* mismatch);
  Int_t ParseNumber(const TString& tag, const TString& rest, Double_t* value, const char* here);
  /// False, with the error naming key, value, line and file, when the value
  /// breaks the rule (TOxMWDCPlaneDB.cxx).
  Bool_t Accepts(const char* tag, Double_t value, Int_t rule, const char* why, Int_t line,
                 const TString& file);
  void ReportRefused(const char* tag, Double_t value, const char* why, Int_t line,
                     const TString& file);

  // decoding
  Int_t DecodeReferences(const TOxEvData& evdata);
  void DecodeModule(const TOxEvData& evdata, UInt_t imod, Bool_t window);
  void SortHits();
  void SetAngleOnly(Double_t a);
  void FillWireSummaries();

  TClonesArray fWires;      // wires, wire number = index, owned
  TClonesArray fHits;       // hits of the event, sorted by wire then time, owned
  Int_t fNWires = 0;        // number of wires
  TClonesArray fRefCh;      // one record per reference channel, owned
  TClonesArray fRefHits;    // one hit per reference channel per event, owned
  Int_t fNRefCh = 0;        // number of reference channels
  Bool_t fRefOkay = kFALSE; // no data hit missed a valid reference time this event

  Double_t fMinTime = 0, fMaxTime = 0; // drift-time window, bounds included (ns)
  Double_t fZ = 0;                     // z of the plane (m)
  Double_t fXWidth = 0, fYWidth = 0;   // active widths (m)
  Double_t fPosRes = 0;                // resolution along the measuring direction (m)
  Double_t fXMax = 0, fXMin = 0, fYMax = 0, fYMin = 0;     // active area (m)
  Double_t fTHMax = 0, fTHMin = 0, fPHMax = 0, fPHMin = 0; // accepted slopes
  Double_t fWBeg = 0;                                      // position of wire 0 (m)
  Double_t fWSpac = 0;                                     // wire spacing (m)
  Double_t fCellHeight = 0.006;                            // cell height (m)
  Double_t fWAngle = 0;                                    // wire angle (rad)
  Double_t fSinAngle = 0;                            //! sin|fWAngle|, for the plane coordinate
  Double_t fCosSignAngle = 1;                        //! cos(fWAngle) times the sign of fWAngle
  EPlaneType fPlaneType = kXchamber;                 // type from the wire angle
  Double_t fTDCRes = 0;                              // time per TDC count (ns)
  Double_t fDriftVel = 0;                            // drift velocity (m/ns)
  Double_t fDriftC1 = 0, fDriftC2 = 0, fDriftC3 = 0; // function-converter constants
  Double_t fXCorr = 0, fYCorr = 0;                   // position corrections (m)
  Double_t fThetaCorr = 0, fPhiCorr = 0;             // angle corrections (rad), for scripts
  Bool_t fUseInReconstruct = kFALSE;                 // the plane takes part in reconstruction
  TOxVDCTimeToDistConv* fTTDConv = nullptr;          //! converter, owned
  TOxDetectorBase* fMWDC = nullptr;                  //! chamber of the plane, not owned
  Int_t fTotalHits = 0;                              // data hits considered, over the object's life
  Int_t fRejectedHits = 0;                           // hits rejected by the window, over its life
  Double_t* fRawT = nullptr;  //[fNWires] raw value of each wire's first hit, owned
  Double_t* fCorT = nullptr;  //[fNWires] drift time of each wire's first hit, owned
  Int_t* fTcounter = nullptr; //[fNWires] hits of each wire, owned
  Double_t* fRefT = nullptr;  //[fNRefCh] raw value of each reference hit, owned

private:
  GroupFitDB::LineReader* fReader = nullptr; //! reader of the reading in progress, not owned

  ClassDefOverride(TOxMWDCPlane, 0) // MWDCPlane class
};

#endif
