// TOxCorvaneTpMwdc: the detector package its constructor builds (through
// the interpreter, as scripts create it), its debug port, and a replay of a
// generated run that gives every "CV." variable the values of the arm the
// replay builds from outside.

#include "CaptureMessages.h"
#include "TrackingFixture.h"

#include "ArmSetup.h"
#include "TOxAnalyzer.h"
#include "MWDC.h"
#include "TOxBeam.h"
#include "TOxCorvaneTpMwdc.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTrack.h"
#include "TOxTriggerPlane.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include "TClass.h"
#include "TClonesArray.h"
#include "TInterpreter.h"
#include "TList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace TrackingTest;

namespace {

// A trigger plane of four bars in each plane, in crates the chamber does not
// use (the generated runs carry no scintillator data).
std::string TriggerPlaneFile()
{
  std::string text = "[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1 0\n"
                     "[CV.tp.hit_acceptance]\n0.05 0.1 0.5\n-5 5\n0.2 0.2\n";
  for (const auto& [plane, crate] :
       {std::pair<std::string, int>{"CV.tp.e", 10}, {"CV.tp.de", 11}}) {
    const std::string c = std::to_string(crate);
    text += "[" + plane + ".cratemap.tdc]\n" + c + " 1 0 0 1877 -1\n-1 0 0 0 0 0\n" + c +
            " 2 0 3 1877 0\n-1 0 0 0 0 0\n" + c +
            " 2 4 7 1877 0\n-1 0 0 0 0 0\n"
            "[" +
            plane +
            ".WarningThreshold]\n0.1\n"
            "[" +
            plane + ".cratemap.adc]\n" + c + " 3 0 3 1881\n-1 0 0 0 0\n" + c +
            " 3 4 7 1881\n-1 0 0 0 0\n"
            "[" +
            plane +
            ".calib]\n0 0\n0.5\n0 3\n0 -0.3 0  0 0.2 0\n0.1 0.6 0.05\n0.15 2.0\n"
            "1.0 100 0.5 10 0 0 65536 0\n1.0 100 0.5 10 0 0 65536 0\n";
  }
  return text;
}

/// The generated run's database with a trigger-plane file where it has none
/// (and lines appended to the optics file), in force while it lives.
class PackageDatabase {
public:
  PackageDatabase(const std::string& source, const std::string& opticsLines = "")
  {
    namespace fs = std::filesystem;
    fs::copy(source, fDir.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path tp = fs::path(fDir.Path()) / "db_CV.tp.dat";
    if (!fs::exists(tp)) // a database without the trigger plane
      std::ofstream(tp) << TriggerPlaneFile();
    std::ofstream(fs::path(fDir.Path()) / "db_CV.optics.dat", std::ios::app) << "\n" << opticsLines;
    OxDB::SetDBDir(fDir.Path().c_str());
  }
  ~PackageDatabase() { OxDB::SetDBDir(nullptr); }

private:
  ScratchDir fDir{"package-db"};
};

TOxCorvaneTpMwdc* ScriptPackage()
{
  return reinterpret_cast<TOxCorvaneTpMwdc*>(
    gInterpreter->Calc("(Long_t)new TOxCorvaneTpMwdc(\"CV\", \"Corvane arm\")"));
}

/// Every "CV." variable of the registry with its values, but the
/// projections' processing timers ("t_rindle", "t_roads", ...).
using Snapshot = std::map<std::string, std::vector<double>>;
Snapshot Variables()
{
  Snapshot snapshot;
  for (TObject* obj : *gOxVars) {
    const auto* var = static_cast<const TOxVar*>(obj);
    const std::string name = var->GetName();
    if (name.rfind("CV.", 0) != 0 || name.compare(name.rfind('.') + 1, 2, "t_") == 0)
      continue;
    std::vector<double>& values = snapshot[name];
    for (Int_t i = 0; i < var->GetLen(); ++i)
      values.push_back(var->GetValue(i));
  }
  return snapshot;
}

/// Replays the events through what gOxApps lists; the variables after every
/// event.
std::vector<Snapshot> Replay(const GeneratedRun& run)
{
  std::vector<Snapshot> events;
  for (const auto& event : run.events) {
    TOxAnalyzer::AnalyzeEvent(*event);
    events.push_back(Variables());
  }
  return events;
}

bool SameValue(double a, double b)
{
  return a == b || (std::isnan(a) && std::isnan(b));
}

void ExpectSameEvents(const std::vector<Snapshot>& want, const std::vector<Snapshot>& got)
{
  ASSERT_EQ(want.size(), got.size());
  int tracks = 0;
  for (std::size_t e = 0; e < want.size(); ++e) {
    ASSERT_EQ(want[e].size(), got[e].size()) << "event " << e;
    for (const auto& [name, values] : want[e]) {
      const auto it = got[e].find(name);
      ASSERT_NE(it, got[e].end()) << name;
      ASSERT_EQ(values.size(), it->second.size()) << name << ", event " << e;
      for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(SameValue(values[i], it->second[i]))
          << name << "[" << i << "], event " << e << ": " << values[i] << " vs " << it->second[i];
    }
    const auto n = want[e].find("CV.tr.n");
    if (n != want[e].end() && !n->second.empty())
      tracks += int(n->second[0]);
  }
  EXPECT_GT(tracks, int(want.size()) / 2); // the comparison covers tracks
}

Evgen::GeneratorConfig SmallRun(const std::string& dir)
{
  Evgen::GeneratorConfig config;
  config.run = 11;
  config.nevents = 120;
  config.outdir = dir;
  config.seed = 31;
  return config;
}

} // namespace

TEST(CorvaneTpMwdc, ScriptBuildsChamberTriggerPlaneAndOptics)
{
  std::unique_ptr<TOxCorvaneTpMwdc> arm(ScriptPackage());
  ASSERT_NE(arm, nullptr);
  EXPECT_STREQ(arm->ClassName(), "TOxCorvaneTpMwdc");
  EXPECT_STREQ(arm->Class()->GetTitle(), "Corvane class for Tessary R58-213 & R61-447");
  auto* mwdc = dynamic_cast<Rindle::MWDC*>(arm->GetDetector("mwdc"));
  auto* tp = dynamic_cast<TOxTriggerPlane*>(arm->GetDetector("tp"));
  ASSERT_NE(mwdc, nullptr);
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(arm->GetMWDC(), mwdc);
  EXPECT_EQ(arm->GetTriggerPlane(), tp);
  EXPECT_STREQ(mwdc->GetTitle(), "Corvane Multi Wire Drift Chamber");
  EXPECT_STREQ(tp->GetTitle(), "Corvane trigger plane");
  // chamber first, then the trigger plane
  ASSERT_EQ(arm->GetDetectors()->GetSize(), 2);
  EXPECT_EQ(arm->GetDetectors()->At(0), mwdc);
  EXPECT_EQ(arm->GetDetectors()->At(1), tp);
  ASSERT_NE(arm->GetOptics(), nullptr);
  EXPECT_STREQ(arm->GetOptics()->ClassName(), "TOxOpticsAnalytical");
  EXPECT_STREQ(arm->GetOptics()->GetName(), "optics");
  EXPECT_STREQ(arm->GetOptics()->GetTitle(), "Corvane Optics Child Class");
}

TEST(CorvaneTpMwdc, DebugPortInitialisesAndPrintsTheCentralMomentum)
{
  ScratchDir dir("package-debug");
  WriteDatabase(dir.Path());
  PackageDatabase db(dir.Path());
  std::unique_ptr<TOxCorvaneTpMwdc> arm(ScriptPackage());
  ASSERT_NE(arm, nullptr);
  arm->SetPcentral(0); // Init reads it back from the run database
  TOxTrack track(0.01, 0.02, 0.03, 0.04);
  CaptureMessages messages;
  testing::internal::CaptureStdout();
  EXPECT_EQ(arm->DebugPort(&track), 0);
  // the chamber's Init reports its pattern trees before
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(out.rfind("GetPcentral")), "GetPcentral()=0.52\n") << out;
  ASSERT_FALSE(messages.OfLevel(kInfo).empty());
  EXPECT_EQ(messages.OfLevel(kInfo)[0].text, "\tDebugPort called");
  EXPECT_TRUE(arm->IsOK());
  EXPECT_TRUE(arm->GetOptics()->IsOK());
  // the argument is not used
  EXPECT_EQ(track.GetP(), TOxTrack::kBig);
  testing::internal::CaptureStdout();
  EXPECT_EQ(arm->DebugPort(nullptr), 0);
  const std::string again = testing::internal::GetCapturedStdout();
  EXPECT_EQ(again.substr(again.rfind("GetPcentral")), "GetPcentral()=0.52\n") << again;
}

