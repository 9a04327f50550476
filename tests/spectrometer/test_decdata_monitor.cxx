// The decoder-data apparatus' histograms and drift-chamber efficiency
// monitor against hand-counted wire patterns, and a replay driven by an
// interpreted script that writes the histograms into the output file.

#include "DecDataWorkDir.h"

#include "CVDecData.h"

#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxRawWriter.h"
#include "TOxRun.h"
#include "TOxVarList.h"

#include "TFile.h"
#include "TH1F.h"
#include "TInterpreter.h"
#include "TKey.h"
#include "TList.h"
#include "TMemFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const TDatime kDate(2024, 3, 1, 12, 0, 0);
const char* const kPlaneVars[8] = {"L.vdc.u1.wire", "L.vdc.v1.wire", "L.vdc.u2.wire",
                                   "L.vdc.v2.wire", "R.vdc.u1.wire", "R.vdc.v1.wire",
                                   "R.vdc.u2.wire", "R.vdc.v2.wire"};

/// Eight wire-number variables like the arms' chamber planes publish them,
/// and an apparatus initialised with the built-in map.
class MonitorTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    DefinePlanes();
    fCurrent = std::make_unique<TDirectory::TContext>(&fFile); // the monitor writes here
    fDD = std::make_unique<CVDecData>("D");
    ASSERT_EQ(fDD->Init(kDate), TOxAnalysisObject::kOK);
  }
  void TearDown() override
  {
    fDD.reset();
    fCurrent.reset();
    gOxVars->RemoveByOwner(this);
  }
  void DefinePlanes()
  {
    for (int p = 0; p < 8; ++p)
      gOxVars->Define(kPlaneVars[p], "wire numbers", fWires[p][0], &fNwires[p], this);
  }
  void Set(int plane, const std::vector<Int_t>& wires)
  {
    fNwires[plane] = Int_t(wires.size());
    for (size_t k = 0; k < wires.size(); ++k)
      fWires[plane][k] = wires[k];
  }
  void Steps(int n)
  {
    for (int i = 0; i < n; ++i)
      fDD->VdcEff();
  }
  /// Efficiency histogram content of the wire (histogram index as booked).
  double Eff(int hist, int wire) const
  {
    return fDD->GetHistograms()[hist]->GetBinContent(wire + 1);
  }
  int Cycles(TDirectory& dir, const char* name) const
  {
    int n = 0;
    for (TObject* key : *dir.GetListOfKeys())
      n += !std::strcmp(key->GetName(), name);
    return n;
  }

  DecDataWorkDir fDir{"decdata-monitor"};
  Int_t fWires[8][500] = {};
  Int_t fNwires[8] = {};
  TMemFile fFile{"monitor.root", "RECREATE"};
  std::unique_ptr<TDirectory::TContext> fCurrent;
  std::unique_ptr<CVDecData> fDD;
};

constexpr int kLu1nhit = 0, kLu2nhit = 1, kLu1eff = 8, kLu2eff = 9, kLv1eff = 10, kRv2eff = 15;

} // namespace

TEST_F(MonitorTest, NeighboursAndEdges)
{
  Set(0, {10, 12, 20, 21, 22});   // wire 11: neighbours only; wire 21: all three
  Set(1, {397, 398, 399});        // wire 398 between the last two
  Set(7, {398, 399, 400, -1});    // nothing: wire 399 has no upper neighbour
  Steps(1);                       // the first step refreshes the histograms
  EXPECT_EQ(Eff(kLu1eff, 11), 0); // counted, but never fired
  EXPECT_EQ(Eff(kLu1eff, 21), 1);
  EXPECT_EQ(Eff(kLv1eff, 398), 1);
  EXPECT_EQ(fDD->GetHistograms()[kRv2eff]->GetEntries(), 0);
  EXPECT_EQ(fDD->GetHistograms()[kLu1eff]->GetEntries(), 1);
  EXPECT_EQ(
    fDD->GetHistograms()[kLu1nhit]->GetBinContent(fDD->GetHistograms()[kLu1nhit]->FindBin(5)), 1);
}

TEST_F(MonitorTest, LengthsBeyond400)
{
  // only the first 400 numbers count: wire 31 at position 420 is not seen
  std::vector<Int_t> wires(450, 1000);
  wires[0] = 30;
  wires[1] = 32;
  wires[420] = 31;
  Set(2, wires);
  Steps(1);
  const TH1F* nhit = fDD->GetHistograms()[kLu2nhit];
  EXPECT_EQ(nhit->GetBinContent(nhit->GetNbinsX() + 1), 1); // 450 lands in the overflow
  EXPECT_EQ(fDD->GetHistograms()[kLu2eff]->GetEntries(), 0);
  // had it read position 420, wire 31 would show 1
  Set(2, {30, 31, 32});
  Steps(1);
  fDD->End();
  EXPECT_DOUBLE_EQ(Eff(kLu2eff, 31), 0.5);
}

