// Projections: type enumeration, subset iterator, found-pattern order,
// database values, allowed plane combinations, chi-square window, bin
// windows, decoding sums and hit-pattern filling, printing.

#include "ChamberFixture.h"
#include "CaptureMessages.h"

#include "Hit.h"
#include "Hitpattern.h"
#include "Pattern.h"
#include "PatternTree.h"
#include "Projection.h"
#include "UniqueCombo.h"
#include "WirePlane.h"

#include "TBits.h"

#include <cmath>
#include "TMath.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>

using namespace Rindle;
using namespace RindleTest;

TEST(EProjType, IncrementsAndStopsPastTheEnd)
{
  struct Case {
    EProjType from, to;
  };
  for (const Case& c : std::vector<Case>{{kUndefinedType, kUPlane},
                                         {kUPlane, kVPlane},
                                         {kVPlane, kXPlane},
                                         {kXPlane, kTypeEnd},
                                         {kTypeEnd, kUndefinedType},
                                         {EProjType(-2), kUndefinedType}}) {
    EProjType pre = c.from, post = c.from;
    EXPECT_EQ(++pre, c.to);
    EXPECT_EQ(&++pre, &pre); // the prefix form returns the variable
    EXPECT_EQ(post++, c.from);
    EXPECT_EQ(post, c.to);
  }
  std::vector<int> seen;
  for (EProjType t = kTypeBegin; t < kTypeEnd; ++t)
    seen.push_back(t);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(UniqueCombo, SubsetsInLexicographicOrder)
{
  std::vector<std::vector<int>> got;
  for (UniqueCombo c(4, 2); c; ++c)
    got.push_back(*c);
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
  // every size: N choose k distinct ascending subsets, in increasing order
  for (int n = 1; n <= 7; ++n) {
    for (int k = 1; k <= n; ++k) {
      std::vector<std::vector<int>> all;
      for (UniqueCombo c(n, k); c; ++c) {
        ASSERT_EQ((*c).size(), size_t(k));
        for (int i = 0; i < k; ++i) {
          EXPECT_GE((*c)[i], 0);
          EXPECT_LT((*c)[i], n);
          if (i) {
            EXPECT_LT((*c)[i - 1], (*c)[i]);
          }
        }
        if (!all.empty()) {
          EXPECT_LT(all.back(), *c);
        }
        all.push_back(*c);
      }
      EXPECT_EQ(all.size(), size_t(TMath::Nint(TMath::Binomial(n, k)))) << n << " " << k;
    }
  }
}

TEST(UniqueComboDeath, RefusesEmptyOrOversizedSubsets)
{
  EXPECT_DEATH(UniqueCombo(3, 0), "0<k && k<=N");
  EXPECT_DEATH(UniqueCombo(3, 4), "0<k && k<=N");
}

TEST(MostPlanes, MorePlanesThenMoreHitsThenBins)
{
  Pattern straight(3), bent(3);
  straight[0] = 0, straight[1] = 1, straight[2] = 2;
  bent[0] = 0, bent[1] = 0, bent[2] = 2;
  Link ls(&straight), lb(&bent);
  // node a: shift 5 (bins 5 6 7); b: shift 5 (bins 5 5 7); c: shift 4
  Node_t a(NodeDescriptor(&ls, nullptr, 5, kFALSE, 3), HitSet());
  Node_t b(NodeDescriptor(&lb, nullptr, 5, kFALSE, 3), HitSet());
  Node_t c(NodeDescriptor(&ls, nullptr, 4, kFALSE, 3), HitSet());
  Projection::MostPlanes less;
  for (Node_t* n : {&a, &b, &c})
    n->second.nplanes = 3;
  EXPECT_TRUE(less(b, a)); // equal planes and hits: bins 5 5 7 before 5 6 7
  EXPECT_TRUE(less(c, a));
  EXPECT_FALSE(less(a, a));
  a.second.nplanes = 4;
  EXPECT_TRUE(less(a, b)); // more planes first
  EXPECT_FALSE(less(b, a));
  // more hits first among equal plane counts
  Hit h1, h2;
  c.second.nplanes = 4;
  c.second.hits.insert(&h1);
  EXPECT_TRUE(less(c, a));
  NodeSet_t set{a, b, c};
  std::vector<UShort_t> order;
  for (const Node_t& n : set)
    order.push_back(n.first.shift * 10 + n.first[1] % 10);
  EXPECT_EQ(order, (std::vector<UShort_t>{45, 56, 55}));
  (void)h2;
}

namespace {

class ProjectionTest : public ::testing::Test {
protected:
  TOxAnalysisObject::EStatus Init(const ChamberDB& db)
  {
    db.Install(fDir);
    return fChamber.Init();
  }
  Projection* X() const { return fChamber->GetProjection(kXPlane); }

  TempDir fDir;
  TestChamber fChamber;
};

// Brute force: pattern p (bit i = plane i has hits) of 6 planes in the
// pairs (0,1), (2,3), (4,5) is allowed when at most maxmiss planes miss,
// no required plane misses and, with req1of2, no pair misses entirely.
std::set<UInt_t> AllowedPatterns(UInt_t maxmiss, bool req1of2, UInt_t required = 0)
{
  std::set<UInt_t> allowed;
  for (UInt_t p = 0; p < 64; ++p) {
    const UInt_t missing = ~p & 63;
    bool ok = UInt_t(__builtin_popcount(missing)) <= maxmiss && !(missing & required);
    for (UInt_t pair = 0; pair < 3 && req1of2; ++pair)
      if (((missing >> (2 * pair)) & 3) == 3)
        ok = false;
    if (ok)
      allowed.insert(p);
  }
  return allowed;
}

std::set<UInt_t> SetBits(const TBits& bits)
{
  std::set<UInt_t> set;
  for (UInt_t i = 0; i < bits.GetNbits(); ++i)
    if (bits.TestBitNumber(i))
      set.insert(i);
  return set;
}

} // namespace

TEST_F(ProjectionTest, AllowedPlaneCombinations)
{
  struct Case {
    const char* maxmiss;
    const char* req1of2;
    const char* required; // plane given "required = 1", or none
    UInt_t maxmissValue, requiredBits;
    bool req;
  };
  for (const Case& c : std::vector<Case>{{"2", "1", nullptr, 2, 0, true},
                                         {"2", "0", nullptr, 2, 0, false},
                                         {"1", "1", nullptr, 1, 0, true},
                                         {"2", "0", "x2", 2, 1u << 2, false},
                                         {"3", "1", "x3p", 3, 1u << 5, true}}) {
    ChamberDB db = SixXPlanes();
    db.Set("CV.mwdc.x.maxmiss", c.maxmiss).Set("CV.mwdc.x.req1of2", c.req1of2);
    if (c.required)
      db.Set(std::string("CV.mwdc.") + c.required + ".required", "1");
    ASSERT_EQ(Init(db), TOxAnalysisObject::kOK) << c.maxmiss << c.req1of2;
    ASSERT_EQ(X()->GetNplanes(), 6u);
    const std::set<UInt_t> got = SetBits(*X()->GetPlaneCombos());
    EXPECT_EQ(got, AllowedPatterns(c.maxmissValue, c.req, c.requiredBits))
      << c.maxmiss << c.req1of2;
    EXPECT_EQ(X()->GetPlaneCombos()->GetNbits(), 64u);
  }
  // the worked case: 19 patterns, no whole pair missing
  ASSERT_EQ(Init(SixXPlanes().Set("CV.mwdc.x.maxmiss", "2")), TOxAnalysisObject::kOK);
  const TBits& combos = *X()->GetPlaneCombos();
  EXPECT_EQ(combos.CountBits(), 19u);
  for (UInt_t p : {63, 62, 61, 59, 55, 47, 31})
    EXPECT_TRUE(combos.TestBitNumber(p)) << p;
  for (UInt_t p : {60, 51, 15})
    EXPECT_FALSE(combos.TestBitNumber(p)) << p;
}

TEST_F(ProjectionTest, PlaneLimitsAndTheMissingPlaneReduction)
{
  CaptureMessages messages;
  ASSERT_EQ(Init(SixXPlanes().Set("CV.mwdc.x.min_fit_planes", "4").Set("CV.mwdc.x.maxmiss", "3")),
            TOxAnalysisObject::kOK);
  EXPECT_EQ(X()->GetMaxMiss(), 2u);
  EXPECT_NE(
    messages.Text(kWarning).find("Allowed number of missing planes = 3 reduced to 2 to satisfy "
                                 "min_fit_planes = 4.  Fix database."),
    std::string::npos)
    << messages.Text(kWarning);
  struct Case {
    const char* key;
    const char* value;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
         {"maxmiss", "6",
          "Illegal number of allowed missing planes = 6. Must be <= 5. Fix database."},
         {"min_fit_planes", "2",
          "Illegal number of required planes for fitting = 2. Must be >= 3 and <= 6."},
         {"min_fit_planes", "7",
          "Illegal number of required planes for fitting = 7. Must be >= 3 and <= 6."}}) {
    messages.Clear();
    EXPECT_EQ(Init(SixXPlanes().Set(std::string("CV.mwdc.x.") + c.key, c.value)),
              TOxAnalysisObject::kInitError);
    EXPECT_NE(messages.Text(kError).find(c.error), std::string::npos) << messages.Text(kError);
    EXPECT_EQ(fChamber->Status(), TOxAnalysisObject::kInitError);
  }
}

