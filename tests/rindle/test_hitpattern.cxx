// Hits and hit sets, bit arrays, hit pairing and the multi-resolution hit pattern.

#include "Bits.h"
#include "Hit.h"
#include "HitPairIter.h"
#include "Hitpattern.h"
#include "PatternGenerator.h"
#include "PatternTree.h"
#include "TClonesArray.h"
#include "TList.h"
#include "TRandom3.h"
#include "StandalonePlane.h"
#include "WirePlane.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace Rindle;
using RindleTest::StandalonePlane;

namespace {

// hits given as (wire position, drift distance), drift velocity 1 m/s
void Fill(StandalonePlane& plane, const std::vector<std::pair<Double_t, Double_t>>& hits)
{
  plane.SetDriftVelocity(1);
  Int_t wire = 0;
  for (const auto& h : hits)
    plane.AddHit(wire++, h.first, h.second);
}

Hit* HitAt(const WirePlane& plane, Int_t i)
{
  return static_cast<Hit*>(plane.GetHits()->At(i));
}

typedef std::multiset<std::pair<int, int>> PairSet; // hit indices, -1 for none

PairSet Iterate(const WirePlane& A, const WirePlane* B, Double_t maxdist)
{
  PairSet got;
  for (HitPairIter it(A.GetHits(), B ? B->GetHits() : nullptr, maxdist); it; ++it) {
    int ia = (*it).first ? A.GetHits()->IndexOf((*it).first) : -1;
    int ib = (*it).second ? B->GetHits()->IndexOf((*it).second) : -1;
    got.insert({ia, ib});
  }
  return got;
}

// every overlapping pair, plus every hit that overlaps nothing alone
PairSet AllPairsAndSingles(const WirePlane& A, const WirePlane& B, Double_t maxdist)
{
  PairSet ref;
  std::vector<bool> pairedB(B.GetNhits(), false);
  for (int i = 0; i < A.GetNhits(); ++i) {
    bool paired = false;
    for (int j = 0; j < B.GetNhits(); ++j) {
      const Hit* a = HitAt(A, i);
      const Hit* b = HitAt(B, j);
      bool overlap =
        !(b->GetPosL() > a->GetPosR() + maxdist) && !(a->GetPosL() > b->GetPosR() + maxdist);
      if (overlap) {
        ref.insert({i, j});
        paired = true;
        pairedB[j] = true;
      }
    }
    if (!paired)
      ref.insert({i, -1});
  }
  for (int j = 0; j < B.GetNhits(); ++j)
    if (!pairedB[j])
      ref.insert({-1, j});
  return ref;
}

// a hit whose left and right positions are the centres of finest bins kl and kr
// of a 1 m region with 256 bins
std::pair<Double_t, Double_t> BinCentred(int kl, int kr)
{
  auto centre = [](int k) { return (k + 0.5) / 256 - 0.5; };
  return {(centre(kl) + centre(kr)) / 2, (centre(kr) - centre(kl)) / 2};
}

std::vector<std::pair<Double_t, Double_t>> RandomHits(TRandom3& rng, int n, Double_t dmax)
{
  std::vector<std::pair<Double_t, Double_t>> hits;
  for (int i = 0; i < n; ++i)
    hits.push_back({rng.Uniform(-0.1, 0.1), rng.Uniform(0, dmax)});
  std::sort(hits.begin(), hits.end());
  return hits;
}

} // namespace

