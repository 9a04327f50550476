// The tree walk and the hit-pattern test it calls for every node, and the
// tree search over the tree's link table, against slow references written
// here: a literal recursive walk over the links, and bit images derived
// directly from the entered ranges.

#include "LinkTable.h"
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
  return os << "depth " << v.depth << " shift " << v.shift << " mirrored " << v.mirrored
            << " match " << v.match << " count " << v.count;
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
  if (r == 0)
    return NodeVisitor::kError;
  if (r < 8)
    return NodeVisitor::kSkipChildNodes;
  if (r < 16)
    return NodeVisitor::kRecurseUncond;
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
    if (bit == 0 || bit >= (2u << (fNlevels - 1)))
      return false;
    UInt_t d = 0;
    while ((bit >> (d + 1)) != 0)
      ++d;
    long b = long(bit) - (1L << d), scale = 1L << (fNlevels - 1 - d);
    for (const auto& r : fRanges[plane])
      if (r.first <= (b + 1) * scale - 1 && r.second >= b * scale)
        return true;
    return false;
  }

private:
  UInt_t fNlevels;
  std::vector<std::vector<std::pair<long, long>>> fRanges;
};

/// The visit of a node by the reference: absolute bins from the link and pattern
/// fields, one image test per plane.
Visit RefVisit(Link* ln, Pattern* parent, int depth, int shift, bool mirrored, const RefImages& img,
               UInt_t nplanes)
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
    bool descend = ret == NodeVisitor::kRecurseUncond ||
                   (ret == NodeVisitor::kRecurse && UInt_t(depth) + 1 < nlevels);
    Pattern* pat = ln->GetPattern();
    if (!descend || !pat->GetChild())
      return ret;
    for (Link* c = pat->GetChild(); c; c = c->Next()) {
      bool m = mirrored != (((c->Type() >> 1) & 1) != 0);
      int s = 2 * shift + ((c->Type() & 1) ^ int(m));
      ret = (*this)(c, pat, depth + 1, s, m);
      if (ret == NodeVisitor::kError)
        return ret;
    }
    return ret;
  }
};

/// The same decisions taken on what the walker and the hit pattern report.
class Recorder : public NodeVisitor {
public:
  Recorder(const Hitpattern& hp, UInt_t nlevels, Decide decide)
    : fHp(hp), fNlevels(nlevels), fDecide(decide)
  {
  }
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
      if (bhi < 0 || blo >= long(nbins))
        continue;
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
            SCOPED_TRACE(::testing::Message() << nplanes << " planes, depth " << c.depth << ", "
                                              << nhits << " hits/plane, levels " << nlevels);
            EXPECT_EQ(got_ret, expect_ret);
            ASSERT_EQ(got.visits.size(), expect.visits.size());
            for (size_t i = 0; i < got.visits.size(); ++i)
              ASSERT_EQ(got.visits[i], expect.visits[i]) << "visit " << i;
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
  for (UInt_t p = 0; p < z.size(); ++p)
    ref.Add(p, bins[p], bins[p]);
  Recorder got(hp, tree->GetNlevels(), &MatchRule);
  TreeWalk(tree->GetNlevels())(tree->GetRoot(), got);
  bool found = false;
  for (const Visit& v : got.visits) {
    if (UInt_t(v.depth) + 1 != tree->GetNlevels() || v.count != z.size())
      continue;
    bool same = true;
    const Pattern& pat = *v.link->GetPattern();
    for (UInt_t p = 0; p < z.size(); ++p)
      same = same && int(bins[p]) == (v.mirrored ? v.shift - pat[p] : v.shift + pat[p]);
    found = found || same;
  }
  EXPECT_TRUE(found);
}