TEST_F(ProjectionTest, ChiSquareWindowByDegreesOfFreedom)
{
  const Double_t cl = 0.01;
  ASSERT_EQ(Init(SixXPlanes().Set("CV.mwdc.chi2_conflevel", "0.01")), TOxAnalysisObject::kOK);
  EXPECT_EQ(X()->GetConfLevel(), cl);
  // 6 planes: dof 0 to 4; min_fit_planes 3 fills dof 1 to 4
  ASSERT_EQ(X()->GetNchisqLimits(), 5u);
  EXPECT_EQ(X()->GetChisqLimits(0), Projection::pdbl_t(0, 0));
  for (UInt_t k = 1; k <= 4; ++k) {
    const auto& lim = X()->GetChisqLimits(k);
    // the upper-tail probability of the low limit is 1 - cl, of the high one cl
    EXPECT_NEAR(TMath::Prob(lim.first, k), 1 - cl, 1e-6) << k;
    EXPECT_NEAR(TMath::Prob(lim.second, k), cl, 1e-6) << k;
  }
  // with 2 degrees of freedom the distribution function is 1 - exp(-x/2)
  EXPECT_NEAR(X()->GetChisqLimits(2).first, -2 * std::log(1 - cl), 1e-6);
  EXPECT_NEAR(X()->GetChisqLimits(2).second, -2 * std::log(cl), 1e-6);
  // a higher minimum leaves the lower entries at 0
  ASSERT_EQ(Init(SixXPlanes().Set("CV.mwdc.x.min_fit_planes", "5")), TOxAnalysisObject::kOK);
  EXPECT_EQ(X()->GetChisqLimits(2), Projection::pdbl_t(0, 0));
  EXPECT_GT(X()->GetChisqLimits(3).second, 0);
  // confidence level 0 keeps every chi-square: the window is open above,
  // without ROOT's complaint about a quantile at probability 1
  {
    CaptureMessages messages;
    ASSERT_EQ(Init(SixXPlanes().Set("CV.mwdc.chi2_conflevel", "0")), TOxAnalysisObject::kOK);
    EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
  }
  for (UInt_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(X()->GetChisqLimits(k).first, 0);
    EXPECT_TRUE(std::isinf(X()->GetChisqLimits(k).second)) << k;
  }
}

