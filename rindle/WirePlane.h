#ifndef Rindle_WirePlane_h
#define Rindle_WirePlane_h

/// One wire plane of a tree-search chamber: a layer of parallel drift wires
/// read out by TDC channels.  It reads its database keys, owns its drift
/// converter, and every event turns its TDC data into hits with the two
/// possible track positions left and right of each wire.  The chamber
/// (Rindle::MWDC) creates, initialises and deletes its planes; a projection
/// numbers the planes of its type and gives them their coordinate offset.
///
/// Positions are along the projection axis, normal to the wires (m), times
/// in seconds; the database gives TDC offsets and drift-time limits in ns.

#include "ProjType.h"
#include "TOxSubDetector.h"
#include <memory>
#include <vector>

class TClonesArray;
class TOxEvData;

namespace Rindle {

class FitCoord;
class Hit;
class MWDC;
class Projection;
class TimeToDistConv;

class WirePlane : public TOxSubDetector {
public:
  // no allowed plane combination of the projection may lack this plane
  enum { kIsRequired = BIT(14) };
  // Limits of database values that a real plane can have (m)
  static constexpr Double_t kMaxPosition = 100; // of the plane and its wire 0
  static constexpr Double_t kMaxWireSpacing = 0.1;
  static constexpr Double_t kMaxResolution = 0.01;

  WirePlane(const char* name, const char* description, TOxDetectorBase* parent);
  WirePlane(); // for the class dictionary only
  ~WirePlane() override;
  WirePlane(const WirePlane&) = delete;
  WirePlane& operator=(const WirePlane&) = delete;

  void Clear(Option_t* opt = "") override;
  void Print(Option_t* opt = "") const override;
  EStatus Init(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  // the number of hits, negated when it exceeds the plane's hit limit
  Int_t Decode(const TOxEvData& evdata) override;
  // the largest drift distance a hit can have (m)
  virtual Double_t GetMaxLRdist() const { return fWireSpacing; }

  FitCoord* AddFitCoord(const FitCoord& coord);
  void ClearFitCoords(Option_t* opt = "");
  // links both ways; none unlinks this plane and its old partner
  void SetPartner(WirePlane* p);
  // attaches the plane to an initialised projection (none detaches it)
  void SetProjection(Projection* proj);

  // the projection's maximum slope; kBig without projection
  Double_t GetMaxSlope() const;
  // only paired hits of partner planes enter the hit pattern (chamber option)
  Bool_t PairsOnly() const;

  EProjType GetType() const { return fType; }
  Double_t GetZ() const { return fOrigin.Z(); }
  Projection* GetProjection() const { return fProjection; }
  WirePlane* GetPartner() const { return fPartner; }
  MWDC* GetMWDC() const { return fMWDC; }
  Double_t GetResolution() const { return fResolution; }
  Double_t GetWireStart() const { return fWireStart; }
  Double_t GetWireSpacing() const { return fWireSpacing; }
  Double_t GetCoordOffset() const { return fCoordOffset; }
  Double_t GetMinTime() const { return fMinTime; }
  Double_t GetMaxTime() const { return fMaxTime; }
  UInt_t GetMaxHits() const { return fMaxHits; }
  const TimeToDistConv* GetTTDConv() const { return fTTDConv.get(); }
  TClonesArray* GetHits() const { return fHits; }
  Int_t GetNhits() const;
  TClonesArray* GetCoords() const { return fFitCoords; }
  Int_t GetNcoords() const;
  UInt_t GetPlaneNum() const { return fPlaneNum; }
  void SetPlaneNum(UInt_t n) { fPlaneNum = n; }
  Bool_t IsRequired() const { return TestBit(kIsRequired); }
  UInt_t GetNmiss() const { return fNmiss; }
  UInt_t GetNrej() const { return fNrej; }
  UInt_t GetNnoRef() const { return fNnoRef; }

  // ascending z, the order of the chamber's planes
  static bool ZIsLess(const WirePlane* a, const WirePlane* b) { return a->GetZ() < b->GetZ(); }

protected:
  // database steps
  Int_t ReadKeys(FILE* file, const TDatime& date);
  Int_t MakeConverter(const char* classname, const std::vector<Double_t>& param);
  Int_t CheckModules();
  Int_t CheckWireCounts(UInt_t noffsets) const;
  Int_t CheckWireRanges() const;
  Int_t CheckValues(const char* filename) const;
  Int_t SetPlaneType(const std::string& type);

  // decoding steps
  void DecodeModule(const TOxEvData& evdata, UInt_t imod);
  void MakeHits();
  void CheckCrosstalk();

  /// A hit that passed decoding, before it becomes a Hit in fHits.
  struct DecodedHit_t {
    Int_t wire;    // wire number
    UInt_t raw;    // raw TDC value
    Double_t time; // drift time (s)
  };

  UInt_t fPlaneNum;        // number within the projection; kMaxUInt until it joins one
  EProjType fType;         // projection type of the plane
  Double_t fWireStart;     // position of wire 0 relative to the plane origin (m)
  Double_t fWireSpacing;   // wire spacing (m)
  Double_t fCoordOffset;   // plane origin projected onto the projection axis (m)
  WirePlane* fPartner;     //! partner plane; not owned
  Projection* fProjection; //! projection of the plane; not owned
  MWDC* fMWDC;             //! the chamber; not owned
  Double_t fResolution;    // position resolution of a hit (m)
  Double_t fMinTime;       // lower drift-time cut (s); -kBig = none
  Double_t fMaxTime;       // upper drift-time cut (s); +kBig = none
  UInt_t fMaxHits;         // hit limit; kMaxUInt = none
  std::unique_ptr<TimeToDistConv> fTTDConv; //! drift converter; owned
  std::vector<Float_t> fTDCOffset;          // TDC offset per wire (s)
  TClonesArray* fHits;                // hits of the event (Hit, or MCHit for simulated data); owned
  TClonesArray* fFitCoords;           // fit coordinates of the event; owned
  Bool_t fMCHits;                     //! fHits holds MCHit records
  std::vector<DecodedHit_t> fDecoded; //! this event's hits in read-out order while decoding

  // per-event statistics
  UInt_t fNmiss;     // channels with data outside the modules' channel ranges
  UInt_t fNrej;      // hits rejected by the drift-time cut
  UInt_t fNnoRef;    // hits rejected because their reference channel had no hit
  Int_t fWasSorted;  // 1: hits came out of decoding in order
  UInt_t fNhitwires; // wires with at least one hit
  UInt_t fNmultihit; // wires with more than one hit
  UInt_t fNmaxmul;   // most hits on one wire
  UInt_t fNcl;       // clusters of hits on neighbouring wires
  UInt_t fNdbl;      // hits in such clusters
  UInt_t fClsiz;     // size of the largest cluster (1 when none)

  ClassDefOverride(WirePlane, 0) // One MWDC wire plane
};

} // namespace Rindle

#endif
