// Pattern, Link, NodeDescriptor, TreeWalk and the simple visitors.

#include "Pattern.h"
#include "TreeWalk.h"
#include "TClass.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>

using namespace Rindle;

namespace {

// The bins are copied one by one through operator[], so the new pattern owns its storage. Tests
// pass get() to AddChild and Link, which makes the returned unique_ptr the owner; it has to stay
// alive as long as a walk can reach the pattern.
std::unique_ptr<Pattern> MakePattern(std::vector<UShort_t> bins)
{
  auto p = std::make_unique<Pattern>(bins.size());
  for (UInt_t i = 0; i < bins.size(); ++i)
    (*p)[i] = bins[i];
  return p;
}

/// Records depth and absolute bins of every node; can stop at a chosen node.
class Recorder : public NodeVisitor {
public:
  // The default error_at of -1 matches no node index, so such a recorder does not return kError
  // unless ret itself is kError.
  explicit Recorder(ETreeOp ret = kRecurse, int error_at = -1) : fRet(ret), fErrorAt(error_at) {}
  ETreeOp operator()(const NodeDescriptor& nd) override
  {
    std::vector<int> v{nd.depth, nd.shift, nd.mirrored};
    nodes.push_back(v);
    // The node is stored before this test, so size() - 1 is its own zero-based index and the
    // failing node is recorded too: error_at 2 leaves three entries.
    if (int(nodes.size()) - 1 == fErrorAt)
      return kError;
    return fRet;
  }
  std::vector<std::vector<int>> nodes;

private:
  ETreeOp fRet;
  int fErrorAt;
};

} // namespace

TEST(Pattern, ConstructionAndOwnership)
{
  Pattern empty(0);
  // Zero bins is a valid size; there is then no bin array and GetBits() is null.
  EXPECT_EQ(empty.GetNbits(), 0u);
  EXPECT_EQ(empty.GetBits(), nullptr);
  Pattern full(16);
  ASSERT_EQ(full.GetNbits(), 16u);
  for (UInt_t i = 0; i < 16; ++i)
    EXPECT_EQ(full[i], 0);
  EXPECT_EQ(full.GetChild(), nullptr);
}

TEST(Pattern, CopySharesOutsideBinsAndDuplicatesOwnBins)
{
  auto own = MakePattern({0, 2, 5});
  Pattern copy(*own);
  // Different addresses with equal contents show a deep copy of bins that the pattern owns.
  EXPECT_NE(copy.GetBits(), own->GetBits());
  EXPECT_TRUE(copy == *own);
  UShort_t flat[3] = {0, 1, 4};
  Pattern outside(3);
  outside.SetBitloc(flat);
  EXPECT_EQ(outside.GetBits(), flat);
  Pattern shared(outside);
  // Bins living in a caller's array are shared by pointer, so that array must outlive both
  // patterns.
  EXPECT_EQ(shared.GetBits(), flat);
}

TEST(Pattern, AssignmentBetweenOwnedAndFlatBins)
{
  UShort_t flat[3] = {9, 9, 9};
  Pattern inflat(3);
  inflat[1] = 1;
  inflat[2] = 4;
  inflat.SetBitloc(flat); // moves the bins into the flat array
  EXPECT_EQ(flat[2], 4);
  auto owner = MakePattern({0, 3, 3});
  *owner = inflat; // releases its own bins, shares the flat array
  EXPECT_EQ(owner->GetBits(), flat);
  auto source = MakePattern({0, 7, 9});
  inflat = *source; // the flat array is not released, not overwritten
  // The source owns its bins, so the target gets storage of its own and lets go of flat. The old
  // value 1 in flat[1] shows that the 7 was not written through the shared pointer.
  EXPECT_NE(inflat.GetBits(), flat);
  EXPECT_EQ(flat[1], 1);
  EXPECT_EQ(inflat[1], 7);
  inflat = inflat; // self-assignment changes nothing
  EXPECT_EQ(inflat[2], 9);
}

TEST(Pattern, SetBitlocRoundTrip)
{
  auto p = MakePattern({0, 1, 2});
  UShort_t store[3] = {9, 9, 9};
  p->SetBitloc(store);
  EXPECT_EQ(store[2], 2);
  // A null location brings the bins back into storage owned by the pattern. The later write to
  // store[2] proves the link to the array is cut, since the pattern still reads 2.
  p->SetBitloc(nullptr);
  EXPECT_NE(p->GetBits(), store);
  store[2] = 7;
  EXPECT_EQ((*p)[2], 2);
}

