// Pattern generator: worked example, closed forms for three equally spaced
// planes, and the deepest level against an exact enumeration of straight lines.

#include "PatternGenerator.h"
#include "PatternTree.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <vector>

using namespace Rindle;

namespace {

typedef std::vector<long long> Bins;

/// Collects the absolute bins (without 16-bit wrap) of every node, by depth.
class CollectNodes : public NodeVisitor {
public:
  ETreeOp operator()(const NodeDescriptor& nd) override
  {
    const Pattern& p = *nd.link->GetPattern();
    Bins b(p.GetNbits());
    for (UInt_t i = 0; i < b.size(); ++i)
      b[i] = nd.mirrored ? nd.shift - p[i] : nd.shift + p[i];
    if (byDepth.size() <= nd.depth)
      byDepth.resize(nd.depth + 1);
    if (!byDepth[nd.depth].insert(b).second)
      ++duplicates;
    return kRecurse;
  }
  std::vector<std::set<Bins>> byDepth;
  int duplicates = 0;
};

long long FloorDiv(long long a, long long b)
{
  long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

/// Exact set of bin patterns at depth `depth` of all straight lines that cross
/// every plane strictly inside a bin of the region [0, 2^depth) and whose slope
/// (bins per unit normalised z), minimised over the lines of the same pattern,
/// is at most sNum/sDen widths per unit z. Planes at integer z Z[i]; all
/// arithmetic in integers. Every pattern's set of lines is an open convex cell
/// of the arrangement of lines through bin corners; each cell has a vertex, a
/// line through two corners, and is one of the sectors around it. A cell's
/// smallest |slope| lies at a vertex, or is 0 for cells holding a flat line.
std::set<Bins> LinePatterns(const std::vector<long long>& Z, int depth, long long sNum,
                            long long sDen)
{
  const int n = Z.size();
  const long long N = 1LL << depth, dZ = Z.back() - Z.front();
  std::set<Bins> result;
  for (long long b = 0; b < N; ++b)
    result.insert(Bins(n, b));
  Bins pattern(n), value(n);
  std::vector<int> through;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const long long den = Z[j] - Z[i];
      for (long long k = 0; k <= N; ++k) {
        for (long long l = 0; l <= N; ++l) {
          // |slope| = |l-k| dZ / den bins per unit z, limit sNum/sDen * N
          if (std::abs(l - k) * dZ * sDen > sNum * N * den)
            continue;
          through.clear();
          for (int p = 0; p < n; ++p) {
            long long num = k * den + (l - k) * (Z[p] - Z[i]);
            value[p] = FloorDiv(num, den);
            if (num % den == 0)
              through.push_back(p);
          }
          // sectors around the vertex: a linear function of z changes sign at
          // most once over the planes through it
          const int m = through.size();
          for (int split = 0; split <= m; ++split) {
            for (int below_first = 0; below_first < 2; ++below_first) {
              pattern = value;
              for (int t = 0; t < m; ++t) {
                bool below = (t < split) == bool(below_first);
                if (below)
                  pattern[through[t]] -= 1;
              }
              if (std::all_of(pattern.begin(), pattern.end(),
                              [N](long long v) { return v >= 0 && v < N; }))
                result.insert(pattern);
            }
          }
        }
      }
    }
  }
  return result;
}

// No two lines through bin corners of different plane pairs may be parallel
// unless flat, so that no pattern lies exactly on the edge of feasibility,
// where rounding in the generator would decide.
bool FarFromTouching(const std::vector<long long>& Z, int depth)
{
  const long long N = 1LL << depth;
  std::vector<long long> gaps;
  for (size_t i = 0; i < Z.size(); ++i)
    for (size_t j = i + 1; j < Z.size(); ++j)
      gaps.push_back(Z[j] - Z[i]);
  for (size_t a = 0; a < gaps.size(); ++a) {
    for (size_t b = a + 1; b < gaps.size(); ++b) {
      long long g = std::gcd(gaps[a], gaps[b]);
      if (gaps[a] / g <= N + 1 && gaps[b] / g <= N + 1)
        return false;
    }
  }
  return true;
}

