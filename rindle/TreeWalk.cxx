/// Template tree walk and its simple visitors.

#include "TreeWalk.h"
#include <cassert>
#include <iomanip>

namespace Rindle {

UShort_t NodeDescriptor::End() const
{
  return (*this)[link->GetPattern()->GetNbits() - 1];
}

bool NodeDescriptor::operator==(const NodeDescriptor& rhs) const
{
  return shift == rhs.shift && mirrored == rhs.mirrored && *link->GetPattern() == *rhs.link->GetPattern();
}

NodeVisitor::ETreeOp TreeWalk::operator()(Link* link, NodeVisitor& action, Pattern* parent,
                                          UInt_t depth, UInt_t shift, Bool_t mirrored) const
{
  if (!link) return NodeVisitor::kError;
  NodeVisitor::ETreeOp ret = action(NodeDescriptor(link, parent, UShort_t(shift), mirrored, UChar_t(depth)));
  Pattern* pat = link->GetPattern();
  if (!Descends(ret, depth) || !pat->GetChild()) return ret;
  return WalkChildren(pat, action, depth + 1, shift, mirrored);
}

// The result is that of the last child's walk: its visitor's result, or that of
// its own last child when it was descended into.
NodeVisitor::ETreeOp TreeWalk::WalkChildren(Pattern* pat, NodeVisitor& action, UInt_t depth, UInt_t parent_shift,
                                            Bool_t parent_mirrored) const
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
    if (Descends(ret, depth) && child->GetChild()) ret = WalkChildren(child, action, depth + 1, shift, m);
    if (ret == NodeVisitor::kError) return ret;
  }
  return ret;
}

NodeVisitor::ETreeOp PrintPattern::operator()(const NodeDescriptor& nd)
{
  ++fCount;
  if (fDump)
    PrintDump(nd);
  else
    PrintPicture(nd);
  return kRecurse;
}

void PrintPattern::PrintDump(const NodeDescriptor& nd) const
{
  os << std::setw(2) << UInt_t(nd.depth);
  UInt_t n = nd.link->GetPattern()->GetNbits();
  for (UInt_t i = 0; i < n; ++i) os << " " << std::setw(5) << nd[i];
  os << std::endl;
}

void PrintPattern::PrintPicture(const NodeDescriptor& nd) const
{
  UInt_t n = nd.link->GetPattern()->GetNbits();
  UInt_t ncells = 1U << nd.depth;
  Int_t code = nd.link->Shift() + (nd.mirrored ? 2 : 0);
  for (UInt_t i = 0; i < n; ++i) {
    UInt_t bin = nd[i];
    os << UInt_t(nd.depth) << "-" << code << std::string(nd.depth, ' ') << " |";
    os << std::string(bin, '.') << "O";
    if (bin + 1 < ncells) os << std::string(ncells - bin - 1, '.');
    os << "|" << std::endl;
  }
  os << std::endl;
}

} // namespace Rindle
