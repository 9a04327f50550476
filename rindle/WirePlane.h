#ifndef Rindle_WirePlane_h
#define Rindle_WirePlane_h

/// Placeholder wire plane: the few accessors of the tree-search wire plane that
/// hits, hit sets and hit patterns use. Owned by whoever creates it (tests, tools).
///
/// PLACEHOLDER: the chamber front-end work replaces this class by the full
/// sub-detector (database, decoding, drift converters, output variables). Keep
/// the accessor names and meanings; everything else here is a stand-in.

#include "TNamed.h"
#include <memory>

class TClonesArray;

namespace Rindle {

class Hit;

/// Stand-in for the plane's drift time-to-distance converter: linear drift.
/// Owned by its plane.
class PlaceholderTTD {
public:
  // drift distance (m) of a drift time (s); 0 for negative times
  Double_t ConvertTimeToDist(Double_t time, Double_t slope) const;
  Double_t fDriftVel = 0;  // drift velocity (m/s)
};

class WirePlane : public TNamed {
public:
  WirePlane(const char* name = "", UInt_t planenum = kMaxUInt, Double_t z = 0, Double_t resolution = 0);
  ~WirePlane() override;
  WirePlane(const WirePlane&) = delete;
  WirePlane& operator=(const WirePlane&) = delete;

  void Clear(Option_t* opt = "") override;

  // Appends a hit on a wire at position pos (m) with drift time (s), the plane's
  // resolution and left/right positions from the drift converter at slope 0,
  // as decoding does.
  Hit* AddHit(Int_t wire, Double_t pos, Double_t time, Int_t rawtdc = 0);

  UInt_t GetPlaneNum() const { return fPlaneNum; }
  void SetPlaneNum(UInt_t n) { fPlaneNum = n; }
  Double_t GetZ() const { return fZ; }
  Double_t GetResolution() const { return fResolution; }
  WirePlane* GetPartner() const { return fPartner; }
  void SetPartner(WirePlane* p);
  virtual Double_t GetMaxLRdist() const { return fWireSpacing; }
  void SetWireSpacing(Double_t s) { fWireSpacing = s; }
  // the projection's maximum slope in the real plane
  Double_t GetMaxSlope() const { return fMaxSlope; }
  void SetMaxSlope(Double_t s) { fMaxSlope = s; }
  // stands for the chamber's kPairsOnly status bit
  Bool_t PairsOnly() const { return fPairsOnly; }
  void SetPairsOnly(Bool_t b) { fPairsOnly = b; }
  const PlaceholderTTD* GetTTDConv() const { return &fTTDConv; }
  void SetDriftVelocity(Double_t v) { fTTDConv.fDriftVel = v; }
  TClonesArray* GetHits() const { return fHits.get(); }
  Int_t GetNhits() const;

private:
  UInt_t fPlaneNum;                    // number of the plane within its projection
  Double_t fZ;                         // plane z position (m)
  Double_t fResolution;                // hit position resolution (m)
  Double_t fWireSpacing = 0;           // wire spacing (m)
  Double_t fMaxSlope;                  // projection's maximum slope (dx/dz)
  Bool_t fPairsOnly = kFALSE;          // only paired hits enter hit patterns
  WirePlane* fPartner = nullptr;       // partner plane; not owned
  PlaceholderTTD fTTDConv;             // drift converter
  std::unique_ptr<TClonesArray> fHits; //! hits of the event; owned

  ClassDefOverride(WirePlane, 0) // One MWDC wire plane
};

} // namespace Rindle

#endif