TEST(CorvaneTpMwdc, ReplaysAGeneratedRunAsTheReplayArm)
{
  ScratchDir dir("package-run");
  const GeneratedRun run = Generate(SmallRun(dir.Path()));
  struct Case {
    const char* name;
    std::string opticsLines; // appended to the optics database
    bool beam;               // a beam apparatus "B" exists
  };
  const std::vector<Case> cases = {
    {"no beam apparatus", "", false},
    {"the optics database names the beam", "BeamDetectorName = B\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageDatabase db(run.dbDir, c.opticsLines);
    std::unique_ptr<TOxBeam> beam(c.beam ? new TOxBeam("B", "beam on the hall axis") : nullptr);
    std::vector<Snapshot> replayArm, package;
    CaptureMessages messages; // without a beam apparatus every track warns
    {
      // as the replay builds "CV": trigger plane, chamber, optics with beam "B"
      auto* arm = new TOxCorvane("CV", "Corvane");
      gOxApps->Add(arm);
      arm->AddDetector(new TOxTriggerPlane("tp", "Corvane trigger plane", arm));
      arm->AddDetector(new Rindle::MWDC("mwdc", "Corvane Multi Wire Drift Chamber", arm));
      arm->MountOptics(new TOxOpticsAnalytical("optics", "Corvane Optics Child Class", arm, "B"));
      ASSERT_EQ(arm->Init(RunDate()), TOxAnalysisObject::kOK);
      replayArm = Replay(run);
      gOxApps->Delete();
    }
    {
      TOxCorvaneTpMwdc* arm = ScriptPackage();
      ASSERT_NE(arm, nullptr);
      gOxApps->Add(arm);
      ASSERT_EQ(arm->Init(RunDate()), TOxAnalysisObject::kOK);
      package = Replay(run);
      gOxApps->Delete();
    }
    ExpectSameEvents(replayArm, package);
  }
}
