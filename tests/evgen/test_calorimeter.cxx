// The calorimeter piece of the generator: the sample layers as it reads
// them, the lateral profile's shares against a brute-force integral, raw
// ADC values that decode back to the generated deposits, dead and hot
// blocks, and the piece in a generated run.

#include "EvgenTestRun.h"

#include "CalorimeterHits.h"

#include "TMath.h"
#include "TOxRawWriter.h"
#include "TFile.h"
#include "TTree.h"

#include <gtest/gtest.h>

using namespace Evgen;
using namespace EvgenTest;

namespace {

std::vector<CalorimeterLayer> SampleLayers()
{
  std::vector<CalorimeterLayer> layers(2);
  EXPECT_TRUE(layers[0].Read(CORVANE_SAMPLE_DB, "ps", "CV.ts.ps"));
  EXPECT_TRUE(layers[1].Read(CORVANE_SAMPLE_DB, "sh", "CV.ts.sh"));
  return layers;
}

TrackAtDetector Track(double x, double y, double theta, double phi)
{
  TrackAtDetector t;
  t.x = x;
  t.y = y;
  t.theta = theta;
  t.phi = phi;
  return t;
}

// Every ADC value of the event as (crate, slot, chan) -> value.
std::map<std::tuple<int, int, int>, int> Words(TOxRawEvent& raw)
{
  const std::vector<uint32_t> record = raw.GetRecord();
  TOxEvData ev;
  EXPECT_EQ(ev.LoadEvent(record.data(), record.size()), 0);
  std::map<std::tuple<int, int, int>, int> out;
  for (int slot = 0; slot < 27; ++slot)
    for (int k = 0; k < ev.GetNumChan(5, slot); ++k) {
      const int chan = ev.GetNextChan(5, slot, k);
      EXPECT_EQ(ev.GetNumHits(5, slot, chan), 1);
      out[{5, slot, chan}] = int(ev.GetData(5, slot, chan, 0));
    }
  return out;
}

} // namespace

TEST(CalorimeterGeometry, ReadsTheSampleLayers)
{
  const auto layers = SampleLayers();
  EXPECT_EQ(layers[0].ncols, 2);
  EXPECT_EQ(layers[0].nrows, 8);
  EXPECT_EQ(layers[1].NumBlocks(), 30);
  ASSERT_EQ(layers[1].modules.size(), 2u);
  EXPECT_EQ(layers[1].modules[1].slot, 3);
  EXPECT_EQ(layers[1].modules[1].blocks.front(), 16);
  EXPECT_DOUBLE_EQ(layers[0].origin.Z(), 1.6);
  EXPECT_DOUBLE_EQ(layers[1].depth, 0.35);
  EXPECT_DOUBLE_EQ(layers[1].dy, 0.14);
  EXPECT_EQ(layers[1].ped.size(), 30u);
  EXPECT_DOUBLE_EQ(layers[1].ped[0], 368);
  EXPECT_DOUBLE_EQ(layers[1].gain[29], 0.2022);
}

// Without ADC noise, raw - pedestal times gain gives back each block's
// deposit within half a count; the blocks' shares follow the Gaussian
// profile (checked against a midpoint sum over the block).
TEST(CalorimeterHits, RawValuesDecodeToTheDeposits)
{
  const auto layers = SampleLayers();
  CalorimeterResponse response;
  response.adcNoise = 0;
  CalorimeterHits hits(layers, 0.52, response, CalorimeterNoise(), 5);
  ASSERT_TRUE(hits.Init());
  hits.StartEvent();
  const TrackAtDetector track = Track(0.031, -0.047, 0.02, -0.01);
  hits.AddTrack(0, track);
  TOxRawEvent raw(1, 1);
  hits.FinishEvent(raw);
  const auto words = Words(raw);
  ASSERT_EQ(words.size(), 46u); // every channel of both layers

  double total[2] = {0, 0};
  for (int l = 0; l < 2; ++l) {
    const CalorimeterLayer& layer = layers[l];
    double cx = 0, cy = 0;
    CalorimeterHits::Crossing(layer, track, cx, cy);
    EXPECT_DOUBLE_EQ(cx, 0.031 + 0.02 * layer.origin.Z());
    EXPECT_DOUBLE_EQ(cy, -0.047 - 0.01 * layer.origin.Z());
    const double width = l == 0 ? response.preshowerWidth : response.showerWidth;
    const std::vector<double>& dep = hits.GetDeposits(l);
    for (int i = 0; i < layer.NumBlocks(); ++i)
      total[l] += dep[i];
    for (const AdcModule& m : layer.modules)
      for (int chan = m.lo; chan <= m.hi; ++chan) {
        const int b = m.blocks[chan - m.lo];
        const int value = words.at({m.crate, m.slot, chan});
        EXPECT_NEAR((value - layer.ped[b]) * layer.gain[b], 1e3 * dep[b],
                    0.5 * layer.gain[b] + 1e-9)
          << layer.name << " block " << b;
      }
    // shares: midpoint sums of the 2D Gaussian over each block
    for (int r = 0; r < layer.nrows; ++r)
      for (int c = 0; c < layer.ncols; ++c) {
        const double xc = layer.origin.X() + layer.x0 + r * layer.dx;
        const double yc = layer.origin.Y() + layer.y0 + c * layer.dy;
        const int n = 400;
        double sx = 0, sy = 0;
        for (int k = 0; k < n; ++k) {
          const double u = xc + layer.dx * ((k + 0.5) / n - 0.5);
          const double v = yc + layer.dy * ((k + 0.5) / n - 0.5);
          sx += TMath::Gaus(u, cx, width, kTRUE) * layer.dx / n;
          sy += TMath::Gaus(v, cy, width, kTRUE) * layer.dy / n;
        }
        EXPECT_NEAR(dep[layer.Index(r, c)], total[l] * sx * sy, 1e-4 * total[l] + 1e-9)
          << layer.name << " " << r << " " << c;
      }
  }
  // a crossing well inside both layers loses nothing at their edges
  const double p = 0.52, T = std::sqrt(p * p + 0.93827208816 * 0.93827208816) - 0.93827208816;
  EXPECT_GT(total[0], 0.);
  EXPECT_GT(total[1], 0.);
  EXPECT_LT(total[0] + total[1], T);
}

