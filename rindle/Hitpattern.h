#ifndef Rindle_Hitpattern_h
#define Rindle_Hitpattern_h

/// The hits of one projection as bit images of the tracking region at all
/// resolutions of the template tree, plus the hits behind every finest bin.
/// Owned by its projection; refers to hits without owning them.
///
/// Image layout per plane: the level of depth d (2^d bins) occupies bits 2^d to
/// 2^(d+1)-1, bin b being bit 2^d + b; bit 0 is unused.

#include "Bits.h"
#include "HitPairIter.h"
#include "Rtypes.h"
#include "TreeWalk.h"
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

namespace Rindle {

class Hit;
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
  // (bit i set for every plane i whose bin of the node is set, number of such
  // planes); inline, as the tree walk calls it for every node
  std::pair<UInt_t, UInt_t> ContainsPattern(const NodeDescriptor& nd) const;
  // the same for a hit pattern of N planes (N = 0: any number)
  template <UInt_t N>
  std::pair<UInt_t, UInt_t> ContainsPatternOf(const NodeDescriptor& nd) const;

  // finest bins set, of all planes (a bin is set when it lists a hit)
  UInt_t GetBinsSet() const { return fBinsSet; }
  // inline: the tree search reads them for every plane of every match
  const std::vector<Hit*>& GetHits(UInt_t plane, UInt_t bin) const
  {
    assert(plane < fNplanes && bin < GetNbins());
    const UInt_t idx = plane * GetNbins() + bin;
    assert(idx < fHits.size());
    return fHits[idx];
  }
  const Bits* GetPattern(UInt_t plane) const { return fPattern[plane].get(); }
  // the bytes of plane's image in the layout above, bit n being bit n%8 of
  // byte n/8; read by the tree search
  const UChar_t* GetImage(UInt_t plane) const
  {
    assert(plane < fNplanes);
    return fImage[plane];
  }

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
  void CacheImages();
  Bool_t EnterPair(Hit* a, Hit* b, UInt_t planeA, UInt_t planeB, Double_t maxdist);
  void EnterSingle(Hit* hit, UInt_t plane);
  // the finest bins of [start, end]: their hit lists and their bits only
  // (both inline in the scan)
  void MarkRange(Double_t start, Double_t end, UInt_t plane, Hit* hit);
  void EnterPosition(Double_t pos, Double_t res, UInt_t plane, Hit* hit);
  // sets the bits of the coarser levels above the plane's bins marked since
  // the last call: the parent of bit b is bit b/2
  void FillCoarseLevels(UInt_t plane);

  /// Finest bins lo..hi (lo > hi: none) of one plane.
  struct BinRange_t {
    UInt_t lo = kMaxUInt, hi = 0;
    Bool_t IsEmpty() const { return lo > hi; }
    void Add(UInt_t first, UInt_t last)
    {
      lo = first < lo ? first : lo;
      hi = last > hi ? last : hi;
    }
  };

  UInt_t fNlevels = 0;                         // resolution levels, the tree's level count
  UInt_t fNplanes = 0;                         // planes; 0 marks a failed construction
  Double_t fScale = 0;                         // finest bins per metre
  Double_t fBinWidth = 0;                      // width of a finest bin (m)
  Double_t fOffset = 0;                        // added to hit positions before binning (m)
  std::vector<std::unique_ptr<Bits>> fPattern; //! one bit image per plane; owned
  std::vector<std::vector<Hit*>> fHits; //! hits of finest bin b of plane p at p*Nbins+b; not owned
  std::vector<UInt_t> fHitList;         // every fHits index filled in this event
  UInt_t fMaxhitBin = 0;                // most hits in one finest bin in this event
  UInt_t fBinsSet = 0;                  // finest bins with hits in this event
  std::vector<BinRange_t> fPending; // per plane: bins marked whose coarser levels are not yet set
  std::vector<BinRange_t>
    fUsed;            // per plane: bins marked since Clear with every level above them set
  HitPairIter fPairs; //! pairs of the planes being scanned, reused from scan to scan
  const UChar_t* fImage[16] =
    {}; //! bytes of each plane's image, read by ContainsPattern; not owned

  ClassDef(Hitpattern, 0) // Wire chamber hitpattern at multiple resolutions
};

// A bit beyond an image counts as not set: it is read as bit 0, which no
// level uses. The common plane counts get a loop of constant length, which
// the compiler unrolls.
inline std::pair<UInt_t, UInt_t> Hitpattern::ContainsPattern(const NodeDescriptor& nd) const
{
  switch (fNplanes) {
  case 3:
    return ContainsPatternOf<3>(nd);
  case 4:
    return ContainsPatternOf<4>(nd);
  case 5:
    return ContainsPatternOf<5>(nd);
  case 6:
    return ContainsPatternOf<6>(nd);
  default:
    return ContainsPatternOf<0>(nd);
  }
}

template <UInt_t N>
inline std::pair<UInt_t, UInt_t> Hitpattern::ContainsPatternOf(const NodeDescriptor& nd) const
{
  assert(N == 0 || N == fNplanes);
  assert(nd.depth < fNlevels);
  const Pattern& pat = *nd.link->GetPattern();
  UInt_t offs = 1U << nd.depth;
  UInt_t startpos = offs + nd.shift;
  if (nd.mirrored)
    assert(startpos < (offs<<1));
  else
    assert(startpos + pat.GetWidth() < (offs<<1));
  assert(fNplanes <= pat.GetNbits());
  const UShort_t* bins = pat.GetBits();
  // bit of plane i: (bins[i] ^ flip) - flip + startpos, i.e. startpos - bins[i]
  // (mod 2^32) for a mirrored node, whose flip has all bits set
  const UInt_t flip = nd.mirrored ? ~0U : 0U;
  const UInt_t base = startpos - flip;
  const UInt_t nplanes = N ? N : fNplanes;
  const UInt_t nbits = 2 * GetNbins();
  UInt_t match = 0, count = 0;
  // from the last plane down, so that the match value fills from its low end
  for (UInt_t i = nplanes; i-- > 0;) {
    UInt_t bit = (bins[i] ^ flip) + base;
    bit = bit < nbits ? bit : 0;
    const UInt_t set = (fImage[i][bit >> 3] >> (bit & 7)) & 1U;
    match = match << 1 | set;
    count += set;
  }
  return {match, count};
}

} // namespace Rindle

#endif