TEST(Hit, OrderingsAndOverlap)
{
  StandalonePlane p0("x0", 0, 0.0, 1e-4), p1("x1", 1, 0.1, 1e-4);
  Hit a(5, 0.010, 0, 2e-9, 1e-4, &p0), b(5, 0.010, 0, 1e-9, 1e-4, &p0),
    c(3, 0.020, 0, 0, 1e-4, &p1);
  EXPECT_EQ(a.Compare(&b), 1); // same position, later time
  EXPECT_EQ(b.Compare(&c), -1);
  Hit::WireNumLess less;
  EXPECT_TRUE(less(&b, &a));
  EXPECT_TRUE(less(&a, &c)); // plane first
  Hit::WireDistLess near(1);
  Hit d(6, 0.0, 0, 0, 1e-4, &p0), e(8, 0.0, 0, 0, 1e-4, &p0);
  EXPECT_FALSE(near(&a, &d));
  EXPECT_FALSE(near(&d, &a)); // wires within 1: equivalent
  EXPECT_TRUE(near(&a, &e));
  Hit::WireDistLess exact(0);
  EXPECT_TRUE(exact(&b, &a));
  // ranges [0, 0.02] and [0.025, 0.03]: apart by 0.005
  p0.SetDriftVelocity(1);
  Hit* r1 = p0.AddHit(1, 0.01, 0.01);
  Hit* r2 = p0.AddHit(2, 0.0275, 0.0025);
  EXPECT_EQ(r1->Compare(r2, 0.0), -1);
  EXPECT_EQ(r2->Compare(r1, 0.0), 1);
  EXPECT_EQ(r1->Compare(r2, 0.006), 0);
}

// The similarity of two hit sets against its definition, worked out by
// brute force on random sets of three planes: the planes of the try set's
// hits that have an equivalent hit in ours (same plane, wires within
// maxdist; with maxdist 0 the same wire and time) must be exactly the try
// set's plane pattern. The sets are small and dense, so hits of equal wire,
// hits in planes outside the pattern and pattern planes without hits all
// occur; the road's flat copy of its hits walks the same way.
TEST(HitSet, SimilarityIsEveryPatternPlaneMatchedAndNoOther)
{
  StandalonePlane p0("u0", 0, 0.0, 1e-4), p1("u1", 1, 0.1, 1e-4), p2("u2", 2, 0.2, 1e-4);
  StandalonePlane* planes[3] = {&p0, &p1, &p2};
  std::deque<Hit> hits;
  TRandom3 random(7);
  auto randomSet = [&](HitSet& set) {
    const int n = random.Integer(6);
    for (int k = 0; k < n; ++k) {
      StandalonePlane* wp = planes[random.Integer(3)];
      hits.emplace_back(Int_t(random.Integer(6)), 0.0, 0, 1e-9 * random.Integer(2), 1e-4, wp);
      set.hits.insert(&hits.back());
    }
  };
  UInt_t nsimilar = 0, ntried = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    HitSet ours, tryset;
    randomSet(ours);
    randomSet(tryset);
    // mostly the planes of its hits, sometimes one more or one fewer
    tryset.plane_pattern =
      HitSet::GetMatchValue(tryset.hits) ^ (random.Rndm() < 0.2 ? 1U << random.Integer(3) : 0);
    if (!tryset.plane_pattern)
      continue;
    for (Int_t maxdist : {0, 1, 2}) {
      UInt_t matched = 0;
      for (const Hit* t : tryset.hits)
        for (const Hit* o : ours.hits) {
          const bool same = t->GetPlaneNum() == o->GetPlaneNum() &&
                            (maxdist ? std::abs(t->GetWireNum() - o->GetWireNum()) <= maxdist
                                     : t->GetWireNum() == o->GetWireNum() &&
                                         t->GetDriftTime() == o->GetDriftTime());
          if (same)
            matched |= 1U << t->GetPlaneNum();
        }
      const bool want =
        !ours.hits.empty() && !tryset.hits.empty() && matched == tryset.plane_pattern;
      ASSERT_EQ(ours.IsSimilarTo(tryset, maxdist), want)
        << "trial " << trial << " maxdist " << maxdist;
      const std::vector<Hit*> flat(ours.hits.begin(), ours.hits.end());
      ASSERT_EQ(SimilarHits(flat.begin(), flat.end(), tryset, maxdist), want) << "trial " << trial;
      nsimilar += want;
      ++ntried;
    }
    hits.clear();
  }
  // both answers are common
  EXPECT_GT(nsimilar, ntried / 10);
  EXPECT_LT(nsimilar, ntried - ntried / 10);
}

