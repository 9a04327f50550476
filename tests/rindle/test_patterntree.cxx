// Tree parameters, the flat pattern tree, the tree file and its reader.

#include "PatternGenerator.h"
#include "PatternTree.h"
#include "TreeFile.h"
#include "TempDir.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Rindle;

namespace {

typedef std::vector<unsigned char> Bytes;

// A tree-file name in this test's scratch directory, removed with it.
std::string TempName(const char* tag)
{
  // The static directory is created on the first call and shared by all later ones. A given tag
  // always yields the same path, so tests that reuse a tag remove the file after each case.
  static TempDir dir("rindle-tree");
  return dir / (std::string(tag) + ".tree");
}

Bytes ReadFile(const std::string& name)
{
  // Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty vector,
  // which then shows up as a mismatch in the caller.
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const Bytes& b)
{
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), b.size());
}

TreeParam_t ThreePlanes(UInt_t maxdepth)
{
  return TreeParam_t(maxdepth, 1.0, 1.0, {0, 0.5, 1});
}

// The text listing lets two trees be compared by content, since their patterns and links lie at
// different addresses.
std::string Dump(PatternTree& tree)
{
  std::ostringstream os;
  tree.Print("L", os);
  return os.str();
}

/// A hand-made graph of a given pattern count: a root (0,0,0) with groups
/// (0,0,g) of type 0, each with up to 250 distinct leaves (0,j,j) of type 0;
/// the root's list ends with a reference to itself (type 1) and one to the
/// last pattern (type 2).
struct FanGraph {
  // npatterns includes the root and must be at least 2, because all.back() needs an element. For
  // 300, the first group takes 250 leaves and leaves 48 patterns; the second takes 47 leaves,
  // which uses up the rest.
  explicit FanGraph(UInt_t npatterns) : root(3)
  {
    UInt_t left = npatterns - 1, leaf = 0;
    std::vector<Pattern*> groups;
    for (UInt_t g = 1; left > 0; ++g) {
      // The group itself uses one of the remaining patterns, hence left - 1. With left at 1 the
      // group gets no leaves.
      UInt_t nleaves = std::min<UInt_t>(250, left - 1);
      Pattern* group = Add(0, g);
      groups.push_back(group);
      std::vector<Pattern*> leaves;
      for (UInt_t i = 0; i < nleaves; ++i) {
        ++leaf;
        leaves.push_back(Add(leaf, leaf));
      }
      // AddChild prepends, so adding in reverse makes the list read in creation order, the order
      // Expected() writes.
      for (auto it = leaves.rbegin(); it != leaves.rend(); ++it)
        group->AddChild(*it, 0);
      shape.push_back(nleaves);
      left -= 1 + nleaves;
    }
    // For the same reason the root's list is built from its end: the link to the last pattern
    // first, then the self-reference, then the groups in reverse.
    root.AddChild(all.back().get(), 2);
    root.AddChild(&root, 1);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
      root.AddChild(*it, 0);
  }
  Pattern* Add(UShort_t b1, UShort_t b2)
  {
    all.push_back(std::make_unique<Pattern>(3));
    (*all.back())[1] = b1;
    (*all.back())[2] = b2;
    // The pointer stays valid when the vector grows, because only the unique_ptr moves, not the
    // pattern.
    return all.back().get();
  }
  // One link to the root itself, one per group, the two extra references and one per leaf.
  // FanGraph(4) has one group and two leaves, so 1 + 1 + 2 + 2 = 6.
  UInt_t Nlinks() const { return 1 + shape.size() + 2 + all.size() - shape.size(); }
  // the file as the format prescribes, encoded independently of the writer
  Bytes Expected(size_t idx) const
  {
    Bytes b;
    // Writes the low n bytes of v, most significant first: put(300, 2) gives 0x01, 0x2C.
    auto put = [&b](unsigned long v, size_t n) {
      for (size_t i = n; i-- > 0;)
        b.push_back((v >> (8 * i)) & 0xFF);
    };
    // A pattern met for the first time: 0x80 plus the link type (0 here), the bins of planes 1 and
    // 2, then the child count. Plane 0 is left out because its bin is 0 throughout.
    auto record = [&](unsigned long b1, unsigned long b2, unsigned long nchildren) {
      put(0x80, 1);
      put(b1, 2);
      put(b2, 2);
      put(nchildren, 2);
    };
    record(0, 0, shape.size() + 2);
    UInt_t leaf = 0;
    for (UInt_t g = 0; g < shape.size(); ++g) {
      record(0, g + 1, shape[g]);
      for (UInt_t i = 0; i < shape[g]; ++i, ++leaf)
        record(leaf + 1, leaf + 1, 0);
    }
    // A pattern already written is stored as its link type and its index in order of first
    // appearance. The root is index 0, so the last pattern has index all.size().
    put(1, 1);
    put(0, idx);
    put(2, 1);
    put(all.size(), idx);
    return b;
  }
  Pattern root;
  std::vector<std::unique_ptr<Pattern>> all; // groups and leaves in record order
  std::vector<UInt_t> shape;                 // leaves per group
};

} // namespace

