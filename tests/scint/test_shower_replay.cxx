// A generated run with the calorimeter, replayed with the total shower
// "ts" that an interpreted script creates in "CV": every calorimeter
// variable reaches tree "T", each layer's cluster lies at the generated
// crossing point within its block size, the cluster energy follows the
// generated deposit, and clean single protons make a good pair.

#include "ShowerFixture.h"

#include "EventGenerator.h"
#include "TOxCVTotalShower.h"

#include "TOxAnalyzer.h"
#include "TOxGlobals.h"
#include "TOxRun.h"

#include "TFile.h"
#include "TInterpreter.h"
#include "TMath.h"
#include "TTree.h"

#include <algorithm>
#include <cstdio>

using namespace ShowerTest;

namespace {

constexpr long kEvents = 2000;

struct LayerTruth {
  double dx, dy; // block spacing of the layer (m), from the sample database
};

// Median of the values.
double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

TEST(ShowerReplay, GeneratedProtonsAreClusteredAndPaired)
{
  TempDir dir("shower-replay");
  Evgen::GeneratorConfig config;
  config.run = 1017;
  config.nevents = kEvents;
  config.outdir = dir.Path();
  config.seed = 17;
  config.sourceDB = CORVANE_SAMPLE_DB;
  {
    Evgen::EventGenerator generator(config);
    ASSERT_TRUE(generator.Init() && generator.Run());
    ASSERT_NE(generator.GetCalorimeter(), nullptr);
  }
  OxDB::SetDBDir((dir / "DB").c_str());

  // the set-up as a replay script makes it, with libCorvane loaded
  ASSERT_NE(TOxCVTotalShower::Class(), nullptr);
  gInterpreter->ProcessLine(
    "{ auto* cv = new TOxSpectrometer(\"CV\", \"Corvane arm\");"
    "  cv->AddDetector(new TOxCVTotalShower(\"ts\", \"Corvane calorimeter\"));"
    "  gOxApps->Add(cv); }");
  ASSERT_NE(gOxApps->FindObject("CV"), nullptr);

  const std::string odef = dir.Write("cal.odef", "block CV.ts.*\n");
  const std::string out = dir / "replay.root";
  {
    TOxAnalyzer analyzer;
    analyzer.SetOutputFileName(out.c_str());
    analyzer.SetOutputDefinitionFile(odef.c_str());
    analyzer.SetEventStep(0);
    TOxRun run(Evgen::EventGenerator::SegmentName(dir.Path(), config.run, 0).c_str());
    ASSERT_EQ(analyzer.ProcessRun(&run), 0);
    EXPECT_EQ(analyzer.GetNanalyzed(), UInt_t(kEvents));
    analyzer.Finish();
  }
  gOxApps->Delete();

  std::unique_ptr<TFile> file(TFile::Open(out.c_str()));
  std::unique_ptr<TFile> truthFile(TFile::Open((dir / "truth_1017.root").c_str()));
  ASSERT_TRUE(file && truthFile);
  auto* tree = file->Get<TTree>("T");
  auto* truth = truthFile->Get<TTree>("truth");
  ASSERT_TRUE(tree && truth);
  ASSERT_EQ(tree->GetEntries(), kEvents);
  ASSERT_EQ(truth->GetEntries(), kEvents);
  for (const char* layer : {"ps", "sh"})
    for (const char* var : {"nhit", "a", "a_p", "a_c", "asum_p", "asum_c", "nclust", "e", "x", "y",
                            "mult", "nblk", "eblk"})
      EXPECT_NE(tree->GetBranch(Form("CV.ts.%s.%s", layer, var)), nullptr) << layer << " " << var;

  // the sample database's layers: preshower 2 x 8 (16 channels), shower 5 x 6
  const char* layers[2] = {"ps", "sh"};
  const LayerTruth geometry[2] = {{0.08, 0.35}, {0.10, 0.14}};
  const int channels[2] = {16, 30};
  Double_t nhit[2], x[2][4], y[2][4], e[2][4];
  Double_t pairE[16], pairX[16], pairID[16];
  Int_t npair = 0;
  for (int l = 0; l < 2; ++l) {
    tree->SetBranchAddress(Form("CV.ts.%s.nhit", layers[l]), &nhit[l]);
    tree->SetBranchAddress(Form("CV.ts.%s.x", layers[l]), x[l]);
    tree->SetBranchAddress(Form("CV.ts.%s.y", layers[l]), y[l]);
    tree->SetBranchAddress(Form("CV.ts.%s.e", layers[l]), e[l]);
  }
  tree->SetBranchAddress("Ndata.CV.ts.e", &npair);
  tree->SetBranchAddress("CV.ts.e", pairE);
  tree->SetBranchAddress("CV.ts.x", pairX);
  tree->SetBranchAddress("CV.ts.id", pairID);
  std::vector<double>* tx[2] = {nullptr, nullptr};
  std::vector<double>* ty[2] = {nullptr, nullptr};
  std::vector<double>* tE[2] = {nullptr, nullptr};
  for (int l = 0; l < 2; ++l) {
    truth->SetBranchAddress(Form("cal_%s_x", layers[l]), &tx[l]);
    truth->SetBranchAddress(Form("cal_%s_y", layers[l]), &ty[l]);
    truth->SetBranchAddress(Form("cal_%s_edep", layers[l]), &tE[l]);
  }

  std::vector<double> resX[2], resY[2], ratio[2];
  long inBlock[2] = {0, 0}, good = 0;
  for (Long64_t i = 0; i < kEvents; ++i) {
    tree->GetEntry(i);
    truth->GetEntry(i);
    ASSERT_EQ(npair, 16);
    for (int l = 0; l < 2; ++l) {
      ASSERT_EQ(nhit[l], channels[l]); // every channel is read out
      ASSERT_EQ(tx[l]->size(), 1u);
      const double rx = x[l][0] - tx[l]->at(0), ry = y[l][0] - ty[l]->at(0);
      resX[l].push_back(rx);
      resY[l].push_back(ry);
      // the largest block is the crossed one or its neighbour
      if (std::fabs(rx) <= geometry[l].dx && std::fabs(ry) <= geometry[l].dy)
        ++inBlock[l];
      ratio[l].push_back(e[l][0] / (1e3 * tE[l]->at(0)));
    }
    if (pairID[0] == 1) {
      ++good;
      EXPECT_EQ(pairE[0], Float_t(e[0][0] + e[1][0])) << i;
      EXPECT_EQ(pairX[0], x[1][0]) << i;
    }
  }
  // the vectors ROOT made for the truth branches are ours
  truth->ResetBranchAddresses();
  for (int l = 0; l < 2; ++l) {
    delete tx[l];
    delete ty[l];
    delete tE[l];
  }
  for (int l = 0; l < 2; ++l) {
    const double rmsX = TMath::RMS(resX[l].size(), resX[l].data());
    const double rmsY = TMath::RMS(resY[l].size(), resY[l].data());
    std::printf("%s: cluster - crossing: x mean %+.4f rms %.4f m (block %.2f m, /sqrt(12) %.4f), "
                "y mean %+.4f rms %.4f m (block %.2f m, /sqrt(12) %.4f); within one block %.2f %%; "
                "E / deposit median %.4f\n",
                layers[l], TMath::Mean(resX[l].size(), resX[l].data()), rmsX, geometry[l].dx,
                geometry[l].dx / std::sqrt(12.), TMath::Mean(resY[l].size(), resY[l].data()), rmsY,
                geometry[l].dy, geometry[l].dy / std::sqrt(12.), 100. * inBlock[l] / kEvents,
                Median(ratio[l]));
    // the cluster sits at the largest block's centre: the residual spreads
    // over a block, little more
    EXPECT_LT(rmsX, 0.5 * geometry[l].dx) << layers[l];
    EXPECT_LT(rmsY, 0.5 * geometry[l].dy) << layers[l];
    EXPECT_GE(inBlock[l], 0.99 * kEvents) << layers[l];
    // the window holds the deposit; pedestal noise adds a little
    EXPECT_NEAR(Median(ratio[l]), 1.0, 0.03) << layers[l];
  }
  std::printf("good preshower-shower pairs: %.2f %% of %ld events\n", 100. * good / kEvents,
              kEvents);
  EXPECT_GE(good, 0.99 * kEvents);
}
