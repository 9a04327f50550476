/// Template tree walk and its simple visitors.

#include "TreeWalk.h"
#include <cassert>
#include <iomanip>

namespace Rindle {

NodeDescriptor::NodeDescriptor(Link* ln, Pattern* p, UShort_t s, Bool_t m, UChar_t d)
  : link(ln), parent(p), shift(s), mirrored(m), depth(d)
{
  assert(ln && ln->GetPattern());
}

UShort_t NodeDescriptor::End() const
{
  return (*this)[link->GetPattern()->GetNbits() - 1];
}

bool NodeDescriptor::operator<(const NodeDescriptor& rhs) const
{
  UInt_t n = link->GetPattern()->GetNbits();
  for (UInt_t i = 0; i < n; ++i) {
    UShort_t a = (*this)[i], b = rhs[i];
    if (a != b) return a < b;
  }
  return false;
}

bool NodeDescriptor::operator==(const NodeDescriptor& rhs) const
{
  return shift == rhs.shift && mirrored == rhs.mirrored && *link->GetPattern() == *rhs.link->GetPattern();
}

NodeVisitor::ETreeOp TreeWalk::operator()(Link* link, NodeVisitor& action, Pattern* parent,
                                          UInt_t depth, UInt_t shift, Bool_t mirrored) const
{
  if (!link) return NodeVisitor::kError;
  NodeDescriptor nd(link, parent, UShort_t(shift), mirrored, UChar_t(depth));
  NodeVisitor::ETreeOp ret = action(nd);
  bool descend = ret == NodeVisitor::kRecurseUncond || (ret == NodeVisitor::kRecurse && depth + 1 < fNlevels);
  Pattern* pat = link->GetPattern();
  if (!descend || !pat->GetChild()) return ret;
  for (Link* ln = pat->GetChild(); ln; ln = ln->Next()) {
    // a mirrored child counts its shift bit the other way
    Bool_t m = mirrored != (ln->Mirrored() != 0);
    UInt_t childShift = 2 * shift + (UInt_t(ln->Shift()) ^ UInt_t(m));
    ret = (*this)(ln, action, pat, depth + 1, childShift, m);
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
