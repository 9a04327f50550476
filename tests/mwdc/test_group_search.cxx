// The hit group's left/right searches against the exhaustive search written
// out here step by step: on many random groups, with choices fixed by a
// script and with drift times that make assignments tie, the group must
// choose the same assignment and fit the same numbers to the last bit.

#include "GroupFitFixture.h"

#include "ConstructMatrix.h"
#include "TOxMWDCGroup.h"
#include "TOxVDCWire.h"

#include "TRandom3.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace GroupFitTest;

namespace {

// Plane numbers double as bit numbers in the plane mask and as columns of the construct matrix, so
// this count has to stay within the 20 bits that ExhaustiveSearch scans.
constexpr int kPlanes = 16;

// Sixteen planes 5 cm apart: x, u, v and stereo planes of +-30 deg (type
// "other", which only the full search resolves), two resolutions, staggered
// wires and small position corrections.
std::string MixedChamberDB()
{
  // The fixed seed gives the same geometry on every run, so a failing group number can be
  // reproduced.
  TRandom3 random(17);
  std::ostringstream out;
  out << "[GF.global]\n";
  for (int k = 0; k < kPlanes; ++k)
    out << "p" << k << "\nplane " << k << "\n";
  out << "[GF.global.done]\n";
  for (int k = 0; k < kPlanes; ++k) {
    // Planes 3 and 11 get +30 and planes 7 and 15 get -30, so the stereo type mixes two angles,
    // while each of the other three angles belongs to four planes.
    const double angle = k % 4 == 0   ? 90
                         : k % 4 == 1 ? -60
                         : k % 4 == 2 ? 60
                                      : (k % 8 == 3 ? 30 : -30);
    const std::string s = "GF.mwdc.p" + std::to_string(k);
    out << "[" << s << ".cratemap]\n-1 0 0 0 0 0\n2 " << k + 1 << " 0 63 1877 -1\n-1 0 0 0 0 0\n"
        << "[" << s << ".geom]\nplane.z = " << 0.05 * k + random.Uniform(0, 0.01)
        << "\nwire.1xp = " << -0.16 + random.Uniform(0, 0.005) << "\nwire.spacing = 0.005\n"
        << "wire.angle = " << angle << "\ntdc.res = 0.5\nxp.res = " << (k % 3 ? 0.0003 : 0.0002)
        << "\n"
        << "drift.min = -1000\ndrift.max = 1000\ndrift.v = 5e-05\n"
        << "geo.maxx = 0.2\ngeo.minx = -0.2\ngeo.maxy = 0.2\ngeo.miny = -0.2\n"
        << "geo.minth = -0.5\ngeo.maxth = 0.5\ngeo.minph = -0.5\ngeo.maxph = 0.5\n"
        << "geo.xcorr = " << random.Uniform(-1e-3, 1e-3)
        << "\ngeo.ycorr = " << random.Uniform(-1e-3, 1e-3) << "\n[" << s << ".offsets]\n-1 0\n";
  }
  return out.str();
}

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, and a NaN equals a NaN with the
// same bits.
bool SameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

/// The group's fits as its description gives them, on hits of its own:
/// every coordinate from the hit's own choice, the construct matrix taken
/// element by element, and every assignment of a search set on the hits
/// before its trial fit.
class ExhaustiveSearch {
public:
  // The hits must come in ascending plane order, one for each set bit. The matrix is kept by
  // reference and has to outlive this object.
  ExhaustiveSearch(std::vector<TOxMWDCHit*> hits, UInt_t bits, const TMatrixD& m)
    : fHits(hits), fM(m)
  {
    // Turns the mask into a list from hit number to matrix column: bits 10110 (binary) give 1, 2,
    // 4, so hit 0 reads column 1.
    for (int p = 0; p < 20; ++p)
      if (bits & (1u << p))
        fIndex.push_back(p);
  }