TEST_F(MonitorTest, RefreshAndWriteSchedule)
{
  TMemFile& file = fFile;
  Set(0, {10, 11, 12});
  Steps(1);
  EXPECT_EQ(Eff(kLu1eff, 11), 1);
  Set(0, {10, 12});
  Steps(499); // steps 2..500: no refresh yet
  EXPECT_EQ(Eff(kLu1eff, 11), 1);
  EXPECT_EQ(Cycles(file, "Lu1eff"), 1); // written after step 500
  Steps(1);                             // step 501 refreshes
  EXPECT_FLOAT_EQ(Eff(kLu1eff, 11), 1.0f / 501);
  Steps(1999 - 501);
  EXPECT_EQ(Cycles(file, "Lu1eff"), 3); // 500, 1000, 1500
  Steps(1);                             // step 2000 is not written
  EXPECT_EQ(Cycles(file, "Lu1eff"), 3);
  Steps(3000);
  EXPECT_EQ(Cycles(file, "Lu1eff"), 4); // 5000
  for (const char* name : {"Lu1nhit", "Rv2eff", "Lenroc12", "Lenroc16"})
    EXPECT_EQ(Cycles(file, name), 4) << name;
  // End writes counts of every step, not those of the refresh at 4501
  Steps(2);
  fDD->End();
  EXPECT_EQ(Cycles(file, "Lu1eff"), 5);
  EXPECT_FLOAT_EQ(Eff(kLu1eff, 11), 1.0f / 5002);
  auto* written = file.Get<TH1F>("Lu1eff");
  ASSERT_NE(written, nullptr);
  EXPECT_FLOAT_EQ(written->GetBinContent(12), 1.0f / 5002);
  delete written;
}

TEST_F(MonitorTest, ResetZeroesAndInitKeepsTheCounts)
{
  Set(0, {10, 11, 12});
  Steps(1);
  Set(0, {10, 12});
  Steps(1);
  ASSERT_EQ(fDD->Init(kDate), TOxAnalysisObject::kOK); // counts stay
  Steps(1);
  fDD->End();
  EXPECT_FLOAT_EQ(Eff(kLu1eff, 11), 1.0f / 3);
  fDD->Reset();
  EXPECT_EQ(fDD->GetHistograms()[kLu1eff]->GetEntries(), 0);
  Set(0, {10, 11, 12});
  Steps(1);
  EXPECT_DOUBLE_EQ(Eff(kLu1eff, 11), 1.0);
}

TEST_F(MonitorTest, VariablesRemovedAreDropped)
{
  Set(0, {10, 11, 12});
  Steps(1);
  gOxVars->RemoveByOwner(this);
  Steps(1); // must not read the removed variables
  EXPECT_EQ(fDD->GetHistograms()[kLu1nhit]->GetEntries(), 1);
  DefinePlanes();
  Steps(1); // not looked up before the next Init
  EXPECT_EQ(fDD->GetHistograms()[kLu1nhit]->GetEntries(), 1);
  ASSERT_EQ(fDD->Init(kDate), TOxAnalysisObject::kOK);
  Steps(1);
  EXPECT_EQ(fDD->GetHistograms()[kLu1nhit]->GetEntries(), 2);
}

// An interpreted script creates the apparatus and replays a run with it;
// its histograms land in the output file and stay the apparatus' own.
TEST(DecDataReplay, ScriptReplaysARunIntoTheOutputFile)
{
  DecDataWorkDir dir("decdata-replay");

  const std::string rawFile = dir / "decdata_7.dat";
  const int kEvents = 30;
  std::vector<UInt_t> expectedBits;
  {
    TOxRawWriter writer;
    ASSERT_TRUE(writer.Open(rawFile.c_str()));
    writer.WriteRunStart(7, TDatime(2024, 3, 1, 12, 0, 0).Convert());
    TOxRawEvent ev;
    for (int i = 0; i < kEvents; ++i) {
      ev.Reset(1 + i % 3, uint32_t(i + 1));
      const int trigger = 1 + i % 8; // bit n in channel 63 + n of crate 3, slot 5
      ev.AddHit(3, 5, 63 + trigger, 700);
      expectedBits.push_back(1u << trigger);
      for (int w = 0; w < 10 + i; ++w)
        ev.AddWord(12, 0xf8000000u + uint32_t(w));
      ASSERT_TRUE(writer.WriteEvent(ev));
    }
    ASSERT_TRUE(writer.Close());
  }
  const std::string odef = dir.Dir().Write("decdata.odef", "variable DD.evtypebits\n");
  const std::string output = dir / "decdata.root";

  const auto made = gInterpreter->Calc(R"(
    auto dd = new CVDecData("DD", "decoder data");
    gOxApps->Add(dd);
    (Long_t)dd;
  )");
  auto* dd = reinterpret_cast<CVDecData*>(made);
  ASSERT_NE(dd, nullptr);
  {
    TOxAnalyzer analyzer;
    analyzer.SetOutputFileName(output.c_str());
    analyzer.SetOutputDefinitionFile(odef.c_str());
    analyzer.SetEventStep(0);
    TOxRun run(rawFile.c_str());
    EXPECT_EQ(analyzer.ProcessRun(&run), 0);
    EXPECT_EQ(analyzer.Finish(), 0);
  }
  // closing the output left the histograms to the apparatus
  ASSERT_EQ(dd->GetHistograms().size(), 18u);
  EXPECT_EQ(dd->GetHistograms()[16]->GetEntries(), kEvents);

  std::unique_ptr<TFile> file(TFile::Open(output.c_str()));
  ASSERT_TRUE(file && !file->IsZombie());
  auto* lenroc = file->Get<TH1F>("Lenroc12");
  ASSERT_NE(lenroc, nullptr);
  EXPECT_EQ(lenroc->GetEntries(), kEvents);
  EXPECT_DOUBLE_EQ(lenroc->GetMean(), 10 + (kEvents - 1) / 2.0);
  delete lenroc;
  auto* tree = file->Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetEntries(), kEvents);
  Double_t bits = 0;
  tree->SetBranchAddress("DD.evtypebits", &bits);
  for (int i = 0; i < kEvents; ++i) {
    tree->GetEntry(i);
    EXPECT_EQ(UInt_t(bits), expectedBits[size_t(i)]) << "event " << i;
  }
  file.reset();

  gInterpreter->ProcessLine("gOxApps->Delete();"); // the script's owner deletes it
  EXPECT_EQ(CVDecData::GetInstance(), nullptr);
}
