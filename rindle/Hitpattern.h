#ifndef Rindle_Hitpattern_h
#define Rindle_Hitpattern_h

/// The hits of one projection as bit images of the tracking region at all
/// resolutions of the template tree, plus the hits behind every finest bin.
/// Owned by its projection; refers to hits without owning them.
///
/// Image layout per plane: the level of depth d (2^d bins) occupies bits 2^d to
/// 2^(d+1)-1, bin b being bit 2^d + b; bit 0 is unused.

#include "Bits.h"
#include "Rtypes.h"
#include <memory>
#include <utility>
#include <vector>

namespace Rindle {

class Hit;
class NodeDescriptor;
class PatternTree;
class WirePlane;

class Hitpattern {
public:
  explicit Hitpattern(const PatternTree& tree);
  Hitpattern(UInt_t nlevels, UInt_t nplanes, Double_t width);
  Hitpattern(const Hitpattern& orig);
  Hitpattern& operator=(const Hitpattern& rhs);
  virtual ~Hitpattern() = default;

  Bool_t IsError() const { return fNplanes == 0; }
  void Clear(const char* opt = "");
  // enters the hits of plane A and its partner B (or none); returns the number
  // of pairs and single hits visited
  Int_t ScanHits(WirePlane* A, WirePlane* B);
  // marks [start, end] (m, already offset) in one plane at all levels
  void SetPositionRange(Double_t start, Double_t end, UInt_t plane, Hit* hit);
  void SetPosition(Double_t pos, Double_t res, UInt_t plane, Hit* hit)
  {
    SetPositionRange(pos - res, pos + res, plane, hit);
  }
  // (bit i set for every plane i whose bin of the node is set, number of such planes)
  std::pair<UInt_t, UInt_t> ContainsPattern(const NodeDescriptor& nd) const;

  UInt_t GetBinsSet() const;
  const std::vector<Hit*>& GetHits(UInt_t plane, UInt_t bin) const;
  const Bits* GetPattern(UInt_t plane) const { return fPattern[plane].get(); }

  UInt_t GetNbins() const { return fNlevels ? 1U << (fNlevels - 1) : 0; }
  UInt_t GetNlevels() const { return fNlevels; }
  UInt_t GetNplanes() const { return fNplanes; }
  Double_t GetWidth() const { return GetNbins() / fScale; }
  Double_t GetBinWidth() const { return fBinWidth; }
  Double_t GetBinScale() const { return fScale; }
  Double_t GetOffset() const { return fOffset; }
  void SetOffset(Double_t off) { fOffset = off; }
  UInt_t GetNhits() const { return fHitList.size(); }
  UInt_t GetHitListSize() const { return fHitList.size(); }
  UInt_t GetMaxhitBin() const { return fMaxhitBin; }
  void Print(const char* = "") const {}

private:
  void Init(Double_t width);
  void CopyFrom(const Hitpattern& orig);
  Bool_t EnterPair(Hit* a, Hit* b, UInt_t planeA, UInt_t planeB, Double_t maxdist);
  void EnterSingle(Hit* hit, UInt_t plane);

  UInt_t fNlevels = 0;      // resolution levels, the tree's level count
  UInt_t fNplanes = 0;      // planes; 0 marks a failed construction
  Double_t fScale = 0;      // finest bins per metre
  Double_t fBinWidth = 0;   // width of a finest bin (m)
  Double_t fOffset = 0;     // added to hit positions before binning (m)
  std::vector<std::unique_ptr<Bits>> fPattern;  //! one bit image per plane; owned
  std::vector<std::vector<Hit*>> fHits;         //! hits of finest bin b of plane p at p*Nbins+b; not owned
  std::vector<UInt_t> fHitList;                 // every fHits index filled in this event
  UInt_t fMaxhitBin = 0;    // most hits in one finest bin in this event

  ClassDef(Hitpattern, 0) // Wire chamber hitpattern at multiple resolutions
};

} // namespace Rindle

#endif