TEST(HitSet, MatchValueAndSimilarity)
{
  StandalonePlane p0("u0", 0, 0.0, 1e-4), p1("u1", 1, 0.1, 1e-4);
  Hit t0(10, 0, 0, 0, 1e-4, &p0), t1(20, 0, 0, 0, 1e-4, &p1);
  Hit s0(11, 0, 0, 0, 1e-4, &p0), s1(21, 0, 0, 0, 1e-4, &p1), f0(12, 0, 0, 0, 1e-4, &p0);
  HitSet tryset, near, far;
  tryset.hits = {&t0, &t1};
  tryset.plane_pattern = HitSet::GetMatchValue(tryset.hits);
  EXPECT_EQ(tryset.plane_pattern, 3u);
  near.hits = {&s0, &s1};
  far.hits = {&f0, &s1};
  EXPECT_TRUE(near.IsSimilarTo(tryset, 1));
  EXPECT_FALSE(far.IsSimilarTo(tryset, 1));
  EXPECT_FALSE(HitSet().IsSimilarTo(tryset, 1));
  TBits combos(4);
  combos.SetBitNumber(3);
  EXPECT_TRUE(HitSet::CheckMatch(tryset.hits, &combos));
  TBits small(2);
  EXPECT_FALSE(HitSet::CheckMatch(tryset.hits, &small));
}

TEST(Bits, RangeOperations)
{
  Bits b(16);
  b.SetBitRange(10, 3);
  EXPECT_EQ(b.CountBits(), 0u);
  b.SetBitRange(5, 20);
  EXPECT_GE(b.GetNbits(), 21u);
  for (UInt_t i = 0; i < 32; ++i)
    EXPECT_EQ(b.TestBitNumber(i), i >= 5 && i <= 20) << i;
  Bits c(16);
  c.SetBitRange(0, 15);
  c.ResetBitRange(12, 100);
  EXPECT_EQ(c.GetNbits(), 16u);
  for (UInt_t i = 0; i < 16; ++i)
    EXPECT_EQ(c.TestBitNumber(i), i < 12) << i;
  c.ResetBitRange(20, 30);
  c.FastClear();
  EXPECT_EQ(c.CountBits(), 0u);
  EXPECT_EQ(c.GetNbits(), 16u);
}

TEST(Bits, WordsAreTheBitsSixtyFourAtATime)
{
  TRandom3 rng(5);
  for (UInt_t nbits : {2u, 8u, 50u, 64u, 100u, 128u, 130u, 256u}) {
    Bits b(nbits);
    for (UInt_t i = 0; i < nbits; ++i)
      if (rng.Rndm() < 0.4)
        b.SetBitNumber(i);
    const UInt_t nwords = (nbits + 63) / 64;
    auto bit = [](ULong64_t word, UInt_t k) { return ((word >> k) & 1) != 0; };
    for (UInt_t w = 0; w < nwords + 1; ++w)
      for (UInt_t k = 0; k < 64; ++k)
        EXPECT_EQ(bit(b.GetWord(w), k), 64 * w + k < nbits && b.TestBitNumber(64 * w + k))
          << nbits << " " << w;
    // OR a word in everywhere: bits beyond the array are not written
    Bits c(b);
    const ULong64_t pattern = 0x8421F0F00F0F1248ULL;
    for (UInt_t w = 0; w < nwords + 1; ++w)
      c.OrWord(w, pattern);
    EXPECT_EQ(c.GetNbits(), b.GetNbits());
    for (UInt_t i = 0; i < b.GetNbytes() * 8; ++i)
      EXPECT_EQ(c.TestBitNumber(i), i < nbits && (b.TestBitNumber(i) || bit(pattern, i % 64)))
        << nbits << " " << i;
    for (UInt_t w = 0; w < nwords; ++w)
      for (UInt_t k = 0; k < 64; ++k)
        EXPECT_EQ(bit(c.GetWord(w), k), 64 * w + k < nbits && c.TestBitNumber(64 * w + k))
          << nbits << " " << w;
  }
}

