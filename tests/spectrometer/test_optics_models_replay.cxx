// Every optics model mounted on "CV" by an interpreted script, initialised
// for the run date and applied by FindVertices while a generated run is
// replayed: the matrix model with a matrix fitted to the generator's optics
// against the generator's truth and the analytical model's resolution, the
// bend-plane and field-off models for what they give.

#include "MatrixFit.h"

#include "TrackingFixture.h"

#include "ArmSetup.h"
#include "TOxAnalyzer.h"
#include "TOxBeam.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxOptics.h"
#include "TOxTrack.h"

#include "TInterpreter.h"
#include "TList.h"
#include "TString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace TrackingTest;

namespace {

Evgen::GeneratorConfig SmallRun(const std::string& dir, long nevents)
{
  Evgen::GeneratorConfig config;
  config.run = 9;
  config.nevents = nevents;
  config.outdir = dir;
  config.seed = 23;
  return config;
}

/// The arm with its chamber and the model (class, beam name), built and
/// initialised by an interpreted script; null when Init failed.
std::unique_ptr<TOxCorvane> ScriptArm(const char* model, const char* beam, int* status)
{
  const TString code = TString::Format(R"(
    auto cv = new TOxCorvane("CV", "Corvane");
    cv->AddDetector(new Rindle::MWDC("mwdc", "MWDC", cv));
    cv->MountOptics(new %s("optics", "Corvane optics", cv, "%s"));
    cv->Init(TDatime(2024, 3, 15, 12, 0, 0)) == 0 ? (Long_t)cv : -(Long_t)cv;
  )",
                                       model, beam);
  const Long_t result = gInterpreter->Calc(code.Data());
  *status = result > 0 ? 0 : 1;
  return std::unique_ptr<TOxCorvane>(reinterpret_cast<TOxCorvane*>(std::labs(result)));
}

/// Root-mean-square differences to the truth over the single clean tracks.
struct Residuals {
  double dp = 0, theta = 0, phi = 0, y = 0;
  int n = 0;
  void Add(const CorvaneReplay::RecoTrack& r, const CorvaneReplay::TrueTrack& t)
  {
    dp += (r.dp - t.dp) * (r.dp - t.dp);
    theta += (r.tg_th - t.tg_th) * (r.tg_th - t.tg_th);
    phi += (r.tg_ph - t.tg_ph) * (r.tg_ph - t.tg_ph);
    y += (r.tg_y - t.tg_y) * (r.tg_y - t.tg_y);
    ++n;
  }
  Residuals Rms() const
  {
    return {std::sqrt(dp / n), std::sqrt(theta / n), std::sqrt(phi / n), std::sqrt(y / n), n};
  }
};

/// Replays the run through the arm; the residuals of the single tracks and
/// every reconstructed track checked by check.
template <typename Check>
Residuals Replay(TOxCorvane& arm, const GeneratedRun& run, Check check)
{
  Residuals sums;
  gOxApps->Add(&arm); // the analyzer's per-event work runs what gOxApps lists
  for (std::size_t i = 0; i < run.events.size(); ++i) {
    TOxAnalyzer::AnalyzeEvent(*run.events[i]);
    const CorvaneReplay::RecoTracks reco = CorvaneReplay::ArmTracks(arm);
    for (const auto& r : reco)
      check(r);
    if (reco.size() == 1 && run.truth[i].size() == 1 && run.truth[i][0].clean)
      sums.Add(reco[0], run.truth[i][0]);
  }
  gOxApps->Remove(&arm);
  return sums.Rms();
}

class ModelsReplay : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    fgDir = new ScratchDir("models");
    fgRun = new GeneratedRun(Generate(SmallRun(fgDir->Path(), 400)));
  }
  static void TearDownTestSuite()
  {
    delete fgRun;
    delete fgDir;
  }
  /// The run's database with text appended to the optics file, in force.
  void UseDatabase(const std::string& opticsText = "")
  {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(fgDir->Path()) / "db-models";
    fs::remove_all(dir);
    fs::copy(fgRun->dbDir, dir);
    std::ofstream(dir / "db_CV.optics.dat", std::ios::app) << "\n" << opticsText;
    OxDB::SetDBDir(dir.c_str());
  }
  void TearDown() override { OxDB::SetDBDir(nullptr); }

  TOxBeam beam{"B", "beam on the hall axis"};

  static ScratchDir* fgDir;
  static GeneratedRun* fgRun;
};

ScratchDir* ModelsReplay::fgDir = nullptr;
GeneratedRun* ModelsReplay::fgRun = nullptr;