namespace {

/// The tree search's rule on the reference walk: a node whose match value
/// the table does not allow is cut; an allowed one is descended into above
/// the deepest level and recorded at it, the walk stopping once more than
/// maxrecords are recorded.
struct SearchRule {
  const std::vector<ULong64_t>* allowed;
  size_t maxrecords;
  std::vector<Visit>* records;
  bool Allowed(UInt_t match) const { return ((*allowed)[match >> 6] >> (match & 63)) & 1; }
};
SearchRule* gRule = nullptr;

Op SearchDecide(const Visit& v, UInt_t, UInt_t nlevels)
{
  if (!gRule->Allowed(v.match))
    return NodeVisitor::kSkipChildNodes;
  if (UInt_t(v.depth) + 1 < nlevels)
    return NodeVisitor::kRecurse;
  gRule->records->push_back(v);
  return gRule->records->size() > gRule->maxrecords ? NodeVisitor::kError
                                                    : NodeVisitor::kSkipChildNodes;
}

/// What the search over the link table reports: every recorded node, the nodes tested and
/// its result.
struct LinkResult {
  std::vector<Visit> records;
  UInt_t ntest = 0;
  Op ret = NodeVisitor::kRecurse;
};

template <UInt_t N>
LinkResult LinkSearch(const LinkTable& table, const Hitpattern& hp,
                      const std::vector<ULong64_t>& allowed, size_t maxrecords)
{
  LinkResult r;
  auto record = [&r, maxrecords](const NodeDescriptor& nd, std::pair<UInt_t, UInt_t> m) {
    r.records.push_back({nd.link, nd.parent, nd.depth, nd.shift, nd.mirrored, m.first, m.second});
    return r.records.size() > maxrecords ? NodeVisitor::kError : NodeVisitor::kSkipChildNodes;
  };
  r.ret = table.Search<N>(hp, allowed.data(), record, r.ntest);
  return r;
}

// the search for the plane count fixed at compile time, as the projection
// chooses it, or for any count
LinkResult LinkSearchOf(UInt_t n, const LinkTable& table, const Hitpattern& hp,
                        const std::vector<ULong64_t>& allowed, size_t maxrecords)
{
  switch (n) {
  case 3:
    return LinkSearch<3>(table, hp, allowed, maxrecords);
  case 4:
    return LinkSearch<4>(table, hp, allowed, maxrecords);
  case 5:
    return LinkSearch<5>(table, hp, allowed, maxrecords);
  case 6:
    return LinkSearch<6>(table, hp, allowed, maxrecords);
  default:
    return LinkSearch<0>(table, hp, allowed, maxrecords);
  }
}

// allowed match values: every one with at most maxmiss planes missing, plus
// a random share of the others
std::vector<ULong64_t> AllowedTable(TRandom3& rng, UInt_t nplanes, UInt_t maxmiss, Double_t share)
{
  const UInt_t nvalues = 1U << nplanes;
  std::vector<ULong64_t> table((nvalues + 63) / 64, 0);
  for (UInt_t v = 0; v < nvalues; ++v) {
    UInt_t set = 0;
    for (UInt_t i = 0; i < nplanes; ++i)
      set += (v >> i) & 1;
    if (set + maxmiss >= nplanes || rng.Uniform() < share)
      table[v >> 6] |= ULong64_t(1) << (v & 63);
  }
  return table;
}

void ExpectSameSearch(PatternTree& tree, const Hitpattern& hp, const RefImages& ref,
                      const std::vector<ULong64_t>& allowed, size_t maxrecords)
{
  const LinkTable table(tree);
  ASSERT_TRUE(table.IsOK());
  const UInt_t nplanes = tree.GetNplanes();
  std::vector<Visit> expect_records;
  SearchRule rule{&allowed, maxrecords, &expect_records};
  gRule = &rule;
  RefWalk expect{ref, nplanes, tree.GetNlevels(), &SearchDecide, {}};
  const Op expect_ret = expect(tree.GetRoot(), nullptr, 0, 0, false);
  gRule = nullptr;
  // the fixed-count search where there is one, and the one for any count
  for (UInt_t n : {nplanes, 0u}) {
    SCOPED_TRACE(::testing::Message() << "search for " << n << " planes");
    const LinkResult got = LinkSearchOf(n, table, hp, allowed, maxrecords);
    EXPECT_EQ(got.ret, expect_ret);
    EXPECT_EQ(got.ntest, expect.visits.size());
    ASSERT_EQ(got.records.size(), expect_records.size());
    for (size_t i = 0; i < got.records.size(); ++i)
      ASSERT_EQ(got.records[i], expect_records[i]) << "record " << i;
  }
}

} // namespace

