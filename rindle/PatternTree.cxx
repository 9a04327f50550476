/// The flat template database and its parameters.

#include "PatternTree.h"
#include "TreeFile.h"
#include "TError.h"
#include <cassert>
#include <cmath>
#include <new>

namespace Rindle {

// Checks the parameters first and sets fNormalized only at the very end, so a rejected set never
// counts as normalised. The width stays in metres; only the plane positions and the slope limit
// are rescaled.
Int_t TreeParam_t::Normalize()
{
  static const char* const here = "TreeParam_t::Normalize";
  // A second pass would divide the slope limit by the width again.
  if (fNormalized)
    return 0;
  if (fMaxdepth > 15) {
    ::Error(here, "Illegal maxdepth = %u. Must be < 16", fMaxdepth);
    return -1;
  }
  // written so that a width that is not a number fails too
  if (!(fWidth >= 0.01)) {
    ::Error(here, "Illegal detector width %lf. Must be >= 0.01.", fWidth);
    return -2;
  }
  if (fZpos.size() < 3 || fZpos.size() > 16) {
    ::Error(here, "Illegal number of planes = %u. Must be between 3-16.", UInt_t(fZpos.size()));
    return -3;
  }
  if (std::isnan(fMaxslope)) {
    ::Error(here, "Illegal maxslope %lf. Must be a number.", fMaxslope);
    return -5;
  }
  fMaxslope = std::fabs(fMaxslope);
  for (UInt_t i = 1; i < fZpos.size(); ++i) {
    // The negated comparison also rejects a position that is not a number, besides equal and
    // descending ones.
    if (!(fZpos[i - 1] + 0.001 <= fZpos[i])) {
      ::Error(
        here,
        "Array of z-positions not sorted or planes not spaced by at least 0.001 at index = %u.", i);
      return -4;
    }
  }
  // Both values are copies because the loop overwrites the elements they come from.
  Double_t z0 = fZpos.front(), dz = fZpos.back() - z0;
  for (Double_t& z : fZpos)
    z = (z - z0) / dz;
  fZpos.front() = 0;
  fZpos.back() = 1;
  // From dx/dz to widths over the full plane span: planes from 0 to 2 m, width 0.5 m and limit 0.1
  // give 0.1 * 2 / 0.5 = 0.4.
  fMaxslope *= dz / fWidth;
  fNormalized = kTRUE;
  return 0;
}

PatternTree::PatternTree(const TreeParam_t& param, UInt_t npatterns, UInt_t nlinks)
  : fParameters(param)
{
  // On failure the arrays stay empty, so GetRoot() returns null and IsOK() false.
  if (fParameters.Normalize() != 0)
    return;
  try {
    // The arrays get their final size here: Fill stores pointers to their elements, which a later
    // reallocation would leave dangling.
    fPatterns.resize(npatterns);
    fLinks.resize(nlinks);
    fBits.resize(size_t(npatterns) * GetNplanes());
  } catch (const std::bad_alloc&) {
    ::Error("PatternTree::PatternTree",
            "Out of memory trying to create %u patterns, %u links. Tree not created.", npatterns,
            nlinks);
    throw;
  }
  fParamOK = kTRUE;
}

void PatternTree::Print(const char* option, std::ostream& os)
{
  char c = option ? *option : 0;
  TreeWalk walk(GetNlevels());
  if (c == 'C') {
    CountPattern count;
    walk(GetRoot(), count);
    os << "Total pattern count = " << count.GetCount() << std::endl;
  } else if (c == 'P' || c == 'L') {
    PrintPattern print(os, c == 'L');
    walk(GetRoot(), print);
  }
}

Int_t PatternTree::Write(const char* filename)
{
  size_t index_size = 4;
  // The size follows the pattern count: 255 patterns give 1 byte, 256 give 2 and 65536 give 4.
  if (fNpat < 256)
    index_size = 1;
  else if (fNpat <= 65535)
    index_size = 2;
  WritePattern writer(filename, index_size);
  TreeWalk walk(GetNlevels());
  bool walked = walk(GetRoot(), writer) != NodeVisitor::kError;
  // the last bytes reach the disk only when the file is closed
  bool closed = writer.Close();
  return walked && closed ? 0 : Int_t(NodeVisitor::kError);
}

PatternTree* PatternTree::Read(const char* /*filename*/, const TreeParam_t& /*param*/)
{
  return nullptr;
}

NodeVisitor::ETreeOp PatternTree::Fill(Pattern* root)
{
  Link rootlink(root, nullptr, 0);
  CopyPattern copy(this);
  return TreeWalk(GetNlevels())(&rootlink, copy);
}

PatternTree::CopyPattern::CopyPattern(PatternTree* tree) : fTree(tree)
{
  assert(fTree);
}

// A parent must be copied before its children, since its copy is looked up in fMap. Descending
// again into a shared pattern would add its children twice and overrun its child block.
NodeVisitor::ETreeOp PatternTree::CopyPattern::operator()(const NodeDescriptor& nd)
{
  Pattern* copied_parent = nullptr;
  if (nd.parent) {
    auto idx = fMap.find(nd.parent);
    assert(idx != fMap.end());
    copied_parent = &fTree->fPatterns[idx->second];
  }
  Pattern* node = nd.link->GetPattern();
  auto found = fMap.find(node);
  if (found == fMap.end())
    return CopyNew(nd, copied_parent);
  // shared subtree: copied once, linked from every further parent
  AddChild(copied_parent, &fTree->fPatterns[found->second], nd.link->Type());
  return kSkipChildNodes;
}

// Reserves one contiguous block for the whole child list; later visits fill it. A root with two
// children takes link 0 for itself and links 1 and 2 for them, so the next pattern's block starts
// at link 3.
NodeVisitor::ETreeOp PatternTree::CopyPattern::CopyNew(const NodeDescriptor& nd,
                                                       Pattern* copied_parent)
{
  PatternTree& t = *fTree;
  Pattern* node = nd.link->GetPattern();
  Int_t np = fMap.size();
  UInt_t nchildren = node->GetNchildren();
  UInt_t nplanes = node->GetNbits();
  bool root = !copied_parent;
  // Tested before anything is changed; the root needs one link more, for the root link.
  if (t.fNpat >= t.fPatterns.size() || t.fNbit + nplanes > t.fBits.size() ||
      t.fNlnk + nchildren + (root ? 1 : 0) > t.fLinks.size())
    return OutOfRange();
  fMap[node] = np;
  assert(fTree->fNpat == size_t(np));
  Pattern& copy = t.fPatterns[t.fNpat];
  copy = *node;
  copy.SetBitloc(&t.fBits[t.fNbit]);
  if (root) {
    assert(fTree->fNlnk == 0);
    t.fLinks[0] = Link(&copy, nullptr, nd.link->Type());
    t.fNlnk = 1;
  } else {
    AddChild(copied_parent, &copy, nd.link->Type());
  }
  if (nchildren > 0) {
    Link* block = &t.fLinks[t.fNlnk];
    for (UInt_t i = 0; i + 1 < nchildren; ++i)
      SetLinkNext(&block[i], &block[i + 1]);
    SetLinkNext(&block[nchildren - 1], nullptr);
    SetPatternChild(&copy, block);
  }
  // The counters advance last because the steps above use them as the start of the free space.
  ++t.fNpat;
  t.fNlnk += nchildren;
  t.fNbit += nplanes;
  return kRecurseUncond;
}

NodeVisitor::ETreeOp PatternTree::CopyPattern::OutOfRange() const
{
  ::Error(
    "Rindle::CopyPattern",
    "Array index out of range at %u %u %u (internal logic error). Tree not copied. Call expert.",
    UInt_t(fTree->fNpat), UInt_t(fTree->fNlnk), UInt_t(fTree->fNbit));
  return kError;
}

// Fills the first link of the parent's reserved block that has no pattern yet, so children keep
// the order of the calls and nothing is allocated.
void PatternTree::CopyPattern::AddChild(Pattern* parent, Pattern* child, Int_t type)
{
  Link* ln = parent->GetChild();
  if (!ln)
    return;
  while (ln && ln->GetPattern()) {
    // One child may appear twice under a parent, but only with different link types.
    assert(ln->GetPattern() != child or ln->Type() != type);
    ln = ln->Next();
  }
  assert(ln);
  SetLinkPattern(ln, child);
  SetLinkType(ln, type);
}

} // namespace Rindle
