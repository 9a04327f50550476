// The output on a generated replay: every variable of the Corvane arm
// ("block CV.*": chamber, planes, projections, trigger plane, tracks),
// written event by event, must hold exactly what the variables give when
// read one value at a time.

#include "TrackingFixture.h"
#include "CaptureMessages.h"

#include "ArmSetup.h"
#include "TOxAnalysisObject.h"
#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxGlobals.h"
#include "TOxOutput.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include "TBranch.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace TrackingTest;

TEST(TOxOutputReplay, EveryArmVariableEqualsItsValuesReadOneByOne)
{
  ScratchDir dir;
  Evgen::GeneratorConfig config;
  config.run = 12;
  config.nevents = 150;
  config.outdir = dir.Path();
  config.seed = 14;
  config.chamberNoise.randomHits = true;
  config.chamberNoise.randomPerPlane = 5;
  const GeneratedRun run = Generate(config);
  CaptureMessages messages; // tracks without a beam apparatus warn
  OxDB::SetDBDir(run.dbDir.c_str());
  TOxCorvane* arm = CorvaneReplay::BuildArm();
  ASSERT_EQ(arm->Init(RunDate()), TOxAnalysisObject::kOK);

  const std::string odef = dir / "all.odef";
  std::ofstream(odef) << "block CV.*\n";
  TTree tree("T", "replay");
  tree.SetDirectory(nullptr);
  TOxOutput output;
  const Int_t nvars = output.Init(odef.c_str(), gOxVars, &tree);
  ASSERT_GT(nvars, 100);

  struct Column {
    const TOxVar* var;
    TBranch* values;
    TBranch* count; // arrays only
  };
  std::vector<Column> columns;
  std::set<Int_t> kinds;
  for (Int_t i = 0; i < nvars; ++i) {
    const TOxVar* var = gOxVars->FindByName(output.GetVariableName(i));
    ASSERT_NE(var, nullptr) << output.GetVariableName(i);
    kinds.insert(var->GetKind());
    TBranch* count =
      var->IsArray() ? tree.GetBranch((std::string("Ndata.") + var->GetName()).c_str()) : nullptr;
    columns.push_back({var, tree.GetBranch(var->GetName()), count});
  }
  // the arm publishes members, accessors, pointer arrays and pools (fixed
  // arrays are the forms test's)
  for (Int_t kind : {TOxVar::kScalar, TOxVar::kMethod, TOxVar::kPointerArray, TOxVar::kPoolMember,
                     TOxVar::kPoolMethod})
    EXPECT_TRUE(kinds.count(kind)) << "no variable of form " << kind;

  Long64_t nvalues = 0, nbad = 0;
  for (std::size_t ev = 0; ev < run.events.size(); ++ev) {
    TOxAnalyzer::AnalyzeEvent(*run.events[ev]);
    ASSERT_GT(output.Process(), 0);
    for (const Column& c : columns) {
      const Int_t n = c.var->IsArray() ? c.var->GetLen() : 1;
      const auto* written = reinterpret_cast<const Double_t*>(c.values->GetAddress());
      if (c.count) {
        const Int_t ncount = *reinterpret_cast<const Int_t*>(c.count->GetAddress());
        if (ncount != n && ++nbad <= 10)
          ADD_FAILURE() << c.var->GetName() << " event " << ev << ": count " << ncount
                        << ", the variable has " << n;
        if (ncount != n)
          continue;
      }
      for (Int_t i = 0; i < n; ++i) {
        const Double_t value = c.var->GetValue(i);
        // bitwise, so that NaNs written by the objects compare too
        if (std::memcmp(&value, &written[i], sizeof value) != 0 && ++nbad <= 10)
          ADD_FAILURE() << c.var->GetName() << "[" << i << "] event " << ev << ": wrote "
                        << written[i] << ", the variable gives " << value;
      }
      nvalues += n;
    }
  }
  EXPECT_EQ(nbad, 0);
  EXPECT_EQ(tree.GetEntries(), Long64_t(run.events.size()));
  EXPECT_GT(nvalues, 100 * Long64_t(run.events.size()));
  gOxApps->Delete();
  OxDB::SetDBDir(nullptr);
}