std::unique_ptr<PatternTree> Generate(PatternGenerator& gen, UInt_t depth,
                                      const std::vector<Double_t>& z, Double_t slope)
{
  Double_t width = z.back() - z.front(); // so that the normalised slope is the slope given
  return std::unique_ptr<PatternTree>(gen.Generate(TreeParam_t(depth, width, slope, z)));
}

CollectNodes Walk(PatternTree& tree)
{
  CollectNodes nodes;
  TreeWalk(tree.GetNlevels())(tree.GetRoot(), nodes);
  return nodes;
}

} // namespace

TEST(PatternGenerator, WorkedExampleThreePlanesDepthOne)
{
  for (Double_t slope : {0.0, 0.3, 1.0, 5.0}) {
    PatternGenerator gen;
    auto tree = Generate(gen, 1, {0, 0.5, 1}, slope);
    ASSERT_TRUE(tree);
    const auto& st = gen.GetStatistics();
    EXPECT_EQ(st.nPatterns, 3u);
    EXPECT_EQ(st.nLinks, 7u);
    EXPECT_EQ(st.nBytes, 138u);
    EXPECT_EQ(st.MaxChildListLength, 6u);
    EXPECT_EQ(st.nHashBytes, 32u);
    EXPECT_EQ(st.nAllPatterns, 0u);
    std::ostringstream os;
    gen.Print("D", os);
    // slots 0, 2, 3 in order: root, (0,0,1), (0,1,1); the root's list reversed
    EXPECT_EQ(os.str(),
              "0 0 0 :  (0) 0 0 0 , (2) 0 1 1 , (2) 0 0 1 , (0) 0 0 1 , (0) 0 1 1 , (1) 0 0 0 \n"
              "0 0 1 :  \n"
              "0 1 1 :  \n");
    std::ostringstream stats;
    gen.Print("", stats);
    EXPECT_EQ(stats.str().substr(0, stats.str().find("time")),
              "tree: nlevels = 2, nplanes = 3, zpos = 0,0.5,1\n"
              "patterns = 3, links = 7, bytes = 138\n"
              "maxlinklen = 6, hashsize = 4, hashbytes = 32\n");
  }
}

TEST(PatternGenerator, ClosedFormsForThreeEquallySpacedPlanes)
{
  // unlimited slope: per last-plane bin B one pattern if B is even, two if odd;
  // every pattern that reaches depth D-1 has six children; at depth d the
  // absolute patterns (b0, b1, b2) are those with b1 the midpoint bin, one
  // choice for even b0+b2 and two for odd, 3/2 (2^d)^2 in all
  for (UInt_t D = 1; D <= 10; ++D) {
    PatternGenerator gen;
    auto tree = Generate(gen, D, {0, 0.5, 1}, 1.0);
    ASSERT_TRUE(tree);
    const auto& st = gen.GetStatistics();
    EXPECT_EQ(st.nPatterns, 3u << (D - 1)) << D;
    EXPECT_EQ(st.nLinks, (3u << D) + 1) << D;
    EXPECT_EQ(st.MaxChildListLength, 6u);
    EXPECT_EQ(st.nBytes, 18 * st.nPatterns + 12 * st.nLinks);
    EXPECT_EQ(st.nHashBytes, 8u << (D + 1));
    CollectNodes nodes = Walk(*tree);
    EXPECT_EQ(nodes.duplicates, 0);
    ASSERT_EQ(nodes.byDepth.size(), D + 1);
    EXPECT_EQ(nodes.byDepth[0].size(), 1u);
    for (UInt_t d = 1; d <= D; ++d)
      EXPECT_EQ(nodes.byDepth[d].size(), 3ull << (2 * d - 1)) << D << " " << d;
  }
}

struct LayoutCase {
  std::vector<long long> Z; // plane z in integer units; normalised z = Z[i] / Z.back()
  int depth;
  long long sNum, sDen; // slope limit (widths per unit z) as a fraction
};

