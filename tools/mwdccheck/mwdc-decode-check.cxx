// mwdc-decode-check: generates a run with the event generator (sample
// database, moderate noise of every kind), decodes every event with the
// tree-search chamber and compares the hits with the generator's truth.
// Prints per plane the fraction of true track hits within 3 sigma of the
// true crossing and per noise kind what the decoder made of it.  Exit
// status 1 when a plane keeps fewer than 99 % of its true hits.
//
// Usage: mwdc-decode-check [--events N] [--random-hits X] [--seed N] [--out DIR]

#include "DecodeCheck.h"
#include "EventGenerator.h"

#include "MWDC.h"

#include "TError.h"
#include "TFile.h"
#include "TNamed.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawReader.h"
#include "TSystem.h"
#include "TTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Options {
  long events = 2000;
  double randomHits = 1.0; // random hits per plane and event
  unsigned seed = 1;
  std::string out; // empty: a temporary directory, removed afterwards
};

bool ParseOptions(int argc, char** argv, Options& opt)
{
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--events") && more)
      opt.events = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--random-hits") && more)
      opt.randomHits = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed") && more)
      opt.seed = std::strtoul(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--out") && more)
      opt.out = argv[++i];
    else
      return false;
  }
  return opt.events > 0;
}

// Every noise source of the generator at its default rate, random hits at
// the rate asked for.
Evgen::GeneratorConfig MakeConfig(const Options& opt, const std::string& dir)
{
  Evgen::GeneratorConfig config;
  config.run = 1001;
  config.nevents = opt.events;
  config.outdir = dir;
  config.seed = opt.seed;
  Evgen::ChamberNoise& noise = config.chamberNoise;
  noise.randomHits = opt.randomHits > 0;
  noise.randomPerPlane = opt.randomHits;
  noise.crosstalk = noise.afterpulses = noise.outOfWindow = noise.inefficient = true;
  noise.refMissing = noise.refRepeated = noise.hitLimit = true;
  config.multiTrack = true;
  return config;
}

// Decodes every event of the segments and compares it with the truth.
bool DecodeRun(const Evgen::EventGenerator& gen, Rindle::MWDC& chamber, DecodeCheck& check)
{
  TOxEvData evdata;
  long entry = 0;
  for (const std::string& segment : gen.GetSegmentFiles()) {
    TOxRawReader reader;
    if (!reader.Open(segment.c_str()))
      return false;
    for (auto res = reader.ReadNext(); res != TOxRawReader::kEOF; res = reader.ReadNext()) {
      if (res != TOxRawReader::kEvent)
        continue;
      if (evdata.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) != 0)
        continue;
      chamber.Clear();
      chamber.Decode(evdata);
      if (!check.Compare(evdata, entry++))
        return false;
    }
  }
  return true;
}

int Check(const Options& opt, const std::string& dir)
{
  Evgen::EventGenerator gen(MakeConfig(opt, dir));
  if (!gen.Init() || !gen.Run())
    return 2;
  gen.PrintSummary(std::cout);

  OxDB::SetDBDir(gen.GetDatabaseDir().c_str());
  TOxApparatus arm("CV", "Corvane arm"); // gives the chamber its prefix "CV.mwdc."
  Rindle::MWDC chamber("mwdc", "tree-search chamber", &arm);
  TDatime date;
  date.Set(Evgen::GeneratorConfig().runDate);
  if (chamber.Init(date) != TOxAnalysisObject::kOK)
    return 2;

  std::unique_ptr<TFile> truthFile(TFile::Open(gen.GetTruthFile().c_str()));
  auto* truth = truthFile ? truthFile->Get<TTree>("truth") : nullptr;
  auto* planes = truthFile ? truthFile->Get<TNamed>("mwdc_planes") : nullptr;
  if (!truth || !planes) {
    std::fprintf(stderr, "mwdc-decode-check: no truth in %s\n", gen.GetTruthFile().c_str());
    return 2;
  }
  DecodeCheck check(chamber, *truth, planes->GetTitle());
  // the generator's missing and repeated reference hits would warn in every event
  gErrorIgnoreLevel = kError;
  if (!DecodeRun(gen, chamber, check))
    return 2;
  check.Print();
  const double worst = check.WorstFraction();
  std::printf("\nworst plane: %.2f %% of its true hits within 3 sigma (required: 99 %%)\n",
              100 * worst);
  return worst >= 0.99 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(
      stderr, "usage: mwdc-decode-check [--events N] [--random-hits X] [--seed N] [--out DIR]\n");
    return 2;
  }
  std::string dir = opt.out;
  if (dir.empty()) {
    char templ[] = "/tmp/mwdc-decode-check-XXXXXX";
    const char* made = mkdtemp(templ);
    if (!made)
      return 2;
    dir = made;
  }
  const int status = Check(opt, dir);
  if (opt.out.empty())
    gSystem->Exec(("rm -rf '" + dir + "'").c_str());
  return status;
}
