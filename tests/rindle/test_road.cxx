// Roads of one projection built from hand-placed patterns and hits: which
// patterns join a road and which widen it, the road polygon, the hit
// positions collected inside it, the straight-line fits and their
// chi-square window, copies, merging, ordering and printing.
//
// The chamber is the test chamber with six x planes (z = 0.06, 0.07, 0.56,
// 0.57, 0.80, 0.81 m; partner pairs (0,1), (2,3), (4,5)).  Its x hit
// pattern has 64 bins of 0.17/64 m, bin b starting at b w - 0.085 m.  The
// last plane gets a resolution of 2 mm so that the front and back bin
// windows differ: front ceil(64/0.17 x 0.0104) + 2 = 6 bins, back
// ceil(64/0.17 x 0.014) + 2 = 8 bins.  Patterns and hits are made in the
// test, so a pattern's bins and its hits are chosen independently.

#include "ChamberFixture.h"

#include "FitCoord.h"
#include "Hit.h"
#include "Hitpattern.h"
#include "Pattern.h"
#include "Projection.h"
#include "Road.h"
#include "TimeToDistConv.h"
#include "WirePlane.h"

#include "TMath.h"
#include "TObjArray.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace Rindle;
using namespace RindleTest;

namespace {

const UInt_t kNplanes = 6;
const UInt_t kAllPlanes = 0x3f;
const Double_t kRes = 2e-4;  // default hit resolution (m)
const Double_t kTol = 1e-12; // positions computed two ways (m)

// One hit position with its z and resolution, for the fits of the test.
struct Measurement {
  Double_t x, z, res; // m
};

// Weighted straight line x = pos + slope z through measurements, solved in
// coordinates centred on the weighted mean z, so that it shares no formula
// with the road's own fit.
struct LineFit {
  Double_t pos = 0, slope = 0, chi2 = 0; // m, dx/dz, -
  Double_t v11 = 0, v12 = 0, v22 = 0;    // covariance of (pos, slope)
  Double_t zbar = 0, sumw = 0, szz = 0; // weighted mean z (m), sum of weights, centred sum of w z^2
  // variance of the fitted position at z (m^2)
  Double_t PosErrsq(Double_t z) const { return 1 / sumw + (z - zbar) * (z - zbar) / szz; }
};

LineFit FitLine(const std::vector<Measurement>& m)
{
  LineFit f;
  Double_t sx = 0, sz = 0;
  for (const Measurement& p : m) {
    const Double_t w = 1 / (p.res * p.res);
    f.sumw += w;
    sz += w * p.z;
    sx += w * p.x;
  }
  f.zbar = sz / f.sumw;
  const Double_t xbar = sx / f.sumw;
  Double_t szx = 0;
  for (const Measurement& p : m) {
    const Double_t w = 1 / (p.res * p.res);
    f.szz += w * (p.z - f.zbar) * (p.z - f.zbar);
    szx += w * (p.z - f.zbar) * (p.x - xbar);
  }
  f.slope = szx / f.szz;
  f.pos = xbar - f.slope * f.zbar;
  f.v22 = 1 / f.szz;
  f.v12 = -f.zbar / f.szz;
  f.v11 = 1 / f.sumw + f.zbar * f.zbar / f.szz;
  for (const Measurement& p : m) {
    const Double_t r = (p.x - xbar - f.slope * (p.z - f.zbar)) / p.res;
    f.chi2 += r * r;
  }
  return f;
}

std::vector<Measurement> Measurements(const Road::Pvec_t& points)
{
  std::vector<Measurement> m;
  for (const Road::Point* p : points)
    m.push_back({p->x, p->z, p->res()});
  return m;
}

// Chi-square of every way of taking one entry per list, as the road
// enumerates them.
std::vector<LineFit> AllFits(const std::vector<std::vector<Measurement>>& lists)
{
  std::vector<std::vector<Measurement>> combos(1);
  for (const auto& list : lists) {
    std::vector<std::vector<Measurement>> longer;
    for (const auto& c : combos)
      for (const Measurement& m : list) {
        longer.push_back(c);
        longer.back().push_back(m);
      }
    combos.swap(longer);
  }
  std::vector<LineFit> fits;
  for (const auto& c : combos)
    fits.push_back(FitLine(c));
  return fits;
}

// The accepted chi-squares of those fits in a window, ascending.
std::vector<Double_t> AcceptedChi2(const std::vector<LineFit>& fits,
                                   const Projection::pdbl_t& window)
{
  std::vector<Double_t> chi2;
  for (const LineFit& f : fits)
    if (window.first <= f.chi2 && f.chi2 <= window.second)
      chi2.push_back(f.chi2);
  std::sort(chi2.begin(), chi2.end());
  return chi2;
}

// A hit to make: plane number, wire, wire position and drift distance (m).
struct PlacedHit {
  UInt_t plane;
  Int_t wire;
  Double_t pos, drift;
  Double_t res = kRes;
};

std::string Captured(const std::function<void()>& print)
{
  testing::internal::CaptureStdout();
  print();
  return testing::internal::GetCapturedStdout();
}

} // namespace

/// The six-plane chamber, with the x projection's keys of each case, and
/// the hits, templates and found-pattern records a case makes by hand;
/// owns them all for the test's duration.
class RoadTest : public ::testing::Test {
protected:
  /// Initialises the chamber with these x-projection keys (key name without
  /// prefix -> value) unless it already is, and starts an empty event.
  bool Init(const std::map<std::string, std::string>& xkeys = {})
  {
    ChamberDB db = SixXPlanes();
    db.Set("CV.mwdc.x3p.xp.res", "2e-3");
    for (const auto& key : xkeys)
      db.Set("CV.mwdc.x." + key.first, key.second);
    if (db.Text() != fInstalled) {
      db.Install(fDir);
      if (fChamber.Init() != TOxAnalysisObject::kOK)
        return false;
      fInstalled = db.Text();
    }
    fChamber->Clear();
    fNodes.clear();
    fLinks.clear();
    fPatterns.clear();
    fHits.clear();
    return X()->GetNplanes() == kNplanes && X()->GetBinMaxDistF() == 6 &&
           X()->GetBinMaxDistB() == 8;
  }
  bool InitMaxdist(const char* maxdist, const char* maxmiss = "1")
  {
    return Init({{"cluster_maxdist", maxdist}, {"maxmiss", maxmiss}});
  }

  Projection* X() const { return fChamber->GetProjection(kXPlane); }
  // left edge of bin b of the finest level, b may be fractional (m)
  Double_t Edge(Double_t b) const
  {
    return b * X()->GetHitpattern()->GetBinWidth() - X()->GetHitpattern()->GetOffset();
  }

  /// A hit as decoding makes it: drift time from the drift distance through
  /// the plane's converter, left and right positions from the converter.
  Hit* MakeHit(const PlacedHit& s)
  {
    WirePlane* wp = X()->GetPlane(s.plane);
    const Double_t v = wp->GetTTDConv()->GetParameter(0);
    Hit& hit = fHits.emplace_back(s.wire, s.pos, 0, s.drift / v, s.res, wp);
    hit.ConvertTimeToDist(0);
    return &hit;
  }
  std::vector<Hit*> MakeHits(const std::vector<PlacedHit>& placed)
  {
    std::vector<Hit*> hits;
    for (const PlacedHit& s : placed)
      hits.push_back(MakeHit(s));
    return hits;
  }
  /// One drift-free hit on the wire in every plane of the mask, at x.
  std::vector<Hit*> Column(Int_t wire, UInt_t mask = kAllPlanes, Double_t x = 0)
  {
    std::vector<Hit*> hits;
    for (UInt_t i = 0; i < kNplanes; ++i)
      if (mask & (1U << i))
        hits.push_back(MakeHit({i, wire, x, 0}));
    return hits;
  }

