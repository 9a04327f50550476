// The tree walk and the hit-pattern test it calls for every node, against slow
// references written here: a literal recursive walk over the links, and bit
// images derived directly from the entered ranges.

#include "Hit.h"
#include "Hitpattern.h"
#include "PatternGenerator.h"
#include "PatternTree.h"
#include "TRandom3.h"
#include "TreeWalk.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

using namespace Rindle;

namespace {

typedef NodeVisitor::ETreeOp Op;

/// One visitor call as both walks see it.
struct Visit {
  Link* link;
  Pattern* parent;
  int depth, shift, mirrored;
  UInt_t match, count;
  bool operator==(const Visit& o) const
  {
    return link == o.link && parent == o.parent && depth == o.depth && shift == o.shift &&
           mirrored == o.mirrored && match == o.match && count == o.count;
  }
};

std::ostream& operator<<(std::ostream& os, const Visit& v)
{
  return os << "depth " << v.depth << " shift " << v.shift << " mirrored " << v.mirrored << " match " << v.match
            << " count " << v.count;
}

/// The decision a visitor takes at a node: a fixed function of the node, so that
/// both walks can be asked the same question.
typedef Op (*Decide)(const Visit& v, UInt_t nplanes, UInt_t nlevels);

// the projection's rule in miniature: drop nodes missing more than one plane
Op MatchRule(const Visit& v, UInt_t nplanes, UInt_t)
{
  return v.count + 1 < nplanes ? NodeVisitor::kSkipChildNodes : NodeVisitor::kRecurse;
}

// every return code, kError rarely, chosen by a hash of the node
Op MixedRule(const Visit& v, UInt_t, UInt_t)
{
  UInt_t h = UInt_t(v.shift) * 2654435761u ^ UInt_t(v.depth) * 40503u ^ UInt_t(v.mirrored) * 977u ^
             UInt_t(v.link->GetPattern()->GetWidth()) * 2246822519u;
  h ^= h >> 15;
  UInt_t r = h % 64;
  if (r == 0) return NodeVisitor::kError;
  if (r < 8) return NodeVisitor::kSkipChildNodes;
  if (r < 16) return NodeVisitor::kRecurseUncond;
  return NodeVisitor::kRecurse;
}

/// Independent bit images: the finest-bin ranges entered per plane; a bin of any
/// depth is set when it covers a finest bin of one of the ranges.
class RefImages {
public:
  RefImages(UInt_t nlevels, UInt_t nplanes) : fNlevels(nlevels), fRanges(nplanes) {}
  void Add(UInt_t plane, long lo, long hi) { fRanges[plane].push_back({lo, hi}); }
  bool Test(UInt_t plane, UInt_t bit) const
  {
    if (bit == 0 || bit >= (2u << (fNlevels - 1))) return false;
    UInt_t d = 0;
    while ((bit >> (d + 1)) != 0) ++d;
    long b = long(bit) - (1L << d), scale = 1L << (fNlevels - 1 - d);
    for (const auto& r : fRanges[plane])
      if (r.first <= (b + 1) * scale - 1 && r.second >= b * scale) return true;
    return false;
  }

private:
  UInt_t fNlevels;
  std::vector<std::vector<std::pair<long, long>>> fRanges;
};

/// The visit of a node by the reference: absolute bins from the link and pattern
/// fields, one image test per plane.
Visit RefVisit(Link* ln, Pattern* parent, int depth, int shift, bool mirrored, const RefImages& img, UInt_t nplanes)
{
  Visit v{ln, parent, depth, shift, mirrored, 0, 0};
  const Pattern& pat = *ln->GetPattern();
  for (UInt_t i = 0; i < nplanes; ++i) {
    long bit = (1L << depth) + shift + (mirrored ? -long(pat[i]) : long(pat[i]));
    if (bit >= 0 && img.Test(i, UInt_t(bit))) {
      v.match |= 1u << i;
      ++v.count;
    }
  }
  return v;
}

/// The walk as a reader of its description would write it: one recursive call
/// per node.
struct RefWalk {
  const RefImages& img;
  UInt_t nplanes, nlevels;
  Decide decide;
  std::vector<Visit> visits;

