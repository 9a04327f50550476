// The recycler of per-event records: records handed out in order, taken back
// all at once and handed out again as they were left, growth past the
// busiest event so far, fixed addresses, and the records' lifetime.

#include "Recycler.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using Rindle::Recycler;

namespace {

/// A record with a number, a list and a count of the live records, so that
/// the tests see what is made and what is destroyed.
struct Record {
  Record() { ++fgLive; }
  explicit Record(int label) : value(label) { ++fgLive; }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() { --fgLive; }

  int value = -1;
  std::vector<int> list;
  static int fgLive;
};
int Record::fgLive = 0;

} // namespace

TEST(Recycler, HandsOutNewRecordsInOrderAndCountsThoseInUse)
{
  Recycler<Record> pool;
  EXPECT_TRUE(pool.empty());
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.GetNkept(), 0u);
  EXPECT_EQ(pool.begin(), pool.end());
  std::vector<Record*> taken;
  for (int k = 0; k < 3; ++k) {
    Record& r = pool.Take();
    EXPECT_EQ(r.value, -1); // new: Record()
    EXPECT_TRUE(r.list.empty());
    r.value = 10 * k;
    taken.push_back(&r);
  }
  EXPECT_FALSE(pool.empty());
  EXPECT_EQ(pool.size(), 3u);
  EXPECT_EQ(pool.GetNkept(), 3u);
  EXPECT_EQ(Record::fgLive, 3);
  // indexing, back and both iterations walk the records in the order taken
  std::vector<int> seen, seenConst;
  for (Record& r : pool)
    seen.push_back(r.value);
  const Recycler<Record>& cpool = pool;
  for (const Record& r : cpool)
    seenConst.push_back(r.value);
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 20}));
  EXPECT_EQ(seenConst, seen);
  for (size_t k = 0; k < 3; ++k)
    EXPECT_EQ(&pool[k], taken[k]) << k;
  EXPECT_EQ(&pool.back(), taken[2]);
  EXPECT_EQ(&cpool.back(), taken[2]);
  EXPECT_EQ(pool.begin()->value, 0);
}

TEST(Recycler, ClearTakesBackEveryRecordAndHandsThemOutAgainAsLeft)
{
  Recycler<Record> pool;
  std::vector<Record*> first;
  for (int k = 0; k < 4; ++k) {
    Record& r = pool.Take(k);
    r.list.assign(100 + k, k);
    first.push_back(&r);
  }
  const std::vector<int*> storage = {first[0]->list.data(), first[1]->list.data(),
                                     first[2]->list.data()};
  pool.Clear();
  // nothing is destroyed or changed: the records wait for the next event
  EXPECT_TRUE(pool.empty());
  EXPECT_EQ(pool.GetNkept(), 4u);
  EXPECT_EQ(Record::fgLive, 4);
  EXPECT_EQ(pool.begin(), pool.end());
  // a quieter event: the first three again, in their order, with their
  // numbers, their lists' contents and the lists' storage; the arguments
  // make new records only and are not applied to these
  for (int k = 0; k < 3; ++k) {
    Record& r = pool.Take(99);
    EXPECT_EQ(&r, first[k]) << k;
    EXPECT_EQ(r.value, k);
    EXPECT_EQ(r.list.size(), size_t(100 + k));
    EXPECT_EQ(r.list.data(), storage[k]);
    r.list.clear(); // as a taker does: the list keeps its storage
    EXPECT_GE(r.list.capacity(), size_t(100 + k));
  }
  EXPECT_EQ(pool.size(), 3u);
  EXPECT_EQ(pool.GetNkept(), 4u);
  EXPECT_EQ(Record::fgLive, 4);
}

TEST(Recycler, GrowsPastTheBusiestEventWithRecordsThatKeepTheirAddress)
{
  Recycler<Record> pool;
  for (int k = 0; k < 2; ++k)
    pool.Take(k);
  pool.Clear();
  // the busier event: the two kept records, then new ones made from the
  // arguments; many more than fit the store's first index, so the index is
  // reallocated while the records stay where they are
  std::vector<Record*> taken;
  const int busy = 1000;
  for (int k = 0; k < busy; ++k) {
    Record& r = pool.Take(1000 + k);
    taken.push_back(&r);
  }
  EXPECT_EQ(pool.size(), size_t(busy));
  EXPECT_EQ(pool.GetNkept(), size_t(busy));
  EXPECT_EQ(Record::fgLive, busy);
  EXPECT_EQ(taken[0]->value, 0); // kept
  EXPECT_EQ(taken[1]->value, 1);
  for (int k = 2; k < busy; ++k)
    ASSERT_EQ(taken[k]->value, 1000 + k) << k; // new
  for (int k = 0; k < busy; ++k)
    ASSERT_EQ(&pool[k], taken[k]) << k;
  // Reserve makes no record and changes none
  pool.Reserve(4 * busy);
  EXPECT_EQ(pool.GetNkept(), size_t(busy));
  EXPECT_EQ(&pool[busy - 1], taken[busy - 1]);
}

TEST(Recycler, OwnsItsRecordsUntilItGoes)
{
  {
    Recycler<Record> pool;
    for (int k = 0; k < 5; ++k)
      pool.Take();
    pool.Clear();
    pool.Take();
    EXPECT_EQ(Record::fgLive, 5);
  }
  EXPECT_EQ(Record::fgLive, 0);
  // the records belong to one user's event: a recycler is not copied
  static_assert(!std::is_copy_constructible<Recycler<Record>>::value, "a recycler is not copied");
  static_assert(!std::is_copy_assignable<Recycler<Record>>::value, "a recycler is not assigned");
}

TEST(Recycler, ValueRecordsLikeListsAndStrings)
{
  // the plane lists of a road: each list handed out again keeps its storage
  Recycler<std::vector<int>> lists;
  lists.Take().assign({1, 2, 3});
  lists.Take().assign({4});
  lists.Clear();
  std::vector<int>& again = lists.Take();
  EXPECT_EQ(again, (std::vector<int>{1, 2, 3}));
  Recycler<std::string> names;
  EXPECT_EQ(names.Take(3, 'x'), "xxx"); // std::string(3, 'x')
}

TEST(RecyclerDeath, OnlyRecordsInUseAreReached)
{
  Recycler<Record> pool;
  pool.Take();
  pool.Take();
  pool.Clear();
  pool.Take();
  EXPECT_DEATH(pool[1], "i < fNused");
  pool.Clear();
  EXPECT_DEATH(pool.back(), "i < fNused");
}