TEST(HitPairIter, NoPartnerGivesEveryHitAlone)
{
  StandalonePlane A("x", 0, 0, 1e-4);
  Fill(A, {{0.01, 0.001}, {0.02, 0.002}, {0.05, 0}});
  std::vector<int> order;
  for (HitPairIter it(A.GetHits(), nullptr, 0); it; ++it) {
    EXPECT_EQ((*it).second, nullptr);
    order.push_back(A.GetHits()->IndexOf((*it).first));
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(HitPairIter, RunOverPartnerHits)
{
  StandalonePlane A("x", 0, 0, 1e-4), B("x'", 1, 0.02, 1e-4);
  Fill(A, {{0.010, 0.010}, {0.0225, 0.0075}});   // [0, 0.020], [0.015, 0.030]
  Fill(B, {{0.0085, 0.0035}, {0.0215, 0.0035}}); // [0.005, 0.012], [0.018, 0.025]
  std::vector<std::pair<int, int>> seq;
  for (HitPairIter it(A.GetHits(), B.GetHits(), 0); it; ++it)
    seq.push_back({A.GetHits()->IndexOf((*it).first), B.GetHits()->IndexOf((*it).second)});
  EXPECT_EQ(seq, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}}));
}

TEST(HitPairIter, SingleOverlappingPartnerIsTriedAgain)
{
  StandalonePlane A("x", 0, 0, 1e-4), B("x'", 1, 0.02, 1e-4);
  Fill(A, {{0.010, 0.010}, {0.0225, 0.0075}});
  Fill(B, {{0.0215, 0.0035}});
  EXPECT_EQ(Iterate(A, &B, 0), (PairSet{{0, 0}, {1, 0}}));
}

TEST(HitPairIter, AgreesWithAllPairsOnRandomHits)
{
  TRandom3 rng(4711);
  for (int trial = 0; trial < 400; ++trial) {
    StandalonePlane A("x", 0, 0, 1e-4), B("x'", 1, 0.02, 1e-4);
    Fill(A, RandomHits(rng, rng.Integer(12), 0.02 * rng.Rndm()));
    Fill(B, RandomHits(rng, rng.Integer(12), 0.02 * rng.Rndm()));
    Double_t maxdist = trial % 3 == 0 ? 0 : 0.01 * rng.Rndm();
    ASSERT_EQ(Iterate(A, &B, maxdist), AllPairsAndSingles(A, B, maxdist)) << "trial " << trial;
    // a reset starts over
    HitPairIter it(A.GetHits(), B.GetHits(), maxdist);
    int n = 0;
    for (; it; ++it)
      ++n;
    it.Reset();
    for (; it; ++it)
      --n;
    EXPECT_EQ(n, 0);
  }
}

namespace {
// the sequence of (A index, B index) pairs of an iterator
std::vector<std::pair<int, int>> Sequence(HitPairIter& it, const TSeqCollection& A,
                                          const TSeqCollection* B)
{
  std::vector<std::pair<int, int>> seq;
  for (; it; ++it)
    seq.push_back(
      {(*it).first ? A.IndexOf((*it).first) : -1, (*it).second ? B->IndexOf((*it).second) : -1});
  return seq;
}
} // namespace

