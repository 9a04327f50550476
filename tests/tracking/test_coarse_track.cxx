// The chamber's 3D stage on generated events with noise and several tracks:
// the road match against a brute-force test of every combination, for both
// match methods and for cuts placed exactly on match values; the 3D fit
// against a fit with ROOT's general matrices; the tracks against the
// greedy choice of the generic OptimalN over the fitted combinations; the
// covariances kept per track.

#include "TrackingFixture.h"

#include "Combinations.h"
#include "FitCoord.h"
#include "MWDC.h"
#include "Projection.h"
#include "Road.h"
#include "TOxTrack.h"
#include "WirePlane.h"

#include "TClonesArray.h"
#include "TDecompChol.h"
#include "TMatrixDSym.h"
#include "TVector2.h"
#include "TVectorD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <vector>

using namespace TrackingTest;
using Rindle::MWDC;
using Rindle::Road;

namespace {

typedef std::list<std::pair<Double_t, MWDC::Rvec_t>> Combos;

/// A generated run with several tracks per event and random noise hits,
/// replayed event by event through an arm of its database.
class NoisyRun {
public:
  NoisyRun(const std::string& name, double noisePerPlane, long nevents,
           const std::string& extra = "")
    : fDir(name)
  {
    WriteDatabase(fDir.Path() + "/src", extra);
    Evgen::GeneratorConfig config;
    config.run = 11;
    config.nevents = nevents;
    config.outdir = fDir.Path() + "/run";
    config.sourceDB = fDir.Path() + "/src";
    config.seed = 17;
    config.multiTrack = true;
    config.multiTrackProb = 0.7;
    config.chamberNoise.randomHits = noisePerPlane > 0;
    config.chamberNoise.randomPerPlane = noisePerPlane;
    fRun = Generate(config);
    fArm = std::make_unique<Arm>(fRun.dbDir);
    EXPECT_TRUE(fArm->IsOK());
  }
  size_t Size() const { return fRun.events.size(); }
  void Process(size_t i) { fArm->Process(*fRun.events[i]); }
  Arm& GetArm() { return *fArm; }
  MWDC& Chamber() { return fArm->Chamber(); }

