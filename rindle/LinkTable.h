#ifndef Rindle_LinkTable_h
#define Rindle_LinkTable_h

/// The links of a pattern tree laid out for the per-event tree search: one record per link
/// of the tree, in the tree's own link order, saying where the child's child
/// block starts and, plane by plane, which of the two finer bins under its
/// parent's bin the child's bin is. A node's bins then follow from its
/// parent's with a shift and an or, and a node test needs neither the
/// pattern's bins nor its width. Built once from a tree, whose links it
/// refers to without owning them; owned by the projection.

#include "Hitpattern.h"
#include "Pattern.h"
#include "Rtypes.h"
#include "TreeWalk.h"
#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

namespace Rindle {

class PatternTree;

class LinkTable {
public:
  /// A link of the tree as the search reads it.
  struct Child {
    UInt_t first;    // index of the child's first own link
    UShort_t count;  // links of the child's own child block
    UShort_t upper;  // bit i: the child's bin in plane i is the upper of the two
                     // under its parent's, seen from an unmirrored parent
    Bool_t mirrored; // the link mirrors the child
  };

  // a tree whose links do not all refine their parents' bins (never one the
  // generator makes) gives a table that is not OK, which the projection
  // refuses: the table is its only search
  explicit LinkTable(PatternTree& tree);
  virtual ~LinkTable() = default;

  Bool_t IsOK() const { return fOK; }
  UInt_t GetNplanes() const { return fNplanes; }
  // the root link, index 0
  const Child& GetRoot() const { return fChildren.front(); }
  const Child& GetChild(UInt_t k) const { return fChildren[k]; }
  // the tree's link of record k; not owned
  Link* GetLink(UInt_t k) const { return fLinks + k; }

  /// The tree search over an event's hit pattern of N planes (N = 0: any
  /// number), visiting the nodes in the order of TreeWalk and testing each as
  /// the search's visitor does: a node whose planes with set bins (its match
  /// value, bit i for plane i) are not allowed is cut with its subtree, where
  /// allowed[p / 64] bit p % 64 allows match value p; an allowed node above
  /// the deepest of the hit pattern's levels is descended into, and one at
  /// the deepest is handed to record(node, (match value, planes set)), whose
  /// kError stops the walk. Adds the nodes tested to ntest and returns what
  /// the walk of TreeWalk would. The table must be OK and the hit pattern
  /// made for the same tree.
  template <UInt_t N, class Record>
  NodeVisitor::ETreeOp Search(const Hitpattern& hitpat, const ULong64_t* allowed, Record& record,
                              UInt_t& ntest) const;

private:
  /// What one search reads and counts, handed down the recursion.
  template <class Record>
  struct Search_t {
    const UChar_t* image[16]; // each plane's image; not owned
    const ULong64_t* allowed; // allowed match values; not owned
    Record& record;           // not owned
    UInt_t ntest;             // nodes tested
    UInt_t deepest;           // depth of the deepest level searched
  };

  Bool_t Build(PatternTree& tree);
  template <UInt_t N, class Record>
  NodeVisitor::ETreeOp SearchChildren(Search_t<Record>& search, UInt_t parent, const UInt_t* pos,
                                      Bool_t mirrored, UInt_t depth) const;

  std::vector<Child> fChildren; // one per link of the tree, in its link order
  Link* fLinks = nullptr;       // the tree's links; not owned
  UInt_t fNplanes = 0;          // planes of every pattern
  Bool_t fOK = kFALSE;          // every link refines its parent and the table is complete

