// The decoder-data apparatus on generated runs: every word of its built-in
// channel map decodes to the value the generator wrote (its truth), the
// clocks and coincidence times agree with the run's own quantities,
// switching the words on leaves every other word of the run unchanged, and
// a replay by an interpreted script measures both arms' generated wire
// efficiencies.

#include "DecDataWorkDir.h"

#include "CVDecData.h"
#include "EventGenerator.h"

#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxRun.h"
#include "TOxRawReader.h"

#include "TFile.h"
#include "TH1F.h"
#include "TInterpreter.h"
#include "TLeaf.h"
#include "TMemFile.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>
#include <memory>
#include <string>

namespace {

constexpr int kRun = 4712;

Evgen::GeneratorConfig GeneratedRun(const std::string& dir, long events, bool decdata)
{
  Evgen::GeneratorConfig c;
  c.run = kRun;
  c.nevents = events;
  c.outdir = dir;
  c.seed = 11;
  c.accidentals = true; // coincidence times over the whole +-50 ns
  c.accidentalFraction = 0.3;
  c.decoderData.enabled = decdata;
  c.decoderData.pulserProb = 0.05;
  return c;
}

bool Generate(const Evgen::GeneratorConfig& c)
{
  Evgen::EventGenerator gen(c);
  return gen.Init() && gen.Run();
}

/// Calls f for every event record of the run's single segment.
void ForEachEvent(const std::string& dir, const std::function<void(const TOxEvData&)>& f)
{
  TOxRawReader reader;
  ASSERT_TRUE(reader.Open(Evgen::EventGenerator::SegmentName(dir, kRun, 0).c_str()));
  TOxEvData ev;
  for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
    ASSERT_TRUE(r != TOxRawReader::kCorrupt && r != TOxRawReader::kTruncated);
    if (r != TOxRawReader::kEvent)
      continue;
    ASSERT_EQ(ev.LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0);
    f(ev);
  }
}

/// The truth's decoder-data words of one event.
struct DecTruth {
  UInt_t trigbits = 0, ctimel = 0, ctimer = 0, rf1 = 0, rf2 = 0, synch = 0, pulser = 0;
  UInt_t edtpl = 0, edtpr = 0, timestamp = 0, timeroc[5] = {}, len12 = 0, len16 = 0;
  Int_t stray = -1;
  Double_t ctime = 0;
  std::vector<int>* hitCrate = nullptr; // the chamber's hits, in write order
  std::vector<int>* hitSlot = nullptr;
  std::vector<int>* hitChan = nullptr;
  std::vector<int>* hitRaw = nullptr;

  ~DecTruth()
  {
    delete hitCrate;
    delete hitSlot;
    delete hitChan;
    delete hitRaw;
  }
  /// The value of the chamber's first hit written into the channel, -1 none.
  int ChamberHit(int crate, int slot, int chan) const
  {
    for (size_t i = 0; i < hitCrate->size(); ++i)
      if ((*hitCrate)[i] == crate && (*hitSlot)[i] == slot && (*hitChan)[i] == chan &&
          (*hitRaw)[i] >= 0)
        return (*hitRaw)[i];
    return -1;
  }
  /// The trigger bits a decoder reads: the generated ones, and those that a
  /// chamber hit sets on the wires v1p 0..7 the map's bit channels share.
  UInt_t ExpectedBits() const
  {
    UInt_t bits = trigbits;
    for (int bit = 1; bit <= 8; ++bit) {
      const int raw = ChamberHit(3, 5, 63 + bit);
      if (raw > 200 && raw < 1500)
        bits |= 1u << bit;
    }
    return bits;
  }
  /// The pulser word a decoder reads: a chamber hit on wire u1p 39, which
  /// shares its channel, comes first.
  UInt_t ExpectedPulser() const
  {
    const int chamber = ChamberHit(3, 3, 7);
    return chamber >= 0 ? UInt_t(chamber) : pulser;
  }