  /// mode 0 coarse, 1 fine (left/right first), 2 trial
  TOxTrack Fit(int mode, std::vector<double>& contributions)
  {
    // The choices have to be settled before any coordinate is read. Mode 2 must skip this, because
    // LeftRight itself calls Fit with mode 2 and would recurse without end.
    if (mode == 1)
      LeftRight();
    const int n = int(fHits.size());
    std::vector<double> c(n);
    for (int h = 0; h < n; ++h) {
      TOxMWDCHit* hit = fHits[h];
      const TOxMWDCPlane* plane = hit->GetPlane();
      double coord;
      if (mode == 0) {
        // Coarse tracking drops any earlier choice, including a fixed one, and takes slope 0
        // because there is no track yet.
        hit->UnfixLR();
        coord = hit->GetCoord(0, TOxMWDCHit::kNULL, 0);
      } else {
        // The slope comes from the current track, not the one being fitted, so all trial fits of
        // one search share the same slope.
        coord = hit->GetCoord(plane->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi()),
                              TOxMWDCHit::kNULL, 0);
      }
      // Coordinates enter the matrix product in units of the plane's resolution.
      c[h] = (plane->GetXYCorr() + coord) / plane->GetPosRes();
    }
    double p[4];
    for (int k = 0; k < 4; ++k) {
      p[k] = 0;
      for (int h = 0; h < n; ++h)
        p[k] += fM(k, fIndex[h]) * c[h];
    }
    // Rows 1 and 2 of the result change places on the way into the track's constructor.
    TOxTrack track(p[0], p[2], p[1], p[3]);
    contributions.assign(n, 0);
    double chi2 = 0;
    for (int i = 0; i < n; ++i) {
      const TOxMWDCPlane* plane = fHits[i]->GetPlane();
      const double z = plane->GetZ(), r = plane->GetPosRes();
      // A coarse fit knows only the wire, so half the spacing serves as the error. With spacing
      // 0.005, a residual of 0.001 contributes (0.001/0.0025)^2 = 0.16; in a fine fit with
      // resolution 0.0002 it contributes 25.
      const double sigma = mode == 0 ? plane->GetWSpac() / 2 : r;
      // Multiplying the scaled value back can differ from the original coordinate in the last bit,
      // so this must not be shortened to the coordinate itself.
      const double measured = c[i] * r;
      const double predicted = plane->XYtoPlaneCoord(track.GetX(z), track.GetY(z));
      contributions[i] = (measured - predicted) * (measured - predicted) / (sigma * sigma);
      chi2 += contributions[i];
    }
    // Four track parameters are fitted, so a group of four hits has zero degrees of freedom.
    track.SetChi2(chi2, n - 4);
    return track;
  }

  /// Coarse or fine tracking: the track becomes the current one.
  void Track(int mode, std::vector<double>& contributions) { fTrack = Fit(mode, contributions); }

