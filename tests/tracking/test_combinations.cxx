// Combination enumeration, saturating counts and the greedy choice of
// disjoint candidate sets.

#include "Combinations.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Rindle;

TEST(NthCombination, LastListVariesFastest)
{
  const std::vector<std::vector<int>> lists = {{10, 11}, {20, 21, 22}};
  const int expected[6][2] = {{10, 20}, {10, 21}, {10, 22}, {11, 20}, {11, 21}, {11, 22}};
  std::vector<int> selected;
  // The same vector goes into all six calls, so the size check also fails if old entries stay in
  // it. For n = 4, 4 % 3 = 1 picks 21 and 4 / 3 = 1 picks 11.
  for (UInt_t n = 0; n < 6; ++n) {
    NthCombination(n, lists, selected);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], expected[n][0]);
    EXPECT_EQ(selected[1], expected[n][1]);
  }
}

TEST(NthCombination, SingleElementListDoesNotDivide)
{
  const std::vector<std::vector<int>> lists = {{1, 2}, {7}, {3, 4, 5}};
  std::vector<int> selected;
  // From the last list: 5 % 3 = 2 picks 5 and leaves 5 / 3 = 1; the single-element list gives 7
  // and leaves 1 as it is; 1 % 2 = 1 picks 2.
  NthCombination(5, lists, selected);
  EXPECT_EQ(selected, (std::vector<int>{2, 7, 5}));
}

TEST(SaturatedProduct, CountsNonEmptyListsAndSaturates)
{
  EXPECT_EQ(SaturatedProduct(std::vector<std::vector<int>>{{1, 2}, {3}, {4, 5, 6}}), 6u);
  // An empty list is left out of the product instead of making it zero: 2 * 3 = 6.
  EXPECT_EQ(SaturatedProduct(std::vector<std::vector<int>>{{1, 2}, {}, {4, 5, 6}}), 6u);
  const std::vector<std::vector<char>> big(3, std::vector<char>(2000)); // 8e9 combinations
  EXPECT_EQ(SaturatedProduct(big), std::numeric_limits<UInt_t>::max());
  // 65535 squared is 4294836225, just below the 32-bit maximum of 4294967295, so the exact product
  // must come back.
  const std::vector<std::vector<char>> fits(2, std::vector<char>(65535));
  EXPECT_EQ(SaturatedProduct(fits), 65535u * 65535u);
}

namespace {
// stands for the projection-type check: every element's "type" is its
// value modulo 3, and all three types must remain
struct AllThree {
  // One bit per type: {0, 4, 5} sets 1, 2 and 4, which makes 7.
  UInt_t seen = 0;
  void operator()(int e) { seen |= 1U << (e % 3); }
  explicit operator bool() const { return seen == 7; }
};
} // namespace

TEST(OptimalN, ChoosesDisjointSetsInKeyOrder)
{
  const std::set<int> all = {0, 1, 2, 3, 4, 5};
  std::multimap<Double_t, std::set<int>> candidates;
  // Inserted ahead of the smaller key, so the result order checked below comes from the keys.
  candidates.emplace(2.0, std::set<int>{3, 4, 5});
  candidates.emplace(1.0, std::set<int>{0, 1, 2});
  candidates.emplace(1.5, std::set<int>{0, 4, 5}); // shares 0 with the best
  std::vector<std::set<int>> result;
  OptimalN(all, candidates, result, AllThree());
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0], (std::set<int>{0, 1, 2}));
  EXPECT_EQ(result[1], (std::set<int>{3, 4, 5}));
}

TEST(OptimalN, StopsWhenARequiredTypeIsUsedUp)
{
  // Once {0, 1, 2} is taken, 4 and 5 remain and give only 2 | 4 = 6.
  const std::set<int> all = {0, 1, 2, 4, 5}; // only one element of type 0
  std::multimap<Double_t, std::set<int>> candidates;
  candidates.emplace(1.0, std::set<int>{0, 1, 2});
  candidates.emplace(2.0, std::set<int>{0, 4, 5});
  std::vector<std::set<int>> result;
  OptimalN(all, candidates, result, AllThree());
  EXPECT_EQ(result.size(), 1u);
}

TEST(OptimalN, EqualKeysKeepInsertionOrder)
{
  const std::set<int> all = {0, 1, 2, 3, 4, 5};
  std::multimap<Double_t, std::set<int>> candidates;
  // Both sets hold 0 and 2, so only one can be chosen; std::multimap keeps equal keys in insertion
  // order.
  candidates.emplace(1.0, std::set<int>{0, 4, 2});
  candidates.emplace(1.0, std::set<int>{0, 1, 2});
  std::vector<std::set<int>> result;
  OptimalN(all, candidates, result, AllThree());
  ASSERT_GE(result.size(), 1u);
  EXPECT_EQ(result[0], (std::set<int>{0, 2, 4}));
}

TEST(OuterBitsSet, SameFirstAndLastPlane)
{
  // With four planes only bits 0 and 3 count; bit 2 differs here without effect.
  EXPECT_TRUE(OuterBitsSet(0b1111, 0b1011, 4));
  EXPECT_FALSE(OuterBitsSet(0b1110, 0b1011, 4));
  EXPECT_FALSE(OuterBitsSet(0b0111, 0b1011, 4));
  EXPECT_FALSE(OuterBitsSet(0, 0b1011, 4));
  EXPECT_TRUE(OuterBitsSet(0b1001, 0b1001, 4));
}
