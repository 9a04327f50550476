/// Template tree generator.

#include "PatternGenerator.h"
#include "TError.h"
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace Rindle {

namespace {

/// Enumerates the candidate children of one parent: every refinement of the
/// parent's bins (each plane's bin splits in two), normalised to bin 0 in plane 0
/// and the largest bin in the last plane, with the link type that undoes it.
class ChildIter {
public:
  explicit ChildIter(const Pattern& parent)
    : fParent(parent.GetBits(), parent.GetBits() + parent.GetNbits()), fChild(parent.GetNbits()),
      fCount(1 << parent.GetNbits())
  {
    ++*this;
  }
  ChildIter& operator++()
  {
    while (--fCount >= 0 && !MakeCandidate()) {
    }
    return *this;
  }
  explicit operator bool() const { return fCount >= 0; }
  const Pattern& operator*() const { return fChild; }
  Int_t type() const { return fType; }

private:
  bool MakeCandidate();

  std::vector<UShort_t> fParent; // parent bins
  Pattern fChild;                // current candidate
  Int_t fCount;                  // plane i takes bit i as its sub-bin; -1 at the end
  Int_t fType = 0;               // link type of the current candidate
};

bool ChildIter::MakeCandidate()
{
  const UInt_t n = fParent.size();
  Int_t raw[16] = {};
  Int_t lo = std::numeric_limits<Int_t>::max(), hi = std::numeric_limits<Int_t>::min();
  for (UInt_t i = 0; i < n; ++i) {
    raw[i] = 2 * fParent[i] + ((fCount >> i) & 1);
    lo = std::min(lo, raw[i]);
    hi = std::max(hi, raw[i]);
  }
  // the first and the last plane must hold the extreme bins
  if (std::abs(raw[n - 1] - raw[0]) < hi - lo)
    return false;
  fType = 0;
  Int_t off = 0;
  if (lo >= 1) {
    off = 1;
    fType = 1;
  }
  Int_t width = raw[n - 1] - raw[0];
  for (UInt_t i = 0; i < n; ++i) {
    Int_t b = raw[i] - off;
    fChild[i] = UShort_t(width < 0 ? -width - b : b);
  }
  if (width < 0)
    fType += 2;
  return true;
}

// Physical memory of this machine (bytes); the hash table is refused beyond it
// rather than committed page by page until the system gives out.
ULong64_t PhysicalMemory()
{
  long pages = sysconf(_SC_PHYS_PAGES), pagesize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pagesize <= 0)
    return std::numeric_limits<ULong64_t>::max();
  return ULong64_t(pages) * ULong64_t(pagesize);
}

ULong64_t DepthNodeKey(UInt_t slot, UChar_t cls)
{
  return (ULong64_t(slot) << 8) | cls;
}

} // namespace

PatternGenerator::~PatternGenerator()
{
  DeleteTree();
}

template <class F>
void PatternGenerator::ForEachNode(F f) const
{
  auto extra = fDepthNodes.begin();
  for (UInt_t slot = 0; slot < fHashTable.size(); ++slot) {
    if (fHashTable[slot].fPattern)
      f(fHashTable[slot]);
    for (; extra != fDepthNodes.end() && (extra->first >> 8) == slot; ++extra)
      f(extra->second);
  }
}

void PatternGenerator::DeleteTree()
{
  ForEachNode([](const HashNode& node) { delete node.fPattern; });
  fHashTable.clear();
  fHashTable.shrink_to_fit();
  fDepthNodes.clear();
  ClearStatistics();
}

PatternTree* PatternGenerator::Generate(TreeParam_t parameters)
{
  if (parameters.Normalize() != 0)
    return nullptr;
  DeleteTree();
  Setup(parameters);
  std::clock_t start = std::clock();
  auto root = std::make_unique<Pattern>(fNplanes);
  HashNode* rootnode = AddHash(root.get(), NodeClass(*root, 0));
  Pattern* rootpat = root.release();
  MakeChildNodes(rootnode, 1);
  std::clock_t stop = std::clock();
  CalcStatistics();
  fStats.BuildTime = Double_t(stop - start) / CLOCKS_PER_SEC;
  Print("", std::cout);
  return MakeTree(parameters, rootpat);
}