TEST(HitPairIter, ReusedIteratorAndListsGiveTheFreshIteratorsSequence)
{
  TRandom3 rng(808);
  HitPairIter reused;
  EXPECT_FALSE(reused); // an iterator not started is at its end
  for (int trial = 0; trial < 300; ++trial) {
    // planes of very different sizes, so that the reused storage shrinks and grows
    StandalonePlane A("x", 0, 0, 1e-4), B("x'", 1, 0.02, 1e-4);
    Fill(A, RandomHits(rng, rng.Integer(trial % 2 ? 3 : 30), 0.02 * rng.Rndm()));
    Fill(B, RandomHits(rng, rng.Integer(trial % 3 ? 30 : 3), 0.02 * rng.Rndm()));
    const Double_t maxdist = 0.01 * rng.Rndm();
    const TClonesArray* hitsB = trial % 5 ? B.GetHits() : nullptr;
    HitPairIter fresh(A.GetHits(), hitsB, maxdist);
    const auto expected = Sequence(fresh, *A.GetHits(), hitsB);
    if (hitsB) {
      PairSet all;
      for (const auto& p : expected)
        all.insert(p);
      ASSERT_EQ(all, AllPairsAndSingles(A, B, maxdist)) << trial;
    }
    reused.Start(A.GetHits(), hitsB, maxdist);
    EXPECT_EQ(Sequence(reused, *A.GetHits(), hitsB), expected) << trial;
    // any other sequential collection is read through a copy
    TList listA, listB;
    for (Int_t i = 0; i < A.GetNhits(); ++i)
      listA.Add(A.GetHits()->At(i));
    for (Int_t i = 0; hitsB && i < B.GetNhits(); ++i)
      listB.Add(B.GetHits()->At(i));
    HitPairIter lists(&listA, hitsB ? &listB : nullptr, maxdist);
    auto fromLists = Sequence(lists, listA, hitsB ? &listB : nullptr);
    EXPECT_EQ(fromLists, expected) << trial;
  }
}

TEST(Hitpattern, ConstructionErrors)
{
  EXPECT_TRUE(Hitpattern(0, 3, 1).IsError());
  EXPECT_TRUE(Hitpattern(3, 17, 1).IsError());
  EXPECT_TRUE(Hitpattern(17, 3, 1).IsError());
  EXPECT_TRUE(Hitpattern(3, 3, 0.005).IsError());
  Hitpattern hp(3, 3, 2.0);
  EXPECT_FALSE(hp.IsError());
  EXPECT_EQ(hp.GetNbins(), 4u);
  EXPECT_DOUBLE_EQ(hp.GetBinScale(), 2);
  EXPECT_DOUBLE_EQ(hp.GetOffset(), 1);
  EXPECT_DOUBLE_EQ(hp.GetWidth(), 2);
}

TEST(Hitpattern, HitBitsAtAllLevels)
{
  StandalonePlane A("x", 0, 0, 0.05);
  Hitpattern hp(3, 1, 2.0); // 4 finest bins of 0.5 m, offset 1 m
  Fill(A, {{-0.1, 0}});     // enters [0.85, 0.95]: bin 1
  EXPECT_EQ(hp.ScanHits(&A, nullptr), 1);
  const Bits& img = *hp.GetPattern(0);
  for (UInt_t bit = 0; bit < 8; ++bit)
    EXPECT_EQ(img.TestBitNumber(bit), bit == 5 || bit == 2 || bit == 1) << bit;
  ASSERT_EQ(hp.GetHits(0, 1).size(), 1u);
  EXPECT_EQ(hp.GetBinsSet(), 1u);
  hp.Clear();
  EXPECT_EQ(hp.GetBinsSet(), 0u);
  EXPECT_TRUE(hp.GetHits(0, 1).empty());
  Hit* h = HitAt(A, 0);
  hp.SetPositionRange(1.9, 2.3, 0, h); // clipped to the last bin
  for (UInt_t bit = 0; bit < 8; ++bit)
    EXPECT_EQ(img.TestBitNumber(bit), bit == 7 || bit == 3 || bit == 1) << bit;
}