TEST(CalorimeterHits, DeadAndHotBlocks)
{
  const auto layers = SampleLayers();
  CalorimeterResponse response;
  response.adcNoise = 0;
  CalorimeterNoise noise;
  // the track crosses shower block row 3 (x 0.05), column 2 (y 0): index
  // 2 x 6 + 3 = 15, block number 16, channel 15 of slot 2
  noise.deadBlocks = {"sh:16"};
  noise.hotBlocks = {"ps:1"};
  CalorimeterHits hits(layers, 0.52, response, noise, 5);
  ASSERT_TRUE(hits.Init());
  for (int event = 0; event < 20; ++event) {
    hits.StartEvent();
    hits.AddTrack(0, Track(0.05, 0.0, 0, 0));
    TOxRawEvent raw(1, event + 1);
    hits.FinishEvent(raw);
    const auto words = Words(raw);
    EXPECT_GT(hits.GetDeposits(1)[15], 0.02);                     // most of the shower (GeV)
    EXPECT_EQ(words.at({5, 2, 15}), int(layers[1].ped[15]));      // dead: pedestal only
    EXPECT_GT(words.at({5, 2, 14}), int(layers[1].ped[14]) + 10); // its neighbour fires
    const int hot = words.at({5, 1, 0});
    EXPECT_GE(hot, int(layers[0].ped[0]));
    EXPECT_LE(hot, CalorimeterHits::kAdcMax);
  }
  for (const char* bad : {"sh:31", "ps:0", "xx:3", "sh", "sh:3x"}) {
    CalorimeterNoise n;
    n.deadBlocks = {bad};
    CalorimeterHits wrong(layers, 0.52, response, n, 5);
    EXPECT_FALSE(wrong.Init()) << bad;
  }
}

// The run's truth carries per track the crossing and the deposit of both
// layers; raw events hold the calorimeter's 46 channels in crate 5.
TEST(CalorimeterHits, InAGeneratedRun)
{
  ScratchDir dir("evgen-calorimeter");
  GeneratorConfig config = SmallRun(dir.Path(), 30);
  ASSERT_TRUE(Generate(config));
  const RawRun run = ReadRaw(dir.Path(), config.run);
  ASSERT_EQ(run.events.size(), 30u);
  for (const auto& ev : run.events) {
    EXPECT_EQ(ev->GetNumChan(5, 1), 16);
    EXPECT_EQ(ev->GetNumChan(5, 2), 16);
    EXPECT_EQ(ev->GetNumChan(5, 3), 14);
  }
  std::unique_ptr<TFile> f(TFile::Open((dir / "truth_4711.root").c_str()));
  ASSERT_TRUE(f);
  auto* t = f->Get<TTree>("truth");
  ASSERT_TRUE(t);
  std::vector<double>*x = nullptr, *e = nullptr, *tx = nullptr, *tth = nullptr;
  int pion = -1;
  t->SetBranchAddress("cal_sh_x", &x);
  t->SetBranchAddress("cal_ps_edep", &e);
  t->SetBranchAddress("trk_x", &tx);
  t->SetBranchAddress("trk_th", &tth);
  t->SetBranchAddress("cal_pion", &pion);
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    t->GetEntry(i);
    ASSERT_EQ(x->size(), tx->size());
    EXPECT_NEAR(x->at(0), tx->at(0) + tth->at(0) * 1.8, 1e-12);
    EXPECT_GT(e->at(0), 0.);
    EXPECT_EQ(pion, 0);
  }
  t->ResetBranchAddresses(); // the vectors ROOT made are ours
  for (auto* v : {x, e, tx, tth})
    delete v;
}
