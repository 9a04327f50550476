// The physicist's chain on generated runs: replay_phys, then kinecount on
// its output, for p(e,e'p)pi0 and for elastic scattering; and the deadtime
// mode's live-time file against the generator's true live time.

#include "ReplayScratch.h"
#include "kinecount.h"
#include "replaykit.h"

#include "EventGenerator.h"

#include "TH1.h"
#include "TNamed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const int kRun = 1001;

// A generated run replayed with replay_phys and histogrammed by kinecount,
// in a scratch directory of its own.
class GeneratedPhysicsRun {
public:
  GeneratedPhysicsRun(const std::string& tag, bool elastic) : fScratch(tag)
  {
    Evgen::GeneratorConfig config;
    config.run = kRun;
    config.nevents = 1500;
    config.outdir = fScratch.Dir().Path();
    config.seed = 11;
    config.accidentals = true; // the background window has something to subtract
    if (elastic)
      config.reaction.type = Evgen::EReaction::kElastic;
    Evgen::EventGenerator generator(config);
    EXPECT_TRUE(generator.Init() && generator.Run());
    fScratch.Answers("");
    fOutput = ReplayScratch::Output([] {
      replay_phys(kRun, -1);
      kinecount(kRun, -1);
    });
    fFile.reset(TFile::Open((fScratch / "ROOTfiles/r58213_phys_1001.root").c_str()));
  }
  TH1* Hist(const char* name) const { return fFile ? fFile->Get<TH1>(name) : nullptr; }
  const std::string& Output() const { return fOutput; }
  ReplayScratch& Scratch() { return fScratch; }

private:
  ReplayScratch fScratch;
  std::string fOutput;
  std::unique_ptr<TFile> fFile;
};

TEST(PhysicsReplay, Pi0MissingMassPeaksAtThePionMass)
{
  GeneratedPhysicsRun run("phys-pi0", false);
  EXPECT_NE(run.Output().find("replay: YOU JUST ANALYZED RUN number 1001."), std::string::npos);
  TH1* mm = run.Hist("MissingMass");
  TH1* bg = run.Hist("MissingMassBg");
  TH1* final = run.Hist("MissingMassFinal");
  ASSERT_TRUE(mm && bg && final);
  EXPECT_GT(mm->GetEntries(), 1000);
  EXPECT_GT(bg->GetEntries(), 0); // accidentals reach the background window
  // the peak bin holds the pi0 mass (bins of 1.5 MeV)
  EXPECT_NEAR(mm->GetBinCenter(mm->GetMaximumBin()), 0.1349768, 0.0015);
  EXPECT_NEAR(final->GetBinCenter(final->GetMaximumBin()), 0.1349768, 0.0015);
  // the final spectrum is the signal minus the background, bin by bin
  for (int bin = 0; bin <= mm->GetNbinsX() + 1; ++bin)
    ASSERT_DOUBLE_EQ(final->GetBinContent(bin), mm->GetBinContent(bin) - bg->GetBinContent(bin))
      << "bin " << bin;
  // the coincidence-time peak of the true coincidences is in the signal window
  TH1* ct = run.Hist("CTime7noCut");
  ASSERT_NE(ct, nullptr);
  const double peak = ct->GetBinCenter(ct->GetMaximumBin());
  EXPECT_GT(peak, 25);
  EXPECT_LT(peak, 40);
}

TEST(PhysicsReplay, ElasticMissingMassIsNearZero)
{
  GeneratedPhysicsRun run("phys-elastic", true);
  TH1* mm2 = run.Hist("MissingMassSq");
  TH1* mm = run.Hist("MissingMass");
  ASSERT_TRUE(mm2 && mm);
  EXPECT_GT(mm2->GetEntries(), 1000);
  EXPECT_NEAR(mm2->GetBinCenter(mm2->GetMaximumBin()), 0, 0.002);
  EXPECT_NEAR(mm2->GetMean(), 0, 0.002);
  // MM2 spreads around 0 with the resolution: the entries below 0 have the
  // marker -123456 as missing mass, the others lie near 0
  const double underflow = mm->GetBinContent(0);
  EXPECT_GT(underflow, 0.2 * mm->GetEntries());
  EXPECT_EQ(mm->Integral(mm->FindBin(0.06), mm->GetNbinsX() + 1), 0);
}

TEST(PhysicsReplay, DeadtimeModeMeasuresTheTrueLiveTime)
{
  ReplayScratch scratch("phys-dead");
  Evgen::GeneratorConfig config;
  config.run = kRun;
  config.nevents = 3000;
  config.outdir = scratch.Dir().Path();
  config.seed = 5;
  Evgen::EventGenerator generator(config);
  ASSERT_TRUE(generator.Init() && generator.Run());
  scratch.Answers("");
  ReplayScratch::Output([] { replay_deadtime(kRun, -1); });

  std::unique_ptr<TFile> truth(TFile::Open((scratch / "truth_1001.root").c_str()));
  ASSERT_TRUE(truth);
  std::unique_ptr<TNamed> live(truth->Get<TNamed>("livetime")); // not the file's to delete
  ASSERT_NE(live, nullptr);
  double trueLive = 0;
  long accepted = 0, raw = 0;
  ASSERT_EQ(std::sscanf(live->GetTitle(), "%lf accepted=%ld raw=%ld", &trueLive, &accepted, &raw),
            3)
    << live->GetTitle();

  std::ifstream file(scratch / "NormAna/trigger_livetime_1001.dat");
  ASSERT_TRUE(file.good());
  bool found = false;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::string trigger;
    long acc = 0, rawCount = 0;
    double measured = 0;
    if (!(words >> trigger >> acc >> rawCount >> measured) || trigger != "T5")
      continue;
    found = true;
    EXPECT_EQ(acc, accepted);
    EXPECT_EQ(rawCount, raw);
    EXPECT_NEAR(measured, trueLive, 1e-6);
    EXPECT_LT(measured, 1);
  }
  EXPECT_TRUE(found);
}

} // namespace
