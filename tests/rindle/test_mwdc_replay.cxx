// The chamber in a replay: a spectrometer "CV" with the chamber of the
// sample database in gOxApps, raw events from a raw-data file through the
// framework's analyzer, every chamber, plane and projection variable
// written to tree "T".

#include "ChamberFixture.h"

#include "MWDC.h"
#include "WirePlane.h"

#include "TFile.h"
#include "TOxAnalyzer.h"
#include "TOxGlobals.h"
#include "TOxRun.h"
#include "TOxSpectrometer.h"
#include "TOxVar.h"
#include "TOxVarList.h"
#include "TTree.h"

#include <fstream>
#include <set>

using namespace Rindle;
using namespace RindleTest;

namespace {

constexpr int kEvents = 6;

// The sample chamber's reference channels (channel 95 of slots 1-10 of
// crates 3 and 4, channel 63 of crate 4 slot 6), 200 ns each, and in event
// i i+1 hits on plane u1 (crate 3 slot 1, channel = wire) and one on x2p.
std::string WriteRun(const TempDir& dir)
{
  const std::string path = dir / "run.dat";
  TOxRawWriter writer;
  EXPECT_TRUE(writer.Open(path.c_str()));
  EXPECT_TRUE(writer.WriteRunStart(1001, 1710504000));
  for (int i = 0; i < kEvents; ++i) {
    TOxRawEvent ev(1, i + 1);
    for (int crate : {3, 4})
      for (int slot = 1; slot <= 10; ++slot) {
        const bool fine = crate == 4 && slot == 6; // the 1875 of 100 ps
        ev.AddHit(crate, slot, fine ? 63 : 95, fine ? 2000 : 400);
      }
    for (int h = 0; h <= i; ++h)
      ev.AddHit(3, 1, 10 + 3 * h, 1800);
    ev.AddHit(4, 9, 40, 1800);
    EXPECT_TRUE(writer.WriteEvent(ev));
  }
  EXPECT_TRUE(writer.Close());
  return path;
}

} // namespace

TEST(MWDCReplay, EveryVariableReachesTreeT)
{
  TempDir dir;
  const std::string raw = WriteRun(dir);
  const std::string odef = dir.Write("mwdc.odef", "block CV.mwdc.*\n");
  const std::string out = dir / "replay.root";
  OxDB::SetDBDir(SampleDBPath().c_str());

  auto* cv = new TOxSpectrometer("CV", "Corvane arm");
  auto* mwdc = new MWDC("mwdc", "tree-search chamber");
  ASSERT_EQ(cv->AddDetector(mwdc), 0);
  gOxApps->Add(cv);
  std::set<std::string> names;
  {
    TOxAnalyzer analyzer;
    analyzer.SetOutputFileName(out.c_str());
    analyzer.SetOutputDefinitionFile(odef.c_str());
    analyzer.SetEventStep(0);
    TOxRun run(raw.c_str());
    ASSERT_EQ(analyzer.ProcessRun(&run), 0);
    EXPECT_EQ(analyzer.GetNanalyzed(), UInt_t(kEvents));
    for (TObject* obj : *gOxVars) {
      const std::string name = obj->GetName();
      if (name.rfind("CV.mwdc.", 0) == 0)
        names.insert(name);
    }
    analyzer.Finish();
  }
  gOxApps->Delete();
  // 4 chamber variables, 31 per plane (with "nnoref"), 21 per projection
  EXPECT_EQ(names.size(), 4u + 12 * 31 + 3 * 21);
  for (const char* expect : {"CV.mwdc.fail.nhits", "CV.mwdc.nfits", "CV.mwdc.u1.hit.wire",
                             "CV.mwdc.x2p.coord.3Dslope", "CV.mwdc.v.rd.good", "CV.mwdc.x.t_track"})
    EXPECT_EQ(names.count(expect), 1u) << expect;

  std::unique_ptr<TFile> file(TFile::Open(out.c_str()));
  ASSERT_TRUE(file && !file->IsZombie());
  auto* tree = file->Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetEntries(), kEvents);
  for (const std::string& name : names)
    EXPECT_NE(tree->GetBranch(name.c_str()), nullptr) << name;

  // per event: i+1 hits on u1 at wires 10, 13, ...; x2p wire 40 - 16 + 0
  Int_t n = 0;
  Double_t nhits = 0, wires[100], times[100];
  tree->SetBranchAddress("CV.mwdc.u1.nhits", &nhits);
  tree->SetBranchAddress("Ndata.CV.mwdc.u1.hit.wire", &n);
  tree->SetBranchAddress("CV.mwdc.u1.hit.wire", wires);
  tree->SetBranchAddress("CV.mwdc.u1.hit.time", times);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    ASSERT_EQ(n, i + 1);
    EXPECT_EQ(nhits, i + 1);
    for (int h = 0; h < n; ++h) {
      EXPECT_EQ(wires[h], 10 + 3 * h);
      EXPECT_GT(times[h], -20e-9);
      EXPECT_LT(times[h], 300e-9);
    }
  }
}
