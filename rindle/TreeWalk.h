#ifndef Rindle_TreeWalk_h
#define Rindle_TreeWalk_h

/// The one way of traversing a template tree: TreeWalk visits every node with a
/// NodeVisitor, handing it a NodeDescriptor (the node's absolute bins at its
/// depth). Also the two simple visitors CountPattern and PrintPattern.
/// Walkers and visitors own nothing of the tree.

#include "Pattern.h"
#include "Rtypes.h"
#include <cassert>
#include <iostream>

namespace Rindle {

/// A node as seen during a walk: its pattern placed at an absolute shift,
/// possibly mirrored, at a depth. A small value, copied into found-pattern records.
class NodeDescriptor {
public:
  NodeDescriptor(Link* ln, Pattern* p, UShort_t s, Bool_t m, UChar_t d)
    : link(ln), parent(p), shift(s), mirrored(m), depth(d)
  {
    assert(ln && ln->GetPattern());
  }
  virtual ~NodeDescriptor() = default;

  // absolute bin of plane i at the node's depth (16-bit arithmetic)
  UShort_t operator[](UInt_t i) const
  {
    const Pattern& pat = *link->GetPattern();
    assert(i<pat.GetNbits());
    if (i == 0)
      return shift;
    return mirrored ? UShort_t(shift - pat[i]) : UShort_t(shift + pat[i]);
  }
  UShort_t Start() const { return shift; }
  UShort_t End() const;
  // plane by plane from plane 0, the smaller bin first; inline, as the set of
  // found patterns orders by it
  bool operator<(const NodeDescriptor& rhs) const
  {
    const UInt_t n = link->GetPattern()->GetNbits();
    for (UInt_t i = 0; i < n; ++i) {
      const UShort_t a = (*this)[i], b = rhs[i];
      if (a != b)
        return a < b;
    }
    return false;
  }
  // same shift, mirror flag and pattern bins
  bool operator==(const NodeDescriptor& rhs) const;

  Link* link;      // link through which the node was reached; not owned
  Pattern* parent; // parent pattern, none for the root; not owned
  UShort_t shift;  // absolute bin of plane 0
  Bool_t mirrored; // bins counted downwards from shift
  UChar_t depth;   // depth of the node, 0 for the root

  ClassDef(NodeDescriptor, 0) // Full description of a pattern
};

/// The action applied to every node of a walk.
class NodeVisitor {
public:
  enum ETreeOp { kRecurse = 0, kRecurseUncond = 1, kSkipChildNodes = 2, kError = 3 };
  virtual ETreeOp operator()(const NodeDescriptor& nd) = 0;
  virtual ~NodeVisitor() = default;

protected:
  // for visitors that build trees out of flat arrays
  static void SetLinkPattern(Link* link, Pattern* pattern) { link->fPattern = pattern; }
  static void SetLinkType(Link* link, Int_t type) { link->fOp = type; }
  static void SetLinkNext(Link* link, Link* next) { link->fNext = next; }
  static void SetPatternChild(Pattern* pat, Link* link)
  {
    pat->fChild = link;
    pat->fDelChld = kFALSE;
  }
};

/// Recursive pre-order walk over a template tree, depth-first in child-list order:
/// the children of a node are visited in one loop and only nodes that are
/// descended into cost a recursion level. Trees are copied, printed and counted
/// with it; the per-event search visits the nodes in the same order over the
/// tree's link table (LinkTable).
class TreeWalk {
public:
  explicit TreeWalk(UInt_t nlevels = 0) : fNlevels(nlevels) {}
  virtual ~TreeWalk() = default;