TEST(Hitpattern, RangesOutsideTheRegionAndNonNumbers)
{
  StandalonePlane A("x", 0, 0, 0.05);
  Fill(A, {{0, 0}});
  Hit* h = HitAt(A, 0);
  Hitpattern hp(3, 1, 2.0);
  const Double_t inf = std::numeric_limits<Double_t>::infinity(), nan = std::nan("");
  for (auto r : std::vector<std::pair<Double_t, Double_t>>{{-0.5, -0.1},
                                                           {2.0, 2.5},
                                                           {1e300, 1e301},
                                                           {-1e301, -1e300},
                                                           {inf, inf},
                                                           {-inf, -inf},
                                                           {nan, nan},
                                                           {nan, 1.0},
                                                           {0.5, nan}}) {
    hp.SetPositionRange(r.first, r.second, 0, h);
    EXPECT_EQ(hp.GetBinsSet(), 0u) << r.first << " " << r.second;
  }
  hp.SetPositionRange(-inf, inf, 0, h);
  EXPECT_EQ(hp.GetBinsSet(), 4u);
}

TEST(Hitpattern, SameBinTwiceListedTwice)
{
  StandalonePlane A("x", 0, 0, 0.01);
  Fill(A, {{0, 0}});
  Hit* h = HitAt(A, 0);
  Hitpattern hp(4, 1, 1.0);
  hp.SetPosition(0.56, 0.01, 0, h); // [0.55, 0.57] lies in bin 4 of 0.125 m
  hp.SetPosition(0.56, 0.01, 0, h);
  EXPECT_EQ(hp.GetHits(0, 4).size(), 2u);
  EXPECT_EQ(hp.GetHitListSize(), 2u);
  EXPECT_EQ(hp.GetMaxhitBin(), 2u);
  Hitpattern copy(hp);
  EXPECT_EQ(copy.GetHits(0, 4).size(), 2u);
  hp.Clear();
  EXPECT_EQ(hp.GetHitListSize(), 0u);
  EXPECT_EQ(hp.GetMaxhitBin(), 0u);
  EXPECT_EQ(copy.GetBinsSet(), 1u); // the copy has its own images
}

TEST(Hitpattern, RandomRangesSetExactlyTheCoveredBinsOfEveryLevel)
{
  TRandom3 rng(17);
  const UInt_t nlevels = 6;
  const Double_t width = 1.5;
  Hitpattern hp(nlevels, 2, width);
  StandalonePlane A("x", 0, 0, 0.01);
  Fill(A, {{0, 0}});
  Hit* h = HitAt(A, 0);
  for (int trial = 0; trial < 300; ++trial) {
    hp.Clear();
    std::vector<std::pair<Double_t, Double_t>> ranges;
    for (int k = rng.Integer(4); k >= 0; --k) {
      Double_t a = rng.Uniform(-0.3, width + 0.3), b = a + rng.Exp(0.1);
      ranges.push_back({a, b});
      hp.SetPositionRange(a, b, 1, h);
    }
    for (UInt_t d = 0; d < nlevels; ++d) {
      Double_t w = width / (1 << d);
      for (UInt_t bin = 0; bin < (1U << d); ++bin) {
        // bin [bin*w, (bin+1)*w) of the region meets some closed range
        bool expected = false;
        for (const auto& r : ranges)
          expected |= r.first < (bin + 1) * w && r.second >= bin * w;
        EXPECT_EQ(hp.GetPattern(1)->TestBitNumber((1U << d) + bin), expected)
          << trial << " " << d << " " << bin;
      }
    }
    EXPECT_EQ(hp.GetPattern(0)->CountBits(), 0u);
  }
}

TEST(Hitpattern, PairedPositionsOnly)
{
  // planes 0.02 m apart, maximum slope 1: maximum distance 0.02 m
  StandalonePlane A("x", 0, 0.0, 0.0005), B("x'", 1, 0.02, 0.0005);
  A.SetMaxSlope(1);
  Fill(A, {{0.100, 0.005}}); // 0.095 / 0.105
  Fill(B, {{0.095, 0.025}}); // 0.070 / 0.120: only the right positions are close
  Hitpattern hp(9, 2, 1.0);  // 256 bins of 1/256 m
  EXPECT_EQ(hp.ScanHits(&A, &B), 1);
  auto bin = [](Double_t pos) { return UInt_t((pos + 0.5) * 256); };
  EXPECT_EQ(hp.GetHits(0, bin(0.105)).size(), 1u);
  EXPECT_TRUE(hp.GetHits(0, bin(0.095)).empty());
  EXPECT_EQ(hp.GetHits(1, bin(0.120)).size(), 1u);
  EXPECT_TRUE(hp.GetHits(1, bin(0.070)).empty());
}