  void Bind(TTree& t)
  {
    t.SetBranchAddress("dec_trigbits", &trigbits);
    t.SetBranchAddress("dec_stray_bit", &stray);
    t.SetBranchAddress("dec_ctimel", &ctimel);
    t.SetBranchAddress("dec_ctimer", &ctimer);
    t.SetBranchAddress("dec_rftime1", &rf1);
    t.SetBranchAddress("dec_rftime2", &rf2);
    t.SetBranchAddress("dec_synchadc", &synch);
    t.SetBranchAddress("dec_pulser1", &pulser);
    t.SetBranchAddress("dec_edtpl", &edtpl);
    t.SetBranchAddress("dec_edtpr", &edtpr);
    t.SetBranchAddress("dec_timestamp", &timestamp);
    t.SetBranchAddress("dec_timeroc", timeroc);
    t.SetBranchAddress("dec_lenroc12", &len12);
    t.SetBranchAddress("dec_lenroc16", &len16);
    t.SetBranchAddress("ctime", &ctime);
    t.SetBranchAddress("mwdc_hit_crate", &hitCrate);
    t.SetBranchAddress("mwdc_hit_slot", &hitSlot);
    t.SetBranchAddress("mwdc_hit_chan", &hitChan);
    t.SetBranchAddress("mwdc_hit_raw", &hitRaw);
  }
};

class GeneratedDecData : public ::testing::Test {
protected:
  static constexpr long kEvents = 3000;
  static void SetUpTestSuite()
  {
    fgDir = new DecDataWorkDir("decdata-generated");
    // the run's own database (with the framework's db_D.dat) stays out of the
    // empty one in force
    ASSERT_TRUE(Generate(GeneratedRun(RunDir(), kEvents, true)));
  }
  static void TearDownTestSuite()
  {
    delete fgDir;
    fgDir = nullptr;
  }
  static std::string RunDir() { return *fgDir / "run"; }
  static DecDataWorkDir* fgDir;
};

DecDataWorkDir* GeneratedDecData::fgDir = nullptr;

} // namespace

