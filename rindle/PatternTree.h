#ifndef Rindle_PatternTree_h
#define Rindle_PatternTree_h

/// The flat template database of a projection (PatternTree) and its parameters
/// (TreeParam_t). A tree is filled once from a graph of shared patterns, then
/// read only; it owns all its patterns and links and is owned by the projection
/// (or whoever asked the generator for it).

#include "Pattern.h"
#include "TreeWalk.h"
#include "Rtypes.h"
#include <iostream>
#include <unordered_map>
#include <vector>

namespace Rindle {

/// Depth, width, slope limit and plane positions of a template tree.
class TreeParam_t {
public:
  TreeParam_t() = default;
  TreeParam_t(UInt_t maxdepth, Double_t width, Double_t maxslope, const std::vector<Double_t>& zpos)
    : fMaxdepth(maxdepth), fWidth(width), fMaxslope(maxslope), fZpos(zpos)
  {
  }

  // validates and normalises in place; 0 on success, negative otherwise
  Int_t Normalize();

  UInt_t maxdepth() const { return fMaxdepth; }
  Bool_t normalized() const { return fNormalized; }
  Double_t width() const { return fWidth; }
  Double_t maxslope() const { return fMaxslope; }
  const std::vector<Double_t>& zpos() const { return fZpos; }

private:
  UInt_t fMaxdepth = 0;        // depth of the deepest level; the tree has fMaxdepth+1 levels
  Bool_t fNormalized = kFALSE; // the parameters have been normalised
  Double_t fWidth = 0;         // width of the tracking region across the wires (m)
  Double_t fMaxslope = 0;      // largest slope: dx/dz, or widths per unit normalised z
  std::vector<Double_t> fZpos; // plane z ascending: m, or 0 to 1 when normalised
};

class PatternTree {
public:
  PatternTree(const TreeParam_t& param, UInt_t npatterns, UInt_t nlinks);
  virtual ~PatternTree() = default;
  PatternTree(const PatternTree&) = delete;
  PatternTree& operator=(const PatternTree&) = delete;

  Bool_t IsOK() const { return fParamOK; }
  Link* GetRoot() { return fLinks.empty() ? nullptr : &fLinks.front(); }
  UInt_t GetNlevels() const { return fParameters.maxdepth() + 1; }
  UInt_t GetNplanes() const { return fParameters.zpos().size(); }
  Double_t GetWidth() const { return fParameters.width(); }
  const TreeParam_t& GetParameters() const { return fParameters; }
  // patterns and links filled so far
  size_t GetNpatterns() const { return fNpat; }
  size_t GetNlinks() const { return fNlnk; }

  // "C": node count, "P": pictures, "L": one line per node; anything else nothing
  void Print(const char* option = "", std::ostream& os = std::cout);
  // writes the tree file; 0 or kError (3)
  Int_t Write(const char* filename);
  // always none: every projection generates its tree (see ReadTreeFile)
  static PatternTree* Read(const char* filename, const TreeParam_t& param);

  // copies the graph below root (reached through a root link of type 0) into
  // the arrays; the arrays must have been sized for exactly that graph
  NodeVisitor::ETreeOp Fill(Pattern* root);

  /// Copies a graph of shared patterns into the tree's flat arrays during a
  /// walk. Lives for one walk; fills but does not own the tree.
  class CopyPattern : public NodeVisitor {
  public:
    explicit CopyPattern(PatternTree* tree);
    ETreeOp operator()(const NodeDescriptor& nd) override;

  private:
    ETreeOp CopyNew(const NodeDescriptor& nd, Pattern* copied_parent);
    void AddChild(Pattern* parent, Pattern* child, Int_t type);
    ETreeOp OutOfRange() const;

    PatternTree* fTree;                       // tree being filled; not owned
    std::unordered_map<Pattern*, Int_t> fMap; // index in the tree of every copied source pattern
  };

private:
  TreeParam_t fParameters;        // normalised parameters
  Bool_t fParamOK = kFALSE;       // normalisation succeeded and the arrays are sized
  std::vector<Pattern> fPatterns; // every distinct pattern, in order of first visit
  std::vector<Link> fLinks;       // root link, then one child block per pattern
  std::vector<UShort_t> fBits;    // bins of all patterns, nplanes per pattern
  size_t fNpat = 0;               // patterns filled
  size_t fNlnk = 0;               // links filled
  size_t fNbit = 0;               // bins filled

  ClassDef(PatternTree, 0) // Precomputed template database
};

} // namespace Rindle

#endif