TEST(TreeParam, NormalizeScalesZAndSlope)
{
  TreeParam_t p(5, 0.5, -2, {0.1, 0.3, 0.9});
  ASSERT_EQ(p.Normalize(), 0);
  EXPECT_DOUBLE_EQ(p.zpos()[0], 0);
  EXPECT_DOUBLE_EQ(p.zpos()[1], 0.25);
  EXPECT_DOUBLE_EQ(p.zpos()[2], 1);
  // z is moved to start at 0 and divided by its span 0.8, so 0.3 becomes 0.25. The slope loses its
  // sign and is scaled by span over width: 2 * 0.8 / 0.5 = 3.2.
  EXPECT_DOUBLE_EQ(p.maxslope(), 2 * 0.8 / 0.5);
  // Normalizing again must not rescale, or the slope would change on each call.
  ASSERT_EQ(p.Normalize(), 0);
  EXPECT_DOUBLE_EQ(p.maxslope(), 3.2);
  EXPECT_DOUBLE_EQ(p.zpos()[1], 0.25);
}

TEST(TreeParam, InvalidParameters)
{
  struct Case {
    UInt_t maxdepth;
    Double_t width;
    std::vector<Double_t> z;
    Int_t code;
  };
  // The 17 planes are evenly spaced by 0.1, so their number is the only thing wrong: a Pattern
  // holds at most 16 bins.
  std::vector<Double_t> z17(17);
  for (int i = 0; i < 17; ++i)
    z17[i] = 0.1 * i;
  // The codes stand for depth (-1), width (-2), number of planes (-3) and plane positions (-4).
  // NaN compares false with any number, so the width and spacing checks must be phrased to reject
  // it.
  const std::vector<Case> cases = {
    {16, 0.001, {0, 0.0005}, -1}, // depth tested before anything else
    {5, 0.005, {0, 0.5, 1}, -2},
    {5, std::nan(""), {0, 0.5, 1}, -2},
    {5, 1, {0, 1}, -3},
    {5, 1, z17, -3},
    {5, 1, {0, 0.0005, 1}, -4},
    {5, 1, {0, 0.6, 0.5}, -4},
    {5, 1, {0, std::nan(""), 1}, -4},
  };
  for (const auto& c : cases) {
    TreeParam_t p(c.maxdepth, c.width, 1, c.z);
    EXPECT_EQ(p.Normalize(), c.code) << c.maxdepth << " " << c.width << " " << c.z.size();
    EXPECT_FALSE(p.normalized());
  }
  // Bad parameters do not throw; the tree exists but is not OK and has no root, so callers must
  // test IsOK().
  PatternTree bad(TreeParam_t(16, 1, 1, {0, 0.5, 1}), 10, 10);
  EXPECT_FALSE(bad.IsOK());
  EXPECT_EQ(bad.GetRoot(), nullptr);
}