  // the good roads of each projection, as CoarseTrack hands them to the match
  std::vector<MWDC::Rvec_t> GoodRoads()
  {
    std::vector<MWDC::Rvec_t> lists;
    for (Rindle::EProjType type : {Rindle::kUPlane, Rindle::kVPlane, Rindle::kXPlane}) {
      const Rindle::Projection* proj = Chamber().GetProjection(type);
      MWDC::Rvec_t good;
      for (UInt_t i = 0; i < proj->GetNroads(); ++i)
        if (proj->GetRoad(i)->IsGood())
          good.push_back(proj->GetRoad(i));
      if (!good.empty())
        lists.push_back(good);
    }
    return lists;
  }

private:
  ScratchDir fDir;
  GeneratedRun fRun;
  std::unique_ptr<Arm> fArm;
};

// The match cut of a chamber, set directly for the tests of one event's
// roads at many cuts.
struct MatchCut : MWDC {
  static void Set(MWDC& chamber, Double_t cut) { chamber.*kMember = cut; }
  static constexpr Double_t MWDC::* kMember = &MatchCut::f3dMatchCut;
};

bool InsidePlane(const TVector2& p, const Rindle::WirePlane* plane)
{
  return std::fabs(p.X() - plane->GetOrigin().X()) < plane->GetXSize() &&
         std::fabs(p.Y() - plane->GetOrigin().Y()) < plane->GetYSize();
}

// Every combination in NthCombination order, each tested on its own as the
// match is defined: the crossing tests, then the value against the cut.
Combos BruteForceMatch(const MWDC& chamber, const std::vector<MWDC::Rvec_t>& lists, double cut,
                       bool fast)
{
  const Rindle::WirePlane* front = chamber.GetListOfPlanes().front();
  const Rindle::WirePlane* back = chamber.GetListOfPlanes().back();
  const double zb = back->GetZ();
  Combos accepted;
  MWDC::Rvec_t selected;
  const UInt_t ncombos = Rindle::SaturatedProduct(lists);
  for (UInt_t n = 0; n < ncombos; ++n) {
    Rindle::NthCombination(n, lists, selected);
    double value = 0;
    if (fast) {
      const TVector2 pf = selected[0]->Intersect(selected[1], 0),
                     pb = selected[0]->Intersect(selected[1], zb);
      if (!InsidePlane(pf, front) || !InsidePlane(pb, back))
        continue;
      const TVector2& a = selected[2]->GetProjection()->GetAxis();
      const TVector2 P = ((a * pf) / (a * a)) * a, Q = ((a * pb) / (a * a)) * a;
      const TVector2 F = selected[2]->GetPos(0) * a, B = selected[2]->GetPos(zb) * a;
      value = chamber.Get3dMatchvalScalefact() * ((P - F).Mod2() + (Q - B).Mod2());
    } else {
      std::vector<TVector2> fronts, backs;
      TVector2 cf, cb;
      for (size_t i = 0; i < selected.size(); ++i)
        for (size_t j = i + 1; j < selected.size(); ++j) {
          fronts.push_back(selected[i]->Intersect(selected[j], 0));
          backs.push_back(selected[i]->Intersect(selected[j], zb));
          cf += fronts.back();
          cb += backs.back();
        }
      cf /= fronts.size();
      cb /= backs.size();
      if (!InsidePlane(cf, front) || !InsidePlane(cb, back))
        continue;
      for (size_t k = 0; k < fronts.size(); ++k)
        value += (fronts[k] - cf).Mod2() + (backs[k] - cb).Mod2();
    }
    if (value < cut)
      accepted.emplace_back(value, selected);
  }
  return accepted;
}

// The match of the chamber at the given cut against the brute force; the
// number of combinations the brute force accepted.
size_t CompareMatch(MWDC& chamber, const std::vector<MWDC::Rvec_t>& lists, double cut, bool fast,
                    const std::string& where)
{
  SCOPED_TRACE(where);
  chamber.SetBit(MWDC::k3dFastMatch, fast);
  MatchCut::Set(chamber, cut);
  const Combos expected = BruteForceMatch(chamber, lists, cut, fast);
  Combos found;
  MWDC::Rset_t used;
  const UInt_t n = chamber.MatchRoads(lists, found, used);
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(chamber.GetNcombos(), Rindle::SaturatedProduct(lists));
  if (found.size() != expected.size()) {
    ADD_FAILURE() << found.size() << " combinations accepted, brute force " << expected.size();
    return expected.size();
  }
  MWDC::Rset_t expectedUsed;
  auto e = expected.begin();
  for (auto f = found.cbegin(); f != found.cend(); ++f, ++e) {
    EXPECT_EQ(f->second, e->second);
    EXPECT_EQ(f->first, e->first);
    expectedUsed.insert(e->second.begin(), e->second.end());
  }
  EXPECT_EQ(used, expectedUsed);
  return expected.size();
}

// An independent weighted least-squares fit of the combination's points
// with ROOT's general matrices: every road point at its own coordinate with
// its hit's resolution as error, the normal equations accumulated point by
// point, TDecompChol's Solve and Invert.
struct MatrixFit {
  std::vector<double> coef;
  TMatrixDSym covar{4};
  double chi2 = 0;
  int ndof = 0;
};

MatrixFit FitWithMatrices(const MWDC::Rvec_t& roads)
{
  TMatrixDSym normal(4);
  TVectorD rhs(4);
  int npoints = 0;
  for (const Road* rd : roads) {
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      const double row[4] = {axis.X(), axis.X() * p->z, axis.Y(), axis.Y() * p->z};
      const double w = 1 / (p->res() * p->res());
      for (int j = 0; j < 4; ++j) {
        rhs(j) += w * row[j] * p->x;
        for (int k = 0; k <= j; ++k)
          normal(j, k) += w * row[j] * row[k];
      }
      ++npoints;
    }
  }
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < j; ++k)
      normal(k, j) = normal(j, k);
  TDecompChol chol(normal);
  EXPECT_TRUE(chol.Decompose());
  EXPECT_TRUE(chol.Solve(rhs));
  MatrixFit fit;
  fit.coef.assign(rhs.GetMatrixArray(), rhs.GetMatrixArray() + 4);
  chol.Invert(fit.covar);
  for (const Road* rd : roads) {
    const TVector2& axis = rd->GetProjection()->GetAxis();
    for (const Road::Point* p : rd->GetPoints(0)) {
      const double slope = axis.X() * fit.coef[1] + axis.Y() * fit.coef[3];
      const double pos = axis.X() * fit.coef[0] + axis.Y() * fit.coef[2] + slope * p->z;
      fit.chi2 += (pos - p->x) * (pos - p->x) / (p->res() * p->res());
    }
  }
  fit.ndof = npoints - 4;
  return fit;
}