// Decoded with the built-in map (no decdata.map, an empty database), event by
// event: each member is the word the generator wrote, and the words obey
// the rules they were made by, checked from the run's own quantities.
TEST_F(GeneratedDecData, BuiltInMapDecodesEveryWord)
{
  TMemFile output("decdata.root", "RECREATE"); // where the monitor writes its histograms
  TDirectory::TContext current(&output);
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(TDatime(2024, 3, 15, 12, 0, 0)), TOxAnalysisObject::kOK);
  std::unique_ptr<TFile> file;
  {
    TDirectory::TContext keep; // opening makes the file current
    file.reset(TFile::Open((RunDir() + "/truth_" + std::to_string(kRun) + ".root").c_str()));
  }
  ASSERT_TRUE(file && !file->IsZombie());
  auto* truth = file->Get<TTree>("truth");
  ASSERT_NE(truth, nullptr);
  DecTruth t;
  t.Bind(*truth);

  Long64_t entry = 0;
  long extraBits = 0, edgeBits = 0, strays = 0, pulsers = 0, chamberBits = 0, chamberPulsers = 0;
  double sum12 = 0, sum16 = 0;
  UInt_t lastTicks = 0;
  ForEachEvent(RunDir(), [&](const TOxEvData& ev) {
    ASSERT_LT(entry, truth->GetEntries());
    truth->GetEntry(entry++);
    dd.Clear();
    ASSERT_EQ(dd.Decode(ev), 0);
    const std::string at = "event " + std::to_string(entry);

    // the map's trigger bits and pulser lie on wires of the chamber's planes
    // v1p (0..7) and u1p (39): a chamber hit there comes first and counts
    for (int bit = 1; bit <= 8; ++bit)
      chamberBits += t.ChamberHit(3, 5, 63 + bit) >= 0;
    EXPECT_EQ(dd.evtypebits, t.ExpectedBits()) << at;
    EXPECT_EQ(dd.evtypebits & 0x2au, 0x2au) << at; // both singles and the coincidence
    extraBits += (dd.evtypebits & ~0x2au) != 0;
    if (t.stray >= 0) {
      ++strays;
      EXPECT_EQ(dd.evtypebits & (1u << t.stray), 0u) << at << ": a hit outside the window fired";
    }
    for (int bit = 1; bit <= 8; ++bit) {
      const UInt_t value = ev.GetData(3, 5, 63 + bit, 0);
      edgeBits += ev.GetNumHits(3, 5, 63 + bit) > 0 && (value == 201 || value == 1499);
    }
    EXPECT_EQ(dd.evtype, 5u);

    EXPECT_EQ(dd.ctimel, t.ctimel) << at;
    EXPECT_EQ(dd.ctimer, t.ctimer) << at;
    // 0.5 ns per count around 1000: the left arm's word is the coincidence time
    EXPECT_NEAR((dd.ctimel - 1000) * 0.5e-9, t.ctime, 0.2500001e-9) << at;
    EXPECT_EQ(dd.rftime1, t.rf1) << at;
    EXPECT_EQ(dd.rftime2, t.rf2) << at;
    EXPECT_EQ(dd.rftime2 - dd.rftime1, 400) << at; // the second copy's cable
    EXPECT_GE(dd.rftime1, 1500);
    EXPECT_LE(dd.rftime1, 1540); // one 2.004 ns RF period in 50 ps counts
    for (UInt_t adc : {dd.synchadc1, dd.synchadc2, dd.synchadc3, dd.synchadc4, dd.synchadc14})
      EXPECT_EQ(adc, t.synch) << at;
    chamberPulsers += t.ChamberHit(3, 3, 7) >= 0;
    EXPECT_EQ(dd.pulser1, t.ExpectedPulser()) << at;
    EXPECT_EQ(dd.edtpl, t.edtpl) << at;
    EXPECT_EQ(dd.edtpr, t.edtpr) << at;
    pulsers += t.pulser != 0;

    EXPECT_EQ(dd.timestamp, t.timestamp) << at;
    const UInt_t rocs[5] = {dd.timeroc1, dd.timeroc2, dd.timeroc3, dd.timeroc4, dd.timeroc14};
    const UInt_t crates[5] = {1, 2, 3, 4, 14};
    const UInt_t ticks = dd.timestamp & 0x7ffffffu; // 100 kHz
    EXPECT_EQ(dd.timestamp >> 27, 30u) << at;       // a time-stamp word, no channel hit
    EXPECT_GE(ticks, lastTicks) << at;
    lastTicks = ticks;
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(rocs[k], t.timeroc[k]) << at << " controller " << crates[k];
      // 1 MHz, running its crate number of ticks ahead: ten ticks per 100 kHz tick
      const long rocTicks = long(rocs[k] & 0x7ffffffu) - long(crates[k]);
      EXPECT_GE(rocTicks, 10 * long(ticks)) << at;
      EXPECT_LT(rocTicks, 10 * long(ticks) + 10) << at;
    }

    EXPECT_EQ(dd.lenroc12, t.len12) << at;
    EXPECT_EQ(dd.lenroc16, t.len16) << at;
    EXPECT_EQ(dd.lenroc12, ev.GetRocLength(12));
    sum12 += dd.lenroc12;
    sum16 += dd.lenroc16;
  });
  EXPECT_EQ(entry, kEvents);
  // the chance effects each happened (probabilities 1 - 0.95^5, 0.1, 0.1, 0.05)
  EXPECT_GT(extraBits, 300);
  EXPECT_GT(edgeBits, 400);
  EXPECT_GT(strays, 200);
  EXPECT_GT(pulsers, 80);
  EXPECT_GT(chamberPulsers, 0); // the overlap is real in this set-up
  std::cout << "chamber hits on the trigger-bit channels " << chamberBits << ", on the pulser's "
            << chamberPulsers << "\n";
  // Poisson event lengths of mean 150 and 400 words
  EXPECT_NEAR(sum12 / kEvents, 150, 4 * std::sqrt(150.0 / kEvents));
  EXPECT_NEAR(sum16 / kEvents, 400, 4 * std::sqrt(400.0 / kEvents));
  EXPECT_EQ(dd.GetHistograms()[16]->GetEntries(), kEvents); // "Lenroc12"
  truth->ResetBranchAddresses();
}