  /// A found pattern: a template with these absolute bins per plane and
  /// these hits, with their plane pattern and plane count.
  Node_t& MakePattern(const std::vector<Int_t>& bins, const std::vector<Hit*>& hits)
  {
    Pattern& pat = fPatterns.emplace_back(bins.size());
    for (size_t i = 0; i < bins.size(); ++i)
      pat[i] = UShort_t(bins[i] - bins[0]);
    Link& link = fLinks.emplace_back(&pat);
    const NodeDescriptor nd(&link, nullptr, UShort_t(bins[0]), kFALSE,
                            UChar_t(X()->GetNlevels() - 1));
    Node_t& node = fNodes.emplace_back(nd, HitSet());
    node.second.hits.insert(hits.begin(), hits.end());
    node.second.plane_pattern = HitSet::GetMatchValue(node.second.hits);
    node.second.nplanes = __builtin_popcount(node.second.plane_pattern);
    return node;
  }
  static std::vector<Int_t> Bins(Int_t b) { return std::vector<Int_t>(kNplanes, b); }

  /// A finished road holding these hits, spanning bins [lo, hi) in every
  /// plane: a seed at lo and patterns of the same hits up to hi - 1, in
  /// steps that stay inside the front window of 6 bins.
  std::unique_ptr<Road> FinishedRoad(const std::vector<Hit*>& hits, Int_t lo, Int_t hi)
  {
    auto road = std::make_unique<Road>(MakePattern(Bins(lo), hits), X());
    for (Int_t b = lo; b < hi - 1;) {
      b = std::min(b + 5, hi - 1);
      EXPECT_TRUE(road->Add(MakePattern(Bins(b), hits))) << b;
    }
    road->Finish();
    return road;
  }

  /// Drift-free hits on x = 0.001 + 0.004 z moved by s r_i res in the planes
  /// of the mask.  The chi-square of the offsets r alone, C, fixes
  /// s = sqrt(chi2 / C), so that the hits' best line has the given chi-square.
  std::vector<Hit*> HitsWithChi2(Double_t chi2, UInt_t mask, Int_t firstwire = 1)
  {
    const Double_t r[kNplanes] = {1, -1, -1, 1, 0.5, -0.5};
    std::vector<Measurement> unit;
    for (UInt_t i = 0; i < kNplanes; ++i)
      if (mask & (1U << i))
        unit.push_back({r[i] * kRes, X()->GetPlaneZ(i), kRes});
    const Double_t s = std::sqrt(chi2 / FitLine(unit).chi2);
    std::vector<Hit*> hits;
    for (UInt_t i = 0; i < kNplanes; ++i) {
      if (!(mask & (1U << i)))
        continue;
      const Double_t z = X()->GetPlaneZ(i);
      hits.push_back(MakeHit({i, firstwire + Int_t(i), 0.001 + 0.004 * z + s * r[i] * kRes, 0}));
    }
    return hits;
  }

  void ExpectCorners(const Road& road, const Double_t (&bins)[4], const std::string& what) const
  {
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(road.GetCornerX()[k], Edge(bins[k]), kTol) << what << " corner " << k;
    EXPECT_EQ(road.GetCornerX()[4], road.GetCornerX()[0]) << what;
  }

  TempDir fDir{"road"};
  TestChamber fChamber;
  std::string fInstalled; // database text the chamber was initialised from
  std::deque<Hit> fHits;  // hits of the case; stable addresses
  std::deque<Pattern> fPatterns;
  std::deque<Link> fLinks;
  std::deque<Node_t> fNodes; // found patterns of the case
};

using RoadDeathTest = RoadTest;

//---------------------------------------------------------------------------
// Building

