// A generated run replayed through the left arm's stand-ins, the decoder
// data, the beam line and the dead-time analysis, each quantity against the
// generator's truth: the smeared electron, the chamber wires with their
// inefficiency and dead wires, the coincidence time of true and accidental
// coincidences in the signal and background windows, helicity and beam
// position, and the live time of the scaler reads.

#include "EvgenTestRun.h"
#include "FileContents.h"

#include "CVNormAna.h"
#include "TOxADCHelicity.h"
#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxDecData.h"
#include "TOxGlobals.h"
#include "TOxIdealBeam.h"
#include "TOxRasteredBeam.h"
#include "TOxRawReader.h"
#include "TOxRun.h"
#include "TOxScalerGroup.h"
#include "TOxUnRasteredBeam.h"
#include "TOxZPN.h"

#include "TFile.h"
#include "TLeaf.h"
#include "TList.h"
#include "TMath.h"
#include "TNamed.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests loop over this count and take their statistical tolerances from it or from samples
// within it, so changing it also changes how tight those checks are.
constexpr long kEvents = 1200;

// Generation and replay run once for the whole suite, since they are the slow part, and leave
// their files in one scratch directory. Every test then gets a fresh fixture object that opens the
// replay and truth files itself, so no test depends on branch addresses or the entry another one
// left behind.
class PhysicsReplayRun : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    fgDir = new EvgenTest::ScratchDir("physreplay");
    Evgen::GeneratorConfig c = EvgenTest::SmallRun(fgDir->Path(), kEvents);
    // 1200 events split into 700 and 500, so the scaler read after event 1000 falls 300 events
    // into the second segment and the counts must carry on across the file boundary.
    c.segmentEvents = 700; // two segments
    c.accidentals = true;
    c.accidentalFraction = 0.3;
    c.physics.deadTime = 0.2;
    c.physics.scalerInterval = 500; // reads after 500, 1000 and 1200 events
    c.physics.wireInefficiency = 0.05;
    ASSERT_TRUE(EvgenTest::Generate(c));
    Replay();
  }
  static void TearDownTestSuite()
  {
    delete fgDir;
    fgDir = nullptr;
  }
  static std::string Path(const std::string& name) { return *fgDir / name; }

  // Both segments through the left arm, the decoder data, the beam line and
  // the dead-time analysis, as a physics replay builds them.
  static void Replay()
  {
    // The database directory is set before any module is created or initialised, so the replay
    // reads the database generated with this run.
    OxDB::SetDBDir(Path("DB").c_str());
    auto* beam = new TOxIdealBeam("B", "Idea Beam, for Test Only");
    gOxApps->Add(beam);
    beam->AddDetector(new TOxADCHelicity("adchel.L", "Beam helicity L-arm"));
    gOxApps->Add(new TOxUnRasteredBeam("urb", "Unrastered beam", 0));
    gOxApps->Add(new TOxRasteredBeam("rb", "Rastered Beam"));
    gOxApps->Add(new TOxDecData("DL", "Misc. Decoder Data"));
    gOxApps->Add(new TOxZPN("L", "Left ZPN"));
    gOxScalers->Add(new TOxScalerGroup("Left"));
    auto* norm = new CVNormAna("N", "Normalization Analysis", Path("livetime.dat").c_str(), 8);
    norm->Prepare();
    gOxPhysics->Add(norm);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // definition file before the analyzer opens it.
    std::ofstream(Path("phys.odef"))
      << "block L.*\nblock DL.*\nblock B.*\nblock urb.*\nblock rb.*\n";
    TOxAnalyzer analyzer;
    analyzer.EnableScalers(kTRUE);
    analyzer.SetOutputFileName(Path("replay.root").c_str());
    analyzer.SetOutputDefinitionFile(Path("phys.odef").c_str());
    analyzer.SetEventStep(0);
    TOxRun first(Evgen::EventGenerator::SegmentName(fgDir->Path(), 4711, 0).c_str(), "");
    ASSERT_EQ(analyzer.ProcessRun(&first), 0);
    // The second segment is a copy of the first run with only the data file changed, so both are
    // processed as one run by the same analyzer and end up in one output tree.
    TOxRun second(first);
    second.SetDataFile(Evgen::EventGenerator::SegmentName(fgDir->Path(), 4711, 1).c_str());
    ASSERT_EQ(analyzer.ProcessRun(&second), 0);
    // The modules were created with new and handed to global lists that outlive this function.
    // Delete destroys them and empties the lists.
    gOxApps->Delete();
    gOxPhysics->Delete();
    gOxScalers->Delete();
    analyzer.Finish();
  }

  // The replay's tree and the truth tree side by side, entry by entry.
  void SetUp() override
  {
    // Open gives a null pointer on failure, which the assertion below catches before the trees are
    // fetched.
    fReplay.reset(TFile::Open(Path("replay.root").c_str()));
    fTruthFile.reset(TFile::Open(Path("truth_4711.root").c_str()));
    ASSERT_TRUE(fReplay && fTruthFile);
    fT = fReplay->Get<TTree>("T");
    fTruth = fTruthFile->Get<TTree>("truth");
    ASSERT_TRUE(fT && fTruth);
    ASSERT_EQ(fT->GetEntries(), kEvents);
    ASSERT_EQ(fTruth->GetEntries(), kEvents);
  }
  // Returns the value loaded by the last GetEntry on that tree, so each loop loads both trees at
  // the same index before comparing. The name has to be an existing leaf.
  double T(const char* name, int i = 0) { return fT->GetLeaf(name)->GetValue(i); }
  double Truth(const char* name, int i = 0) { return fTruth->GetLeaf(name)->GetValue(i); }

  // Static because the directory is shared by the separate fixture objects, from SetUpTestSuite
  // until TearDownTestSuite.
  static EvgenTest::ScratchDir* fgDir;
  std::unique_ptr<TFile> fReplay, fTruthFile;
  // Both trees belong to their files and go away with them, hence plain pointers that are not
  // deleted here.
  TTree* fT = nullptr;
  TTree* fTruth = nullptr;
};