  // Tries all left/right patterns of one plane type against a straight line in that type's own
  // coordinate, and fixes the best. Returns 1 if it did so, or 0 with the hits untouched.
  int ResolveType(TOxMWDCPlane::EPlaneType type)
  {
    std::vector<TOxMWDCHit*> hits;
    for (TOxMWDCHit* hit : fHits)
      if (hit->GetPlane()->GetPlaneType() == type)
        hits.push_back(hit);
    const int n = int(hits.size());
    // A line through two points fits exactly whatever the sides, so chi2 could not tell the
    // patterns apart.
    if (n < 3)
      return 0;
    // The first hit's plane supplies the slope for all hits of the type, even where the stereo
    // planes differ in angle.
    const double slope = hits[0]->GetPlane()->XYtoPlaneCoord(fTrack.GetTheta(), fTrack.GetPhi());
    UInt_t best = 0;
    double bestChi2 = 1e9;
    std::vector<double> y(n), z(n), w(n);
    // Bit k set puts hit k on the left. With four hits there are 16 patterns, and pattern 5 (0101)
    // puts hits 0 and 2 left, 1 and 3 right.
    for (UInt_t pattern = 0; pattern < (1u << n); ++pattern) {
      double S = 0, Sz = 0, Sy = 0, Szz = 0, Szy = 0;
      for (int k = 0; k < n; ++k) {
        hits[k]->SetLR(pattern & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
        const TOxMWDCPlane* plane = hits[k]->GetPlane();
        y[k] = plane->GetXYCorr() + hits[k]->GetCoord(slope, TOxMWDCHit::kNULL, 0);
        z[k] = plane->GetZ();
        w[k] = 1 / (plane->GetPosRes() * plane->GetPosRes());
        S += w[k];
        Sz += w[k] * z[k];
        Sy += w[k] * y[k];
        Szz += w[k] * z[k] * z[k];
        Szy += w[k] * z[k] * y[k];
      }
      // Closed solution of the weighted straight-line fit, with a the intercept at z = 0 and b the
      // slope. The planes lie at different z, which keeps delta away from zero.
      const double delta = S * Szz - Sz * Sz;
      const double a = (Szz * Sy - Sz * Szy) / delta, b = (S * Szy - Sz * Sy) / delta;
      double chi2 = 0;
      for (int k = 0; k < n; ++k)
        chi2 += w[k] * (y[k] - a - b * z[k]) * (y[k] - a - b * z[k]);
      // The strict comparison keeps the lowest pattern among equals: if 2 and 3 tie, 2 stays.
      if (chi2 < bestChi2) {
        bestChi2 = chi2;
        best = pattern;
      }
    }
    // Fixing, rather than just setting, takes these hits out of the full search in LeftRight.
    for (int k = 0; k < n; ++k)
      hits[k]->FixLR(best & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
    return 1;
  }

  // Resolves the three single-angle types first, then searches the hits still free with full track
  // fits. With three hits in each of the four types, nine get fixed and 8 trial fits remain
  // instead of 4096.
  void LeftRight()
  {
    ResolveType(TOxMWDCPlane::kXchamber);
    ResolveType(TOxMWDCPlane::kUchamber);
    ResolveType(TOxMWDCPlane::kVchamber);
    std::vector<TOxMWDCHit*> free;
    for (TOxMWDCHit* hit : fHits)
      if (!hit->IsLRFixed())
        free.push_back(hit);
    const int m = int(free.size());
    UInt_t best = 0;
    double bestChi2 = 1e9;
    std::vector<double> trial;
    // Without the test on m, an empty list would still run one trial fit, since 1u << 0 is 1.
    for (UInt_t pattern = 0; m > 0 && pattern < (1u << m); ++pattern) {
      for (int k = 0; k < m; ++k)
        free[k]->SetLR(pattern & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
      // Fit returns its track without storing it, so the trials leave the current track and its
      // slope alone.
      const double chi2 = Fit(2, trial).GetChi2();
      if (chi2 < bestChi2) {
        bestChi2 = chi2;
        best = pattern;
      }
    }
    // Set but not fixed, so that the next fine pass searches these hits again from its better
    // track.
    for (int k = 0; k < m; ++k)
      free[k]->SetLR(best & (1u << k) ? TOxMWDCHit::kL : TOxMWDCHit::kR);
    // Bits count hits within the group, not planes: hits 0 and 2 on the left give 5 whichever
    // planes they are on.
    fLRbits = 0;
    for (size_t i = 0; i < fHits.size(); ++i)
      if (fHits[i]->GetLR() == TOxMWDCHit::kL)
        fLRbits |= 1u << i;
  }

  const TOxTrack& Current() const { return fTrack; }
  UInt_t LRbits() const { return fLRbits; }

private:
  std::vector<TOxMWDCHit*> fHits; // not owned
  const TMatrixD& fM;
  std::vector<int> fIndex;
  // Holds no usable track until Track(0, ...) has run, so a fine pass must come after a coarse
  // one.
  TOxTrack fTrack{1e9, 1e9, 1e9, 1e9};
  UInt_t fLRbits = 0;
};

struct SearchSetup : public ::testing::Test {
  void SetUp() override
  {
    // The database file and its directory must be in place before Init reads them.
    dir.Write("db_GF.mwdc.dat", MixedChamberDB());
    OxDB::SetDBDir(dir.Path().c_str());
    CaptureLog quiet;
    ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  }
  TempDir dir{"gfsearch"};
  TestChamber gf;
};

/// The group's numbers against the written-out search's, bit for bit.
void ExpectSame(const TOxMWDCGroup& group, const TOxTrack& track,
                const std::vector<double>& contributions, const std::vector<TOxMWDCHit*>& mine,
                const std::vector<TOxMWDCHit*>& theirs, const char* step)
{
  SCOPED_TRACE(step);
  EXPECT_TRUE(SameBits(group.GetX(), track.GetX()));
  EXPECT_TRUE(SameBits(group.GetY(), track.GetY()));
  EXPECT_TRUE(SameBits(group.GetTheta(), track.GetTheta()));
  EXPECT_TRUE(SameBits(group.GetPhi(), track.GetPhi()));
  EXPECT_TRUE(SameBits(group.GetChi2(), track.GetChi2()))
    << group.GetChi2() << " " << track.GetChi2();
  EXPECT_EQ(group.GetNDoF(), track.GetNDoF());
  // For the steps that only resolve left/right, the caller passes the last fine fit's track and
  // contributions, so this also checks that the group leaves its fitted numbers unchanged.
  for (size_t i = 0; i < contributions.size(); ++i)
    EXPECT_TRUE(SameBits(group.GetChi2Cont(int(i)), contributions[i])) << "hit " << i;
  for (size_t i = 0; i < mine.size(); ++i) {
    EXPECT_EQ(mine[i]->GetLR(), theirs[i]->GetLR()) << "hit " << i;
    EXPECT_EQ(mine[i]->IsLRFixed(), theirs[i]->IsLRFixed()) << "hit " << i;
    EXPECT_TRUE(SameBits(mine[i]->GetDist(), theirs[i]->GetDist())) << "hit " << i;
    EXPECT_EQ(mine[i]->GetHitStatus(), theirs[i]->GetHitStatus()) << "hit " << i;
  }
}

} // namespace

TEST_F(SearchSetup, SameChoicesAndNumbersAsTheExhaustiveSearch)
{
  TRandom3 random(29);
  int tied = 0, searched = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(testing::Message() << "group " << trial);
    UInt_t bits = 0;
    const int n = 4 + int(random.Integer(9)); // 4 to 12 hits
    // Drawing a plane twice leaves the count as it was, so the loop goes on until n different
    // planes are set.
    while (__builtin_popcount(bits) < n)
      bits |= 1u << random.Integer(kPlanes);
    const double x = random.Uniform(-0.05, 0.05), y = random.Uniform(-0.05, 0.05);
    const double th = random.Uniform(-0.1, 0.1), ph = random.Uniform(-0.1, 0.1);
    // a fifth of the groups: drift times 0 or one common time, so that
    // assignments tie and the first must be kept
    const bool ties = random.Rndm() < 0.2;
    tied += ties;
    std::vector<std::unique_ptr<TOxMWDCHit>> own;
    std::vector<TOxMWDCHit*> mine, theirs;
    for (int p = 0; p < kPlanes; ++p) {
      if (!(bits & (1u << p)))
        continue;
      TOxMWDCPlane* plane = gf.Plane(p);
      const double z = plane->GetZ();
      // The position correction is taken off here because the fits add it back to each hit's
      // coordinate.
      const double u = plane->XYtoPlaneCoord(x + z * th, y + z * ph) - plane->GetXYCorr();
      // Nearest wire, clamped to the plane's ends: 17.6 becomes wire 18, and -2.3 becomes wire 0.
      const int w =
        std::max(0, std::min(63, int(std::lround((u - plane->GetWBeg()) / plane->GetWSpac()))));
      // Distance over the drift velocity set in the database: 0.001 gives a time of 20 before
      // smearing. The smearing can make it negative, which drift.min allows.
      double time = std::fabs(u - plane->GetWire(w)->GetPos()) / 5e-5 + random.Gaus(0, 4);
      if (ties)
        time = random.Rndm() < 0.5 ? 0 : 20;
      else if (random.Rndm() < 0.05)
        time = random.Uniform(0, 100); // a noise hit
      // Each side gets its own equal hit, because both searches write their choices into the hits.
      // The lists only borrow them from own.
      for (auto* list : {&mine, &theirs}) {
        own.push_back(std::make_unique<TOxMWDCHit>(plane, plane->GetWire(w), 0, time, 0, 0, true));
        list->push_back(own.back().get());
      }
    }
    TMatrixD m = GroupFit::MakeConstructMatrix(gf.mwdc.get(), bits);
    TOxMWDCGroup group(mine, bits, &m);
    ExhaustiveSearch search(theirs, bits, m);
    std::vector<double> contributions;

    ASSERT_EQ(group.DoCoarseTracking(), 0);
    search.Track(0, contributions);
    ExpectSame(group, search.Current(), contributions, mine, theirs, "coarse");
    // This has to follow the coarse step, which would unfix the choice.
    if (random.Rndm() < 0.3) { // a choice a script fixed
      const int i = int(random.Integer(n));
      const auto lr = random.Rndm() < 0.5 ? TOxMWDCHit::kL : TOxMWDCHit::kR;
      mine[i]->FixLR(lr);
      theirs[i]->FixLR(lr);
    }
    // The second pass starts from the fine track of the first, so its slopes differ from those of
    // the coarse track.
    for (const char* step : {"fine", "fine again, from the fine track"}) {
      ASSERT_EQ(group.DoFineTracking(0), 0);
      search.Track(1, contributions);
      ExpectSame(group, search.Current(), contributions, mine, theirs, step);
      EXPECT_EQ(group.GetLRbits(), search.LRbits()) << step;
    }
    // a script's own resolution of one type, stereo planes of two angles included
    const auto type = TOxMWDCPlane::EPlaneType(random.Integer(5));
    // Types with fewer than three hits come up too, so the refusal is compared as well as the
    // result.
    EXPECT_EQ(group.DoLRDiffForType(type), search.ResolveType(type));
    ExpectSame(group, search.Current(), contributions, mine, theirs, "one type");
    int free = 0;
    for (TOxMWDCHit* hit : theirs)
      free += !hit->IsLRFixed();
    searched += free > 0;
    EXPECT_EQ(group.DoLRDiff(), 0);
    search.LeftRight();
    ExpectSame(group, search.Current(), contributions, mine, theirs, "left/right");
    EXPECT_EQ(group.GetLRbits(), search.LRbits());
    // Stops at the first group that differs instead of repeating similar failures for the rest.
    if (HasFailure())
      break;
  }
  // These two counts keep the test from passing without having exercised ties and free searches.
  // About 80 of the 400 groups are expected to tie.
  EXPECT_GT(tied, 50);
  EXPECT_GT(searched, 50) << "groups whose last search had free choices";
}
