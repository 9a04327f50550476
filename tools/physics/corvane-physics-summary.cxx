// corvane-physics-summary: what a physicist looks at after replaying a run
// with replay_phys and running kinecount on it: the Corvane arm's
// reconstruction summary against the generator's truth, and the missing-mass
// peak of "MissingMassFinal" (signal minus background window) fitted with a
// Gaussian, beside the missing mass the generator produced.
// Usage: corvane-physics-summary REPLAY.root [TRUTH.root]

#include "ReconSummary.h"
#include "TriggerPlaneSummary.h"

#include "TF1.h"
#include "TFile.h"
#include "TH1.h"
#include "TTree.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Mean generated missing mass over the true coincidences (GeV); 0 without
// truth.
double GeneratedMissingMass(const std::string& truthFile, long& used)
{
  used = 0;
  std::unique_ptr<TFile> file(TFile::Open(truthFile.c_str()));
  auto* truth = file && !file->IsZombie() ? file->Get<TTree>("truth") : nullptr;
  if (!truth || !truth->GetBranch("x_m") || !truth->GetBranch("accidental"))
    return 0;
  double mass = 0;
  int accidental = 0;
  truth->SetBranchStatus("*", 0);
  truth->SetBranchStatus("x_m", 1);
  truth->SetBranchStatus("accidental", 1);
  truth->SetBranchAddress("x_m", &mass);
  truth->SetBranchAddress("accidental", &accidental);
  double sum = 0;
  for (Long64_t i = 0; i < truth->GetEntries(); ++i) {
    truth->GetEntry(i);
    if (accidental)
      continue;
    sum += mass;
    ++used;
  }
  return used ? sum / used : 0;
}

// Gaussian fit of the peak: +-15 MeV around the highest bin.
bool FitPeak(TH1& spectrum, double& mean, double& meanError, double& sigma)
{
  const double peak = spectrum.GetBinCenter(spectrum.GetMaximumBin());
  TF1 gauss("peak", "gaus", peak - 0.015, peak + 0.015);
  gauss.SetParameters(spectrum.GetMaximum(), peak, 0.002);
  if (spectrum.Fit(&gauss, "QNR") != 0)
    return false;
  mean = gauss.GetParameter(1);
  meanError = gauss.GetParError(1);
  sigma = std::abs(gauss.GetParameter(2));
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvane-physics-summary REPLAY.root [TRUTH.root]\n");
    return 2;
  }
  const std::string replayFile = argv[1];
  const std::string truthFile = argc > 2 ? argv[2] : "";
  std::cout << "== Corvane reconstruction (" << replayFile << ")\n";
  if (!CorvaneReplay::PrintReplaySummary(replayFile, truthFile, std::cout)) {
    std::fprintf(stderr, "corvane-physics-summary: %s has no tree \"T\"\n", replayFile.c_str());
    return 1;
  }

  CorvaneReplay::TriggerPlaneSummary triggerPlane;
  if (triggerPlane.Fill(replayFile, truthFile))
    triggerPlane.Print(std::cout);

  std::unique_ptr<TFile> file(TFile::Open(replayFile.c_str()));
  auto* spectrum = file ? file->Get<TH1>("MissingMassFinal") : nullptr;
  auto* signal = file ? file->Get<TH1>("MissingMass") : nullptr;
  auto* background = file ? file->Get<TH1>("MissingMassBg") : nullptr;
  if (!spectrum || !signal || !background) {
    std::fprintf(stderr,
                 "corvane-physics-summary: %s has no kinecount histograms; run "
                 "kinecount first\n",
                 replayFile.c_str());
    return 1;
  }
  std::printf("\n== Missing mass (kinecount, \"MissingMassFinal\" = signal - background window)\n");
  std::printf("  entries: signal window %.0f, background window %.0f, net %.0f\n",
              signal->GetEntries(), background->GetEntries(), spectrum->Integral());
  double mean = 0, meanError = 0, sigma = 0;
  if (!FitPeak(*spectrum, mean, meanError, sigma)) {
    std::printf("  the Gaussian fit of the peak failed\n");
    return 1;
  }
  std::printf("  fitted peak:    %.5f +- %.5f GeV, width (sigma) %.5f GeV\n", mean, meanError,
              sigma);
  long used = 0;
  const double generated = truthFile.empty() ? 0 : GeneratedMissingMass(truthFile, used);
  if (used > 0)
    std::printf("  generated:      %.5f GeV (mean over %ld true coincidences)\n"
                "  peak - generated: %+.2f MeV\n",
                generated, used, (mean - generated) * 1000);
  return 0;
}