  Op operator()(Link* ln, Pattern* parent, int depth, int shift, bool mirrored)
  {
    Visit v = RefVisit(ln, parent, depth, shift, mirrored, img, nplanes);
    visits.push_back(v);
    Op ret = decide(v, nplanes, nlevels);
    bool descend = ret == NodeVisitor::kRecurseUncond || (ret == NodeVisitor::kRecurse && UInt_t(depth) + 1 < nlevels);
    Pattern* pat = ln->GetPattern();
    if (!descend || !pat->GetChild()) return ret;
    for (Link* c = pat->GetChild(); c; c = c->Next()) {
      bool m = mirrored != (((c->Type() >> 1) & 1) != 0);
      int s = 2 * shift + ((c->Type() & 1) ^ int(m));
      ret = (*this)(c, pat, depth + 1, s, m);
      if (ret == NodeVisitor::kError) return ret;
    }
    return ret;
  }
};

/// The same decisions taken on what the walker and the hit pattern report.
class Recorder : public NodeVisitor {
public:
  Recorder(const Hitpattern& hp, UInt_t nlevels, Decide decide) : fHp(hp), fNlevels(nlevels), fDecide(decide) {}
  ETreeOp operator()(const NodeDescriptor& nd) override
  {
    auto m = fHp.ContainsPattern(nd);
    Visit v{nd.link, nd.parent, nd.depth, nd.shift, nd.mirrored, m.first, m.second};
    visits.push_back(v);
    return fDecide(v, fHp.GetNplanes(), fNlevels);
  }
  std::vector<Visit> visits;

private:
  const Hitpattern& fHp;
  UInt_t fNlevels;
  Decide fDecide;
};

std::unique_ptr<PatternTree> Generate(UInt_t depth, const std::vector<Double_t>& z, Double_t slope)
{
  std::ostringstream sink;
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  PatternGenerator gen;
  std::unique_ptr<PatternTree> tree(gen.Generate(TreeParam_t(depth, 1.0, slope, z)));
  std::cout.rdbuf(saved);
  return tree;
}

// random ranges (m, after the offset) across the region's 1 m, some reaching
// over its edges, entered into the hit pattern and the reference
void EnterRandomRanges(TRandom3& rng, Hitpattern& hp, RefImages& ref, UInt_t nhits, Hit* hit)
{
  const Double_t nbins = hp.GetNbins();
  for (UInt_t p = 0; p < hp.GetNplanes(); ++p) {
    for (UInt_t h = 0; h < nhits; ++h) {
      // away from bin edges, so that the reference's binning cannot round otherwise
      Double_t lo = (std::floor(rng.Uniform(-3, nbins + 2)) + 0.25) / nbins;
      Double_t hi = lo + std::floor(rng.Uniform(0, 3)) / nbins + 0.5 / nbins;
      hp.SetPositionRange(lo, hi, p, hit);
      long blo = long(std::floor(lo * nbins)), bhi = long(std::floor(hi * nbins));
      if (bhi < 0 || blo >= long(nbins)) continue;
      ref.Add(p, std::max(blo, 0L), std::min(bhi, long(nbins) - 1));
    }
  }
}

struct Case {
  std::vector<Double_t> z;
  UInt_t depth;
  Double_t slope;
};

} // namespace

TEST(TreeWalk, AgreesWithReferenceWalkOnRandomHitPatterns)
{
  const std::vector<Case> cases = {
      {{0, 0.02, 0.5, 0.52, 1.0, 1.02}, 9, 1.0},
      {{0, 0.3, 0.7, 1.0}, 8, 0.4},
      {{0, 0.5, 1.0}, 7, 1.0},
      {{0, 0.1, 0.25, 0.5, 0.55, 0.8, 0.9, 1.0}, 6, 1.0},
  };
  // the hit the bins are entered for: only recorded, never read
  Hit hit;
  TRandom3 rng(4711);
  for (const Case& c : cases) {
    auto tree = Generate(c.depth, c.z, c.slope);
    ASSERT_TRUE(tree);
    Hitpattern hp(*tree);
    const UInt_t nplanes = tree->GetNplanes();
    for (UInt_t nhits : {0u, 1u, 5u, 20u, 60u}) {
      for (int trial = 0; trial < 4; ++trial) {
        hp.Clear();
        RefImages ref(tree->GetNlevels(), nplanes);
        EnterRandomRanges(rng, hp, ref, nhits, &hit);
        // the full tree, and a walk stopped short of its deepest level
        for (UInt_t nlevels : {tree->GetNlevels(), tree->GetNlevels() - 2}) {
          for (Decide decide : {&MatchRule, &MixedRule}) {
            RefWalk expect{ref, nplanes, nlevels, decide, {}};
            Op expect_ret = expect(tree->GetRoot(), nullptr, 0, 0, false);
            Recorder got(hp, nlevels, decide);
            Op got_ret = TreeWalk(nlevels)(tree->GetRoot(), got);
            SCOPED_TRACE(::testing::Message() << nplanes << " planes, depth " << c.depth << ", " << nhits
                                              << " hits/plane, levels " << nlevels);
            EXPECT_EQ(got_ret, expect_ret);
            ASSERT_EQ(got.visits.size(), expect.visits.size());
            for (size_t i = 0; i < got.visits.size(); ++i) ASSERT_EQ(got.visits[i], expect.visits[i]) << "visit " << i;
          }
        }
      }
    }
  }
}

TEST(TreeWalk, FindsEveryLineThroughHitBins)
{
  // one straight track's bins entered in every plane: the deepest-level match of
  // all planes includes the track's own pattern
  const std::vector<Double_t> z = {0, 0.02, 0.5, 0.52, 1.0, 1.02};
  auto tree = Generate(8, z, 1.0);
  ASSERT_TRUE(tree);
  Hitpattern hp(*tree);
  // the hit the bins are entered for: only recorded, never read
  Hit hit;
  const Double_t nbins = hp.GetNbins();
  // x = 0.31 + 0.17 z (m after the offset), away from bin edges
  std::vector<UShort_t> bins;
  for (UInt_t p = 0; p < z.size(); ++p) {
    Double_t x = 0.31 + 0.17 * z[p] / z.back();
    hp.SetPositionRange(x, x, p, &hit);
    bins.push_back(UShort_t(std::floor(x * nbins)));
  }
  RefImages ref(tree->GetNlevels(), z.size());
  for (UInt_t p = 0; p < z.size(); ++p) ref.Add(p, bins[p], bins[p]);
  Recorder got(hp, tree->GetNlevels(), &MatchRule);
  TreeWalk(tree->GetNlevels())(tree->GetRoot(), got);
  bool found = false;
  for (const Visit& v : got.visits) {
    if (UInt_t(v.depth) + 1 != tree->GetNlevels() || v.count != z.size()) continue;
    bool same = true;
    const Pattern& pat = *v.link->GetPattern();
    for (UInt_t p = 0; p < z.size(); ++p)
      same = same && int(bins[p]) == (v.mirrored ? v.shift - pat[p] : v.shift + pat[p]);
    found = found || same;
  }
  EXPECT_TRUE(found);
}
