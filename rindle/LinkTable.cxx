/// The pattern tree laid out for the per-event tree search.

#include "LinkTable.h"
#include "Pattern.h"
#include "PatternTree.h"
#include <cassert>
#include <limits>

namespace Rindle {

LinkTable::LinkTable(PatternTree& tree)
{
  fOK = Build(tree);
}

// A child's bin in plane i, seen from an unmirrored parent, is
// 2 * parent bin + delta: the walk places the child at 2 * parent shift +
// (shift bit ^ mirrored) and counts its bins downwards when it is mirrored.
// Under a mirrored parent the same link gives 1 - delta, so one bit per plane
// describes the link under either parent.
Bool_t LinkTable::Build(PatternTree& tree)
{
  Link* links = tree.GetRoot();
  const size_t nlinks = tree.GetNlinks();
  fNplanes = tree.GetNplanes();
  if (!links || nlinks == 0 || nlinks > std::numeric_limits<UInt_t>::max() || fNplanes > 16)
    return kFALSE;
  fLinks = links;
  // the root is tested at depth 0, whose single bin every plane must name
  const Pattern* root = links->GetPattern();
  if (root->GetNbits() != fNplanes)
    return kFALSE;
  for (UInt_t i = 0; i < fNplanes; ++i)
    if ((*root)[i] != 0)
      return kFALSE;

  fChildren.assign(nlinks, Child{0, 0, 0, kFALSE});
  std::vector<Bool_t> described(nlinks, kFALSE);
  for (size_t k = 0; k < nlinks; ++k) {
    const Link& ln = links[k];
    const Pattern* pat = ln.GetPattern();
    if (!pat || pat->GetNbits() != fNplanes)
      return kFALSE;
    Child& rec = fChildren[k];
    rec.mirrored = ln.Mirrored() != 0;
    const Link* block = pat->GetChild();
    if (!block)
      continue;
    if (block < links || block >= links + nlinks)
      return kFALSE;
    rec.first = UInt_t(block - links);
    // the child block must be the contiguous run the search steps through
    size_t count = 0;
    for (const Link* c = block; c; c = c->Next(), ++count) {
      if (rec.first + count >= nlinks || c != links + rec.first + count)
        return kFALSE;
    }
    if (count > std::numeric_limits<UShort_t>::max())
      return kFALSE;
    rec.count = UShort_t(count);
    // a pattern shared by several parents has its block described once
    if (described[rec.first])
      continue;
    described[rec.first] = kTRUE;
    for (size_t j = rec.first; j < rec.first + count; ++j) {
      const Link& cl = links[j];
      const Pattern* child = cl.GetPattern();
      if (!child || child->GetNbits() != fNplanes)
        return kFALSE;
      const Int_t first_bin = cl.Shift() ^ cl.Mirrored();
      UInt_t upper = 0;
      for (UInt_t i = 0; i < fNplanes; ++i) {
        const Int_t bin = cl.Mirrored() ? first_bin - (*child)[i] : first_bin + (*child)[i];
        const Int_t delta = bin - 2 * Int_t((*pat)[i]);
        if (delta != 0 && delta != 1)
          return kFALSE;
        upper |= UInt_t(delta) << i;
      }
      fChildren[j].upper = UShort_t(upper);
    }
  }
  return kTRUE;
}

} // namespace Rindle