TEST(Pattern, ChildrenArePrependedAndPrinted)
{
  auto parent = MakePattern({0, 1, 2});
  auto c1 = MakePattern({0, 0, 1});
  auto c2 = MakePattern({0, 1, 1});
  parent->AddChild(c1.get(), 1);
  parent->AddChild(c2.get(), 0);
  EXPECT_EQ(parent->GetNchildren(), 2u);
  EXPECT_EQ(parent->GetWidth(), 2);
  std::ostringstream os;
  parent->Print(kTRUE, os, kTRUE);
  // The child added last is printed first, and the number in parentheses is the link type given to
  // AddChild: c2 with type 0, then c1 with type 1.
  EXPECT_EQ(os.str(), "0 1 2 :  (0) 0 1 1 , (1) 0 0 1 \n");
}

TEST(Link, TypeBits)
{
  // Bit 0 of the type is the shift and bit 1 the mirror flag: 3 is binary 11 and sets both, 2 is
  // binary 10 and sets the mirror flag alone.
  Link l(nullptr, nullptr, 3);
  EXPECT_EQ(l.Shift(), 1);
  EXPECT_EQ(l.Mirrored(), 1);
  Link m(nullptr, nullptr, 2);
  EXPECT_EQ(m.Shift(), 0);
  EXPECT_EQ(m.Mirrored(), 1);
}

TEST(NodeDescriptor, MirroredBinsAndComparisons)
{
  auto p = MakePattern({0, 1, 3});
  Link ln(p.get(), nullptr, 2);
  // For a mirrored node the bins are subtracted from the shift: 5-0, 5-1, 5-3 gives 5, 4, 2. The
  // mirror state comes from the kTRUE argument, not from the link's type.
  NodeDescriptor nd(&ln, nullptr, 5, kTRUE, 3);
  EXPECT_EQ(nd[0], 5);
  EXPECT_EQ(nd[1], 4);
  EXPECT_EQ(nd[2], 2);
  EXPECT_EQ(nd.End(), 2);
  // same pattern through another link, parent and depth: equal
  Link other(p.get(), nullptr, 0);
  auto parent = MakePattern({0, 0, 1});
  NodeDescriptor nd2(&other, parent.get(), 5, kTRUE, 7);
  EXPECT_TRUE(nd == nd2);
  NodeDescriptor unmirrored(&other, nullptr, 5, kFALSE, 3);
  EXPECT_FALSE(nd == unmirrored);
  // (5,4,2) before (5,6,8)
  EXPECT_TRUE(nd < unmirrored);
  EXPECT_FALSE(unmirrored < nd);
  // Equal nodes must not order before one another, or sorted containers would treat them as
  // distinct.
  EXPECT_FALSE(nd < nd2);
}

TEST(TreeWalk, RootWithoutChildrenAndNoLink)
{
  auto root = MakePattern({0, 0, 0});
  Link ln(root.get());
  Recorder rec(NodeVisitor::kSkipChildNodes);
  EXPECT_EQ(TreeWalk(4)(&ln, rec), NodeVisitor::kSkipChildNodes);
  EXPECT_EQ(rec.nodes.size(), 1u);
  Recorder none;
  // A null link yields kError before the visitor is called, hence the empty node list.
  EXPECT_EQ(TreeWalk(4)(nullptr, none), NodeVisitor::kError);
  EXPECT_TRUE(none.nodes.empty());
}

TEST(TreeWalk, LevelLimitAndUnconditionalRecursion)
{
  // root is its own child: only the level limit stops the walk
  auto root = MakePattern({0, 0, 0});
  root->AddChild(root.get(), 0);
  Link ln(root.get());
  Recorder limited(NodeVisitor::kRecurse);
  // The limit counts levels including the root: 1 visits depth 0 alone, 3 visits depths 0, 1 and
  // 2.
  TreeWalk(1)(&ln, limited);
  EXPECT_EQ(limited.nodes.size(), 1u);
  Recorder three(NodeVisitor::kRecurse);
  TreeWalk(3)(&ln, three);
  EXPECT_EQ(three.nodes.size(), 3u);
  // a child that has none itself ends unconditional recursion
  auto leaf = MakePattern({0, 1, 1});
  auto top = MakePattern({0, 0, 0});
  top->AddChild(leaf.get(), 0);
  Link tl(top.get());
  Recorder uncond(NodeVisitor::kRecurseUncond);
  // kRecurseUncond ignores the limit, so the leaf at depth 1 is visited although the limit is 1.
  // On a graph with a cycle, such as the self-referencing root above, it would not end.
  TreeWalk(1)(&tl, uncond);
  EXPECT_EQ(uncond.nodes.size(), 2u);
}

TEST(TreeWalk, ErrorStopsSiblings)
{
  auto root = MakePattern({0, 0, 0});
  std::vector<std::unique_ptr<Pattern>> kids;
  for (int i = 0; i < 3; ++i) {
    kids.push_back(MakePattern({0, UShort_t(i), UShort_t(i)}));
    root->AddChild(kids.back().get(), 0);
  }
  Link ln(root.get());
  Recorder rec(NodeVisitor::kRecurse, 2); // root is node 0, second child node 2
  // The error is handed up unchanged and the third child is never visited, so three of the four
  // nodes are recorded.
  EXPECT_EQ(TreeWalk(2)(&ln, rec), NodeVisitor::kError);
  EXPECT_EQ(rec.nodes.size(), 3u);
}