// Relative agreement to 1e-12 of the larger magnitude (exact zeros agree).
::testing::AssertionResult Close(double a, double b)
{
  if (std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " and " << b << " differ by " << a - b;
}

} // namespace

// 40 events with up to two tracks and 8 noise hits per plane: hundreds of
// road combinations each. At the database's cut, with no cut and with a
// cut no value passes, and with the cut put exactly on accepted values (the
// value itself is refused, the next number up takes it), both match methods
// accept the same combinations in the same order as the brute force; so
// does the general match of two lists.
TEST(CoarseTrack3D, MatchEqualsBruteForceOnNoisyEvents)
{
  NoisyRun run("match", 8, 40);
  MWDC& chamber = run.Chamber();
  const double dbCut = chamber.Get3dMatchCut();
  size_t events = 0, accepted = 0, tieCuts = 0;
  for (size_t i = 0; i < run.Size(); ++i) {
    run.Process(i);
    const std::vector<MWDC::Rvec_t> lists = run.GoodRoads();
    if (lists.size() < 3)
      continue;
    ++events;
    for (bool fast : {true, false}) {
      const std::string where = "event " + std::to_string(i) + (fast ? " fast" : " general");
      accepted += CompareMatch(chamber, lists, dbCut, fast, where + " at the database cut");
      CompareMatch(chamber, lists, std::numeric_limits<double>::infinity(), fast,
                   where + " without cut");
      EXPECT_EQ(CompareMatch(chamber, lists, 0, fast, where + " at cut 0"), 0u);
      // cuts exactly on the values of a few accepted combinations, the
      // largest ones (furthest from the road positions) first
      Combos open = BruteForceMatch(chamber, lists, 1e-2, fast);
      open.sort([](const auto& a, const auto& b) { return a.first > b.first; });
      int n = 0;
      for (const auto& combo : open) {
        if (n++ == 4)
          break;
        const size_t below =
          CompareMatch(chamber, lists, combo.first, fast, where + " cut on a value");
        const size_t with = CompareMatch(chamber, lists, std::nextafter(combo.first, 1.0), fast,
                                         where + " cut a step above a value");
        EXPECT_GT(with, below);
        ++tieCuts;
      }
      if (!fast) {
        // the general match takes any number of lists from two on
        const std::vector<MWDC::Rvec_t> two = {lists[0], lists[2]};
        CompareMatch(chamber, two, dbCut, false, where + " of u and x roads");
      }
    }
  }
  chamber.SetBit(MWDC::k3dFastMatch);
  MatchCut::Set(chamber, dbCut);
  EXPECT_GE(events, 30u);
  EXPECT_GT(accepted, 2 * events); // several accepted combinations per event
  EXPECT_GT(tieCuts, 100u);
}

// A projection searched twice in one event, without a clear in between,
// gives the roads of one search: the second starts afresh.
TEST(ProjectionTrack, SecondSearchOfAnEventGivesTheSameRoads)
{
  NoisyRun run("twice", 5, 20);
  size_t roads = 0;
  for (size_t i = 0; i < run.Size(); ++i) {
    run.Process(i);
    for (Rindle::EProjType type : {Rindle::kUPlane, Rindle::kVPlane, Rindle::kXPlane}) {
      Rindle::Projection* proj = run.Chamber().GetProjection(type);
      struct Seen {
        double pos, slope, chi2;
        bool good;
      };
      auto seen = [proj] {
        std::vector<Seen> s;
        for (UInt_t r = 0; r < proj->GetNroads(); ++r) {
          const Road* rd = proj->GetRoad(r);
          s.push_back({rd->GetPos(), rd->GetSlope(), rd->IsGood() ? rd->GetChi2() : -1.0,
                       bool(rd->IsGood())});
        }
        return s;
      };
      const std::vector<Seen> first = seen();
      const UInt_t good = proj->GetNgoodRoads(), patterns = proj->GetNpatterns();
      const Int_t again = proj->Track();
      const std::vector<Seen> second = seen();
      SCOPED_TRACE(::testing::Message() << "event " << i << " projection " << proj->GetName());
      EXPECT_EQ(again, patterns > proj->GetMaxPat() ? -1 : Int_t(good));
      EXPECT_EQ(proj->GetNgoodRoads(), good);
      EXPECT_EQ(proj->GetNpatterns(), patterns);
      ASSERT_EQ(second.size(), first.size());
      for (size_t r = 0; r < first.size(); ++r) {
        EXPECT_EQ(second[r].pos, first[r].pos);
        EXPECT_EQ(second[r].slope, first[r].slope);
        EXPECT_EQ(second[r].chi2, first[r].chi2);
        EXPECT_EQ(second[r].good, first[r].good);
      }
      roads += first.size();
    }
  }
  EXPECT_GT(roads, 3 * run.Size());
}