// The words come from a random stream of their own: with them switched on,
// every bank of the run without them is still there word for word (the
// crates the map shares with the chamber's TDCs only gain words at the end).
TEST(GeneratedDecDataStream, OtherWordsUnchanged)
{
  TempDir plain("decdata-plain"), with("decdata-with");
  ASSERT_TRUE(Generate(GeneratedRun(plain.Path(), 150, false)));
  ASSERT_TRUE(Generate(GeneratedRun(with.Path(), 150, true)));
  std::vector<std::vector<std::vector<UInt_t>>> banks; // event, crate, words
  ForEachEvent(plain.Path(), [&](const TOxEvData& ev) {
    banks.emplace_back(32);
    for (int crate = 0; crate < 32; ++crate)
      for (int i = 0; i < ev.GetRocLength(crate); ++i)
        banks.back()[size_t(crate)].push_back(ev.GetRawData(crate, i));
  });
  ASSERT_EQ(banks.size(), 150u);
  size_t n = 0;
  ForEachEvent(with.Path(), [&](const TOxEvData& ev) {
    ASSERT_LT(n, banks.size());
    const auto& before = banks[n++];
    for (int crate = 0; crate < 32; ++crate) {
      const auto& words = before[size_t(crate)];
      ASSERT_GE(ev.GetRocLength(crate), Int_t(words.size())) << "crate " << crate;
      for (size_t i = 0; i < words.size(); ++i)
        ASSERT_EQ(ev.GetRawData(crate, Int_t(i)), words[i]) << "event " << n << " crate " << crate;
    }
    // the new words: trigger bits and header blocks in the chamber's crates,
    // the controllers of their own, and extra trigger bits of the left arm only
    for (int crate : {1, 2, 12, 14, 16})
      EXPECT_TRUE(before[size_t(crate)].empty()) << crate;
    EXPECT_GT(ev.GetRocLength(3), Int_t(before[3].size()));
  });
  EXPECT_EQ(n, banks.size());
}

namespace {

const char* const kPlanes[4] = {"u1", "v1", "u2", "v2"};

/// A run with the decoder-data words and the right arm's chamber, replayed
/// through both arms and a CVDecData that an interpreted script created
/// and added to gOxApps.
class GeneratedReplay : public ::testing::Test {
protected:
  static constexpr long kEvents = 6000;
  static constexpr double kInefficiency = 0.03;
  /// An arm's wire planes: its name ("L", "R": variables "<name>.vdc.u1.wire",
  /// histograms "<name>u1eff", truth "<name>_hit_wire"), its dead wires in
  /// plane order, the fewest wires with enough counts for a pull.
  struct Arm {
    const char* name;
    int dead[4];
    int minWires;
  };
  void CheckArm(const Arm& arm);