TEST(TreeWalk, ShiftAndMirrorRules)
{
  auto root = MakePattern({0, 0, 0});
  auto child = MakePattern({0, 1, 1});
  // Type 3 sets both shift and mirror. The mirror flips the shift bit, so the child lands at shift
  // 0; an unmirrored child with the same shift bit would be at 1.
  root->AddChild(child.get(), 3);
  Link ln(root.get());
  Recorder rec;
  TreeWalk(2)(&ln, rec);
  ASSERT_EQ(rec.nodes.size(), 2u);
  EXPECT_EQ(rec.nodes[1], (std::vector<int>{1, 0, 1})); // 2*0 + (1 xor 1), mirrored
  // type 1 under an unmirrored parent at shift 5: 2*5 + 1
  auto r2 = MakePattern({0, 0, 0});
  r2->AddChild(child.get(), 1);
  Link l2(r2.get());
  Recorder rec2;
  // The trailing arguments set the starting state: no parent, depth 0, shift 5, not mirrored.
  TreeWalk(2)(&l2, rec2, nullptr, 0, 5, kFALSE);
  EXPECT_EQ(rec2.nodes[1], (std::vector<int>{1, 11, 0}));
}

TEST(PrintPattern, DumpAndPictureForms)
{
  auto p = MakePattern({0, 1, 2, 3});
  Link ln(p.get(), nullptr, 1);
  NodeDescriptor nd(&ln, nullptr, 2, kFALSE, 3);
  std::ostringstream dump;
  PrintPattern(dump, kTRUE)(nd);
  // The depth comes first, then the absolute bins 2+0, 2+1, 2+2 and 2+3.
  EXPECT_EQ(dump.str(), " 3     2     3     4     5\n");
  auto q = MakePattern({0, 1, 1});
  Link lq(q.get(), nullptr, 1);
  NodeDescriptor ndq(&lq, nullptr, 1, kFALSE, 2);
  std::ostringstream pic;
  PrintPattern pp(pic, kFALSE);
  pp(ndq);
  // There is one row per plane. The absolute bins are 1, 2, 2, so the O stands in column 1 and
  // then twice in column 2, counting from 0.
  EXPECT_EQ(pic.str(), "2-1   |.O..|\n2-1   |..O.|\n2-1   |..O.|\n\n");
  EXPECT_EQ(pp.GetCount(), 1u);
}

TEST(Dictionary, EntriesWhereTheSystemHasThem)
{
  for (const char* name :
       {"Rindle::Hit", "Rindle::MCHit", "Rindle::HitSet", "Rindle::NodeDescriptor",
        "Rindle::TreeWalk", "Rindle::PatternTree", "Rindle::PatternGenerator", "Rindle::Bits",
        "Rindle::Hitpattern", "Rindle::HitPairIter"}) {
    TClass* cl = TClass::GetClass(name);
    // A fatal check, because the pointer is dereferenced on the next line.
    ASSERT_NE(cl, nullptr) << name;
    EXPECT_TRUE(cl->HasDictionary()) << name;
  }
  EXPECT_STREQ(TClass::GetClass("Rindle::NodeDescriptor")->GetTitle(),
               "Full description of a pattern");
  EXPECT_EQ(TClass::GetClass("Rindle::Bits")->GetClassVersion(), 1);
  for (const char* name : {"Rindle::Pattern", "Rindle::Link", "Rindle::PatternTree::CopyPattern"}) {
    TClass* cl = TClass::GetClass(name);
    // Either outcome passes: no class at all, or a class known without a dictionary. The null test
    // must come first.
    EXPECT_TRUE(!cl || !cl->HasDictionary()) << name;
  }
}

TEST(PatternDeathTest, Assertions)
{
#ifdef NDEBUG
  // With NDEBUG, assert() expands to nothing, so the statements below would not abort and the
  // death tests would fail.
  GTEST_SKIP() << "assertions compiled out";
#else
  // EXPECT_DEATH runs the statement in a child process and matches its error output against a
  // regular expression. The texts therefore mirror the asserted expressions, and changing an
  // assertion means changing the text here.
  EXPECT_DEATH(Pattern(17), "fNbits <= 16");
  EXPECT_DEATH(Link(nullptr, nullptr, 4), "op >= 0 && op < 4");
  Pattern p(3);
  EXPECT_DEATH(p[3], "i<fNbits");
  EXPECT_DEATH(p.AddChild(nullptr, 0), "child");
  EXPECT_DEATH(NodeDescriptor(nullptr, nullptr, 0, kFALSE, 0), "ln && ln->GetPattern\\(\\)");
#endif
}