TEST(Hitpattern, SinglesAndPairsOnly)
{
  for (Bool_t pairsonly : {kFALSE, kTRUE}) {
    StandalonePlane A("x", 0, 0.0, 0.0005), B("x'", 1, 0.02, 0.0005);
    A.SetMaxSlope(1);
    A.SetPairsOnly(pairsonly);
    Fill(A, {BinCentred(150, 152)});
    Fill(B, {BinCentred(40, 42)}); // far away: no partner
    Hitpattern hp(9, 2, 1.0);
    EXPECT_EQ(hp.ScanHits(&A, &B), 2);
    EXPECT_EQ(hp.GetBinsSet(), pairsonly ? 0u : 4u);
  }
}

TEST(Hitpattern, OverlapWithoutQualifyingCombinationKeepsBothHits)
{
  StandalonePlane A("x", 0, 0.0, 0.0005), B("x'", 1, 0.02, 0.0005);
  A.SetMaxSlope(0.1); // maximum distance 0.002 m
  Fill(A, {BinCentred(100, 140)});
  Fill(B, {BinCentred(118, 122)}); // inside A's range, far from its ends
  Hitpattern hp(9, 2, 1.0);
  EXPECT_EQ(hp.ScanHits(&A, &B), 1);
  EXPECT_EQ(hp.GetBinsSet(), 4u);
}

TEST(Hitpattern, NoHitIsLostOnRandomPlanes)
{
  TRandom3 rng(99);
  for (int trial = 0; trial < 200; ++trial) {
    StandalonePlane A("x", 0, 0.0, 0.0002), B("x'", 1, 0.02, 0.0002);
    A.SetMaxSlope(rng.Uniform(0, 1));
    Fill(A, RandomHits(rng, rng.Integer(10), 0.01));
    Fill(B, RandomHits(rng, rng.Integer(10), 0.01));
    Hitpattern hp(10, 2, 0.5);
    hp.ScanHits(&A, &B);
    std::set<const Hit*> entered;
    for (UInt_t p = 0; p < 2; ++p)
      for (UInt_t b = 0; b < hp.GetNbins(); ++b)
        for (const Hit* h : hp.GetHits(p, b))
          entered.insert(h);
    EXPECT_EQ(entered.size(), size_t(A.GetNhits() + B.GetNhits())) << trial;
  }
}