  ClassDef(LinkTable, 0) // Links of a pattern tree laid out for the tree search
};

template <UInt_t N, class Record>
NodeVisitor::ETreeOp LinkTable::Search(const Hitpattern& hitpat, const ULong64_t* allowed,
                                       Record& record, UInt_t& ntest) const
{
  assert(fOK && hitpat.GetNplanes() == fNplanes && (N == 0 || N == fNplanes));
  const UInt_t nlevels = hitpat.GetNlevels();
  ++ntest;
  const NodeDescriptor root(fLinks, nullptr, 0, kFALSE, 0);
  const std::pair<UInt_t, UInt_t> match = hitpat.ContainsPatternOf<N>(root);
  if (!((allowed[match.first >> 6] >> (match.first & 63)) & 1))
    return NodeVisitor::kSkipChildNodes;
  if (nlevels <= 1)
    return record(root, match);
  if (GetRoot().count == 0)
    return NodeVisitor::kRecurse;
  Search_t<Record> search{{}, allowed, record, 0, nlevels - 1};
  for (UInt_t i = 0; i < fNplanes; ++i)
    search.image[i] = hitpat.GetImage(i);
  // the root's bin is image bit 1 in every plane
  UInt_t pos[16];
  std::fill(pos, pos + fNplanes, 1U);
  const NodeVisitor::ETreeOp ret = SearchChildren<N>(search, 0, pos, kFALSE, 1);
  ntest += search.ntest;
  return ret;
}

// The children of link parent, at depth, whose node is mirrored or not and
// lies at image bit pos[i] in plane i (2^(depth-1) + its bin). The two bins
// under it are bits 2 pos[i] and 2 pos[i] + 1, in one byte; a child's bit is
// the upper one where its link says so, the other way round under a mirrored
// parent.
template <UInt_t N, class Record>
NodeVisitor::ETreeOp LinkTable::SearchChildren(Search_t<Record>& search, UInt_t parent,
                                               const UInt_t* pos, Bool_t mirrored,
                                               UInt_t depth) const
{
  const UInt_t nplanes = N ? N : fNplanes;
  UInt_t lower = 0, upper = 0;
#pragma GCC unroll 16
  for (UInt_t i = 0; i < nplanes; ++i) {
    const UInt_t bit = pos[i] << 1;
    const UInt_t two = UInt_t(search.image[i][bit >> 3]) >> (bit & 7);
    lower |= (two & 1U) << i;
    upper |= ((two >> 1) & 1U) << i;
  }
  const UInt_t flip = mirrored ? ~0U : 0U;
  if (mirrored)
    std::swap(lower, upper);
  const Child& from = fChildren[parent];
  search.ntest += from.count;
  NodeVisitor::ETreeOp ret = NodeVisitor::kRecurse;
  UInt_t child_pos[16];
  for (UInt_t k = from.first, end = from.first + from.count; k < end; ++k) {
    const Child& c = fChildren[k];
    const UInt_t match = (upper & c.upper) | (lower & ~UInt_t(c.upper));
    if (!((search.allowed[match >> 6] >> (match & 63)) & 1)) {
      ret = NodeVisitor::kSkipChildNodes;
      continue;
    }
    const Bool_t m = mirrored != c.mirrored;
    const UInt_t halves = c.upper ^ flip;
    if (depth < search.deepest) {
      ret = NodeVisitor::kRecurse;
      if (c.count == 0)
        continue;
#pragma GCC unroll 16
      for (UInt_t i = 0; i < nplanes; ++i)
        child_pos[i] = pos[i] << 1 | ((halves >> i) & 1U);
      ret = SearchChildren<N>(search, k, child_pos, m, depth + 1);
    } else {
      const UShort_t shift = UShort_t((pos[0] << 1 | (halves & 1U)) - (1U << depth));
      const NodeDescriptor nd(fLinks + k, fLinks[parent].GetPattern(), shift, m, UChar_t(depth));
      ret = search.record(nd, std::pair<UInt_t, UInt_t>(match, UInt_t(__builtin_popcount(match))));
    }
    if (ret == NodeVisitor::kError) {
      // the nodes after the one that stopped the walk were not tested
      search.ntest -= end - k - 1;
      return ret;
    }
  }
  return ret;
}

} // namespace Rindle

#endif