TEST_F(ProjectionTest, TreeLevelsWidthAndBinWindows)
{
  // every depth up to 15 (16 levels); beyond 8, bins of 0.17 m / 2^depth are
  // narrower than a hit's window of two resolutions, which only warns
  for (const char* depth : {"0", "6", "8", "9", "15"}) {
    ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.x.search_depth", depth)), TOxAnalysisObject::kOK);
    EXPECT_EQ(X()->GetNlevels(), UInt_t(std::atoi(depth) + 1));
    EXPECT_EQ(X()->GetHitpattern()->GetNlevels(), X()->GetNlevels());
  }
  ASSERT_EQ(Init(ChamberDB()), TOxAnalysisObject::kOK);
  // 64 bins over 0.17 m; largest drift distance 10 mm plus two resolutions
  // of 0.2 mm: 64/0.17 x 0.0104 = 3.9 -> 4 bins, plus 2
  EXPECT_NEAR(X()->GetHitpattern()->GetBinScale(), 64 / 0.17, 1e-9);
  EXPECT_EQ(X()->GetBinMaxDistF(), 6);
  EXPECT_EQ(X()->GetBinMaxDistB(), 6);
  EXPECT_EQ(X()->GetHitMaxDist(), 1u);
  EXPECT_EQ(X()->GetMinFitPlanes(), 3u);
  EXPECT_EQ(X()->GetMaxPat(), kMaxUInt);
  EXPECT_TRUE(X()->GetRequire1of2());
  EXPECT_EQ(X()->GetPatternTree()->GetNplanes(), 3u);
  EXPECT_STREQ(X()->GetTitle(), "x projection");
}