TEST(LinkTable, SearchAgreesWithReferenceWalk)
{
  const std::vector<Case> cases = {
    {{0, 0.02, 0.5, 0.52, 1.0, 1.02}, 9, 1.0}, {{0, 0.3, 0.7, 1.0}, 10, 0.4},
    {{0, 0.02, 0.98, 1.0}, 7, 0.07},           {{0, 0.5, 1.0}, 7, 1.0},
    {{0, 0.3, 0.6, 0.8, 1.0}, 6, 0.5},         {{0, 0.1, 0.25, 0.5, 0.55, 0.8, 0.9, 1.0}, 6, 1.0},
  };
  Hit hit;
  TRandom3 rng(1913);
  for (const Case& c : cases) {
    auto tree = Generate(c.depth, c.z, c.slope);
    ASSERT_TRUE(tree);
    Hitpattern hp(*tree);
    const UInt_t nplanes = tree->GetNplanes();
    for (UInt_t nhits : {0u, 1u, 5u, 20u}) {
      for (int trial = 0; trial < 3; ++trial) {
        hp.Clear();
        RefImages ref(tree->GetNlevels(), nplanes);
        EnterRandomRanges(rng, hp, ref, nhits, &hit);
        // the projection's tables (one plane may miss, or none), a random
        // one, and a walk stopped after a few records
        for (UInt_t maxmiss : {0u, 1u, 2u}) {
          for (size_t maxrecords : {size_t(3), size_t(1) << 30}) {
            SCOPED_TRACE(::testing::Message()
                         << nplanes << " planes, depth " << c.depth << ", " << nhits
                         << " hits/plane, maxmiss " << maxmiss << ", maxrecords " << maxrecords);
            const std::vector<ULong64_t> allowed =
              AllowedTable(rng, nplanes, maxmiss, maxmiss == 2 ? 0.3 : 0.0);
            ExpectSameSearch(*tree, hp, ref, allowed, maxrecords);
          }
        }
      }
    }
  }
}

TEST(LinkTable, HandTreesAndTreesThatDoNotRefine)
{
  // root (0,0,0); children (0,0,1) shifted by nothing and mirrored, whose bins
  // at depth 1 are (0,0,1) and (1,1,0), both halves of the root's bin
  Pattern root(3), child(3), wide(3);
  child[2] = 1;
  root.AddChild(&child, 2);
  root.AddChild(&child, 0);
  PatternTree tree(TreeParam_t(1, 1.0, 1.0, {0, 0.5, 1}), 2, 3);
  ASSERT_NE(tree.Fill(&root), NodeVisitor::kError);
  const LinkTable table(tree);
  EXPECT_TRUE(table.IsOK());
  EXPECT_EQ(table.GetRoot().count, 2);
  EXPECT_EQ(table.GetChild(1).upper, 4); // (0,0,1): plane 2 takes the upper half
  EXPECT_EQ(table.GetChild(2).upper, 3); // (1,1,0)
  Hitpattern hp(tree);
  Hit hit;
  RefImages ref(tree.GetNlevels(), 3);
  // bins 0, 1 and 0 set in planes 0, 1 and 2 (the finest level's bins are 0.5 m wide)
  for (UInt_t p : {0u, 1u, 2u}) {
    const long bin = p == 1 ? 1 : 0;
    hp.SetPositionRange(0.25 + 0.5 * bin, 0.25 + 0.5 * bin, p, &hit);
    ref.Add(p, bin, bin);
  }
  TRandom3 rng(7);
  for (UInt_t maxmiss : {0u, 1u})
    ExpectSameSearch(tree, hp, ref, AllowedTable(rng, 3, maxmiss, 0), 100);

  // (0,1,2) below (0,0,0) would be two bins away from the root's in plane 2
  wide[1] = 1;
  wide[2] = 2;
  Pattern root2(3);
  root2.AddChild(&wide, 0);
  PatternTree far(TreeParam_t(1, 1.0, 1.0, {0, 0.5, 1}), 2, 2);
  ASSERT_NE(far.Fill(&root2), NodeVisitor::kError);
  EXPECT_FALSE(LinkTable(far).IsOK());
  // a root away from bin 0
  Pattern root3(3);
  root3[2] = 1;
  PatternTree off(TreeParam_t(1, 1.0, 1.0, {0, 0.5, 1}), 1, 1);
  ASSERT_NE(off.Fill(&root3), NodeVisitor::kError);
  EXPECT_FALSE(LinkTable(off).IsOK());
}
