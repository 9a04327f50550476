// The generated run's run database: the source file copied with the values
// the generator set replaced where the reader finds their keys, read back
// through the framework's database layer.

#include "RunDatabase.h"

#include "EvgenTestRun.h"
#include "FileContents.h"
#include "TOxDB.h"

#include "TDatime.h"
#include "TMath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Evgen;

namespace {

// One fixed date is used for reading the source and for every lookup, so the result does not
// depend on the day the test runs.
const TDatime kDate(2024, 3, 15, 12, 0, 0);

// Reads one key back through the framework. The database directory is a global setting, so each
// call points it at the directory wanted. The checks are EXPECTs because a fatal assertion cannot
// be used in a function that returns a value; a file that does not open gives 0.
double Value(const std::string& dir, const char* key)
{
  OxDB::SetDBDir(dir.c_str());
  FILE* file = OxDB::OpenDBFile("run", kDate);
  EXPECT_NE(file, nullptr);
  if (!file)
    return 0;
  // Preset to a value none of the checks expects, so a key that was not loaded cannot pass for a
  // correct one.
  Double_t v = -999;
  EXPECT_EQ(OxDB::LoadDBvalue(file, kDate, key, v), 0) << key;
  fclose(file);
  return v;
}

} // namespace

TEST(RunDatabaseWriter, ChangedValuesReplaceTheirKeyLinesOnly)
{
  EvgenTest::ScratchDir src("rundb_src"), out("rundb_out");
  std::ofstream(src.Path() + "/db_run.dat") << "# CV.theta = 5 (a comment, kept)\n"
                                               "CV.theta    = -41.4   # deg\n"
                                               "CV.phi      = 0\n"
                                               "CV.pcentral = 0.52\n"
                                               "CV.colldist = 1.10\n"
                                               "CV.off_x = 0.001\nCV.off_y = 0\nCV.off_z = 0\n"
                                               "CV.current  = 400\n"
                                               "L.theta = 20\nL.pcentral = 0.9\n";
  RunDatabase db;
  ASSERT_TRUE(db.Read(src.Path(), kDate));
  // Angles are passed in radians, while the file holds degrees.
  db.SetCorvane(-30 * TMath::DegToRad(), 0.65);
  db.SetLeftArm(25 * TMath::DegToRad(), 0.8);
  ASSERT_TRUE(db.Write(out.Path()));

  EXPECT_NEAR(Value(out.Path(), "CV.theta"), -30, 1e-9);
  EXPECT_NEAR(Value(out.Path(), "CV.pcentral"), 0.65, 1e-12);
  // The current scales linearly with the momentum: 400 * 0.65 / 0.52 = 500.
  EXPECT_NEAR(Value(out.Path(), "CV.current"), 400 * 0.65 / 0.52, 1e-7); // follows the momentum
  EXPECT_NEAR(Value(out.Path(), "L.theta"), 25, 1e-9);
  EXPECT_NEAR(Value(out.Path(), "L.pcentral"), 0.8, 1e-12);
  // Exact comparison works because the untouched text parses to the same double as the literal.
  EXPECT_EQ(Value(out.Path(), "CV.colldist"), 1.10); // untouched
  const std::string text = FileText(out.Path() + "/db_run.dat");
  EXPECT_NE(text.find("# CV.theta = 5 (a comment, kept)\n"), std::string::npos);
  EXPECT_NE(text.find("CV.off_x = 0.001\n"), std::string::npos);
  // every changed key written once
  for (const char* key :
       {"CV.theta =", "CV.pcentral =", "CV.current =", "L.theta =", "L.pcentral ="}) {
    // The leading newline ties the match to the start of a line, so the commented-out CV.theta is
    // not counted.
    const size_t first = text.find(std::string("\n") + key);
    ASSERT_NE(first, std::string::npos) << key;
    EXPECT_EQ(text.find(std::string("\n") + key, first + 1), std::string::npos) << key;
  }
}