// The tree search runs over the tree's link table alone. The generator
// always makes a tree that has one; a tree whose links do not refine their
// parents' bins has none, and the projection refuses it at initialisation
// instead of searching it with nothing found. Hand-made trees of the x
// projection's three planes and two levels stand in for a tree from
// elsewhere.
struct TreeAccess : Projection {
  static constexpr auto kUseTree = &TreeAccess::UseTree;
};

TEST_F(ProjectionTest, ATreeWithoutLinkTableIsAnInitError)
{
  struct Case {
    const char* name;
    std::vector<std::vector<UShort_t>> children; // the root's children, added by AddChild(child, 0)
    std::vector<UShort_t> root;                  // the root's bins
    bool searchable;
  };
  const std::vector<Case> cases = {
    // (0,0,1) at shift 0: every bin one of the two halves of the root's
    {"refining child", {{0, 0, 1}}, {0, 0, 0}, true},
    // (0,1,2): two bins away from the root's in the last plane
    {"child two bins away", {{0, 1, 2}}, {0, 0, 0}, false},
    // no child, but a root away from bin 0, which the search starts from
    {"root off bin 0", {}, {0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Init(ChamberDB()), TOxAnalysisObject::kOK);
    ASSERT_EQ(X()->GetNplanes(), 3u);
    Pattern root(3);
    std::vector<std::unique_ptr<Pattern>> children;
    for (UInt_t i = 0; i < 3; ++i)
      root[i] = c.root[i];
    for (const auto& bins : c.children) {
      children.push_back(std::make_unique<Pattern>(3));
      for (UInt_t i = 0; i < 3; ++i)
        (*children.back())[i] = bins[i];
      root.AddChild(children.back().get(), 0);
    }
    auto tree = std::make_unique<PatternTree>(TreeParam_t(1, 1.0, 1.0, {0, 0.5, 1}),
                                              1 + children.size(), 1 + children.size());
    ASSERT_NE(tree->Fill(&root), NodeVisitor::kError);
    const PatternTree* given = tree.get();
    CaptureMessages messages;
    const TOxAnalysisObject::EStatus status = (X()->*TreeAccess::kUseTree)(std::move(tree));
    EXPECT_EQ(X()->GetPatternTree(), given);
    if (c.searchable) {
      EXPECT_EQ(status, TOxAnalysisObject::kOK);
      EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
      ASSERT_NE(X()->GetHitpattern(), nullptr);
      EXPECT_EQ(X()->GetHitpattern()->GetNlevels(), 2u);
      EXPECT_EQ(X()->GetHitpattern()->GetNplanes(), 3u);
    } else {
      EXPECT_EQ(status, TOxAnalysisObject::kInitError);
      EXPECT_EQ(X()->Status(), TOxAnalysisObject::kInitError);
      EXPECT_EQ(X()->GetHitpattern(), nullptr);
      ASSERT_EQ(messages.OfLevel(kError).size(), 1u) << messages.Text(kError);
      EXPECT_NE(messages.OfLevel(kError)[0].location.find("InitLevel2"), std::string::npos);
      EXPECT_EQ(
        messages.OfLevel(kError)[0].text,
        "Pattern tree cannot be laid out for the tree search (a link does not refine its parent's "
        "bins). Call expert.");
    }
  }
}

TEST_F(ProjectionTest, DecodeSumsThePlanesAndFillsTheHitPattern)
{
  ASSERT_EQ(Init(ChamberDB().Set("CV.mwdc.x2.maxhits", "1")), TOxAnalysisObject::kOK);
  // x1 wire 9 and x1p wire 3 (a pair), x2: 1 hit
  RawEvent ev;
  ev.Hit(1, 1, 95, 400).Hit(1, 2, 95, 300).Hit(1, 3, 63, 1000).Hit(1, 4, 95, 200);
  ev.Hit(1, 3, 9, 1500).Hit(1, 4, 3, 200).Hit(1, 4, 20, 10);
  const TOxEvData& data = ev.Load();
  // the chamber reads the reference times; then the projection alone
  fChamber->Clear();
  fChamber->Decode(data);
  X()->Clear();
  for (WirePlane* wp : X()->GetListOfPlanes())
    wp->Clear();
  EXPECT_EQ(X()->Decode(data), 3);
  const Int_t n = X()->FillHitpattern();
  EXPECT_GE(n, 2); // the x1/x1p hits as one pair or two singles, plus x2
  EXPECT_LE(n, 3);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.x.n_hits")->GetValue(0), n);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.x.n_bins")->GetValue(0),
            X()->GetHitpattern()->GetBinsSet());
  EXPECT_GT(X()->GetHitpattern()->GetBinsSet(), 0u);
  // over the hit limit the sum turns negative
  RawEvent over;
  over.Hit(1, 1, 95, 400).Hit(1, 2, 95, 300).Hit(1, 3, 63, 1000).Hit(1, 4, 95, 200);
  over.Hit(1, 3, 9, 1500).Hit(1, 4, 20, 10).Hit(1, 4, 21, 10);
  const TOxEvData& overdata = over.Load();
  fChamber->Clear();
  fChamber->Decode(overdata);
  for (WirePlane* wp : X()->GetListOfPlanes())
    wp->Clear();
  EXPECT_EQ(X()->Decode(overdata), -3);
  fChamber->Clear();
  EXPECT_EQ(X()->GetHitpattern()->GetBinsSet(), 0u);
  EXPECT_EQ(gOxVars->FindByName("CV.mwdc.x.n_hits")->GetValue(0), 0);
  EXPECT_EQ(X()->GetNroads(), 0u);
  EXPECT_EQ(X()->GetNpatterns(), 0u);
  EXPECT_EQ(X()->Track(), 0);
}