TEST_F(ModelsReplay, FittedMatrixWithinTheAnalyticalResolution)
{
  const auto samples = MatrixFit::Draw(fgRun->dbDir, RunDate(), 6000);
  ASSERT_EQ(samples.size(), 6000u);
  const std::string section = MatrixFit::Section(samples, 4);
  ASSERT_FALSE(section.empty());

  UseDatabase();
  int status = -1;
  std::unique_ptr<TOxCorvane> analytical = ScriptArm("TOxOpticsAnalytical", "B", &status);
  ASSERT_EQ(status, 0);
  const Residuals ref = Replay(*analytical, *fgRun, [](const CorvaneReplay::RecoTrack&) {});
  analytical.reset();

  UseDatabase(section);
  std::unique_ptr<TOxCorvane> zpn = ScriptArm("TOxOpticsZPN", "B", &status);
  ASSERT_EQ(status, 0);
  ASSERT_STREQ(zpn->GetOptics()->ClassName(), "TOxOpticsZPN");
  // the matrix itself, on exact focal-plane tracks
  double fitDp = 0, fitTheta = 0, fitPath = 0;
  for (int i = 0; i < 500; ++i) {
    const auto& fp = samples[i].fp;
    TOxTrack track(fp[0], fp[2], fp[1], fp[3]);
    ASSERT_EQ(zpn->GetOptics()->ApplyOptics(&track), 0);
    fitDp += std::pow(track.GetDp() - samples[i].target[3], 2) / 500;
    fitTheta += std::pow(track.GetTTheta() - samples[i].target[0], 2) / 500;
    fitPath += std::pow(track.GetPathLen() - samples[i].target[4], 2) / 500;
  }
  EXPECT_LT(std::sqrt(fitDp), 1e-5);
  EXPECT_LT(std::sqrt(fitTheta), 1e-5);
  EXPECT_LT(std::sqrt(fitPath), 1e-4); // m

  const Residuals got = Replay(
    *zpn, *fgRun, [](const CorvaneReplay::RecoTrack& r) { EXPECT_LT(std::fabs(r.dp), 0.1); });
  ASSERT_GT(got.n, 300);
  ASSERT_EQ(got.n, ref.n);
  RecordProperty("rms_dp", std::to_string(got.dp) + " (analytical " + std::to_string(ref.dp) + ")");
  // the resolution of tracking and beam spot, as the analytical model's
  EXPECT_LT(got.dp, 1.1 * ref.dp) << ref.dp;
  EXPECT_LT(got.theta, 1.1 * ref.theta) << ref.theta;
  EXPECT_LT(got.phi, 1.1 * ref.phi) << ref.phi;
  EXPECT_LT(got.y, 1.1 * ref.y) << ref.y;
  std::printf("matrix on exact tracks: rms dp %.2e, theta %.2e, path length %.2e m\n",
              std::sqrt(fitDp), std::sqrt(fitTheta), std::sqrt(fitPath));
  std::printf("rms dp %.2e (analytical %.2e), theta %.2e (%.2e), phi %.2e (%.2e), y %.2e (%.2e) "
              "over %d tracks\n",
              got.dp, ref.dp, got.theta, ref.theta, got.phi, ref.phi, got.y, ref.y, got.n);
}

TEST_F(ModelsReplay, BendPlaneModelFillsTheTracks)
{
  UseDatabase("effbendz = 2.2\neffbendplanetheta = 21\n");
  int status = -1;
  std::unique_ptr<TOxCorvane> arm = ScriptArm("TOxOpticsTulm", "B", &status);
  ASSERT_EQ(status, 0);
  int filled = 0, tracks = 0;
  Replay(*arm, *fgRun, [&](const CorvaneReplay::RecoTrack& r) {
    ++tracks;
    filled += r.p < TOxTrack::kBig && std::isfinite(r.p) && r.p > 0;
  });
  EXPECT_GT(tracks, 300);
  EXPECT_EQ(filled, tracks);
}

TEST_F(ModelsReplay, FieldOffModelLeavesTheStartValues)
{
  UseDatabase();
  int status = -1;
  std::unique_ptr<TOxCorvane> arm = ScriptArm("TOxOpticsNoFeild", "B", &status);
  ASSERT_EQ(status, 0);
  int tracks = 0;
  Replay(*arm, *fgRun, [&](const CorvaneReplay::RecoTrack& r) {
    ++tracks;
    EXPECT_EQ(r.p, 0);
    EXPECT_EQ(r.dp, -1);
    EXPECT_EQ(r.tg_th, 0);
  });
  EXPECT_GT(tracks, 300);
}

} // namespace