// Every level of the generated tree equals, as a set of absolute patterns,
// the exact enumeration of straight lines.
void ExpectEveryLevelExact(const LayoutCase& c)
{
  SCOPED_TRACE(::testing::Message()
               << c.Z.size() << " planes at " << ::testing::PrintToString(c.Z) << ", depth "
               << c.depth << ", slope " << c.sNum << "/" << c.sDen);
  std::vector<Double_t> z;
  for (long long v : c.Z)
    z.push_back(Double_t(v) / Double_t(c.Z.back()));
  PatternGenerator gen;
  auto tree = Generate(gen, c.depth, z, Double_t(c.sNum) / c.sDen);
  ASSERT_TRUE(tree);
  CollectNodes nodes = Walk(*tree);
  EXPECT_EQ(nodes.duplicates, 0);
  for (int d = 0; d <= c.depth; ++d) {
    std::set<Bins> expected = LinePatterns(c.Z, d, c.sNum, c.sDen);
    std::set<Bins> got = d < int(nodes.byDepth.size()) ? nodes.byDepth[d] : std::set<Bins>();
    std::vector<Bins> missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
      << "depth " << d << ": " << expected.size() << " line patterns, " << got.size()
      << " in the tree, " << missing.size() << " missing (first "
      << (missing.empty() ? "-" : ::testing::PrintToString(missing[0])) << "), " << extra.size()
      << " extra (first " << (extra.empty() ? "-" : ::testing::PrintToString(extra[0])) << ")";
  }
}

TEST(PatternGenerator, EveryLevelHoldsExactlyTheStraightLines)
{
  // micrometre positions chosen so that no pattern touches feasibility only
  // through bin corners
  const std::vector<long long> z3 = {0, 418637, 1000003};
  const std::vector<long long> z4 = {0, 237151, 691433, 1000003};
  const std::vector<long long> z6 = {0, 113467, 304981, 562019, 781337, 1000003};
  const std::vector<long long> z8 = {0, 90001, 231779, 402131, 577349, 700027, 861109, 1000003};
  const std::vector<LayoutCase> cases = {
    {z3, 6, 0, 1}, {z3, 6, 3, 10}, {z3, 7, 11, 20}, {z3, 6, 1, 1},  {z4, 5, 3, 10}, {z4, 5, 1, 2},
    {z4, 5, 1, 1}, {z6, 4, 3, 10}, {z6, 4, 1, 1},   {z8, 3, 3, 10}, {z8, 3, 1, 1},
  };
  for (const LayoutCase& c : cases) {
    ASSERT_TRUE(FarFromTouching(c.Z, c.depth));
    ExpectEveryLevelExact(c);
  }
}

TEST(PatternGenerator, RoundFractionLayoutsLoseNoPattern)
{
  // Plane positions at tenths, fifths and thirds put bin corners of several
  // planes on one line; patterns reached only through such corners are no
  // straight lines, the ones beside them are. Slope limits below the
  // geometric one, exactly at vertex slopes (1/2 with halves in the layout,
  // so ties occur), and unlimited.
  const std::vector<LayoutCase> cases = {
    {{0, 7, 10}, 5, 1, 1},           {{0, 7, 10}, 8, 3, 10},
    {{0, 7, 10}, 8, 1, 2},           {{0, 5, 10}, 8, 1, 2},
    {{0, 3, 7, 10}, 7, 1, 1},        {{0, 2, 3, 5}, 8, 3, 10},
    {{0, 2, 3, 5}, 7, 1, 2},         {{0, 1, 2, 3}, 8, 1, 1},
    {{0, 1, 2, 3}, 8, 1, 3},         {{0, 1, 3, 6, 8, 10}, 6, 1, 2},
    {{0, 1, 3, 6, 8, 10}, 7, 3, 10}, {{0, 1, 2, 4, 5, 7, 8, 10}, 5, 1, 1},
    {{0, 1, 2, 3, 4, 5}, 6, 2, 5},
  };
  for (const LayoutCase& c : cases)
    ExpectEveryLevelExact(c);
}