// The match records of one event are taken back at the next and reused:
// a reused record is the same object, of its new pattern, holding only the
// hits appended since, and a hit appended twice (both its positions in one
// bin) once; the tree nodes of the old hits serve the new ones.
struct MatchPoolAccess : Projection {
  using Projection::MatchPool;
};

TEST_F(ProjectionTest, MatchRecordsAreReusedWithOnlyTheirNewHits)
{
  ASSERT_EQ(Init(ChamberDB()), TOxAnalysisObject::kOK);
  std::deque<Hit> hits;
  for (UInt_t p = 0; p < X()->GetNplanes(); ++p)
    for (Int_t w = 0; w < 3; ++w)
      hits.emplace_back(w, 0.01 * w, 0, 0, 2e-4, X()->GetPlane(p));
  Pattern pat(X()->GetNplanes());
  Link link(&pat);
  auto descriptor = [&](UShort_t shift) {
    return NodeDescriptor(&link, nullptr, shift, kFALSE, 3);
  };

  MatchPoolAccess::MatchPool pool;
  std::vector<Node_t*> first;
  for (UShort_t shift = 0; shift < 4; ++shift) {
    Node_t& record = pool.Take(descriptor(shift));
    for (Hit& h : hits)
      pool.AppendHit(record.second.hits, &h);
    record.second.used = 1;
    record.second.nplanes = 3;
    first.push_back(&record);
  }
  EXPECT_EQ(pool.fRecords.size(), 4u);
  EXPECT_TRUE(pool.fSpareHits.empty());
  pool.Recycle();
  EXPECT_TRUE(pool.fRecords.empty());
  EXPECT_EQ(pool.fRecords.GetNkept(), 4u);
  EXPECT_EQ(pool.fSpareHits.size(), 4 * hits.size());

  // two records in reverse bin order, the second with a hit appended twice
  std::vector<Node_t*> second;
  for (UShort_t shift : {7, 5}) {
    Node_t& record = pool.Take(descriptor(shift));
    const HitSet& set = record.second;
    EXPECT_TRUE(set.hits.empty());
    EXPECT_EQ(set.used, 0u);
    EXPECT_EQ(set.nplanes, 0u);
    EXPECT_EQ(set.plane_pattern, 0u);
    EXPECT_EQ(record.first.shift, shift);
    pool.AppendHit(record.second.hits, &hits[1]);
    if (shift == 5)
      pool.AppendHit(record.second.hits, &hits[1]);
    pool.AppendHit(record.second.hits, &hits[0]);
    EXPECT_EQ(set.hits, (Hset_t{&hits[0], &hits[1]}));
    second.push_back(&record);
  }
  // the first records of the event before, in their order
  EXPECT_EQ(second, (std::vector<Node_t*>{first[0], first[1]}));
  EXPECT_EQ(pool.fRecords.size(), 2u);
  EXPECT_EQ(pool.fRecords.GetNkept(), 4u);
  EXPECT_EQ(pool.fSpareHits.size(), 4 * hits.size() - 4);
  EXPECT_EQ(second[1]->first.shift, 5);
  EXPECT_EQ(second[1]->second.hits.size(), 2u);
  // a busier event adds records
  for (int k = 0; k < 3; ++k)
    pool.Take(descriptor(9));
  EXPECT_EQ(pool.fRecords.size(), 5u);
  EXPECT_EQ(pool.fRecords.GetNkept(), 5u);
}