void PatternGenerator::Setup(const TreeParam_t& param)
{
  fNlevels = param.maxdepth() + 1;
  fZ = param.zpos();
  fNplanes = fZ.size();
  fMaxSlope = param.maxslope();
  fInvDz.assign(fNplanes * fNplanes, 0);
  for (UInt_t i = 0; i < fNplanes; ++i)
    for (UInt_t j = i + 1; j < fNplanes; ++j)
      fInvDz[i * fNplanes + j] = 1 / (fZ[j] - fZ[i]);
}

PatternTree* PatternGenerator::MakeTree(const TreeParam_t& param, Pattern* root)
{
  std::unique_ptr<PatternTree> tree;
  try {
    tree = std::make_unique<PatternTree>(param, fStats.nPatterns, fStats.nLinks);
  } catch (const std::bad_alloc&) {
    return nullptr; // reported by the tree
  }
  std::cout << "Filling tree..." << std::flush;
  NodeVisitor::ETreeOp ret = NodeVisitor::kError;
  try {
    ret = tree->Fill(root);
  } catch (const std::bad_alloc&) {
    std::cout << std::endl;
    ::Error("PatternGenerator::Generate",
            "Out of memory filling PatternTree of %u patterns. Tree not created.",
            fStats.nPatterns);
    return nullptr;
  }
  std::cout << "done" << std::endl;
  if (ret == NodeVisitor::kError) {
    ::Error("PatternGenerator::Generate", "Unable to create PatternTree structure");
    return nullptr;
  }
  return tree.release();
}

PatternTree* PatternGenerator::Generate(UInt_t maxdepth, Double_t detector_width, const char* zpos,
                                        Double_t maxslope)
{
  std::vector<Double_t> z;
  std::string list = zpos ? zpos : "";
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = std::min(list.find(',', begin), list.size());
    std::string item = list.substr(begin, end - begin);
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (!item.empty()) {
      Double_t v = 0;
      auto res = std::from_chars(item.data(), item.data() + item.size(), v);
      if (res.ec != std::errc() || res.ptr != item.data() + item.size()) {
        ::Error("PatternGenerator::Generate", "Invalid z position \"%s\" in zpos \"%s\"",
                item.c_str(), list.c_str());
        return nullptr;
      }
      z.push_back(v);
    }
    begin = end + 1;
  }
  return Generate(TreeParam_t(maxdepth, detector_width, maxslope, z));
}

PatternGenerator::HashNode* PatternGenerator::AddHash(Pattern* pat, UChar_t cls)
{
  assert(pat);
  if (fHashTable.empty()) {
    ULong64_t nslots = ULong64_t(1) << (fNlevels - 1 + fNplanes - 2);
    if (nslots * sizeof(HashNode) > PhysicalMemory()) {
      ::Error("PatternGenerator::AddHash",
              "Hash table of %llu slots for %u levels and %u planes exceeds "
              "the memory of this machine.",
              nslots, fNlevels, fNplanes);
      throw std::bad_alloc();
    }
    fHashTable.resize(nslots);
  }
  HashNode& h = fHashTable[Hash(*pat)];
  assert(h.fPattern == 0);
  h.fPattern = pat;
  h.fClass = cls;
  return &h;
}

PatternGenerator::HashNode* PatternGenerator::AddVariant(const Pattern& pat, UInt_t slot,
                                                         UChar_t cls)
{
  auto owned = std::make_unique<Pattern>(pat);
  HashNode& h = fDepthNodes[DepthNodeKey(slot, cls)];
  h.fPattern = owned.release();
  h.fClass = cls;
  return &h;
}

