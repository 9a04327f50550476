// The Init chain of analysis objects, prefixes, locations and kBig.

#include "CaptureMessages.h"
#include "TempDir.h"

#include "TOxAnalysisObject.h"
#include "TOxDB.h"

#include "TList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Records the steps Init runs; step `failAt` returns `failStatus`.
class StepRecorder : public TOxAnalysisObject {
public:
  // With the default empty failAt no step name matches, so the whole chain succeeds.
  StepRecorder(const char* name, std::string failAt = "", Int_t failStatus = kInitError)
    : TOxAnalysisObject(name, "recorder"), fFailAt(std::move(failAt)), fFailStatus(failStatus)
  {
  }

  std::vector<std::string> fSteps;

  // Returns nothing, so failAt cannot make this step fail. The base version still has to run, or
  // GetPrefix would have no "optics." to return after Init.
  void MakePrefix() override
  {
    fSteps.push_back("MakePrefix");
    TOxAnalysisObject::MakePrefix();
  }
  Int_t ReadRunDatabase(const TDatime&) override { return Step("ReadRunDatabase"); }
  Int_t ReadDatabase(const TDatime&) override { return Step("ReadDatabase"); }
  // The mode is part of the recorded name, so a kDelete call would show up as a different step and
  // not pass for the registration.
  Int_t DefineVariables(EMode mode) override
  {
    return Step(mode == kDefine ? "DefineVariables(kDefine)" : "DefineVariables(kDelete)");
  }

private:
  // Records the name before choosing the status, so a failing step is itself the last entry in
  // fSteps.
  Int_t Step(const std::string& name)
  {
    fSteps.push_back(name);
    return name == fFailAt ? fFailStatus : kOK;
  }
  std::string fFailAt;
  Int_t fFailStatus;
};

// One row of the Init table. failStatus is what the step returns and expected what Init makes of
// it; they differ for DefineVariables, where 7 becomes kInitError.
struct InitCase {
  std::string failAt;
  Int_t failStatus;
  TOxAnalysisObject::EStatus expected;
  std::vector<std::string> steps;
};

} // namespace

TEST(AnalysisObjectInit, RunsStepsInOrderAndStopsAtFirstFailure)
{
  const std::vector<std::string> all = {"MakePrefix", "ReadRunDatabase", "ReadDatabase",
                                        "DefineVariables(kDefine)"};
  const std::vector<InitCase> cases = {
    {"", 0, TOxAnalysisObject::kOK, all},
    {"ReadRunDatabase",
     TOxAnalysisObject::kFileError,
     TOxAnalysisObject::kFileError,
     {all[0], all[1]}},
    {"ReadDatabase",
     TOxAnalysisObject::kInitError,
     TOxAnalysisObject::kInitError,
     {all[0], all[1], all[2]}},
    {"ReadDatabase",
     TOxAnalysisObject::kFileError,
     TOxAnalysisObject::kFileError,
     {all[0], all[1], all[2]}},
    // a variable table that cannot be registered fails the object
    {"DefineVariables(kDefine)", 7, TOxAnalysisObject::kInitError, all},
  };
  for (const auto& c : cases) {
    StepRecorder obj("obj", c.failAt, c.failStatus);
    EXPECT_EQ(obj.Status(), TOxAnalysisObject::kNotinit);
    EXPECT_EQ(obj.Init(TDatime(2026, 3, 1, 0, 0, 0)), c.expected) << "failing " << c.failAt;
    EXPECT_EQ(obj.Status(), c.expected);
    EXPECT_EQ(obj.IsOK(), c.expected == TOxAnalysisObject::kOK);
    EXPECT_EQ(obj.IsInit(), c.expected == TOxAnalysisObject::kOK);
    EXPECT_EQ(obj.fSteps, c.steps) << "failing " << c.failAt;
  }
}

TEST(AnalysisObjectInit, RepeatedInitRunsTheChainAgain)
{
  // Init stops at ReadDatabase, so each call records three steps and two calls give 6. A failed
  // first call must not block the second.
  StepRecorder obj("obj", "ReadDatabase");
  EXPECT_EQ(obj.Init(TDatime()), TOxAnalysisObject::kInitError);
  EXPECT_EQ(obj.Init(TDatime()), TOxAnalysisObject::kInitError);
  EXPECT_EQ(obj.fSteps.size(), 6u);
}