TEST_F(ProjectionTest, PrintSummaryAndPlanes)
{
  ASSERT_EQ(Init(ChamberDB()), TOxAnalysisObject::kOK);
  testing::internal::CaptureStdout();
  X()->Print();
  const std::string brief = testing::internal::GetCapturedStdout();
  EXPECT_EQ(brief, "Projection:  x type=2 npl=3 nlev=7 zsize=0.5 maxsl=0.34 width=0.17 angle=0\n");
  testing::internal::CaptureStdout();
  X()->Print("V");
  const std::string full = testing::internal::GetCapturedStdout();
  EXPECT_EQ(full, brief + "WirePlane:  #0 x1\t16 wires\tz = 0.06\t partner = x1p\n"
                          "WirePlane:  #1 x1p\t16 wires\tz = 0.07\t partner = x1\n"
                          "WirePlane:  #2 x2\t16 wires\tz = 0.56\n");
}

TEST(ProjectionStandalone, ConstructionDefaultsAndAccessors)
{
  TOxApparatus app("CV", "");
  MWDC chamber("mwdc", "", &app);
  Projection* u = chamber.GetProjection(kUPlane);
  EXPECT_NEAR(u->GetAngle(), -60 * TMath::DegToRad(), 1e-12);
  EXPECT_NEAR(u->GetCosAngle(), 0.5, 1e-12);
  EXPECT_NEAR(u->GetSinAngle(), -std::sqrt(3.) / 2, 1e-12);
  EXPECT_EQ(u->GetNplanes(), 0u);
  EXPECT_EQ(u->GetMinFitPlanes(), 3u);
  EXPECT_EQ(u->GetConfLevel(), 1.0);
  EXPECT_EQ(u->GetBinMaxDistF(), -1);
  EXPECT_EQ(u->GetHitpattern(), nullptr);
  EXPECT_FALSE(u->IsInit());
  u->SetAngle(0.25);
  EXPECT_NEAR(u->GetAngle(), 0.25, 1e-15);
  EXPECT_DEATH(u->GetZsize(), "!fPlanes.empty()");
  EXPECT_DEATH(u->GetPlaneZ(0), "i<fPlanes.size\\(\\)");
  EXPECT_DEATH(u->GetChisqLimits(0), "i < fChisqLimits.size\\(\\)");
  EXPECT_DEATH(u->GetRoad(0), "fRoads && i < GetNroads\\(\\)");
}
