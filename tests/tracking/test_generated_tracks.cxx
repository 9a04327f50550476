// Tracking of generated events against the generator's truth: clean single
// tracks within their expected resolution, the order of several tracks,
// and the fast/full 3D match choice by the u/v angle difference.

#include "TrackingFixture.h"
#include "CaptureMessages.h"

#include "FitCoord.h"
#include "Hit.h"
#include "MWDC.h"
#include "Projection.h"
#include "WirePlane.h"
#include "ReconSummary.h"
#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TMatrixDSym.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// Covariance of (x0, mx, y0, my) of the 3D fit of the current event's track
// i, worked out from its hits alone: every plane's rank-0 fit coordinate on
// that track contributes its projection's row (ax, ax z, ay, ay z) with
// weight 1/res^2.
TMatrixDSym CovarianceFromHits(Rindle::MWDC& chamber, const TOxTrack& track, int& npoints)
{
  TMatrixDSym normal(4);
  npoints = 0;
  for (Rindle::WirePlane* plane : chamber.GetListOfPlanes()) {
    const double angle = plane->GetProjection()->GetAngle(), z = plane->GetZ();
    const double ax = std::cos(angle), ay = std::sin(angle);
    const double onTrack =
      ax * (track.GetX() + track.GetTheta() * z) + ay * (track.GetY() + track.GetPhi() * z);
    TClonesArray* coords = plane->GetCoords();
    for (int i = 0; i <= coords->GetLast(); ++i) {
      const auto* c = static_cast<Rindle::FitCoord*>(coords->At(i));
      if (c->GetRank() != 0 || std::fabs(c->Get3DTrkPos() - onTrack) > 1e-9)
        continue;
      const double res = c->GetHit()->GetResolution();
      const double w = 1 / (res * res);
      const double row[4] = {ax, ax * z, ay, ay * z};
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
          normal(j, k) += w * row[j] * row[k];
      ++npoints;
    }
  }
  return normal.Invert();
}

} // namespace

// 2,400 clean events: the fit's errors are those of its hits. The pulls
// against the truth are wider than 1: a hit near its wire often sits on the
// wrong side in its road, which its error does not cover (on these events
// the robust widths, 16 to 84 % quantiles, are 1.05, 1.05, 1.11 and 1.07,
// each with a statistical error of about 0.022); the bounds 0.95 and 1.20
// leave three such errors beyond the narrowest and the widest.
TEST(GeneratedTracks, CleanSingleTracksWithTheErrorsOfTheirHits)
{
  ScratchDir dir("clean");
  GeneratedRun run = Generate(SmallRun(dir.Path(), 2400));
  Arm arm(run.dbDir);
  ASSERT_TRUE(arm.IsOK());

  CorvaneReplay::ReconSummary summary;
  int single = 0;
  for (size_t i = 0; i < run.events.size(); ++i) {
    arm.Process(*run.events[i]);
    single += arm.NTracks() == 1;
    CorvaneReplay::RecoTracks reco = RecoTracks(arm);
    ASSERT_EQ(reco.size(), size_t(arm.NTracks()));
    for (int t = 0; t < arm.NTracks(); ++t) {
      int npoints = 0;
      const TMatrixDSym cov = CovarianceFromHits(arm.Chamber(), *arm.Track(t), npoints);
      EXPECT_EQ(npoints, arm.Track(t)->GetNDoF() + 4);
      // errors of x, y, dx/dz, dy/dz against (x0, mx, y0, my)
      const double expected[4] = {std::sqrt(cov(0, 0)), std::sqrt(cov(2, 2)), std::sqrt(cov(1, 1)),
                                  std::sqrt(cov(3, 3))};
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(reco[t].err[k] / expected[k], 1, 1e-9) << "event " << i;
    }
    summary.AddEvent(reco, run.truth[i]);
  }
  EXPECT_GE(summary.GetEfficiency(true), 0.995);
  EXPECT_GE(single, int(0.99 * run.events.size()));
  EXPECT_EQ(summary.GetFakeTracks(), 0);
  ASSERT_GE(summary.GetPull(0).Size(), 2000u);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(summary.GetPull(k).Mean(), 0, 0.06);
    EXPECT_GE(summary.GetPull(k).RobustSigma(), 0.95);
    EXPECT_LE(summary.GetPull(k).RobustSigma(), 1.20);
  }
  EXPECT_NEAR(summary.GetMeanChi2PerDof(), 1.0, 0.05);
}

// "search_depth" 11 on the sample chamber: bins of about 0.3 mm, finer than a
// hit's window of two resolutions (0.4 mm) in every projection. The chamber
// initialises, warns once per projection that depth 10 is the last whose
// bins are not finer than the window, and finds clean tracks.
TEST(GeneratedTracks, SearchDepthFinerThanTheHitWindowTracks)
{
  ScratchDir dir("depth11");
  WriteDatabase(dir.Path() + "/src", "CV.mwdc.search_depth = 11\n");
  Evgen::GeneratorConfig config = SmallRun(dir.Path() + "/run", 1000);
  config.sourceDB = dir.Path() + "/src";
  GeneratedRun run = Generate(config);
  std::vector<CaptureMessages::Message> warnings;
  std::unique_ptr<Arm> arm;
  {
    CaptureMessages messages;
    arm = std::make_unique<Arm>(run.dbDir);
    ASSERT_TRUE(arm->IsOK()) << messages.Text(kError);
    for (const CaptureMessages::Message& m : messages.OfLevel(kWarning))
      if (m.text.find("search_depth = 11 makes bins of ") == 0)
        warnings.push_back(m);
  }
  ASSERT_EQ(warnings.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    const std::string proj = std::string("in projection \"") + "uvx"[k] + "\"";
    EXPECT_NE(warnings[k].text.find(proj), std::string::npos) << warnings[k].text;
    EXPECT_NE(warnings[k].text.find("search_depth <= 10 has bins not finer than the window."),
              std::string::npos)
      << warnings[k].text;
  }
  for (Rindle::EProjType type : {Rindle::kUPlane, Rindle::kVPlane, Rindle::kXPlane})
    EXPECT_EQ(arm->Chamber().GetProjection(type)->GetNlevels(), 12u);

  CorvaneReplay::ReconSummary summary;
  for (size_t i = 0; i < run.events.size(); ++i) {
    arm->Process(*run.events[i]);
    summary.AddEvent(RecoTracks(*arm), run.truth[i]);
  }
  // 99.0 % found and pull widths 1.05 to 1.15 on these 1,000 events; the
  // bounds leave three statistical errors (0.3 % and 0.035)
  EXPECT_GE(summary.GetEfficiency(true), 0.98);
  EXPECT_EQ(summary.GetFakeTracks(), 0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(summary.GetPull(k).Mean(), 0, 0.1);
    EXPECT_GE(summary.GetPull(k).RobustSigma(), 0.95);
    EXPECT_LE(summary.GetPull(k).RobustSigma(), 1.25);
  }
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