  static void SetUpTestSuite()
  {
    fgDir = new DecDataWorkDir("decdata-replay-generated");
    Evgen::GeneratorConfig c = GeneratedRun(RunDir(), kEvents, true);
    c.rightChamber.enabled = true;
    c.rightChamber.wireInefficiency = kInefficiency;
    c.rightChamber.deadWires = {"u1:180", "v1:172", "u2:191", "v2:185"};
    c.physics.clusterWires = 5;
    c.physics.wireInefficiency = kInefficiency;
    c.physics.deadWires = {"u1:184", "v1:180", "u2:190", "v2:178"};
    ASSERT_TRUE(Generate(c));
    OxDB::SetDBDir((RunDir() + "/DB").c_str()); // no db_DD.dat: the built-in map
    const std::string odef =
      fgDir->Dir().Write("dd.odef", "block DD.*\nblock L.vdc.*\nblock R.vdc.*\n");
    gInterpreter->ProcessLine(R"(
      gOxApps->Add(new TOxZPN("L", "Left ZPN"));
      gOxApps->Add(new TOxZPN("R", "Right ZPN"));
      gOxApps->Add(new CVDecData("DD", "decoder data"));
    )");
    ASSERT_NE(CVDecData::GetInstance(), nullptr);
    {
      TOxAnalyzer analyzer;
      analyzer.SetOutputFileName((*fgDir / "replay.root").c_str());
      analyzer.SetOutputDefinitionFile(odef.c_str());
      analyzer.SetEventStep(0);
      TOxRun run(Evgen::EventGenerator::SegmentName(RunDir(), kRun, 0).c_str());
      EXPECT_EQ(analyzer.ProcessRun(&run), 0);
      EXPECT_EQ(analyzer.Finish(), 0);
    }
    gInterpreter->ProcessLine("gOxApps->Delete();");
  }
  static void TearDownTestSuite()
  {
    delete fgDir;
    fgDir = nullptr;
  }
  void SetUp() override
  {
    fReplay.reset(TFile::Open((*fgDir / "replay.root").c_str()));
    fTruthFile.reset(TFile::Open((RunDir() + "/truth_" + std::to_string(kRun) + ".root").c_str()));
    ASSERT_TRUE(fReplay && !fReplay->IsZombie() && fTruthFile && !fTruthFile->IsZombie());
    fT = fReplay->Get<TTree>("T");
    fTruth = fTruthFile->Get<TTree>("truth");
    ASSERT_TRUE(fT && fTruth);
    ASSERT_EQ(fT->GetEntries(), kEvents);
    ASSERT_EQ(fTruth->GetEntries(), kEvents);
  }
  double T(const char* name, int i = 0) const
  {
    TLeaf* leaf = fT->GetLeaf(name);
    if (!leaf) {
      ADD_FAILURE() << "no variable " << name << " in the replay's tree";
      return std::nan("");
    }
    return leaf->GetValue(i);
  }

  static std::string RunDir() { return *fgDir / "run"; }
  static DecDataWorkDir* fgDir;
  std::unique_ptr<TFile> fReplay, fTruthFile;
  TTree* fT = nullptr;
  TTree* fTruth = nullptr;
};

DecDataWorkDir* GeneratedReplay::fgDir = nullptr;

} // namespace

// Event by event: "evtypebits" holds the generated trigger types, the
// timing words and event lengths the generated values.
TEST_F(GeneratedReplay, WordsOfEveryEventAreTheGeneratedOnes)
{
  DecTruth t;
  t.Bind(*fTruth);
  for (Long64_t i = 0; i < kEvents; ++i) {
    fT->GetEntry(i);
    fTruth->GetEntry(i);
    const std::string at = "event " + std::to_string(i + 1);
    ASSERT_EQ(UInt_t(T("DD.evtypebits")), t.ExpectedBits()) << at;
    ASSERT_EQ(T("DD.ctimel"), t.ctimel) << at;
    ASSERT_EQ(T("DD.ctimer"), t.ctimer) << at;
    ASSERT_EQ(T("DD.rftime1"), t.rf1) << at;
    ASSERT_EQ(T("DD.rftime2"), t.rf2) << at;
    ASSERT_EQ(T("DD.synchadc14"), t.synch) << at;
    ASSERT_EQ(T("DD.pulser1"), t.ExpectedPulser()) << at;
    ASSERT_EQ(T("DD.times100k"), t.timestamp) << at;
    ASSERT_EQ(T("DD.timeroc1"), t.timeroc[0]) << at;
    ASSERT_EQ(T("DD.timeroc14"), t.timeroc[4]) << at;
    ASSERT_EQ(T("DD.lenroc12"), t.len12) << at;
    ASSERT_EQ(T("DD.lenroc16"), t.len16) << at;
  }
  fTruth->ResetBranchAddresses();
}