TEST(PatternTree, PrintOptions)
{
  Pattern root(3);
  // One pattern and one link suffice for a lone root, because the link to the root counts too.
  PatternTree tree(ThreePlanes(2), 1, 1);
  ASSERT_EQ(tree.Fill(&root), NodeVisitor::kRecurseUncond);
  std::ostringstream c, x;
  tree.Print("C", c);
  tree.Print("X", x);
  EXPECT_EQ(c.str(), "Total pattern count = 1\n");
  EXPECT_EQ(x.str(), "");
}

TEST(PatternTree, CopyOutOfRangeIsRefused)
{
  FanGraph g(4);
  // The link capacity is exact, so the refusal can come from the pattern count alone: four
  // patterns for three places.
  PatternTree small(ThreePlanes(1), 3, g.Nlinks()); // one pattern short
  EXPECT_EQ(small.Fill(&g.root), NodeVisitor::kError);
}

TEST(TreeFile, WorkedExampleByteForByte)
{
  PatternGenerator gen;
  std::unique_ptr<PatternTree> tree(gen.Generate(ThreePlanes(1)));
  ASSERT_TRUE(tree);
  std::string name = TempName("example");
  ASSERT_EQ(tree->Write(name.c_str()), 0);
  // Root (0,0,0) with 6 children; reference to 0; new type 2 pattern (0,1,1), index 1; new type 2
  // pattern (0,0,1), index 2; then references to 2 and 1 with type 0 and to 0 with type 1.
  const Bytes expected = {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x82,
                          0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x82, 0x00, 0x00, 0x00,
                          0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00};
  EXPECT_EQ(ReadFile(name), expected);
  std::unique_ptr<PatternTree> back(ReadTreeFile(name.c_str(), ThreePlanes(1)));
  ASSERT_TRUE(back);
  EXPECT_EQ(Dump(*back), Dump(*tree));
  std::remove(name.c_str());
}

TEST(TreeFile, IndexSizeBoundaries)
{
  struct Case {
    UInt_t patterns;
    size_t idx;
  };
  // The index size follows the pattern count, not the highest index: 256 patterns have 255 as
  // highest index, which would fit one byte, yet two are used. The file has no field for the size,
  // so writer and reader must agree on these limits.
  for (const Case& c : std::vector<Case>{{255, 1}, {256, 2}, {65535, 2}, {65536, 4}}) {
    FanGraph g(c.patterns);
    ASSERT_EQ(g.all.size() + 1, c.patterns);
    PatternTree tree(ThreePlanes(1), c.patterns, g.Nlinks());
    ASSERT_NE(tree.Fill(&g.root), NodeVisitor::kError);
    std::string name = TempName("fan");
    ASSERT_EQ(tree.Write(name.c_str()), 0);
    EXPECT_EQ(ReadFile(name), g.Expected(c.idx)) << c.patterns << " patterns";
    std::unique_ptr<PatternTree> back(ReadTreeFile(name.c_str(), ThreePlanes(1)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetNpatterns(), c.patterns);
    EXPECT_EQ(Dump(*back), Dump(tree));
    std::remove(name.c_str());
  }
}

TEST(TreeFile, RecordLayout)
{
  // four planes: root record 1 + 3*2 + 2 bytes
  Pattern root(4);
  PatternTree tree(TreeParam_t(1, 1, 1, {0, 0.2, 0.6, 1}), 1, 1);
  ASSERT_EQ(tree.Fill(&root), NodeVisitor::kRecurseUncond);
  std::string name = TempName("four");
  ASSERT_EQ(tree.Write(name.c_str()), 0);
  EXPECT_EQ(ReadFile(name).size(), 9u);
  std::remove(name.c_str());
}

TEST(TreeFile, WriterErrors)
{
  PatternGenerator gen;
  std::unique_ptr<PatternTree> tree(gen.Generate(ThreePlanes(1)));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Write(""), 3);
  EXPECT_EQ(tree->Write("/nonexistent-dir/x.tree"), 3);
  EXPECT_EQ(PatternTree::Read("test.tree", ThreePlanes(1)), nullptr);
  // a reference that does not fit the index size is refused, not truncated
  FanGraph g(300);
  PatternTree big(ThreePlanes(1), 300, g.Nlinks());
  ASSERT_NE(big.Fill(&g.root), NodeVisitor::kError);
  std::string name = TempName("narrow");
  // An index size of 1 holds values up to 255, but the root's last link refers to pattern 299.
  WritePattern narrow(name.c_str(), 1);
  EXPECT_EQ(TreeWalk(2)(big.GetRoot(), narrow), NodeVisitor::kError);
  std::remove(name.c_str());
}