TEST(AnalysisObject, PrefixAndDatabaseFileName)
{
  StepRecorder obj("optics");
  obj.Init(TDatime());
  // The prefix ends in a dot, while the database file name is the same text without it.
  EXPECT_STREQ(obj.GetPrefix(), "optics.");
  EXPECT_STREQ(obj.GetDBFileName(), "optics");
}

TEST(AnalysisObject, HereNamesMethodAndObject)
{
  StepRecorder obj("mwdc");
  obj.SetPrefix("CV.mwdc.");
  EXPECT_STREQ(obj.Here("ReadDatabase"), "ReadDatabase[CV.mwdc]");
}

TEST(AnalysisObject, ModulesListHoldsLiveObjectsOnly)
{
  // Allocated with new so that the test can end its life by hand; b leaves with its scope, and
  // that must not take "first" off the list.
  auto* a = new StepRecorder("first");
  {
    StepRecorder b("second");
    EXPECT_EQ(TOxAnalysisObject::fgModules->FindObject("second"), &b);
  }
  EXPECT_EQ(TOxAnalysisObject::fgModules->FindObject("second"), nullptr);
  EXPECT_EQ(TOxAnalysisObject::fgModules->FindObject("first"), a);
  delete a;
  EXPECT_EQ(TOxAnalysisObject::fgModules->FindObject("first"), nullptr);
}

TEST(AnalysisObject, BigSurvivesSinglePrecision)
{
  const Double_t big = TOxAnalysisObject::kBig;
  EXPECT_TRUE(TOxAnalysisObject::IsBig(big));
  EXPECT_TRUE(TOxAnalysisObject::IsBig(-big));
  // Rounding to float gives a value slightly below kBig, so a plain comparison with kBig would
  // miss it; 1e37 must still count as an ordinary number.
  EXPECT_TRUE(TOxAnalysisObject::IsBig(static_cast<Float_t>(big))); // 9.99999968e37
  EXPECT_TRUE(TOxAnalysisObject::IsBig(-static_cast<Float_t>(big)));
  EXPECT_TRUE(TOxAnalysisObject::IsBig(std::numeric_limits<Double_t>::infinity()));
  // NaN compares false with any number, so it needs to be covered as well as infinity.
  EXPECT_TRUE(TOxAnalysisObject::IsBig(std::nan("")));
  EXPECT_FALSE(TOxAnalysisObject::IsBig(1e37));
  EXPECT_FALSE(TOxAnalysisObject::IsBig(0));
  // the float round trip really lands below the double value
  EXPECT_LT(static_cast<Double_t>(static_cast<Float_t>(big)), big);
}

TEST(AnalysisObject, OpenFileFindsObjectsFileForTheDate)
{
  TempDir db;
  db.Write("db_CV.optics.dat", "undated = 1\n");
  // Same file name in a dated directory. The two files hold different keys, so the key that loads
  // tells which one was opened: June 2026 lies after 20260101 and gets "dated", June 2025 lies
  // before it and falls back to "undated".
  db.Write("20260101/db_CV.optics.dat", "dated = 1\n");
  OxDB::SetDBDir(db.Path().c_str());
  StepRecorder optics("optics");
  // Set by hand because Init, which would make the prefix, is not called here. The file looked for
  // is then db_CV.optics.dat.
  optics.SetPrefix("CV.optics.");
  Double_t value = 0;
  FILE* f = optics.OpenFile(TDatime(2026, 6, 1, 0, 0, 0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(TOxAnalysisObject::LoadDBvalue(f, TDatime(2026, 6, 1, 0, 0, 0), "dated", value), 0);
  // The caller owns the FILE that OpenFile returns and must close it.
  fclose(f);
  f = optics.OpenFile(TDatime(2025, 6, 1, 0, 0, 0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(TOxAnalysisObject::LoadDBvalue(f, TDatime(2025, 6, 1, 0, 0, 0), "undated", value), 0);
  fclose(f);
  StepRecorder missing("nothing");
  missing.SetPrefix("nothing.");
  // No file for this prefix exists in the directory, and the result is a null pointer.
  EXPECT_EQ(missing.OpenFile(TDatime()), nullptr);
}