// A second search of one event, without a clear in between, leaves in the
// projection's planes the fit coordinates of one search: one per point of
// every accepted fit of the good roads, counted from the roads, and the same
// as those of the first search (the 3D fit, which the second search does not
// repeat, wrote only its own fields into them).
TEST(ProjectionTrack, SecondSearchOfAnEventGivesTheSameFitCoordinates)
{
  NoisyRun run("twicecoords", 5, 20);
  struct Coord {
    const Rindle::Hit* hit;
    const Road* road;
    double pos, trackpos, trackslope;
    UInt_t rank;
    bool operator==(const Coord& o) const
    {
      return hit == o.hit && road == o.road && pos == o.pos && trackpos == o.trackpos &&
             trackslope == o.trackslope && rank == o.rank;
    }
  };
  size_t coords = 0;
  for (size_t i = 0; i < run.Size(); ++i) {
    run.Process(i);
    for (Rindle::EProjType type : {Rindle::kUPlane, Rindle::kVPlane, Rindle::kXPlane}) {
      Rindle::Projection* proj = run.Chamber().GetProjection(type);
      auto inPlanes = [proj] {
        std::vector<std::vector<Coord>> planes;
        for (UInt_t k = 0; k < proj->GetNplanes(); ++k) {
          TClonesArray* array = proj->GetPlane(k)->GetCoords();
          planes.emplace_back();
          for (int c = 0; c <= array->GetLast(); ++c) {
            const auto* fc = static_cast<const Rindle::FitCoord*>(array->At(c));
            planes.back().push_back({fc->GetHit(), fc->GetRoad(), fc->GetPos(), fc->GetTrackPos(),
                                     fc->GetTrackSlope(), fc->GetRank()});
          }
        }
        return planes;
      };
      auto fromRoads = [proj] {
        size_t n = 0;
        for (UInt_t r = 0; r < proj->GetNroads(); ++r) {
          const Road* rd = proj->GetRoad(r);
          if (!rd->IsGood())
            continue;
          for (UInt_t f = 0; f < rd->GetNfits(); ++f)
            n += rd->GetPoints(f).size();
        }
        return n;
      };
      auto total = [](const std::vector<std::vector<Coord>>& planes) {
        size_t n = 0;
        for (const auto& plane : planes)
          n += plane.size();
        return n;
      };
      SCOPED_TRACE(::testing::Message() << "event " << i << " projection " << proj->GetName());
      const std::vector<std::vector<Coord>> first = inPlanes();
      EXPECT_EQ(total(first), fromRoads());
      proj->Track();
      const std::vector<std::vector<Coord>> second = inPlanes();
      EXPECT_EQ(total(second), fromRoads());
      ASSERT_EQ(second.size(), first.size());
      for (size_t k = 0; k < first.size(); ++k) {
        ASSERT_EQ(second[k].size(), first[k].size()) << "plane " << k;
        for (size_t c = 0; c < first[k].size(); ++c)
          EXPECT_TRUE(second[k][c] == first[k][c]) << "plane " << k;
      }
      coords += total(first);
    }
  }
  EXPECT_GT(coords, 12 * run.Size());
}