  void SetNlevels(UInt_t n) { fNlevels = n; }
  NodeVisitor::ETreeOp operator()(Link* link, NodeVisitor& action, Pattern* parent = nullptr,
                                  UInt_t depth = 0, UInt_t shift = 0,
                                  Bool_t mirrored = kFALSE) const;
  /// The same walk with the visitor's own type: a visitor class declared
  /// final is called directly (and inlined); any other visitor behaves as
  /// with operator().
  template <class Visitor>
  NodeVisitor::ETreeOp Walk(Link* link, Visitor& action, Pattern* parent = nullptr,
                            UInt_t depth = 0, UInt_t shift = 0, Bool_t mirrored = kFALSE) const;

private:
  bool Descends(NodeVisitor::ETreeOp ret, UInt_t depth) const
  {
    return ret == NodeVisitor::kRecurseUncond ||
           (ret == NodeVisitor::kRecurse && depth + 1 < fNlevels);
  }
  // visits the children of pat, which lie at depth, and their subtrees; pat has children
  template <class Visitor>
  NodeVisitor::ETreeOp WalkChildren(Pattern* pat, Visitor& action, UInt_t depth,
                                    UInt_t parent_shift, Bool_t parent_mirrored) const;

  UInt_t fNlevels; // number of tree levels to visit

  ClassDef(TreeWalk, 0) // Generic traversal function for a PatternTree
};

template <class Visitor>
NodeVisitor::ETreeOp TreeWalk::Walk(Link* link, Visitor& action, Pattern* parent, UInt_t depth,
                                    UInt_t shift, Bool_t mirrored) const
{
  if (!link)
    return NodeVisitor::kError;
  NodeVisitor::ETreeOp ret =
    action(NodeDescriptor(link, parent, UShort_t(shift), mirrored, UChar_t(depth)));
  Pattern* pat = link->GetPattern();
  if (!Descends(ret, depth) || !pat->GetChild())
    return ret;
  return WalkChildren(pat, action, depth + 1, shift, mirrored);
}

// The result is that of the last child's walk: its visitor's result, or that of
// its own last child when it was descended into.
template <class Visitor>
NodeVisitor::ETreeOp TreeWalk::WalkChildren(Pattern* pat, Visitor& action, UInt_t depth,
                                            UInt_t parent_shift, Bool_t parent_mirrored) const
{
  const UInt_t first_shift = 2 * parent_shift;
  // one descriptor for all siblings, which share parent and depth
  NodeDescriptor nd(pat->GetChild(), pat, 0, kFALSE, UChar_t(depth));
  NodeVisitor::ETreeOp ret = NodeVisitor::kRecurse;
  for (Link* ln = pat->GetChild(); ln; ln = ln->Next()) {
    assert(ln && ln->GetPattern());
    // a mirrored child counts its shift bit the other way
    Bool_t m = parent_mirrored != (ln->Mirrored() != 0);
    UInt_t shift = first_shift + (UInt_t(ln->Shift()) ^ UInt_t(m));
    nd.link = ln;
    nd.shift = UShort_t(shift);
    nd.mirrored = m;
    ret = action(nd);
    Pattern* child = ln->GetPattern();
    if (Descends(ret, depth) && child->GetChild())
      ret = WalkChildren(child, action, depth + 1, shift, m);
    if (ret == NodeVisitor::kError)
      return ret;
  }
  return ret;
}

/// Counts the nodes of a walk.
class CountPattern : public NodeVisitor {
public:
  ETreeOp operator()(const NodeDescriptor&) override
  {
    ++fCount;
    return kRecurse;
  }
  ULong64_t GetCount() const { return fCount; }

private:
  ULong64_t fCount = 0; // nodes visited
};

/// Prints every node of a walk, as a picture of its bins or as one dump line.
class PrintPattern : public NodeVisitor {
public:
  explicit PrintPattern(std::ostream& ostr = std::cout, Bool_t dump = kFALSE)
    : os(ostr), fDump(dump)
  {
  }
  ETreeOp operator()(const NodeDescriptor& nd) override;
  ULong64_t GetCount() const { return fCount; }

private:
  void PrintDump(const NodeDescriptor& nd) const;
  void PrintPicture(const NodeDescriptor& nd) const;

  std::ostream& os;     // output stream; not owned
  ULong64_t fCount = 0; // nodes printed
  Bool_t fDump;         // one line per node instead of a picture
};

} // namespace Rindle

#endif