PatternGenerator::HashNode* PatternGenerator::FindNode(UInt_t slot, UChar_t cls)
{
  HashNode& h = fHashTable[slot];
  if (h.fPattern && h.fClass == cls)
    return &h;
  auto it = fDepthNodes.find(DepthNodeKey(slot, cls));
  return it == fDepthNodes.end() ? nullptr : &it->second;
}

// depth is the depth of the children to be made; the node sits at depth - 1
void PatternGenerator::MakeChildNodes(HashNode* node, UInt_t depth)
{
  if (depth > 0)
    node->UsedAtDepth(depth - 1);
  if (depth >= fNlevels)
    return;
  Pattern* parent = node->fPattern;
  assert(parent);
  bool free_parent = node->fClass == kFree;
  if (!parent->GetChild())
    ListChildren(parent, depth, free_parent);
  if (depth + 1 >= fNlevels)
    return; // the children are leaves
  for (Link* ln = parent->GetChild(); ln; ln = ln->Next()) {
    const Pattern& child = *ln->GetPattern();
    UChar_t cls = free_parent ? kFree : UChar_t(NodeClass(child, depth));
    HashNode* rec = FindNode(Hash(child), cls);
    assert(rec && rec->fPattern == &child);
    // expanded before only at a greater depth: its subtree must reach deeper now
    if (!child.GetChild() || depth < rec->fMinDepth)
      MakeChildNodes(rec, depth + 1);
  }
}

void PatternGenerator::ListChildren(Pattern* parent, UInt_t depth, bool free_parent)
{
  for (ChildIter it(*parent); it; ++it) {
    Pattern* child = ChildFor(*it, depth, free_parent);
    if (child)
      parent->AddChild(child, it.type());
  }
}

// The node to link for a candidate child at this depth, or none. A free
// parent's candidates are all within the slope limit and get free nodes, since
// the parent's child list is reused at every depth where it is free.
Pattern* PatternGenerator::ChildFor(const Pattern& cand, UInt_t depth, bool free_parent)
{
  UInt_t slot = Hash(cand);
  HashNode& h = fHashTable[slot];
  if (!h.fPattern) {
    if (!LineTest(cand))
      return nullptr;
    Int_t cls = free_parent ? kFree : NodeClass(cand, depth);
    if (cls < 0)
      return nullptr;
    return AddHash(new Pattern(cand), UChar_t(cls))->fPattern;
  }
  if (!Find(cand))
    return nullptr; // a different pattern: cand is no straight line
  Int_t cls = free_parent ? kFree : NodeClass(cand, depth);
  if (cls < 0)
    return nullptr;
  if (!free_parent && depth + 1 == fNlevels)
    return h.fPattern;
  HashNode* rec = FindNode(slot, UChar_t(cls));
  if (!rec)
    rec = AddVariant(cand, slot, UChar_t(cls));
  return rec->fPattern;
}

PatternGenerator::HashNode* PatternGenerator::Find(const Pattern& pat)
{
  HashNode& h = fHashTable[Hash(pat)];
  if (!h.fPattern)
    return nullptr;
  if (*h.fPattern == pat)
    return &h;
  // The hash is perfect for the patterns LineTest accepts (both decide with
  // the same bin margin), so a slot never holds a different straight line.
  assert(LineTest(pat) == false);
  return nullptr;
}

// Perfect for straight-line patterns: the last bin and, for every inner plane,
// whether its bin lies above the line from the origin to the last plane's bin.
// A line that LineTest accepts keeps kLineMargin from every bin edge, so it
// runs more than kLineMargin above that reference line and below it plus one
// bin: of the two bins it can cross on an inner plane, one lies at least
// 2 kLineMargin below the reference value and the other above it. Rounding
// (about 1e-16 of the bin number) cannot flip that bit.
UInt_t PatternGenerator::Hash(const Pattern& pat) const
{
  const UInt_t n = fNplanes;
  const Double_t last = pat[n - 1];
  UInt_t hash = UInt_t(pat[n - 1]) << (n - 2);
  for (UInt_t i = n - 2; i >= 1; --i)
    if (fZ[n - 1] * pat[i] - last * fZ[i] > 0)
      hash += 1U << (i - 1);
  return hash;
}

