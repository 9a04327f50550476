// Tracking of generated events against the generator's truth: clean single
// tracks within their expected resolution, the order of several tracks,
// and the fast/full 3D match choice by the u/v angle difference.

#include "TrackingFixture.h"

#include "MWDC.h"
#include "ReconSummary.h"
#include "TOxTrack.h"

#include "TMatrixDSym.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TrackingTest;

namespace {

Evgen::GeneratorConfig SmallRun(const std::string& dir, long nevents, unsigned seed = 5)
{
  Evgen::GeneratorConfig config;
  config.run = 7;
  config.nevents = nevents;
  config.outdir = dir;
  config.seed = seed;
  return config;
}

// Covariance of (x0, mx, y0, my) of a straight line measured once in every
// plane with its resolution: the inverse of the summed weighted outer
// products of (ax, ax z, ay, ay z), worked out from the geometry alone.
TMatrixDSym ExpectedCovariance(const std::string& dbDir)
{
  Evgen::ChamberGeometry geo;
  EXPECT_TRUE(geo.Read(dbDir, RunDate()));
  TMatrixDSym normal(4);
  for (const auto& plane : geo.GetPlanes()) {
    const double ax = std::cos(plane.angle), ay = std::sin(plane.angle), z = plane.Z();
    const double row[4] = {ax, ax * z, ay, ay * z};
    const double w = 1 / (plane.resolution * plane.resolution);
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) normal(j, k) += w * row[j] * row[k];
  }
  return normal.Invert();
}

} // namespace

TEST(GeneratedTracks, CleanSingleTracksWithinResolution)
{
  ScratchDir dir("clean");
  GeneratedRun run = Generate(SmallRun(dir.Path(), 300));
  Arm arm(run.dbDir);
  ASSERT_TRUE(arm.IsOK());
  const TMatrixDSym cov = ExpectedCovariance(run.dbDir);
  const double sigma[4] = {std::sqrt(cov(0, 0)), std::sqrt(cov(2, 2)), std::sqrt(cov(1, 1)), std::sqrt(cov(3, 3))};

  CorvaneReplay::ReconSummary summary;
  int single = 0, allPlanes = 0;
  for (size_t i = 0; i < run.events.size(); ++i) {
    arm.Process(*run.events[i]);
    single += arm.NTracks() == 1;
    CorvaneReplay::RecoTracks reco = RecoTracks(arm);
    // the fit's own errors: those worked out from the geometry when every
    // plane contributes its point, larger when one is missing
    for (const auto& r : reco) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_GE(r.err[k], sigma[k] * (1 - 1e-9));
        EXPECT_LT(r.err[k], 1.5 * sigma[k]);
      }
      allPlanes += std::fabs(r.err[0] / sigma[0] - 1) < 1e-6;
    }
    summary.AddEvent(reco, run.truth[i]);
  }
  EXPECT_GE(summary.GetEfficiency(true), 0.99);
  EXPECT_GE(single, int(0.99 * run.events.size()));
  EXPECT_GE(allPlanes, int(0.95 * run.events.size()));
  EXPECT_EQ(summary.GetFakeTracks(), 0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(summary.GetPull(k).Mean(), 0, 0.2);
    EXPECT_GT(summary.GetPull(k).RobustSigma(), 0.8);
    EXPECT_LT(summary.GetPull(k).RobustSigma(), 1.25);
  }
  EXPECT_NEAR(summary.GetMeanChi2PerDof(), 1.0, 0.25);
}

TEST(GeneratedTracks, TracksInAscendingChi2PerDof)
{
  ScratchDir dir("multi");
  Evgen::GeneratorConfig config = SmallRun(dir.Path(), 200);
  config.multiTrack = true;
  config.multiTrackProb = 1.0;
  GeneratedRun run = Generate(config);
  Arm arm(run.dbDir);
  ASSERT_TRUE(arm.IsOK());
  int withTwo = 0, withMany = 0;
  long found = 0, generated = 0;
  CorvaneReplay::ReconSummary summary;
  for (size_t i = 0; i < run.events.size(); ++i) {
    arm.Process(*run.events[i]);
    ASSERT_EQ(run.truth[i].size(), 2u);
    summary.AddEvent(RecoTracks(arm), run.truth[i]);
    withTwo += arm.NTracks() == 2;
    withMany += arm.NTracks() > 1;
    for (int k = 1; k < arm.NTracks(); ++k) {
      const TOxTrack& a = *arm.Track(k - 1);
      const TOxTrack& b = *arm.Track(k);
      EXPECT_LE(a.GetChi2() / a.GetNDoF(), b.GetChi2() / b.GetNDoF()) << "event " << i;
    }
  }
  found = summary.GetFoundTracks(false);
  generated = summary.GetTrueTracks(false);
  EXPECT_GE(withTwo, int(0.85 * run.events.size()));
  EXPECT_GE(double(found) / generated, 0.9);
  EXPECT_GT(withMany, 0);
}

// The fast match is chosen by the signed difference of the absolute u and v
// angles: v at +30 (flatter than u at -60) keeps it, v at +65 (steeper) takes
// the full pairwise match. Both find the tracks of a clean run.
TEST(GeneratedTracks, AsymmetricAnglesChooseTheMatchBySignedDifference)
{
  struct Case {
    const char* vangle;
    bool fast;
  };
  for (const Case& c : {Case{"30", true}, Case{"65", false}}) {
    SCOPED_TRACE(c.vangle);
    ScratchDir dir("asym");
    WriteDatabase(dir.Path() + "/src", std::string("CV.mwdc.v.angle = ") + c.vangle + "\n");
    Evgen::GeneratorConfig config = SmallRun(dir.Path() + "/run", 100);
    config.sourceDB = dir.Path() + "/src";
    GeneratedRun run = Generate(config);
    Arm arm(run.dbDir);
    ASSERT_TRUE(arm.IsOK());
    EXPECT_EQ(arm.Chamber().TestBit(Rindle::MWDC::k3dFastMatch), c.fast);
    CorvaneReplay::ReconSummary summary;
    for (size_t i = 0; i < run.events.size(); ++i) {
      arm.Process(*run.events[i]);
      summary.AddEvent(RecoTracks(arm), run.truth[i]);
    }
    EXPECT_GE(summary.GetEfficiency(true), 0.97);
  }
}

TEST(GeneratedTracks, SymmetricAnglesUseTheFastMatch)
{
  ScratchDir dir("sym");
  WriteDatabase(dir.Path());
  Arm arm(dir.Path());
  ASSERT_TRUE(arm.IsOK());
  EXPECT_TRUE(arm.Chamber().TestBit(Rindle::MWDC::k3dFastMatch));
  // 2 (tan^2(30 deg) + 1/3) for u and v at -60 and +60 degrees
  EXPECT_NEAR(arm.Chamber().Get3dMatchvalScalefact(), 4. / 3., 1e-12);
}
