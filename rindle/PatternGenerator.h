#ifndef Rindle_PatternGenerator_h
#define Rindle_PatternGenerator_h

/// Builds the template tree of a projection: every bin pattern of a straight
/// track within the slope limit at every depth, as a graph of shared patterns
/// found again through a perfect hash, then copied into a flat PatternTree that
/// the caller owns. The generator owns its graph until the next Generate or its
/// destruction.
///
/// Sharing across depths: a pattern's child list is the same wherever the
/// pattern is used, but the slope limit, counted in bins, doubles with every
/// depth. A node is therefore shared freely only at depths where the slope limit
/// cuts none of its lines ("free" node); at a depth where the limit cuts
/// through its lines the pattern gets a node of its own for that depth. At the
/// deepest level, where no children are visited, any node of the pattern serves.

#include "PatternTree.h"
#include "Rtypes.h"
#include <iostream>
#include <map>
#include <utility>
#include <vector>

namespace Rindle {

class PatternGenerator {
public:
  struct Statistics_t {
    UInt_t nPatterns = 0;          // nodes of the graph
    UInt_t nLinks = 0;             // child links plus the root link
    UInt_t nBytes = 0;             // memory of the flat tree (bytes)
    UInt_t MaxChildListLength = 0; // longest child list
    UInt_t nHashBytes = 0;         // memory of the hash table (bytes)
    ULong64_t nAllPatterns = 0;    // always 0
    Double_t BuildTime = 0;        // processor time of the graph build (s)
  };

  /// One node of the graph: a pattern with the depths at which it is used.
  struct HashNode {
    Pattern* fPattern = nullptr; // owned by the generator; none for an empty slot
    UInt_t fMinDepth = kMaxUInt; // smallest depth at which it was used as a parent
    UChar_t fClass = 0;          // kFree, or the one depth at which it is a parent
    void UsedAtDepth(UInt_t d)
    {
      if (d < fMinDepth)
        fMinDepth = d;
    }
  };

  PatternGenerator() = default;
  virtual ~PatternGenerator();
  PatternGenerator(const PatternGenerator&) = delete;
  PatternGenerator& operator=(const PatternGenerator&) = delete;

  // a new tree owned by the caller, or none on invalid parameters or failure
  PatternTree* Generate(TreeParam_t parameters);
  // zpos: plane z positions (m) separated by ","
  PatternTree* Generate(UInt_t maxdepth, Double_t detector_width, const char* zpos,
                        Double_t maxslope);

  // "D": every graph node in hash order; anything else: the statistics block
  void Print(const char* option = "", std::ostream& os = std::cout) const;
  const Statistics_t& GetStatistics() const { return fStats; }

  // lines of positive measure cross every plane inside its bin, each at least
  // kLineMargin (in bins) from the bin's edges
  Bool_t LineTest(const Pattern& pat) const;
  // a line through the pattern's bins (boundaries included) has a slope within
  // the limit at this depth; patterns of width 0 and 1 always do
  Bool_t SlopeTest(const Pattern& pat, UInt_t depth) const;

private:
  static constexpr UChar_t kFree = 0xFF;
  static constexpr Double_t kLineMargin = 1e-9;      // bins
  static constexpr Double_t kSlopeTolerance = 1e-10; // relative to the slope limit in bins

  void DeleteTree();
  void Setup(const TreeParam_t& param);
  HashNode* AddHash(Pattern* pat, UChar_t cls);
  HashNode* AddVariant(const Pattern& pat, UInt_t slot, UChar_t cls);
  void MakeChildNodes(HashNode* node, UInt_t depth);
  void ListChildren(Pattern* parent, UInt_t depth, bool free_parent);
  Pattern* ChildFor(const Pattern& cand, UInt_t depth, bool free_parent);
  HashNode* Find(const Pattern& pat);
  HashNode* FindNode(UInt_t slot, UChar_t cls);
  UInt_t Hash(const Pattern& pat) const;
  // range of line slopes (bins per unit z) through the pattern's bins, each
  // narrowed by margin (bins) at both edges; empty (first >= second) when no
  // line crosses them all
  std::pair<Double_t, Double_t> SlopeRange(const Pattern& pat, Double_t margin) const;
  // -1: inadmissible at this depth, kFree, or the depth
  Int_t NodeClass(const Pattern& pat, UInt_t depth) const;
  PatternTree* MakeTree(const TreeParam_t& param, Pattern* root);
  void CalcStatistics();
  void ClearStatistics() { fStats = Statistics_t(); }
  template <class F>
  void ForEachNode(F f) const;

  UInt_t fNlevels = 0;              // tree levels, maxdepth + 1
  UInt_t fNplanes = 0;              // number of planes
  Double_t fMaxSlope = 0;           // normalised maximum slope
  std::vector<Double_t> fZ;         // normalised plane z, 0 to 1
  std::vector<Double_t> fInvDz;     // 1/(z[j]-z[i]) at i*fNplanes+j, i<j
  std::vector<HashNode> fHashTable; // one slot per hash value; owns its patterns
  std::map<ULong64_t, HashNode>
    fDepthNodes;       // further nodes of a slot, by (slot, class); own their patterns
  Statistics_t fStats; // statistics of the last generated tree

  ClassDef(PatternGenerator, 0) // Generator for pattern template database
};

} // namespace Rindle

#endif