// An arm's wires as generated, and the monitor's efficiency per wire
// against the generated inefficiency: exactly the truth's own counts of
// "both neighbours fired" and "the wire too", each within its binomial error
// of 1 - inefficiency, and the dead wires missing.
void GeneratedReplay::CheckArm(const Arm& arm)
{
  std::vector<int>* plane = nullptr;
  std::vector<int>* wire = nullptr;
  fTruth->SetBranchAddress((std::string(arm.name) + "_hit_plane").c_str(), &plane);
  fTruth->SetBranchAddress((std::string(arm.name) + "_hit_wire").c_str(), &wire);
  std::vector<std::vector<double>> both(4, std::vector<double>(400)),
    all(4, std::vector<double>(400));
  std::vector<double> nhitSum(4);
  for (Long64_t i = 0; i < kEvents; ++i) {
    fT->GetEntry(i);
    fTruth->GetEntry(i);
    std::vector<std::vector<bool>> fired(4, std::vector<bool>(402));
    std::vector<std::vector<int>> listed(4);
    for (size_t k = 0; k < plane->size(); ++k) {
      fired[size_t((*plane)[k])][size_t((*wire)[k])] = true;
      listed[size_t((*plane)[k])].push_back((*wire)[k]);
    }
    for (int p = 0; p < 4; ++p) {
      const std::string var = std::string(arm.name) + ".vdc." + kPlanes[p];
      const int n = int(T((var + ".nhit").c_str()));
      ASSERT_EQ(n, int(listed[size_t(p)].size())) << "event " << i + 1 << " plane " << var;
      std::vector<int> decoded;
      for (int k = 0; k < n; ++k)
        decoded.push_back(int(T((var + ".wire").c_str(), k)));
      std::sort(decoded.begin(), decoded.end());
      std::sort(listed[size_t(p)].begin(), listed[size_t(p)].end());
      ASSERT_EQ(decoded, listed[size_t(p)]) << "event " << i + 1 << " plane " << var;
      nhitSum[size_t(p)] += n;
      EXPECT_FALSE(fired[size_t(p)][size_t(arm.dead[p])]) << "dead wire fired";
      for (int w = 1; w < 399; ++w)
        if (fired[size_t(p)][size_t(w - 1)] && fired[size_t(p)][size_t(w + 1)]) {
          both[size_t(p)][size_t(w)] += 1;
          all[size_t(p)][size_t(w)] += fired[size_t(p)][size_t(w)];
        }
    }
  }
  fTruth->ResetBranchAddresses();
  delete plane;
  delete wire;

  const double p0 = 1 - kInefficiency;
  int nPulls = 0, within3 = 0;
  double pullSum = 0, pull2Sum = 0;
  for (int p = 0; p < 4; ++p) {
    const std::string hist = std::string(arm.name) + kPlanes[p];
    std::unique_ptr<TH1F> eff(fReplay->Get<TH1F>((hist + "eff").c_str()));
    std::unique_ptr<TH1F> nhit(fReplay->Get<TH1F>((hist + "nhit").c_str()));
    ASSERT_TRUE(eff && nhit) << hist;
    EXPECT_EQ(nhit->GetEntries(), kEvents);
    EXPECT_NEAR(nhit->GetMean(), nhitSum[size_t(p)] / kEvents, 1e-6);
    for (int w = 0; w < 400; ++w) {
      const double n = both[size_t(p)][size_t(w)], k = all[size_t(p)][size_t(w)];
      const double content = eff->GetBinContent(w + 1);
      // a wire whose neighbours never fired together, or that never fired, stays empty
      EXPECT_NEAR(content, n > 0 ? k / n : 0, 1e-6) << hist << "eff wire " << w;
      if (w == arm.dead[p]) {
        EXPECT_GT(n, 100) << "the dead wire's neighbours fire";
        EXPECT_EQ(content, 0) << "dead wire " << w << " of " << hist;
        continue;
      }
      if (n < 50)
        continue; // the illuminated range's edges and the dead wire's neighbours
      const double pull = (content - p0) / std::sqrt(p0 * (1 - p0) / n);
      ++nPulls;
      within3 += std::fabs(pull) < 3;
      pullSum += pull;
      pull2Sum += pull * pull;
    }
  }
  EXPECT_GE(nPulls, arm.minWires);
  EXPECT_GE(within3, int(0.97 * nPulls)) << within3 << " of " << nPulls << " within 3 sigma";
  const double mean = pullSum / nPulls, rms = std::sqrt(pull2Sum / nPulls - mean * mean);
  EXPECT_NEAR(mean, 0, 4 / std::sqrt(double(nPulls)));
  EXPECT_NEAR(rms, 1, 0.2);
  std::cout << arm.name << " arm, " << nPulls << " wires: mean pull " << mean << ", rms " << rms
            << ", " << within3 << " within 3 sigma\n";
}