EvgenTest::ScratchDir* PhysicsReplayRun::fgDir = nullptr;

} // namespace

TEST_F(PhysicsReplayRun, ElectronSmearedByTheArmResolution)
{
  double sum = 0, sum2 = 0;
  for (Long64_t i = 0; i < kEvents; ++i) {
    fT->GetEntry(i);
    fTruth->GetEntry(i);
    ASSERT_EQ(T("L.tr.n"), 1);
    // the bank holds the smeared electron within its 10 keV packing
    EXPECT_NEAR(T("L.tr.px"), Truth("L_px"), 0.51e-5);
    // The electron's mass is negligible at these energies, so its true energy serves as its true
    // momentum.
    const double rel = T("L.tr.p") / Truth("e_E") - 1;
    sum += rel;
    sum2 += rel * rel;
  }
  const double mean = sum / kEvents, sigma = std::sqrt(sum2 / kEvents - mean * mean);
  // Four standard errors of the mean: 4 * 2e-4 / sqrt(1200) is about 2.3e-5.
  EXPECT_NEAR(mean, 0, 4 * 2e-4 / std::sqrt(double(kEvents)));
  EXPECT_NEAR(sigma, 2e-4, 0.15 * 2e-4); // the arm's resolution, with the angle smearing
}

TEST_F(PhysicsReplayRun, ChamberWiresWithInefficiencyAndDeadWires)
{
  const char* planes[4] = {"L.vdc.u1", "L.vdc.v1", "L.vdc.u2", "L.vdc.v2"};
  const int dead[4] = {57, 140, 201, 300};
  long crossed = 0, missed = 0, deadCrossed = 0;
  std::vector<int>* wires = nullptr;
  std::vector<int>* fired = nullptr;
  fTruth->SetBranchAddress("L_wire", &wires);
  fTruth->SetBranchAddress("L_wire_hit", &fired);
  for (Long64_t i = 0; i < kEvents; ++i) {
    fT->GetEntry(i);
    fTruth->GetEntry(i);
    ASSERT_TRUE(wires && fired && wires->size() == 4 && fired->size() == 4);
    for (int p = 0; p < 4; ++p) {
      const int wire = (*wires)[size_t(p)];
      const int nhit = int(T(Form("%s.nhit", planes[p])));
      // The truth flag already includes the inefficiency, so the replay has to agree event by
      // event: one hit on the crossed wire, or none at all.
      if ((*fired)[size_t(p)] == 1) {
        ASSERT_EQ(nhit, 1);
        EXPECT_EQ(T(Form("%s.wire", planes[p])), wire);
      } else {
        EXPECT_EQ(nhit, 0);
      }
      // Dead wires are kept out of the efficiency sample, as they would raise the missed rate
      // above 5 %. A negative wire number counts in neither sample.
      if (wire == dead[p]) {
        ++deadCrossed;
        EXPECT_EQ(nhit, 0) << planes[p] << " dead wire " << wire << " fired";
      } else if (wire >= 0) {
        ++crossed;
        missed += nhit == 0;
      }
    }
  }
  // The tree is detached from the two local pointers before the vectors are freed, so it keeps no
  // address into this function.
  fTruth->ResetBranchAddresses();
  delete wires;
  delete fired;
  // Without a crossing of a dead wire the check in the loop would pass without testing anything.
  EXPECT_GT(deadCrossed, 0); // the run reaches the dead wires
  const double rate = double(missed) / crossed;
  // Four binomial standard deviations; with the maximum of 4800 crossings that is about 0.013.
  EXPECT_NEAR(rate, 0.05, 4 * std::sqrt(0.05 * 0.95 / crossed));
}