// The road's first-plane range may be missed by up to 6 bins, its
// last-plane range by up to 8; the inner planes are not looked at.  The
// range is that of the road so far, widened by every pattern it took.
TEST_F(RoadTest, AddTakesPatternsInsideTheFrontAndBackWindows)
{
  struct Offer {
    Int_t front, inner, back; // bins relative to the seed's bin 30
    bool taken;
  };
  struct Case {
    const char* name;
    std::vector<Offer> offers;
  };
  const std::vector<Case> cases = {
    {"front 6 left", {{-6, 0, 0, true}}},
    {"front 7 left", {{-7, 0, 0, false}}},
    {"front 6 right", {{6, 0, 0, true}}},
    {"front 7 right", {{7, 0, 0, false}}},
    {"back 8 left", {{0, 0, -8, true}}},
    {"back 9 left", {{0, 0, -9, false}}},
    {"back 8 right", {{0, 0, 8, true}}},
    {"back 9 right", {{0, 0, 9, false}}},
    {"back 7 left, outside the front window", {{0, 0, -7, true}}},
    {"front 7 left, inside the back window", {{-7, 0, -7, false}}},
    {"inner planes far away", {{0, 25, 0, true}}},
    {"window follows the widened range",
     {{6, 6, 6, true}, {12, 12, 12, true}, {19, 19, 19, false}}},
    {"refused pattern does not widen", {{7, 7, 7, false}, {-6, -6, -6, true}, {13, 0, 0, false}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(InitMaxdist("1"));
    const std::vector<Hit*> hits = Column(10);
    Node_t& seed = MakePattern(Bins(30), hits);
    Road road(seed, X());
    std::vector<Node_t*> offered;
    size_t ntaken = 1;
    for (const Offer& o : c.offers) {
      std::vector<Int_t> bins(kNplanes, 30 + o.inner);
      bins.front() = 30 + o.front;
      bins.back() = 30 + o.back;
      Node_t& nd = MakePattern(bins, hits);
      offered.push_back(&nd);
      EXPECT_EQ(road.Add(nd), o.taken) << c.name << " offer " << offered.size();
      ntaken += o.taken;
    }
    EXPECT_EQ(road.GetPatterns().size(), ntaken) << c.name;
    EXPECT_EQ(seed.second.used, 0u) << c.name;
    road.Finish();
    EXPECT_EQ(seed.second.used, 1u) << c.name;
    for (size_t i = 0; i < offered.size(); ++i)
      EXPECT_EQ(offered[i]->second.used, UInt_t(c.offers[i].taken)) << c.name << " offer " << i + 1;
  }
}

// A pattern joins only when every plane of it has a hit within
// "cluster_maxdist" wires of a hit of the road; with a positive distance its
// hits become the road's, with 0 the road keeps the seed's hits.
TEST_F(RoadTest, AddTakesOnlyPatternsWithSimilarHits)
{
  struct Wire {
    UInt_t plane;
    Int_t wire;
  };
  struct Case {
    const char* name;
    const char* maxdist;
    UInt_t seedPlanes;      // the seed has wire 10 in these planes
    std::vector<Wire> hits; // of the offered pattern; wire 10 is the seed's own hit
    bool taken;
    size_t nhits; // of the finished road
  };
  auto wires = [](Int_t wire, UInt_t mask = kAllPlanes) {
    std::vector<Wire> w;
    for (UInt_t i = 0; i < kNplanes; ++i)
      if (mask & (1U << i))
        w.push_back({i, wire});
    return w;
  };
  auto with = [](std::vector<Wire> w, Wire extra) {
    w.push_back(extra);
    return w;
  };
  std::vector<Wire> oneFar = wires(11);
  oneFar[3].wire = 12;
  const std::vector<Case> cases = {
    {"same hits", "0", kAllPlanes, wires(10), true, 6},
    {"one wire away", "0", kAllPlanes, wires(11), false, 6},
    {"extra hit not merged", "0", kAllPlanes, with(wires(10), {2, 14}), true, 6},
    {"same hits", "1", kAllPlanes, wires(10), true, 6},
    {"one wire right everywhere", "1", kAllPlanes, wires(11), true, 12},
    {"one wire left everywhere", "1", kAllPlanes, wires(9), true, 12},
    {"two wires away in one plane", "1", kAllPlanes, oneFar, false, 6},
    {"five of the road's planes", "1", kAllPlanes, wires(10, 0x1f), true, 6},
    {"extra hit merged", "1", kAllPlanes, with(wires(10), {2, 14}), true, 7},
    {"a plane the road lacks", "1", 0x37, wires(10), false, 5},
    {"two wires per plane", "2", kAllPlanes, wires(12), true, 12},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(InitMaxdist(c.maxdist));
    std::map<std::pair<UInt_t, Int_t>, Hit*> made;
    auto hit = [&](Wire w) {
      Hit*& h = made[{w.plane, w.wire}];
      if (!h)
        h = MakeHit({w.plane, w.wire, 0, 0});
      return h;
    };
    std::vector<Hit*> seedHits, offeredHits;
    for (const Wire& w : wires(10, c.seedPlanes))
      seedHits.push_back(hit(w));
    for (const Wire& w : c.hits)
      offeredHits.push_back(hit(w));
    Road road(MakePattern(Bins(30), seedHits), X());
    Node_t& nd = MakePattern(Bins(30), offeredHits);
    EXPECT_EQ(road.Add(nd), c.taken) << c.name << " maxdist " << c.maxdist;
    road.Finish();
    EXPECT_EQ(nd.second.used, UInt_t(c.taken)) << c.name;
    EXPECT_EQ(road.GetHits().size(), c.nhits) << c.name << " maxdist " << c.maxdist;
    for (Hit* h : seedHits)
      EXPECT_EQ(road.GetHits().count(h), 1u) << c.name;
  }
}

// Every similar pattern in range joins, but with a positive
// "cluster_maxdist" only one with the seed's first and last planes widens
// the road, and with 0 only one with the seed's number of planes.
TEST_F(RoadTest, OnlyPatternsOfTheSeedsShapeWidenTheRoad)
{
  struct Offer {
    UInt_t planes; // planes with hits
    Int_t shift;   // bins relative to the seed's bin 30, in every plane
  };
  struct Case {
    const char* name;
    const char* maxdist;
    UInt_t seedPlanes;
    std::vector<Offer> offers;
    Int_t lo, hi; // the road's bin range after all offers
  };
  const std::vector<Case> cases = {
    {"six planes widen", "0", kAllPlanes, {{kAllPlanes, 2}}, 30, 33},
    {"five planes join only", "0", kAllPlanes, {{0x3b, 2}}, 30, 31},
    {"a later six-plane pattern widens", "0", kAllPlanes, {{0x3b, 2}, {kAllPlanes, -3}}, 27, 31},
    {"five planes of a five-plane seed widen", "0", 0x1f, {{0x1f, -2}}, 28, 31},
    {"inner plane missing widens", "1", kAllPlanes, {{0x3b, 2}}, 30, 33},
    {"first plane missing", "1", kAllPlanes, {{0x3e, 2}}, 30, 31},
    {"last plane missing", "1", kAllPlanes, {{0x1f, -2}}, 30, 31},
    // outer planes are judged against the seed's: here plane 4 is its last
    {"seed's last plane missing", "1", 0x1f, {{0x0f, 2}}, 30, 31},
    {"inner plane of a five-plane seed missing widens", "1", 0x1f, {{0x1d, -2}}, 28, 31},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(InitMaxdist(c.maxdist));
    // with a positive distance the offered hits are one wire away, so that
    // they are the pattern's own
    const Int_t wire = std::string(c.maxdist) == "0" ? 10 : 11;
    Road road(MakePattern(Bins(30), Column(10, c.seedPlanes)), X());
    for (const Offer& o : c.offers)
      EXPECT_TRUE(road.Add(MakePattern(Bins(30 + o.shift), Column(wire, o.planes)))) << c.name;
    road.Finish();
    const Double_t expected[4] = {Double_t(c.lo), Double_t(c.hi), Double_t(c.hi), Double_t(c.lo)};
    ExpectCorners(road, expected, c.name);
    EXPECT_EQ(road.GetPatterns().size(), c.offers.size() + 1) << c.name;
  }
}

// A road made empty takes its first pattern wherever it lies and judges the
// later ones against it.
TEST_F(RoadTest, EmptyRoadTakesItsFirstPatternUnconditionally)
{
  ASSERT_TRUE(InitMaxdist("1"));
  const std::vector<Hit*> hits = Column(4);
  Road road(X());
  EXPECT_TRUE(road.GetPatterns().empty());
  EXPECT_TRUE(road.Add(MakePattern(Bins(50), hits)));
  EXPECT_TRUE(road.Add(MakePattern(Bins(56), hits)));
  EXPECT_FALSE(road.Add(MakePattern(Bins(10), hits)));
  EXPECT_FALSE(road.Add(MakePattern(Bins(50), Column(9))));
  road.Finish();
  EXPECT_EQ(road.GetPatterns().size(), 2u);
  EXPECT_EQ(road.GetHits().size(), 6u);
  const Double_t expected[4] = {50, 57, 57, 50};
  ExpectCorners(road, expected, "empty road");
}

// A road finished without ever taking a pattern has nothing to draw its
// polygon from: it is void (and fitting a void road is a programming error).
TEST_F(RoadTest, RoadFinishedWithoutPatternsIsVoid)
{
  ASSERT_TRUE(InitMaxdist("1"));
  Road road(X());
  road.Finish();
  EXPECT_TRUE(road.IsVoid());
  EXPECT_TRUE(road.GetHits().empty());
  for (Int_t i = 0; i < 5; ++i)
    EXPECT_EQ(road.GetCornerX()[i], 0) << i;
  EXPECT_EQ(road.GetNfits(), 0u);
}

// The polygon's left and right edges run through the first and last
// plane's range and are moved outwards until every inner plane's range lies
// between them; it reaches 1 mm beyond the first and last plane.  Corners
// in bins, worked out by hand (slope 30 bins over 0.75 m = 40 bins/m).
TEST_F(RoadTest, FinishBuildsThePolygonAroundEveryPlanesRange)
{
  struct Case {
    const char* name;
    std::vector<Int_t> bins;
    Double_t corners[4]; // lower left, lower right, upper right, upper left
  };
  const std::vector<Case> cases = {
    {"straight", Bins(30), {30, 31, 31, 30}},
    {"inner planes 2 and 1 bins out left", {30, 30, 28, 29, 30, 30}, {28, 31, 31, 28}},
    {"inner plane 3 bins out right", {30, 30, 30, 30, 33, 30}, {30, 34, 34, 30}},
    // left edge 10 -> 40; plane 4's 39 lies 0.6 bins left of it (39.6)
    {"slanted, left edge moved", {10, 10, 30, 30, 39, 40}, {9.36, 10.96, 41.04, 39.44}},
    // right edge 41 -> 11; plane 3's 22 lies 1.4 bins right of it (20.6)
    {"slanted down, right edge moved", {40, 40, 20, 21, 11, 10}, {40.04, 42.44, 12.36, 9.96}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(InitMaxdist("1"));
    const std::vector<Hit*> hits = Column(10);
    Node_t& seed = MakePattern(c.bins, hits);
    Road road(seed, X());
    EXPECT_TRUE(road.GetHits().empty());
    road.Finish();
    ExpectCorners(road, c.corners, c.name);
    EXPECT_NEAR(road.GetZL(), 0.059, kTol) << c.name;
    EXPECT_NEAR(road.GetZU(), 0.811, kTol) << c.name;
    EXPECT_EQ(road.GetHits(), seed.second.hits) << c.name;
    EXPECT_EQ(seed.second.used, 1u);
    // every plane's bin range lies between the edges
    const Double_t* cx = road.GetCornerX();
    for (UInt_t i = 0; i < kNplanes; ++i) {
      const Double_t t = (X()->GetPlaneZ(i) - road.GetZL()) / (road.GetZU() - road.GetZL());
      EXPECT_LE(cx[0] + t * (cx[3] - cx[0]), Edge(c.bins[i]) + kTol) << c.name << " plane " << i;
      EXPECT_GE(cx[1] + t * (cx[2] - cx[1]), Edge(c.bins[i] + 1) - kTol)
        << c.name << " plane " << i;
    }
    const Road::Corners display(&road);
    EXPECT_EQ(display.fXLL, cx[0]);
    EXPECT_EQ(display.fXLR, cx[1]);
    EXPECT_EQ(display.fXUR, cx[2]);
    EXPECT_EQ(display.fXUL, cx[3]);
    EXPECT_EQ(display.fZL, road.GetZL());
    EXPECT_EQ(display.fZU, road.GetZU());
  }
}

//---------------------------------------------------------------------------
// Points and fits

// A hit gives its left and right position, a drift-free hit only one, each
// only when it lies inside the road; the planes with points must form an
// allowed combination ("maxmiss" 1, one plane of every partner pair).  The
// road spans bins [30, 34), x from -5.3125 to 5.3125 mm.
TEST_F(RoadTest, FitCollectsThePositionsInsideTheRoad)
{
  const Double_t mm = 1e-3;
  struct Case {
    const char* name;
    std::vector<PlacedHit> hits;
    std::vector<std::vector<Double_t>> points; // x per plane, in order (m); none: not allowed
  };
  const Double_t res = 2 * mm; // large, so that every combination is accepted
  const std::vector<PlacedHit> common = {
    {0, 1, 1 * mm, 0, res},        // drift-free: one point
    {1, 1, 0.5 * mm, 2 * mm, res}, // both sides inside
    {2, 1, 4 * mm, 3 * mm, res},   // right side outside
    {3, 1, -3 * mm, 0, res},       // two hits of one plane
    {3, 2, 2 * mm, 1 * mm, res},
  };
  auto plus = [&](std::vector<PlacedHit> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };
  const std::vector<Case> cases = {
    {"one plane without points",
     plus({{4, 1, 9 * mm, 1 * mm, res}, {5, 1, -2 * mm, 0.5 * mm, res}}),
     {{1 * mm},
      {-1.5 * mm, 2.5 * mm},
      {1 * mm},
      {-3 * mm, 1 * mm, 3 * mm},
      {},
      {-2.5 * mm, -1.5 * mm}}},
    {"a whole partner pair without points",
     plus({{4, 1, 9 * mm, 1 * mm, res}, {5, 1, -7 * mm, 0, res}}),
     {}},
    {"two planes without points",
     {{0, 1, 1 * mm, 0, res},
      {1, 1, 0.5 * mm, 2 * mm, res},
      {2, 1, 6 * mm, 0, res},
      {3, 1, -3 * mm, 0, res},
      {4, 1, 9 * mm, 1 * mm, res},
      {5, 1, -2 * mm, 0.5 * mm, res}},
     {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Init({{"maxmiss", "1"}, {"chi2_conflevel", "1e-9"}}));
    std::unique_ptr<Road> road = FinishedRoad(MakeHits(c.hits), 30, 34);
    ASSERT_NEAR(road->GetCornerX()[0], -5.3125 * mm, kTol);
    ASSERT_NEAR(road->GetCornerX()[1], 5.3125 * mm, kTol);
    const bool allowed = !c.points.empty();
    EXPECT_EQ(road->Fit(), allowed) << c.name;
    if (!allowed) {
      EXPECT_EQ(road->GetNfits(), 0u) << c.name;
      EXPECT_EQ(road->GetDof(), kMaxUInt) << c.name;
      EXPECT_EQ(road->GetPos(), kBig) << c.name;
      EXPECT_EQ(road->GetSlope(), kBig) << c.name;
      continue;
    }
    // all combinations of one point per plane are accepted here, so the
    // points of the fits are all the points
    std::vector<std::vector<Measurement>> lists;
    size_t ncombos = 1;
    for (size_t i = 0; i < c.points.size(); ++i) {
      if (c.points[i].empty())
        continue;
      lists.emplace_back();
      for (Double_t x : c.points[i])
        lists.back().push_back({x, X()->GetPlaneZ(i), res});
      ncombos *= c.points[i].size();
    }
    ASSERT_EQ(AcceptedChi2(AllFits(lists), X()->GetChisqLimits(lists.size() - 2)).size(), ncombos);
    ASSERT_EQ(road->GetNfits(), ncombos) << c.name;
    EXPECT_EQ(road->GetDof(), lists.size() - 2) << c.name;
    std::vector<std::set<Double_t>> seen(kNplanes);
    for (UInt_t j = 0; j < road->GetNfits(); ++j) {
      const Road::Pvec_t& pts = road->GetPoints(j);
      ASSERT_EQ(pts.size(), lists.size()) << c.name;
      for (size_t k = 0; k < pts.size(); ++k) {
        const UInt_t plane = pts[k]->hit->GetPlaneNum();
        EXPECT_EQ(pts[k]->z, X()->GetPlaneZ(plane));
        if (k) {
          EXPECT_GT(plane, pts[k - 1]->hit->GetPlaneNum()) << "one point per plane, in plane order";
        }
        EXPECT_TRUE(pts[k]->x == pts[k]->hit->GetPosL() || pts[k]->x == pts[k]->hit->GetPosR());
        seen[plane].insert(pts[k]->x);
      }
    }
    for (UInt_t i = 0; i < kNplanes; ++i) {
      ASSERT_EQ(seen[i].size(), c.points[i].size()) << c.name << " plane " << i;
      size_t k = 0;
      for (Double_t x : seen[i])
        EXPECT_NEAR(x, c.points[i][k++], kTol) << c.name << " plane " << i;
    }
  }
}

// Positions exactly on a slanted road's left and right edges, and one
// representable number to either side, are inside or outside as ROOT's
// crossing-number test of the road polygon decides.  The positions go into
// plane 2 as drift-free hits; the other planes have one hit in the middle,
// and every combination is accepted, so the fits' points in plane 2 are the
// positions taken.
TEST_F(RoadTest, PositionsOnTheRoadEdgesAreTakenAsTMathIsInsideDecides)
{
  ASSERT_TRUE(Init({{"maxmiss", "1"}, {"chi2_conflevel", "1e-9"}}));
  const UInt_t plane = 2;
  const Double_t z = X()->GetPlaneZ(plane);
  // left edge 10 -> 40 bins, moved out by plane 4 (see the polygon test)
  Road shape(MakePattern({10, 10, 30, 30, 39, 40}, Column(60)), X());
  shape.Finish();
  Double_t px[5],
    pz[5] = {shape.GetZL(), shape.GetZL(), shape.GetZU(), shape.GetZU(), shape.GetZL()};
  std::copy(shape.GetCornerX(), shape.GetCornerX() + 5, px);
  // the edges at z as the crossing-number test works them out: left 4 -> 3, right 1 -> 2
  const Double_t left = px[4] + (z - pz[4]) / (pz[3] - pz[4]) * (px[3] - px[4]);
  const Double_t right = px[2] + (z - pz[2]) / (pz[1] - pz[2]) * (px[1] - px[2]);
  std::vector<Double_t> positions;
  for (Double_t edge : {left, right})
    for (Double_t x : {std::nextafter(edge, -1.0), edge, std::nextafter(edge, 1.0)})
      positions.push_back(x);
  positions.push_back(0.5 * (left + right));

  // the other planes' hits near the middle of the road, off a straight line
  // so that no fit's chi-square falls below the window
  std::vector<PlacedHit> placed;
  for (UInt_t i = 0; i < kNplanes; ++i) {
    if (i == plane)
      continue;
    const Double_t t = (X()->GetPlaneZ(i) - pz[0]) / (pz[2] - pz[0]);
    const Double_t middle = 0.5 * (px[0] + t * (px[3] - px[0]) + px[1] + t * (px[2] - px[1]));
    placed.push_back({i, 1, middle + (i % 2 ? 3e-4 : -3e-4), 0, 2e-3});
  }
  for (size_t k = 0; k < positions.size(); ++k)
    placed.push_back({plane, Int_t(2 + k), positions[k], 0, 2e-3});
  Road road(MakePattern({10, 10, 30, 30, 39, 40}, MakeHits(placed)), X());
  road.Finish();
  for (int k = 0; k < 5; ++k)
    ASSERT_EQ(road.GetCornerX()[k], px[k]);
  ASSERT_TRUE(road.Fit());

  std::set<Double_t> taken, want;
  for (UInt_t j = 0; j < road.GetNfits(); ++j)
    for (const Road::Point* p : road.GetPoints(j))
      if (p->hit->GetPlaneNum() == plane)
        taken.insert(p->x);
  for (Double_t x : positions)
    if (TMath::IsInside(x, z, 5, px, pz))
      want.insert(x);
  EXPECT_EQ(taken, want);
  // the two sides differ: an edge itself is out on the left and in on the right
  EXPECT_FALSE(want.count(left));
  EXPECT_TRUE(want.count(std::nextafter(left, 1.0)));
  EXPECT_TRUE(want.count(right));
  EXPECT_FALSE(want.count(std::nextafter(right, 1.0)));
}

// One drift-free hit per plane with different resolutions: one fit, the
// weighted least-squares line.
TEST_F(RoadTest, FitIsTheWeightedStraightLine)
{
  ASSERT_TRUE(Init({{"chi2_conflevel", "1e-6"}}));
  const Double_t res[kNplanes] = {2e-4, 3e-4, 5e-4, 2e-4, 1e-3, 4e-4};
  const Double_t off[kNplanes] = {1e-4, -2e-4, 3e-4, -1e-4, 5e-4, -2e-4};
  std::vector<PlacedHit> placed;
  std::vector<Measurement> m;
  for (UInt_t i = 0; i < kNplanes; ++i) {
    const Double_t z = X()->GetPlaneZ(i), x = 0.002 + 0.01 * z + off[i];
    placed.push_back({i, Int_t(i), x, 0, res[i]});
    m.push_back({x, z, res[i]});
  }
  const LineFit want = FitLine(m);
  const Projection::pdbl_t window = X()->GetChisqLimits(4);
  ASSERT_TRUE(window.first <= want.chi2 && want.chi2 <= window.second) << want.chi2;

  std::unique_ptr<Road> road = FinishedRoad(MakeHits(placed), 30, 39);
  ASSERT_TRUE(road->Fit());
  ASSERT_EQ(road->GetNfits(), 1u);
  EXPECT_EQ(road->GetDof(), 4u);
  const Road::FitResult& fit = *road->GetFitResult(0);
  EXPECT_NEAR(fit.fPos, want.pos, 1e-12);
  EXPECT_NEAR(fit.fSlope, want.slope, 1e-10);
  EXPECT_NEAR(fit.fChi2, want.chi2, 1e-9 * want.chi2);
  EXPECT_NEAR(fit.fV[0], want.v11, 1e-9 * want.v11);
  EXPECT_NEAR(fit.fV[1], want.v12, 1e-9 * std::abs(want.v12));
  EXPECT_NEAR(fit.fV[2], want.v22, 1e-9 * want.v22);
  // the best fit is the road's
  EXPECT_EQ(road->GetPos(), fit.fPos);
  EXPECT_EQ(road->GetSlope(), fit.fSlope);
  EXPECT_EQ(road->GetChi2(), fit.fChi2);
  for (Double_t z : {0.0, 0.06, 0.5, 0.81}) {
    EXPECT_NEAR(road->GetPos(z), want.pos + want.slope * z, 1e-12) << z;
    EXPECT_NEAR(road->GetPosErrsq(z), want.PosErrsq(z), 1e-9 * want.PosErrsq(z)) << z;
  }
  ASSERT_EQ(road->GetPoints(0).size(), kNplanes);
  for (UInt_t i = 0; i < kNplanes; ++i)
    EXPECT_EQ(road->GetPoints(0)[i]->res(), res[i]);
}

// Hits with drift: every left/right choice is a fit; those inside the
// chi-square window are kept in ascending chi-square, and fit j leaves a fit
// coordinate of rank j in the plane of each of its points.
TEST_F(RoadTest, FitsInsideTheWindowAreKeptBestFirst)
{
  ASSERT_TRUE(Init()); // confidence level 1e-3: 4 degrees of freedom keep 0.091 to 18.47
  const Double_t drift[kNplanes] = {3e-4, 5e-4, 2.5e-4, 8e-4, 4e-4, 6e-4};
  const Double_t side[kNplanes] = {1, -1, 1, 1, -1, 1}; // the true side of the track
  const Double_t off[kNplanes] = {1e-4, -1.5e-4, 0.5e-4, 1e-4, -2e-4, 0.8e-4};
  std::vector<PlacedHit> placed;
  for (UInt_t i = 0; i < kNplanes; ++i) {
    const Double_t z = X()->GetPlaneZ(i), x = -0.003 + 0.012 * z + off[i];
    placed.push_back({i, Int_t(2 * i), x - side[i] * drift[i], drift[i]});
  }
  const std::vector<Hit*> hits = MakeHits(placed);
  std::vector<std::vector<Measurement>> lists;
  for (const Hit* h : hits)
    lists.push_back({{h->GetPosL(), h->GetZ(), kRes}, {h->GetPosR(), h->GetZ(), kRes}});
  const std::vector<Double_t> want = AcceptedChi2(AllFits(lists), X()->GetChisqLimits(4));
  ASSERT_GE(want.size(), 3u);
  ASSERT_LT(want.size(), 64u);

  std::unique_ptr<Road> road = FinishedRoad(hits, 28, 36);
  ASSERT_TRUE(road->Fit());
  ASSERT_EQ(road->GetNfits(), want.size());
  std::map<const Road::Point*, UInt_t> uses;
  for (UInt_t j = 0; j < road->GetNfits(); ++j) {
    EXPECT_NEAR(road->GetChi2(j), want[j], 1e-9 * want[j]) << j;
    const Road::FitResult& fit = *road->GetFitResult(j);
    const LineFit own = FitLine(Measurements(fit.GetPoints()));
    EXPECT_NEAR(fit.fChi2, own.chi2, 1e-9 * own.chi2) << j;
    EXPECT_NEAR(fit.fPos, own.pos, 1e-12) << j;
    EXPECT_NEAR(fit.fSlope, own.slope, 1e-10) << j;
    for (const Road::Point* p : fit.GetPoints()) {
      ++uses[p];
      int ranked = 0;
      for (const FitCoord* fc : p->coord) {
        if (fc->GetRank() != j)
          continue;
        ++ranked;
        EXPECT_EQ(fc->GetRoad(), road.get());
        EXPECT_EQ(fc->GetHit(), p->hit);
        EXPECT_EQ(fc->GetPos(), p->x);
        EXPECT_NEAR(fc->GetTrackPos(), fit.fPos + fit.fSlope * p->z, 1e-15);
        EXPECT_EQ(fc->GetTrackSlope(), fit.fSlope);
        EXPECT_EQ(fc->Get3DTrkPos(), kBig);
      }
      EXPECT_EQ(ranked, 1) << "fit " << j;
    }
  }
  EXPECT_EQ(road->GetPos(), road->GetFitResult(0)->fPos);
  EXPECT_EQ(road->GetSlope(), road->GetFitResult(0)->fSlope);
  // one coordinate per fit using the point, none for unused points
  for (const auto& use : uses)
    EXPECT_EQ(use.first->coord.size(), use.second);
  Int_t ncoords = 0;
  for (UInt_t i = 0; i < kNplanes; ++i)
    ncoords += X()->GetPlane(i)->GetNcoords();
  EXPECT_EQ(ncoords, Int_t(kNplanes * want.size()));
}

// Five planes with points: 3 degrees of freedom and their window, 0.0243 to
// 16.27 at confidence level 1e-3.  A chi-square of 0.05 lies below the
// window of 4 degrees of freedom and 17 inside it, so either tells which
// window is used; a perfect line lies below every window.
TEST_F(RoadTest, ChiSquareWindowOfTheDegreesOfFreedom)
{
  const Double_t lo = TMath::ChisquareQuantile(1e-3, 3), hi = TMath::ChisquareQuantile(1 - 1e-3, 3);
  for (Double_t chi2 : {0.0, 0.01, 0.05, 3.0, 16.0, 17.0, 200.0}) {
    ASSERT_TRUE(Init({{"maxmiss", "1"}}));
    std::unique_ptr<Road> road = FinishedRoad(HitsWithChi2(chi2, 0x1f), 25, 41);
    const bool kept = lo <= chi2 && chi2 <= hi;
    EXPECT_EQ(road->Fit(), kept) << chi2;
    EXPECT_EQ(road->GetDof(), 3u) << chi2;
    EXPECT_EQ(road->GetNfits(), UInt_t(kept)) << chi2;
    if (kept) {
      EXPECT_NEAR(road->GetChi2(), chi2, 1e-9 * chi2);
    } else {
      EXPECT_EQ(road->GetSlope(), kBig);
      EXPECT_EQ(road->GetPos(), kBig);
      EXPECT_EQ(road->GetPosErrsq(0), kBig);
    }
    EXPECT_TRUE(road->IsGood()) << "voiding is the projection's";
  }
}

// The number of combinations is the product of the points per plane; above
// 1000 the road is not fitted.
TEST_F(RoadTest, FitEnumeratesAtMostAThousandCombinations)
{
  struct Case {
    const char* name;
    std::vector<UInt_t> hitsPerPlane; // 0: one drift-free hit; n: n hits with drift (2n points)
    UInt_t ncombos;
  };
  const std::vector<Case> cases = {
    {"two planes of 4 points", {2, 0, 0, 2, 0, 0}, 16},
    {"three planes of 10 points", {5, 5, 5, 0, 0, 0}, 1000},
    {"five planes of 4 points", {2, 2, 2, 2, 2, 0}, 1024},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Init({{"chi2_conflevel", "1e-9"}}));
    const Double_t res = 2e-3;
    std::vector<PlacedHit> placed;
    std::vector<std::vector<Measurement>> lists;
    for (UInt_t i = 0; i < kNplanes; ++i) {
      const Double_t z = X()->GetPlaneZ(i);
      lists.emplace_back();
      if (c.hitsPerPlane[i] == 0) {
        placed.push_back({i, 1, 0.0015, 0, res});
        lists.back().push_back({0.0015, z, res});
      }
      for (UInt_t k = 0; k < c.hitsPerPlane[i]; ++k) {
        const Double_t wire = -0.004 + 0.002 * k, drift = 0.0007 + 0.0001 * k;
        placed.push_back({i, Int_t(2 * k), wire, drift, res});
        lists.back().push_back({wire - drift, z, res});
        lists.back().push_back({wire + drift, z, res});
      }
    }
    std::unique_ptr<Road> road = FinishedRoad(MakeHits(placed), 25, 41);
    if (c.ncombos > 1000) {
      EXPECT_FALSE(road->Fit()) << c.name;
      EXPECT_EQ(road->GetNfits(), 0u) << c.name;
      EXPECT_EQ(road->GetDof(), kMaxUInt) << c.name;
      continue;
    }
    const std::vector<Double_t> want = AcceptedChi2(AllFits(lists), X()->GetChisqLimits(4));
    ASSERT_EQ(want.size(), c.ncombos) << c.name; // the design: every combination accepted
    EXPECT_TRUE(road->Fit()) << c.name;
    ASSERT_EQ(road->GetNfits(), want.size()) << c.name;
    for (UInt_t j = 0; j < want.size(); j += 37)
      EXPECT_NEAR(road->GetChi2(j), want[j], 1e-9 * want[j] + 1e-12);
  }
}

//---------------------------------------------------------------------------
// Copies

namespace {

// What a reader can see of a road, for comparing a copy with its source.
struct RoadNumbers {
  explicit RoadNumbers(const Road& rd)
    : pos(rd.GetPos()), slope(rd.GetSlope()), chi2(rd.GetNfits() ? rd.GetChi2() : kBig),
      errsq(rd.GetPosErrsq(0.3)), dof(rd.GetDof()), good(rd.IsGood()), zl(rd.GetZL()),
      zu(rd.GetZU()), corners(rd.GetCornerX(), rd.GetCornerX() + 5)
  {
    for (UInt_t j = 0; j < rd.GetNfits(); ++j) {
      fits.push_back({rd.GetChi2(j), rd.GetFitResult(j)->fPos, rd.GetFitResult(j)->fSlope});
      for (const Road::Point* p : rd.GetPoints(j))
        points.push_back({p->x, p->z, Double_t(p->coord.size())});
    }
  }
  bool operator==(const RoadNumbers& o) const
  {
    return pos == o.pos && slope == o.slope && chi2 == o.chi2 && errsq == o.errsq && dof == o.dof &&
           good == o.good && zl == o.zl && zu == o.zu && corners == o.corners && fits == o.fits &&
           points == o.points;
  }
  Double_t pos, slope, chi2, errsq;
  UInt_t dof;
  bool good;
  Double_t zl, zu;
  std::vector<Double_t> corners;
  std::vector<std::vector<Double_t>> fits; // chi2, pos, slope of every fit
  std::vector<std::vector<Double_t>>
    points; // x, z, number of fit coordinates of every fit's points
};

// The points of a copy are its own, and shared between its fits exactly as
// the source's are shared between the source's fits.
void ExpectOwnPoints(const Road& copy, const Road& orig)
{
  ASSERT_EQ(copy.GetNfits(), orig.GetNfits());
  std::map<const Road::Point*, const Road::Point*> origOf;
  for (UInt_t j = 0; j < orig.GetNfits(); ++j) {
    const Road::Pvec_t& a = copy.GetPoints(j);
    const Road::Pvec_t& b = orig.GetPoints(j);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_NE(a[k], b[k]);
      EXPECT_EQ(a[k]->hit, b[k]->hit);
      EXPECT_EQ(a[k]->coord, b[k]->coord); // the fit coordinates are the planes'
      auto ins = origOf.emplace(a[k], b[k]);
      EXPECT_EQ(ins.first->second, b[k]) << "a copied point stands for one source point";
    }
  }
}

} // namespace

TEST_F(RoadTest, CopyIsIndependentOfTheOriginal)
{
  ASSERT_TRUE(Init());
  std::vector<PlacedHit> placed;
  for (UInt_t i = 0; i < kNplanes; ++i)
    placed.push_back(
      {i, Int_t(i), 0.001 + 0.002 * X()->GetPlaneZ(i) + (i % 2 ? 1e-4 : -1e-4), 1e-4});
  auto orig = FinishedRoad(MakeHits(placed), 28, 36);
  ASSERT_TRUE(orig->Fit());
  ASSERT_GE(orig->GetNfits(), 2u);
  const RoadNumbers before(*orig);
  const Hset_t hits = orig->GetHits();
  const NodeList_t patterns = orig->GetPatterns();

  auto copy = std::make_unique<Road>(*orig);
  EXPECT_TRUE(RoadNumbers(*copy) == before);
  EXPECT_EQ(copy->GetHits(), hits);
  EXPECT_EQ(copy->GetPatterns(), patterns);
  EXPECT_EQ(copy->GetProjection(), X());
  ExpectOwnPoints(*copy, *orig);

  // the assigned road keeps its own patterns and hits
  auto target = FinishedRoad(Column(12), 40, 42);
  const Hset_t targetHits = target->GetHits();
  const NodeList_t targetPatterns = target->GetPatterns();
  *target = *orig;
  EXPECT_TRUE(RoadNumbers(*target) == before);
  EXPECT_EQ(target->GetHits(), targetHits);
  EXPECT_EQ(target->GetPatterns(), targetPatterns);
  ExpectOwnPoints(*target, *orig);
  Road& self = *target;
  *target = self;
  EXPECT_TRUE(RoadNumbers(*target) == before);

  // voiding or deleting the source leaves its copies alone
  orig->Void();
  orig.reset();
  EXPECT_TRUE(RoadNumbers(*copy) == before);
  EXPECT_TRUE(RoadNumbers(*target) == before);
  copy.reset();
  EXPECT_TRUE(RoadNumbers(*target) == before);
  // an assignment replaces the target's fits and points
  auto unfitted = FinishedRoad(Column(14), 40, 42);
  *target = *unfitted;
  EXPECT_EQ(target->GetNfits(), 0u);
  EXPECT_EQ(target->GetPos(), kBig);
  EXPECT_EQ(target->GetHits(), targetHits);
}

// A copy of a road under construction has its own build record: each goes
// on and finishes on its own.
TEST_F(RoadTest, CopyOfARoadUnderConstructionBuildsOnItsOwn)
{
  ASSERT_TRUE(InitMaxdist("1"));
  const std::vector<Hit*> hits = Column(10);
  Road orig(MakePattern(Bins(30), hits), X());
  Road copy(orig);
  EXPECT_TRUE(copy.Add(MakePattern(Bins(33), Column(11))));
  Road assigned(MakePattern(Bins(20), Column(5)), X());
  assigned = orig;
  EXPECT_TRUE(assigned.Add(MakePattern(Bins(27), hits)));
  EXPECT_EQ(orig.GetPatterns().size(), 1u);
  EXPECT_EQ(copy.GetPatterns().size(), 2u);
  orig.Finish();
  copy.Finish();
  assigned.Finish();
  const Double_t narrow[4] = {30, 31, 31, 30}, wider[4] = {30, 34, 34, 30},
                 left[4] = {27, 31, 31, 27};
  ExpectCorners(orig, narrow, "original");
  ExpectCorners(copy, wider, "copy");
  ExpectCorners(assigned, left, "assigned");
  EXPECT_EQ(orig.GetHits().size(), 6u);
  EXPECT_EQ(copy.GetHits().size(), 12u);
  EXPECT_EQ(assigned.GetHits().size(), 6u);
  EXPECT_EQ(*assigned.GetHits().begin(), hits.front());
}

// Roads built at the same time from patterns that share hits each end with
// the hits of their own patterns: a copy, a road seeded with the same
// pattern and the original all take the hits of a pattern one wire away,
// in turn, and none of them takes them for another's.
TEST_F(RoadTest, RoadsBuiltAtOnceEachTakeTheHitsOfTheirOwnPatterns)
{
  ASSERT_TRUE(InitMaxdist("1"));
  const std::vector<Hit*> seedHits = Column(10), nextHits = Column(11);
  Road orig(MakePattern(Bins(30), seedHits), X());
  Road copy(orig);
  Road twin(MakePattern(Bins(30), seedHits), X());
  Road alone(MakePattern(Bins(30), seedHits), X());
  for (Road* road : {&copy, &orig, &twin})
    EXPECT_TRUE(road->Add(MakePattern(Bins(31), nextHits)));
  Hset_t both(seedHits.begin(), seedHits.end());
  both.insert(nextHits.begin(), nextHits.end());
  const Hset_t seedOnly(seedHits.begin(), seedHits.end());
  for (Road* road : {&orig, &copy, &twin, &alone})
    road->Finish();
  EXPECT_EQ(orig.GetHits(), both);
  EXPECT_EQ(copy.GetHits(), both);
  EXPECT_EQ(twin.GetHits(), both);
  EXPECT_EQ(alone.GetHits(), seedOnly);
}

//---------------------------------------------------------------------------
// Merging, ordering, printing

// A road takes another whose hits it has by spanning both polygons, and one
// lying inside its polygon by taking its hits.  The road spans [30, 35).
// The projection's road pool clears its roads and builds new ones in their
// storage: a cleared road, seeded again, holds exactly what a new road
// built from the same patterns holds, whatever it held before (here a road
// with many fits and more points than the new one).
TEST_F(RoadTest, ClearedRoadBuildsLikeANewOne)
{
  ASSERT_TRUE(Init());
  const Double_t drift[kNplanes] = {3e-4, 5e-4, 2.5e-4, 8e-4, 4e-4, 6e-4};
  std::vector<PlacedHit> placed;
  for (UInt_t i = 0; i < kNplanes; ++i) {
    const Double_t z = X()->GetPlaneZ(i), x = -0.003 + 0.012 * z;
    placed.push_back({i, Int_t(2 * i), x - drift[i], drift[i]});
  }
  std::unique_ptr<Road> reused = FinishedRoad(MakeHits(placed), 28, 36);
  ASSERT_TRUE(reused->Fit());
  ASSERT_GT(reused->GetNfits(), 1u);

  const std::vector<Hit*> hits = HitsWithChi2(2.5, kAllPlanes, 20);
  const std::vector<std::vector<Int_t>> seeds = {Bins(25), Bins(30), Bins(35), Bins(40)};
  auto build = [&](Road& road) {
    for (size_t k = 1; k < seeds.size(); ++k)
      EXPECT_TRUE(road.Add(MakePattern(seeds[k], hits))) << k;
    road.Finish();
    return road.Fit();
  };
  reused->Clear();
  EXPECT_TRUE(reused->GetPatterns().empty());
  EXPECT_TRUE(reused->GetHits().empty());
  EXPECT_EQ(reused->GetNfits(), 0u);
  reused->Init(MakePattern(seeds[0], hits), X());
  Road fresh(MakePattern(seeds[0], hits), X());
  ASSERT_TRUE(build(*reused));
  ASSERT_TRUE(build(fresh));

  EXPECT_EQ(reused->GetHits(), fresh.GetHits());
  EXPECT_EQ(reused->GetPatterns().size(), seeds.size());
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(reused->GetCornerX()[k], fresh.GetCornerX()[k]) << k;
  ASSERT_EQ(reused->GetNfits(), 1u);
  ASSERT_EQ(fresh.GetNfits(), 1u);
  EXPECT_EQ(reused->GetChi2(0), fresh.GetChi2(0));
  EXPECT_NEAR(reused->GetChi2(0), 2.5, 1e-9);
  EXPECT_EQ(reused->GetPos(), fresh.GetPos());
  EXPECT_EQ(reused->GetSlope(), fresh.GetSlope());
  EXPECT_EQ(reused->GetDof(), fresh.GetDof());
  EXPECT_TRUE(reused->IsGood());
  EXPECT_EQ(reused->GetTrack(), nullptr);
  const Road::Pvec_t& points = reused->GetPoints(0);
  ASSERT_EQ(points.size(), kNplanes);
  for (UInt_t i = 0; i < kNplanes; ++i) {
    EXPECT_EQ(points[i]->hit, fresh.GetPoints(0)[i]->hit) << i;
    EXPECT_EQ(points[i]->x, fresh.GetPoints(0)[i]->x) << i;
    EXPECT_EQ(points[i]->coord.size(), 1u)
      << i; // its own coordinate only, none of the earlier fits
  }
}

// A cleared road stays with its projection as a road under construction
// without patterns, as Road(proj) makes one: it prints like a new road, a
// fit finds no points, and Add takes its first pattern, from which it is
// built and fitted exactly as a road seeded with that pattern.
TEST_F(RoadTest, ClearedRoadStaysUsable)
{
  ASSERT_TRUE(Init());
  std::unique_ptr<Road> cleared = FinishedRoad(HitsWithChi2(2.0, kAllPlanes), 30, 34);
  ASSERT_TRUE(cleared->Fit());
  cleared->Clear();
  ASSERT_EQ(cleared->GetProjection(), X());
  EXPECT_TRUE(cleared->IsGood());
  EXPECT_EQ(Captured([&] { cleared->Print(); }),
            "Road: x type, 0 hits\n"
            " TL = (0,1e+38)  TR = (0,1e+38)\n"
            " BL = (0,1e+38)  BR = (0,1e+38)\n"
            " fitpos = 1e+38 (1e+19) slope = 1e+38 chi2 = 1e+38 ndof = 4294967295\n");
  EXPECT_FALSE(cleared->Fit());
  EXPECT_EQ(cleared->GetNfits(), 0u);

  const std::vector<Hit*> hits = HitsWithChi2(2.5, kAllPlanes, 20);
  const std::vector<std::vector<Int_t>> bins = {Bins(25), Bins(30), Bins(35), Bins(40)};
  Road fresh(MakePattern(bins[0], hits), X());
  for (size_t k = 0; k < bins.size(); ++k) {
    EXPECT_TRUE(cleared->Add(MakePattern(bins[k], hits))) << k;
    if (k > 0) {
      EXPECT_TRUE(fresh.Add(MakePattern(bins[k], hits))) << k;
    }
  }
  cleared->Finish();
  fresh.Finish();
  ASSERT_TRUE(cleared->Fit());
  ASSERT_TRUE(fresh.Fit());
  EXPECT_EQ(cleared->GetPatterns().size(), bins.size());
  EXPECT_EQ(cleared->GetHits(), fresh.GetHits());
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(cleared->GetCornerX()[k], fresh.GetCornerX()[k]) << k;
  EXPECT_EQ(cleared->GetZL(), fresh.GetZL());
  EXPECT_EQ(cleared->GetZU(), fresh.GetZU());
  ASSERT_EQ(cleared->GetNfits(), 1u);
  EXPECT_NEAR(cleared->GetChi2(0), 2.5, 1e-9);
  EXPECT_EQ(cleared->GetPos(), fresh.GetPos());
  EXPECT_EQ(cleared->GetSlope(), fresh.GetSlope());
  EXPECT_EQ(cleared->GetDof(), fresh.GetDof());
  EXPECT_EQ(Captured([&] { cleared->Print(); }), Captured([&] { fresh.Print(); }));
}

TEST_F(RoadTest, IncludeMergesRoadsInsideOrWithTheSameHits)
{
  struct Case {
    const char* name;
    Int_t otherBin; // the other road spans [otherBin, otherBin + 1)
    bool sameHits;  // the other road's hits are this road's
    bool included;
    Double_t corners[4];
    size_t nhits;
  };
  const std::vector<Case> cases = {
    {"same hits, outside", 36, true, true, {30, 37, 37, 30}, 6},
    {"same hits, left outside", 27, true, true, {27, 35, 35, 27}, 6},
    {"other hits, inside", 32, false, true, {30, 35, 35, 30}, 12},
    {"other hits, on the right edge", 34, false, true, {30, 35, 35, 30}, 12},
    {"other hits, out right", 35, false, false, {30, 35, 35, 30}, 6},
    {"other hits, out left", 29, false, false, {30, 35, 35, 30}, 6},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(InitMaxdist("1"));
    const std::vector<Hit*> hits = Column(10);
    auto road = FinishedRoad(hits, 30, 35);
    auto other = FinishedRoad(c.sameHits ? hits : Column(11), c.otherBin, c.otherBin + 1);
    const Hset_t otherHits = other->GetHits();
    EXPECT_EQ(road->Include(other.get()), c.included) << c.name;
    ExpectCorners(*road, c.corners, c.name);
    EXPECT_EQ(road->GetHits().size(), c.nhits) << c.name;
    EXPECT_EQ(other->GetHits(), otherHits) << c.name;
    const Double_t untouched[4] = {Double_t(c.otherBin), c.otherBin + 1., c.otherBin + 1.,
                                   Double_t(c.otherBin)};
    ExpectCorners(*other, untouched, c.name);
  }
}

TEST_F(RoadTest, RoadsSortByBestChiSquare)
{
  ASSERT_TRUE(Init());
  std::vector<std::unique_ptr<Road>> roads;
  for (Double_t chi2 : {3.0, 0.5, 10.0}) {
    roads.push_back(FinishedRoad(HitsWithChi2(chi2, kAllPlanes, 10 * Int_t(roads.size())), 25, 41));
    ASSERT_TRUE(roads.back()->Fit()) << chi2;
  }
  roads.push_back(FinishedRoad(Column(40), 30, 31)); // not fitted: kBig
  TObjArray array;
  for (size_t i : {3, 0, 2, 1})
    array.Add(roads[i].get());
  EXPECT_TRUE(roads[0]->IsSortable());
  array.Sort();
  const std::vector<size_t> order = {1, 0, 2, 3};
  for (size_t k = 0; k < order.size(); ++k)
    EXPECT_EQ(array.At(k), roads[order[k]].get()) << k;
  EXPECT_EQ(roads[1]->Compare(roads[0].get()), -1);
  EXPECT_EQ(roads[0]->Compare(roads[1].get()), 1);
  const Road same(*roads[0]);
  EXPECT_EQ(roads[0]->Compare(&same), 0);
}

// The header, the polygon and the hits last to first; the fit line only
// for a good road.
TEST_F(RoadTest, PrintShowsPolygonHitsAndTheFitOfGoodRoads)
{
  ASSERT_TRUE(Init());
  // a fresh road is good and has nothing yet
  Road fresh(MakePattern(Bins(30), Column(3)), X());
  EXPECT_EQ(Captured([&] { fresh.Print(); }),
            "Road: x type, 0 hits\n"
            " TL = (0,1e+38)  TR = (0,1e+38)\n"
            " BL = (0,1e+38)  BR = (0,1e+38)\n"
            " fitpos = 1e+38 (1e+19) slope = 1e+38 chi2 = 1e+38 ndof = 4294967295\n");

  const std::vector<Hit*> hits = HitsWithChi2(2.0, kAllPlanes);
  auto road = FinishedRoad(hits, 30, 34);
  std::ostringstream polygon;
  polygon << "Road: x type, 6 hits\n"
          << " TL = (" << Edge(30) << ",0.811)  TR = (" << Edge(34) << ",0.811)\n"
          << " BL = (" << Edge(30) << ",0.059)  BR = (" << Edge(34) << ",0.059)\n";
  for (auto it = hits.rbegin(); it != hits.rend(); ++it)
    polygon << " " << Captured([&] { (*it)->Print(""); });

  ASSERT_TRUE(road->Fit());
  std::vector<Measurement> m;
  for (const Hit* h : hits)
    m.push_back({h->GetPosR(), h->GetZ(), h->GetResolution()});
  const LineFit want = FitLine(m);
  std::ostringstream fitline;
  fitline << " fitpos = " << want.pos << " (" << std::sqrt(want.v11) << ") slope = " << want.slope
          << " chi2 = " << want.chi2 << " ndof = 4\n";
  const std::string good = Captured([&] { road->Print(); });
  EXPECT_EQ(good, polygon.str() + fitline.str());

  // a road whose fit failed and that the projection voided
  auto failed = FinishedRoad(HitsWithChi2(500.0, kAllPlanes, 20), 25, 41);
  EXPECT_FALSE(failed->Fit());
  failed->Void();
  EXPECT_TRUE(failed->IsVoid());
  const std::string text = Captured([&] { failed->Print(); });
  EXPECT_EQ(text.find("fitpos"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("Road: x type, 6 hits\n", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 6) << text;
}

//---------------------------------------------------------------------------
// Invariants

TEST_F(RoadDeathTest, InvariantsStopTheProgram)
{
  ASSERT_TRUE(Init());
  const std::vector<Hit*> hits = HitsWithChi2(2.0, kAllPlanes);
  auto road = FinishedRoad(hits, 30, 34);
  Node_t& later = MakePattern(Bins(31), hits);
  EXPECT_DEATH(road->Add(later), "fBuild");
  EXPECT_DEATH(road->Finish(), "fBuild");
  EXPECT_DEATH(road->GetChi2(0), "ifit < GetNfits\\(\\)");
  // five planes are not an allowed combination with "maxmiss" 0
  Node_t& five = MakePattern(Bins(30), Column(7, 0x1f));
  EXPECT_DEATH({ Road seeded(five, X()); }, "CheckMatch\\(nd.second.hits\\)");
  Road empty(X());
  EXPECT_DEATH(empty.Add(five), "CheckMatch\\(new_hits\\)");
  Road building(MakePattern(Bins(30), Column(8)), X());
  EXPECT_DEATH(building.Include(road.get()),
               "other and !fBuild and fProjection == other->fProjection");
  ASSERT_TRUE(road->Fit());
  auto other = FinishedRoad(HitsWithChi2(3.0, kAllPlanes, 20), 30, 34);
  ASSERT_TRUE(other->Fit());
  EXPECT_DEATH(road->Intersect(other.get(), 0.3),
               "fProjection->GetType\\(\\) != other->fProjection->GetType\\(\\)");
  other->Void();
  EXPECT_DEATH(road->Intersect(other.get(), 0.3), "fGood && other->fGood");
  EXPECT_DEATH(other->Fit(), "fGood");
}