// The right arm's particle fires 5 adjacent wires inside 160..207.
TEST_F(GeneratedReplay, RightArmEfficienciesAgreeWithTheGeneratedOnes)
{
  // 4 planes of 46 inner wires less the dead wires and their neighbours
  CheckArm({"R", {180, 172, 191, 185}, 160});
}

// The left arm's electron fires 5 wires around the one it crosses, spread
// over some 40 wires by the arm's acceptance.
TEST_F(GeneratedReplay, LeftArmEfficienciesAgreeWithTheGeneratedOnes)
{
  CheckArm({"L", {184, 180, 190, 178}, 100});
}

// Settings the new words cannot be made with are refused when the
// generator starts, before any file is written.
TEST(GeneratedRunSettings, BadSettingsAreRefused)
{
  TempDir dir("decdata-settings");
  using Change = std::function<void(Evgen::GeneratorConfig&)>;
  const std::pair<const char*, Change> cases[] = {
    {"dead wire of no plane", [](auto& c) { c.rightChamber.deadWires = {"x1:170"}; }},
    {"dead wire beyond the plane", [](auto& c) { c.rightChamber.deadWires = {"u1:368"}; }},
    {"dead wire without a number", [](auto& c) { c.rightChamber.deadWires = {"v2:"}; }},
    {"inefficiency above 1", [](auto& c) { c.rightChamber.wireInefficiency = 1.5; }},
    {"empty cluster", [](auto& c) { c.rightChamber.clusterWires = 0; }},
    {"cluster wider than the range",
     [](auto& c) { c.rightChamber.lastWire = c.rightChamber.firstWire + 3; }},
    {"range beyond the plane", [](auto& c) { c.rightChamber.lastWire = 368; }},
    {"negative first wire", [](auto& c) { c.rightChamber.firstWire = -1; }},
    {"empty left-arm cluster", [](auto& c) { c.physics.clusterWires = 0; }},
    {"negative probability", [](auto& c) { c.decoderData.strayProb = -0.1; }},
    {"probability above 1", [](auto& c) { c.decoderData.otherTriggerProb = 2; }},
    {"negative event length", [](auto& c) { c.decoderData.roc16Words = -5; }},
  };
  for (const auto& [what, change] : cases) {
    Evgen::GeneratorConfig c = GeneratedRun(dir.Path(), 10, true);
    c.rightChamber.enabled = true;
    change(c);
    Evgen::EventGenerator gen(c);
    EXPECT_FALSE(gen.Init()) << what;
  }
  // the same settings, unchanged, are good ones
  Evgen::GeneratorConfig c = GeneratedRun(dir.Path(), 10, true);
  c.rightChamber.enabled = true;
  Evgen::EventGenerator gen(c);
  EXPECT_TRUE(gen.Init());
}