// Every accepted combination of noisy events fitted by FitTrack against the
// fit with ROOT's general matrices: parameters, chi-square and covariance
// agree to 1e-12.
TEST(CoarseTrack3D, FitEqualsTheFitWithGeneralMatrices)
{
  NoisyRun run("fit", 5, 30);
  MWDC& chamber = run.Chamber();
  size_t fits = 0;
  for (size_t i = 0; i < run.Size(); ++i) {
    run.Process(i);
    const std::vector<MWDC::Rvec_t> lists = run.GoodRoads();
    if (lists.size() < 3)
      continue;
    Combos combos;
    MWDC::Rset_t used;
    chamber.MatchRoads(lists, combos, used);
    for (const auto& combo : combos) {
      SCOPED_TRACE("event " + std::to_string(i) + " fit " + std::to_string(fits));
      std::vector<Double_t> coef;
      Double_t chi2 = 0;
      TMatrixDSym covar;
      const Int_t ndof = chamber.FitTrack(combo.second, coef, chi2, &covar);
      const MatrixFit expected = FitWithMatrices(combo.second);
      EXPECT_EQ(ndof, expected.ndof);
      ASSERT_EQ(coef.size(), 4u);
      ASSERT_EQ(covar.GetNrows(), 4);
      for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(Close(coef[j], expected.coef[j])) << "parameter " << j;
        for (int k = 0; k < 4; ++k)
          EXPECT_TRUE(Close(covar(j, k), expected.covar(j, k))) << j << "," << k;
      }
      EXPECT_TRUE(Close(chi2, expected.chi2));
      ++fits;
    }
  }
  EXPECT_GT(fits, 60u);
}

// The tracks of every event are the disjoint combinations that the generic
// OptimalN chooses over the accepted combinations keyed by chi2/ndof, in its
// order, each with its own fit and covariance; there is no covariance beyond
// the event's tracks.
TEST(CoarseTrack3D, TracksAreTheGreedyChoiceOfTheFittedCombinations)
{
  NoisyRun run("choice", 6, 60);
  MWDC& chamber = run.Chamber();
  Arm& arm = run.GetArm();
  size_t severalFound = 0, skipped = 0, tracks = 0;
  for (size_t i = 0; i < run.Size(); ++i) {
    run.Process(i);
    SCOPED_TRACE("event " + std::to_string(i));
    const int ntracks = arm.NTracks();
    std::vector<double> values; // x, y, mx, my, chi2 of the tracks as appended
    for (int t = 0; t < ntracks; ++t) {
      const TOxTrack& tr = *arm.Track(t);
      values.insert(values.end(), {tr.GetX(), tr.GetY(), tr.GetTheta(), tr.GetPhi(), tr.GetChi2()});
      ASSERT_NE(chamber.GetTrackCovariance(t), nullptr);
    }
    EXPECT_EQ(chamber.GetTrackCovariance(ntracks), nullptr);
    std::vector<TMatrixDSym> covariances;
    for (int t = 0; t < ntracks; ++t)
      covariances.push_back(*chamber.GetTrackCovariance(t));

    const std::vector<MWDC::Rvec_t> lists = run.GoodRoads();
    if (lists.size() < 3) {
      EXPECT_EQ(ntracks, 0);
      continue;
    }
    Combos combos;
    MWDC::Rset_t used;
    chamber.MatchRoads(lists, combos, used);
    std::multimap<Double_t, MWDC::Rset_t> byquality;
    std::map<MWDC::Rset_t, MatrixFit> fitted;
    for (const auto& combo : combos) {
      const MatrixFit fit = FitWithMatrices(combo.second);
      const MWDC::Rset_t set(combo.second.begin(), combo.second.end());
      byquality.emplace(fit.chi2 / fit.ndof, set);
      fitted.emplace(set, fit);
    }
    std::vector<MWDC::Rset_t> chosen;
    Rindle::OptimalN(used, byquality, chosen, Rindle::CheckTypes(7));
    if (combos.size() > 1)
      ++severalFound;
    skipped += combos.size() - chosen.size();
    ASSERT_EQ(size_t(ntracks), chosen.size());
    const TVector3& o = chamber.GetOrigin();
    for (int t = 0; t < ntracks; ++t) {
      const MatrixFit& fit = fitted.at(chosen[t]);
      const double expected[5] = {o.X() + fit.coef[0] - fit.coef[1] * o.Z(),
                                  o.Y() + fit.coef[2] - fit.coef[3] * o.Z(), fit.coef[1],
                                  fit.coef[3], fit.chi2};
      for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(Close(values[5 * t + k], expected[k])) << "track " << t << " value " << k;
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
          EXPECT_TRUE(Close(covariances[t](j, k), fit.covar(j, k)));
      EXPECT_EQ(arm.Track(t)->GetNDoF(), fit.ndof);
    }
    tracks += ntracks;
  }
  EXPECT_GT(severalFound, 20u);
  EXPECT_GT(skipped, 20u); // combinations that lost a road to a better one
  EXPECT_GT(tracks, run.Size());
}