// Eliminating the intercept from b[i] + e < a + m z[i] < b[i] + 1 - e leaves,
// for every pair of planes i < j,
//   (b[j]-b[i]-1+2e)/(z[j]-z[i]) < m < (b[j]-b[i]+1-2e)/(z[j]-z[i]).
std::pair<Double_t, Double_t> PatternGenerator::SlopeRange(const Pattern& pat,
                                                           Double_t margin) const
{
  Double_t lo = -std::numeric_limits<Double_t>::infinity(), hi = -lo;
  const Double_t shrink = 1 - 2 * margin;
  for (UInt_t i = 0; i < fNplanes; ++i) {
    for (UInt_t j = i + 1; j < fNplanes; ++j) {
      Double_t d = Double_t(pat[j]) - Double_t(pat[i]), inv = fInvDz[i * fNplanes + j];
      lo = std::max(lo, (d - shrink) * inv);
      hi = std::min(hi, (d + shrink) * inv);
    }
  }
  return {lo, hi};
}

// A straight-line pattern is one that lines of positive measure cross through
// the bins' interiors; a pattern reached only through bin corners is none.
// Layouts with plane positions at round fractions put corners of different
// planes exactly on one line, where a test in plain double precision decides
// by rounding. The margin (in bins) is far above rounding and far below the
// narrowest real pattern of any sensible layout.
Bool_t PatternGenerator::LineTest(const Pattern& pat) const
{
  auto range = SlopeRange(pat, kLineMargin);
  return range.first < range.second;
}

// The slope limit holds for the closed bins: a pattern is admissible when a
// line through its bins, edges included, is within the limit. Ties at the
// limit (round-fraction layouts) are decided with a relative tolerance, not
// by rounding.
Int_t PatternGenerator::NodeClass(const Pattern& pat, UInt_t depth) const
{
  auto range = SlopeRange(pat, 0);
  const Double_t limit = std::ldexp(fMaxSlope, depth); // slope limit in bins of this depth
  const Double_t tol = kSlopeTolerance * (1 + limit);
  if (range.first > limit + tol || range.second < -limit - tol)
    return -1;
  if (range.first >= -limit - tol && range.second <= limit + tol)
    return kFree;
  return Int_t(depth);
}

Bool_t PatternGenerator::SlopeTest(const Pattern& pat, UInt_t depth) const
{
  return NodeClass(pat, depth) >= 0;
}

void PatternGenerator::CalcStatistics()
{
  ClearStatistics();
  ForEachNode([this](const HashNode& node) {
    UInt_t n = node.fPattern->GetNchildren();
    ++fStats.nPatterns;
    fStats.nLinks += n;
    fStats.MaxChildListLength = std::max(fStats.MaxChildListLength, n);
  });
  ++fStats.nLinks; // the root link
  fStats.nBytes = (2 * fNplanes + 12) * fStats.nPatterns + 12 * fStats.nLinks;
  fStats.nHashBytes = 8 * fHashTable.size();
}

void PatternGenerator::Print(const char* option, std::ostream& os) const
{
  if (option && *option == 'D') {
    ForEachNode([&os](const HashNode& node) { node.fPattern->Print(kTRUE, os, kTRUE); });
    return;
  }
  os << "tree: nlevels = " << fNlevels << ", nplanes = " << fNplanes << ", zpos = ";
  for (UInt_t i = 0; i < fZ.size(); ++i)
    os << (i ? "," : "") << fZ[i];
  os << std::endl;
  os << "patterns = " << fStats.nPatterns << ", links = " << fStats.nLinks
     << ", bytes = " << fStats.nBytes << std::endl;
  os << "maxlinklen = " << fStats.MaxChildListLength << ", hashsize = " << fHashTable.size()
     << ", hashbytes = " << fStats.nHashBytes << std::endl;
  os << "time = " << fStats.BuildTime << " s" << std::endl;
}

} // namespace Rindle