TEST(PatternGenerator, CornerPatternIsNoLine)
{
  // planes at 0, 0.7, 1, depth 5: the line x = 0.5 + 30 z crosses (0, 21, 30);
  // (0, 20, 30) is reached only through the corner at (0.7, 21)
  PatternGenerator gen;
  auto tree = Generate(gen, 5, {0, 0.7, 1}, 1.0);
  ASSERT_TRUE(tree);
  Pattern line(3), corner(3);
  line[1] = 21;
  line[2] = 30;
  corner[1] = 20;
  corner[2] = 30;
  EXPECT_TRUE(gen.LineTest(line));
  EXPECT_FALSE(gen.LineTest(corner));
  CollectNodes nodes = Walk(*tree);
  ASSERT_EQ(nodes.byDepth.size(), 6u);
  EXPECT_EQ(nodes.byDepth[5].count(Bins{0, 21, 30}), 1u);
  EXPECT_EQ(nodes.byDepth[5].count(Bins{0, 20, 30}), 0u);
}

TEST(PatternGenerator, ZeroSlopeKeepsWidthsZeroAndOne)
{
  PatternGenerator gen;
  auto tree = Generate(gen, 5, {0, 0.3, 0.55, 1}, 0.0);
  ASSERT_TRUE(tree);
  CollectNodes nodes = Walk(*tree);
  for (const auto& level : nodes.byDepth)
    for (const Bins& b : level)
      EXPECT_LE(std::abs(b.back() - b.front()), 1);
  // every pattern of width 0 or 1 of the deepest level is there
  EXPECT_EQ(nodes.byDepth[5].size(), LinePatterns({0, 300000, 550000, 1000000}, 5, 0, 1).size());
}

TEST(PatternGenerator, LineTestIsExact)
{
  // the straight-line test against the exact enumeration, for every pattern
  // with bins 0 <= b[i] <= b[last] of small width
  const std::vector<long long> Z = {0, 237151, 691433, 1000003};
  PatternGenerator gen;
  auto tree = Generate(gen, 4, {0, 0.237151, 0.691433, 1.000003}, 1.0);
  ASSERT_TRUE(tree);
  std::set<Bins> lines = LinePatterns(Z, 4, 1, 1);
  std::set<Bins> relative;
  for (const Bins& b : lines)
    if (b.back() >= b.front()) {
      Bins r(b.size());
      for (size_t i = 0; i < b.size(); ++i)
        r[i] = b[i] - b[0];
      relative.insert(r);
    }
  for (int b1 = 0; b1 < 8; ++b1)
    for (int b2 = 0; b2 < 8; ++b2)
      for (int b3 = 0; b3 < 8; ++b3) {
        Pattern p(4);
        p[1] = b1;
        p[2] = b2;
        p[3] = b3;
        if (b1 > b3 || b2 > b3)
          continue;
        EXPECT_EQ(gen.LineTest(p), relative.count(Bins{0, b1, b2, b3}) > 0) << b1 << b2 << b3;
      }
}

TEST(PatternGenerator, InvalidParametersAndRepeatedUse)
{
  PatternGenerator gen;
  std::ostringstream os;
  gen.Print("D", os);
  EXPECT_EQ(os.str(), "");
  EXPECT_EQ(gen.Generate(16, 1, "0,0.5,1", 1), nullptr);
  EXPECT_EQ(gen.Generate(3, 1, "0,0.5", 1), nullptr);
  EXPECT_EQ(gen.Generate(3, 1, "0,x,1", 1), nullptr);
  std::unique_ptr<PatternTree> a(gen.Generate(3, 1, ",0,,0.5,1,", 1));
  ASSERT_TRUE(a);
  UInt_t first = gen.GetStatistics().nPatterns;
  std::unique_ptr<PatternTree> b(gen.Generate(4, 1, "0,0.4,1", 0.5));
  ASSERT_TRUE(b);
  // the first tree is independent of the graph that built it
  std::ostringstream c;
  a->Print("C", c);
  EXPECT_EQ(c.str(), "Total pattern count = " + std::to_string(1 + 6 + 24 + 96) + "\n");
  EXPECT_EQ(first, 12u);
}