// Every level of every plane after scanning random hits, event after event
// in one hit pattern. A plane scanned alone enters both positions of every
// hit: its bins are checked against those that the hits' ranges meet, worked
// out from the positions (a bin of level d is set when a range meets it).
// Two partner planes enter what their pairing selects: there every finest
// bin must be set exactly when it lists hits, and every coarser bin exactly
// when one of its two halves is.
TEST(Hitpattern, ScannedHitsSetExactlyTheBinsTheyMeetAtEveryLevelEventAfterEvent)
{
  TRandom3 rng(2027);
  const Double_t width = 0.8, res = 0.002;
  for (UInt_t nlevels : {1u, 3u, 5u, 6u, 7u, 8u, 11u}) {
    Hitpattern hp(nlevels, 3, width);
    for (int event = 0; event < 40; ++event) {
      hp.Clear();
      std::vector<std::unique_ptr<StandalonePlane>> planes;
      std::vector<std::vector<std::pair<Double_t, Double_t>>> ranges(3);
      for (UInt_t p = 0; p < 3; ++p) {
        planes.push_back(std::make_unique<StandalonePlane>(Form("x%u", p), p, 0.1 * p, res));
        // a quiet event now and then, and hits near both edges of the region
        const int nhits = event % 7 == 3 ? 0 : rng.Integer(p == 1 ? 25 : 6);
        std::vector<std::pair<Double_t, Double_t>> hits;
        for (int k = 0; k < nhits; ++k) {
          const Double_t pos = k == 0   ? -width / 2 + 0.001
                               : k == 1 ? width / 2 - 0.001
                                        : rng.Uniform(-0.45, 0.45);
          hits.push_back({pos, rng.Uniform(0, 0.01)});
        }
        std::sort(hits.begin(), hits.end());
        Fill(*planes.back(), hits);
        for (const auto& h : hits)
          for (Double_t sign : {-1.0, 1.0}) {
            const Double_t centre = h.first + sign * h.second + width / 2;
            ranges[p].push_back({centre - res, centre + res});
          }
      }
      planes[1]->SetMaxSlope(0.05);
      hp.ScanHits(planes[0].get(), nullptr);
      hp.ScanHits(planes[1].get(), planes[2].get());
      UInt_t finest = 0;
      for (UInt_t p = 0; p < 3; ++p) {
        const Bits& img = *hp.GetPattern(p);
        EXPECT_FALSE(img.TestBitNumber(0));
        for (UInt_t d = 0; d < nlevels; ++d) {
          const Double_t w = width / (1U << d);
          for (UInt_t bin = 0; bin < (1U << d); ++bin) {
            const bool set = img.TestBitNumber((1U << d) + bin);
            bool expected = false;
            if (d + 1 < nlevels)
              expected = img.TestBitNumber((2U << d) + 2 * bin) ||
                         img.TestBitNumber((2U << d) + 2 * bin + 1);
            else
              expected = !hp.GetHits(p, bin).empty();
            if (p == 0) {
              bool meets = false;
              for (const auto& r : ranges[p])
                meets |= r.first < (bin + 1) * w && r.second >= bin * w;
              ASSERT_EQ(set, meets)
                << "levels " << nlevels << " event " << event << " depth " << d << " bin " << bin;
            }
            ASSERT_EQ(set, expected) << "levels " << nlevels << " event " << event << " plane " << p
                                     << " depth " << d << " bin " << bin;
            if (d == nlevels - 1)
              finest += set;
          }
        }
      }
      EXPECT_EQ(hp.GetBinsSet(), finest);
    }
  }
}

TEST(Hitpattern, ContainsPatternTestsOneBitPerPlane)
{
  PatternGenerator gen;
  std::unique_ptr<PatternTree> tree(gen.Generate(TreeParam_t(4, 1.0, 1.0, {0, 0.3, 0.7, 1})));
  ASSERT_TRUE(tree);
  Hitpattern hp(*tree);
  StandalonePlane A("x", 0, 0, 0.001);
  Fill(A, {{0, 0}});
  Hit* h = HitAt(A, 0);
  hp.SetPosition(0.30, 0.001, 0, h);
  hp.SetPosition(0.33, 0.001, 1, h);
  hp.SetPosition(0.37, 0.001, 2, h);
  hp.SetPosition(0.90, 0.001, 3, h);
  /// checks every node against the images' bits
  struct Check : NodeVisitor {
    const Hitpattern* hp;
    int nodes = 0, full = 0;
    ETreeOp operator()(const NodeDescriptor& nd) override
    {
      auto match = hp->ContainsPattern(nd);
      UInt_t expect = 0, count = 0;
      for (UInt_t i = 0; i < 4; ++i)
        if (hp->GetPattern(i)->TestBitNumber((1U << nd.depth) + nd[i])) {
          expect |= 1U << i;
          ++count;
        }
      EXPECT_EQ(match.first, expect);
      EXPECT_EQ(match.second, count);
      ++nodes;
      if (match.first == 15 && nd.depth == 4)
        ++full;
      return kRecurse;
    }
  } check;
  check.hp = &hp;
  TreeWalk(tree->GetNlevels())(tree->GetRoot(), check);
  EXPECT_GT(check.nodes, 100);
  EXPECT_EQ(check.full, 0); // the four points are no straight line
}
