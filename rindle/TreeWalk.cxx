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
  // The link type and the depth take no part in the comparison, and patterns are compared through
  // their own operator== rather than by address.
  return shift == rhs.shift && mirrored == rhs.mirrored &&
         *link->GetPattern() == *rhs.link->GetPattern();
}

NodeVisitor::ETreeOp TreeWalk::operator()(Link* link, NodeVisitor& action, Pattern* parent,
                                          UInt_t depth, UInt_t shift, Bool_t mirrored) const
{
  return Walk(link, action, parent, depth, shift, mirrored);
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
  for (UInt_t i = 0; i < n; ++i)
    os << " " << std::setw(5) << nd[i];
  os << std::endl;
}

void PrintPattern::PrintPicture(const NodeDescriptor& nd) const
{
  UInt_t n = nd.link->GetPattern()->GetNbits();
  // The number of bins doubles with each level: depth 3 gives 8 cells per row.
  UInt_t ncells = 1U << nd.depth;
  // Adds 2 to the link's shift when the node is mirrored, so shift 1 prints as 1 or 3.
  Int_t code = nd.link->Shift() + (nd.mirrored ? 2 : 0);
  for (UInt_t i = 0; i < n; ++i) {
    UInt_t bin = nd[i];
    os << UInt_t(nd.depth) << "-" << code << std::string(nd.depth, ' ') << " |";
    os << std::string(bin, '.') << "O";
    // The numbers are unsigned, so without this test a bin past the last cell would wrap to a huge
    // count. Bin 2 of 4 prints as "..O.".
    if (bin + 1 < ncells)
      os << std::string(ncells - bin - 1, '.');
    os << "|" << std::endl;
  }
  os << std::endl;
}

} // namespace Rindle