TEST_F(PhysicsReplayRun, CoincidenceTimeWindowsMeasureTheAccidentals)
{
  long trueInSignal = 0, trueTotal = 0, accSignal = 0, accBackground = 0, accTotal = 0;
  for (Long64_t i = 0; i < kEvents; ++i) {
    fT->GetEntry(i);
    fTruth->GetEntry(i);
    EXPECT_EQ(int(T("DL.evtypebits")) & 0x20, 0x20);
    // Half a nanosecond per channel: channel 835 gives (835 - 770) * 0.5 = 32.5 ns, the place of a
    // zero true time and the middle of the signal window.
    const double ct7 = (T("DL.t7") - 770) * 0.5; // as the physics histogramming reads it
    // The truth is in seconds. The tolerance is half a channel, 0.25 ns, plus a small margin for
    // rounding.
    EXPECT_NEAR(ct7, 32.5 + Truth("ctime") * 1e9, 0.51 * 0.5);
    if (Truth("accidental") == 0) {
      ++trueTotal;
      trueInSignal += ct7 > 25 && ct7 < 40;
    } else {
      ++accTotal;
      accSignal += ct7 > 25 && ct7 < 40;
      // The background window is as wide as the signal window, 15 ns, so its count estimates the
      // accidentals under the signal without scaling.
      accBackground += ct7 > 5 && ct7 < 20;
    }
  }
  EXPECT_EQ(trueInSignal, trueTotal);
  // accidentals flat over 100 ns: 15 % of them in each 15 ns window
  EXPECT_NEAR(accSignal, 0.15 * accTotal, 4 * std::sqrt(0.15 * accTotal));
  EXPECT_NEAR(accBackground, 0.15 * accTotal, 4 * std::sqrt(0.15 * accTotal));
}

TEST_F(PhysicsReplayRun, HelicityAndBeamPosition)
{
  for (Long64_t i = 0; i < kEvents; ++i) {
    fT->GetEntry(i);
    fTruth->GetEntry(i);
    EXPECT_EQ(T("B.adchel.L.helicity"), Truth("helicity"));
    EXPECT_NEAR(T("urb.x"), Truth("vx"), 0.51e-5);
    EXPECT_NEAR(T("urb.y"), Truth("vy"), 0.51e-5);
    EXPECT_NEAR(T("rb.x"), Truth("vx"), 0.51e-6);
  }
}

TEST_F(PhysicsReplayRun, LiveTimeOfTheScalersIsTheTrueLiveTime)
{
  std::unique_ptr<TNamed> note(fTruthFile->Get<TNamed>("livetime")); // read objects are ours
  ASSERT_TRUE(note);
  double truthLive = 0;
  unsigned long accepted = 0, raw = 0;
  ASSERT_EQ(std::sscanf(note->GetTitle(), "%lf accepted=%lu raw=%lu", &truthLive, &accepted, &raw),
            3)
    << note->GetTitle();
  EXPECT_EQ(accepted, unsigned(kEvents));
  // Four binomial standard deviations for the raw trigger count; with 1500 raw triggers the band
  // is about 0.041.
  EXPECT_NEAR(truthLive, 0.8, 4 * std::sqrt(0.2 * 0.8 / raw)); // dead time 0.2
  const std::string text = FileText(Path("livetime.dat"));
  char expected[80];
  // The newlines at both ends make the search match a whole line, so a longer number or a trailing
  // column would not pass.
  std::snprintf(expected, sizeof(expected), "\nT5 %lu %lu %.6f\n", accepted, raw,
                double(accepted) / double(raw));
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("at scaler read 3 after 1200 events"), std::string::npos) << text;
}

TEST_F(PhysicsReplayRun, ScalerReadsCountUpAndCloseTheRun)
{
  std::vector<uint32_t> t5, afterEvents;
  // Declared outside the segment loop so that the event count runs on into the second file.
  uint32_t events = 0;
  for (int segment = 0; segment < 2; ++segment) {
    TOxRawReader reader;
    reader.SetQuiet(true);
    ASSERT_TRUE(
      reader.Open(Evgen::EventGenerator::SegmentName(fgDir->Path(), 4711, segment).c_str()));
    for (TOxRawReader::EResult r; (r = reader.ReadNext()) != TOxRawReader::kEOF;) {
      if (r == TOxRawReader::kEvent)
        ++events;
      if (r != TOxRawReader::kScaler)
        continue;
      TOxEvData scaler;
      ASSERT_EQ(scaler.LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0);
      ASSERT_TRUE(scaler.IsScalerEvent());
      EXPECT_FALSE(scaler.IsPhysicsTrigger());
      ASSERT_EQ(scaler.GetRocLength(1), 10);
      t5.push_back(scaler.GetRawData(1, 5));
      afterEvents.push_back(events);
    }
  }
  ASSERT_EQ(afterEvents, (std::vector<uint32_t>{500, 1000, 1200}));
  // The scaler counts raw triggers, including those lost to dead time, so it is already ahead of
  // the 500 recorded events at the first read.
  EXPECT_GT(t5[0], 500u);
  EXPECT_GT(t5[1], t5[0]);
  EXPECT_GT(t5[2], t5[1]);
}