TEST(TreeFile, ReaderRejectsDamagedFiles)
{
  const Bytes good = {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x82,
                      0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x82, 0x00, 0x00, 0x00,
                      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00};
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // Dropping the last byte leaves a final reference with its type but no index.
  cases.push_back({"truncated", Bytes(good.begin(), good.end() - 1)});
  Bytes trailing = good;
  trailing.push_back(0);
  cases.push_back({"trailing", trailing});
  Bytes badref = good;
  // Byte 24 is the index in the fourth child's reference; the file defines only patterns 0 to 2.
  badref[24] = 0x07; // reference to a record not yet written
  cases.push_back({"bad reference", badref});
  Bytes badroot = good;
  badroot[0] = 0x81;
  cases.push_back({"root of type 1", badroot});
  Bytes badbin = good;
  // Bytes 10 and 11 hold the plane 1 bin of the pattern (0,1,1), which becomes (0,2,1).
  badbin[11] = 0x02; // plane 1 beyond the last plane's bin
  cases.push_back({"bin beyond last plane", badbin});
  Bytes badbyte = good;
  // Byte 7 starts the root's first child record; 0x10 is neither a link type from 0 to 3 nor one
  // with the 0x80 flag.
  badbyte[7] = 0x10;
  cases.push_back({"invalid record byte", badbyte});
  for (const auto& c : cases) {
    std::string name = TempName("bad");
    WriteFile(name, c.bytes);
    EXPECT_EQ(ReadTreeFile(name.c_str(), ThreePlanes(1)), nullptr) << c.what;
    std::remove(name.c_str());
  }
  EXPECT_EQ(ReadTreeFile("/nonexistent-dir/x.tree", ThreePlanes(1)), nullptr);
}

TEST(TreeFile, GeneratedTreesRoundTrip)
{
  struct Case {
    UInt_t depth;
    std::vector<Double_t> z;
    Double_t slope;
  };
  for (const Case& c : std::vector<Case>{
         {6, {0, 0.37, 1}, 0.3}, {5, {0, 0.21, 0.52, 0.77, 1}, 1}, {9, {0, 0.5, 1}, 1}}) {
    PatternGenerator gen;
    TreeParam_t param(c.depth, 1, c.slope, c.z);
    std::unique_ptr<PatternTree> tree(gen.Generate(param));
    ASSERT_TRUE(tree);
    std::string a = TempName("a"), b = TempName("b");
    ASSERT_EQ(tree->Write(a.c_str()), 0);
    // The file holds patterns and links but no tree parameters, so the reader gets the same param
    // that built the tree.
    std::unique_ptr<PatternTree> back(ReadTreeFile(a.c_str(), param));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Write(b.c_str()), 0);
    // Identical bytes after a second write show that reading keeps the order of patterns and links
    // and which patterns are shared.
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    EXPECT_EQ(back->GetNpatterns(), tree->GetNpatterns());
    EXPECT_EQ(back->GetNlinks(), tree->GetNlinks());
    EXPECT_EQ(Dump(*back), Dump(*tree));
    std::remove(a.c_str());
    std::remove(b.c_str());
  }
}
