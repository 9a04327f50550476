// The group-fit chamber's database: the plane list, and each plane's
// detector map, key lines, converter choice and wire offsets.

#include "GroupFitFixture.h"

#include "TOxDetMap.h"
#include "TOxVDC2DTableTTDConv.h"
#include "TOxVDCFuncTTDConv.h"
#include "TOxVDCLinearTTDConv.h"
#include "TOxVDCWire.h"

#include "TMath.h"
#include "TSystem.h"

#include <cmath>
#include <functional>

using namespace GroupFitTest;

namespace {

// A plane list of n planes (names p0, p1, ...), nothing else.
std::string PlaneList(int n, const std::string& header = "[GF.global]", bool done = true)
{
  // Each plane takes two lines, its name and then its description. A different header tests how
  // the section is looked up, and done = false leaves out the closing line so that the list runs
  // to the end of the file.
  std::string text = "# plane list\n" + header + "\n";
  for (int i = 0; i < n; ++i) text += "p" + std::to_string(i) + "\nplane " + std::to_string(i) + "\n";
  if (done) text += "[GF.global.done]\n";
  return text;
}

// Reads only the plane list (the planes are not initialised).
Int_t ReadPlaneList(TestChamber& gf)
{
  // Init is bypassed here, so the prefix has to be made by hand before ReadDatabase is called
  // directly. The plane sections are not needed, which lets these tests use files that hold
  // nothing but a list.
  gf->MakePrefix();
  return gf->ReadDatabase(RunDate());
}

} // namespace

// Reads the same kind of list under different headers and lengths. Blanks and letter case in the
// header do not matter, a trailing tab does, and the closing line may be missing as long as the
// last pair is complete.
TEST(GroupFitPlaneList, HeaderFormsAndNames)
{
  struct Case {
    const char* what;
    std::string text;
    // A negative count marks a case whose header must not be found.
    int planes;
  };
  const std::vector<Case> cases = {
    {"plain", PlaneList(2), 2},
    {"blanks and other case", PlaneList(2, "[ GF.Global ]"), 2},
    {"tabs stay, so no match", PlaneList(2, "[GF.global]\t"), -1},
    {"list ending with the file", PlaneList(3, "[GF.global]", false), 3},
    {"twenty planes", PlaneList(20), 20},
  };
  for (const Case& c : cases) {
    TempDir dir("gflist");
    ChamberDB(FixturePath("db_GF.mwdc.dat")).Install(dir);
    // Written after Install, so that the case's own text is what db_GF.mwdc.dat holds when the
    // chamber reads it.
    dir.Write("db_GF.mwdc.dat", c.text);
    TestChamber gf;
    CaptureMessages messages;
    const Int_t status = ReadPlaneList(gf);
    if (c.planes < 0) {
      EXPECT_EQ(status, TOxAnalysisObject::kInitError) << c.what;
      EXPECT_NE(messages.Text(kError).find("Database entry [GF.global] not found!"), std::string::npos)
        << c.what << messages.Text(kError);
      // Without a header there are no planes to look at, so the checks on names and titles below
      // would have nothing to dereference.
      continue;
    }
    EXPECT_EQ(status, TOxAnalysisObject::kOK) << c.what << messages.Text(kError);
    // An ASSERT, because a wrong count must end the test before Plane(0) and Plane(1) are
    // dereferenced. The accepted cases list two planes or more.
    ASSERT_EQ(gf->GetNPlanes(), c.planes) << c.what;
    EXPECT_STREQ(gf.Plane(0)->GetName(), "p0");
    EXPECT_STREQ(gf.Plane(1)->GetTitle(), "plane 1");
  }
}

TEST(GroupFitPlaneList, NamesAreCompressedAndDescriptionsLowerCased)
{
  TempDir dir("gflist");
  // The name line " X 1 " loses its blanks and its capital and becomes x1, while the description
  // keeps its inner blanks and is just put in lower case. The two empty lines are read as one more
  // name and description, giving a second plane with an empty name.
  dir.Write("db_GF.mwdc.dat", "[GF.global]\n X 1 \nFirst X Plane\n\n\n[GF.global.done]\n");
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  ASSERT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kOK);
  ASSERT_EQ(gf->GetNPlanes(), 2) << "blank lines count as a pair";
  EXPECT_STREQ(gf.Plane(0)->GetName(), "x1");
  EXPECT_STREQ(gf.Plane(0)->GetTitle(), "first x plane");
  EXPECT_STREQ(gf.Plane(1)->GetName(), "");
}

TEST(GroupFitPlaneList, TooManyPlanes)
{
  TempDir dir("gflist");
  // One more than the twenty planes accepted in the header test, so the two tests together pin the
  // limit from both sides.
  dir.Write("db_GF.mwdc.dat", PlaneList(21));
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureMessages messages;
  EXPECT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kInitError);
  EXPECT_EQ(messages.Text(kError), "TOxMWDC::ReadDatabase[GF.mwdc]: More planes in database than permitted by MAX_PLANES!\n");
  // The refused list leaves its count behind, so GetNPlanes alone does not show that a list was
  // accepted; the status has to be looked at too.
  EXPECT_EQ(gf->GetNPlanes(), 21);
  // Cleared before the second attempt, which runs on the same chamber with the 21 planes still
  // counted and must fail again.
  messages.Clear();
  EXPECT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kInitError) << "stays unusable";
}

TEST(GroupFitPlaneList, NameWithoutDescription)
{
  TempDir dir("gflist");
  // The text stops right after the name u1, without even a newline. The pair before it is
  // complete, so the missing description, not the missing closing line, causes the error, and the
  // message must quote the name concerned.
  dir.Write("db_GF.mwdc.dat", "[GF.global]\nx1\nfirst\nu1");
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureMessages messages;
  EXPECT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kInitError);
  EXPECT_NE(messages.Text(kError).find("\"u1\""), std::string::npos) << messages.Text(kError);
}

TEST(GroupFitPlaneList, NoFile)
{
  TempDir dir("gflist");
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureMessages messages;
  // An absent file gives kFileError, whereas a file that is there but lacks the list header gives
  // kInitError.
  EXPECT_EQ(gf.Init(), TOxAnalysisObject::kFileError);
}

TEST(GroupFitPlaneList, SecondInitKeepsThePlanes)
{
  TempDir dir("gflist");
  ChamberDB().Install(dir);
  TestChamber gf;
  CaptureLog log;
  ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  EXPECT_TRUE(log.Has("x1 u1 \n*Not using cuts on shower*\n"
                      "Beam position in detector coords:  (0, 0, 0)\n\n"
                      "Beam direction in detector coords: (0, 0, 0)\n\n"))
    << log.Text();
  // Kept to compare addresses after the second Init: the plane must be the same object, not a new
  // one with the same name. Pointers to planes held by callers therefore stay valid over a
  // repeated Init.
  TOxMWDCPlane* first = gf.Plane(0);
  // Created after the first Init, so the exact comparison below sees the warnings of the second
  // one alone.
  CaptureMessages messages;
  ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(gf->GetNPlanes(), 2);
  EXPECT_EQ(gf.Plane(0), first);
  EXPECT_EQ(messages.Text(kWarning),
            "TOxMWDC::ReadDatabase[GF.mwdc]: Database has already be read in.  Using the planes we already have.\n"
            "TOxMWDC::ReadDatabase[GF.mwdc]: Hope you have the same configureation in the databases.\n");
  // Both fixture planes take part in the reconstruction, giving bits 0 and 1, or 1 + 2 = 3. The
  // value must come out the same after the second Init.
  EXPECT_EQ(gf->GetReconstructBits(), 0x3u);
}

//---------------------------------------------------------------------------
// Plane sections

namespace {

// What one Init left behind. The texts are held as strings because the objects that captured them
// end with InitWith; errors holds messages of level kError, so warnings do not show up in it.
struct PlaneRead {
  TOxAnalysisObject::EStatus status;
  std::string log, errors;
};

// Initialises the chamber from db (plane x1 edited) and returns the result.
PlaneRead InitWith(const ChamberDB& db, TestChamber& gf, const TempDir& dir)
{
  // The database has to be in place before Init runs. A test may call this again with the same
  // chamber and directory to make the chamber read changed contents.
  db.Install(dir);
  CaptureLog log;
  CaptureMessages messages;
  const auto status = gf.Init();
  return {status, log.Text(), messages.Text(kError)};
}

} // namespace

// Checks the unedited fixture from file to plane: key values, wires, converter, log lines and
// detector maps. The other tests edit this database, so a failure here usually explains failures
// there.
TEST(GroupFitPlaneDB, FixtureValues)
{
  TempDir dir("gfplane");
  TestChamber gf;
  const PlaneRead r = InitWith(ChamberDB(), gf, dir);
  ASSERT_EQ(r.status, TOxAnalysisObject::kOK) << r.errors;
  const TOxMWDCPlane* x1 = gf.Plane(0);
  EXPECT_DOUBLE_EQ(x1->GetZ(), 0.1);
  EXPECT_DOUBLE_EQ(x1->GetWBeg(), -0.04);
  EXPECT_DOUBLE_EQ(x1->GetWSpac(), 0.005);
  EXPECT_DOUBLE_EQ(x1->GetWAngle(), TMath::Pi() / 2);
  EXPECT_EQ(x1->GetPlaneType(), TOxMWDCPlane::kXchamber);
  EXPECT_DOUBLE_EQ(x1->GetTDCRes(), 0.5);
  EXPECT_DOUBLE_EQ(x1->GetPosRes(), 2e-4);
  EXPECT_DOUBLE_EQ(x1->GetMinTime(), -10);
  EXPECT_DOUBLE_EQ(x1->GetMaxTime(), 20);
  EXPECT_DOUBLE_EQ(x1->GetDriftVel(), 5e-5);
  EXPECT_DOUBLE_EQ(x1->GetXWidth(), 0.2);
  EXPECT_DOUBLE_EQ(x1->GetActAreaMinPH(), -0.5);
  EXPECT_TRUE(x1->IsInReconstruction());
  EXPECT_EQ(x1->GetNRefCh(), 1);
  EXPECT_EQ(x1->GetNWires(), 16);
  // Wire positions follow from the first wire and the spacing: wire 3 lies at -0.04 + 3 * 0.005 =
  // -0.025.
  EXPECT_DOUBLE_EQ(x1->GetWire(3)->GetPos(), -0.04 + 3 * 0.005);
  // Compares pointers: the wire refers to the plane's own converter object, not to one of its own.
  EXPECT_EQ(x1->GetWire(3)->GetTTDConv(), x1->GetTTDConv());
  EXPECT_DOUBLE_EQ(x1->GetWire(0)->GetTOffset(), 3.0);
  EXPECT_DOUBLE_EQ(x1->GetWire(5)->GetTOffset(), 1.5);
  EXPECT_DOUBLE_EQ(x1->GetWire(2)->GetTOffset(), 0) << "wires not listed get 0";
  EXPECT_STREQ(x1->GetTTDConv()->ClassName(), "TOxVDCLinearTTDConv");
  EXPECT_NE(r.log.find("x1 is using reference channels\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("u1 not using reference channels\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("Using linear time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns\n"),
            std::string::npos) << r.log;
  // the reference channel is logical channel 0, the wires start at 1
  const TOxDetMap* map = x1->GetDetMap();
  // The reference block and the wire block give one module each. The count is asserted because
  // GetModule(1) is dereferenced below.
  ASSERT_EQ(map->GetSize(), 2u);
  EXPECT_EQ(map->GetModule(0)->first, 0u);
  EXPECT_EQ(map->GetModule(1)->first, 1u);
  // Refers to logical channel 0, the reference channel checked above, which the wire module is
  // tied to by the last number of its map line.
  EXPECT_EQ(map->GetModule(1)->refindex, 0);
  // the u plane's module 31..16 becomes sixteen single channels, 31 first
  const TOxDetMap* umap = gf.Plane(1)->GetDetMap();
  ASSERT_EQ(umap->GetSize(), 16u);
  for (UInt_t i = 0; i < 16; ++i) {
    // Single channels let the logical number rise while the hardware channel falls: i = 0 is
    // channel 31 and i = 15 is channel 16. lo and hi are equal in each module.
    EXPECT_EQ(umap->GetModule(i)->lo, 31 - i);
    EXPECT_EQ(umap->GetModule(i)->hi, 31 - i);
    EXPECT_EQ(umap->GetModule(i)->first, i);
  }
  EXPECT_EQ(gf.Plane(1)->GetPlaneType(), TOxMWDCPlane::kUchamber);
  EXPECT_DOUBLE_EQ(gf.Plane(1)->GetXCorr(), 0) << "tolerated keys left out";
  EXPECT_TRUE(gf.Plane(1)->IsInReconstruction());
  // the plane's origin is its chamber's
  EXPECT_EQ(x1->GetOrigin(), gf->GetOrigin());
}

// Edits the fixture's text for plane x1 one case at a time and checks the status, a piece of the
// log, a piece of the errors and, after a good Init, the plane itself. The cases separate keys
// that may be left out from required ones, and malformed lines (kFileError) from values or
// sections that cannot be used (kInitError).
TEST(GroupFitPlaneDB, KeyLines)
{
  // Given to Replace as the section to edit, since the same key text can occur in another plane's
  // section.
  const std::string geom = "[GF.mwdc.x1.geom]";
  const char* const linearLog = "Using linear time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns\n";
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    TOxAnalysisObject::EStatus status;
    // An empty string here means the log is not checked.
    const char* log;    // expected log piece, or ""
    // An empty string is stricter here than for the log: when kOK is expected, there must be no
    // error message at all.
    const char* error;  // expected error piece, or ""
    std::function<void(const TOxMWDCPlane&)> check;
  };
  auto none = [](const TOxMWDCPlane&) {};
  const std::vector<Case> cases = {
    {"c1 without c2",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 100", geom); },
     TOxAnalysisObject::kOK,
     "Using function time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns\n", "",
     [](const TOxMWDCPlane& p) {
       // A first constant is enough to select the function converter, with the other two left at
       // 0. Once drift.c2 is given, though, drift.c3 is required, as the case "c2 without c3"
       // shows.
       EXPECT_STREQ(p.GetTTDConv()->ClassName(), "TOxVDCFuncTTDConv");
       EXPECT_EQ(p.GetDriftC1(), 100);
       EXPECT_EQ(p.GetDriftC2(), 0);
       EXPECT_EQ(p.GetDriftC3(), 0);
       EXPECT_DOUBLE_EQ(p.GetActAreaMaxX(), 0.1) << "geo.maxx read on the next line";
     }},
    {"c1 and a table that does not open",
     [&](ChamberDB& db) {
       // The table file does not exist, so the function converter is used as in the case above,
       // but the log line now ends with "and c1 100". A table that cannot be opened is not
       // reported as an error.
       db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 100", geom)
         .Replace("reconstructwith = 1", "reconstructwith = 1\nconv.tablename = no_such_table.dat", geom);
     },
     TOxAnalysisObject::kOK,
     "Using function time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns and c1 100\n", "",
     none},
    {"c1, c2 and c3",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 0.003\ndrift.c2 = 1e-7\ndrift.c3 = 4", geom); },
     TOxAnalysisObject::kOK, "", "",
     [](const TOxMWDCPlane& p) {
       EXPECT_EQ(p.GetDriftC2(), 1e-7);
       EXPECT_EQ(p.GetDriftC3(), 4);
       // the converter holds them: dt = 44 - 4
       const double dt = 40;
       // With dt = 40 the argument is (0.002 + 0.00016) / 0.003 = 0.72, and 0.003 * tanh(0.72) is
       // about 0.00185. The const_cast is needed because the check receives a const plane and the
       // conversion is not a const method.
       EXPECT_NEAR(const_cast<TOxMWDCPlane&>(p).ConvertDriftTimeToDistance(44, 0),
                   0.003 * std::tanh((5e-5 * dt + 1e-7 * dt * dt) / 0.003), 1e-15);
     }},
    {"c2 without c3",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 0.003\ndrift.c2 = 1e-7", geom); },
     TOxAnalysisObject::kFileError, "", "Database file corrupted", none},
    {"reconstructwith = 0",
     [&](ChamberDB& db) { db.Replace("reconstructwith = 1", "reconstructwith = 0", geom); },
     TOxAnalysisObject::kOK, linearLog, "",
     [](const TOxMWDCPlane& p) { EXPECT_FALSE(p.IsInReconstruction()); }},
    {"no reconstructwith line: used, and the table line after it still read",
     [&](ChamberDB& db) { db.Replace("reconstructwith = 1", "conv.tablename = TABLE", geom); },
     TOxAnalysisObject::kOK, "Found 2D time-distance conversion table ", "",
     [](const TOxMWDCPlane& p) {
       // The edit puts the table line where reconstructwith was. The reader must take the missing
       // key as "used" and still hand the line on to the next key, otherwise the table would be
       // lost.
       EXPECT_TRUE(p.IsInReconstruction());
       EXPECT_STREQ(p.GetTTDConv()->ClassName(), "TOxVDC2DTableTTDConv");
       EXPECT_DOUBLE_EQ(p.GetDriftVel(), 0.5) << "the table's velocity";
     }},
    {"a table that does not load falls back",
     [&](ChamberDB& db) { db.Replace("reconstructwith = 1", "reconstructwith = 1\nconv.tablename = BADTABLE", geom); },
     TOxAnalysisObject::kOK, linearLog, "the grid needs at least 3 on each axis",
     [](const TOxMWDCPlane& p) { EXPECT_STREQ(p.GetTTDConv()->ClassName(), "TOxVDCLinearTTDConv"); }},
    {"tolerated corrections",
     [&](ChamberDB& db) {
       // Covers the three outcomes for these keys: a changed value, a line left out, which gives
       // 0, and an angle, which is written in degrees and stored in radians, so 30 becomes pi / 6.
       db.Replace("geo.xcorr = 0", "geo.xcorr = 0.002", geom)
         .Replace("geo.ycorr = 0", "", geom)
         .Replace("geo.thetacorr = 0", "geo.thetacorr = 30", geom);
     },
     TOxAnalysisObject::kOK, linearLog, "",
     [](const TOxMWDCPlane& p) {
       EXPECT_DOUBLE_EQ(p.GetXCorr(), 0.002);
       EXPECT_DOUBLE_EQ(p.GetYCorr(), 0);
       EXPECT_DOUBLE_EQ(p.GetThetaCorr(), TMath::Pi() / 6);
       EXPECT_DOUBLE_EQ(p.GetPhiCorr(), 0);
     }},
    {"no blanks around the equals sign",
     [&](ChamberDB& db) { db.Replace("plane.z = 0.1", "plane.z=1.2", geom); },
     TOxAnalysisObject::kFileError, "", "Database file corrupted (expected \"plane.z = \")", none},
    {"no number",
     [&](ChamberDB& db) { db.Replace("plane.z = 0.1", "plane.z = near", geom); },
     TOxAnalysisObject::kFileError, "", "no number after \"plane.z = \"", none},
    {"a required key left out",
     [&](ChamberDB& db) { db.Replace("geo.minph = -0.5", "", geom); },
     TOxAnalysisObject::kFileError, "", "expected \"geo.minph = \"", none},
    {"drift.c1 = 0",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 0", geom); },
     TOxAnalysisObject::kInitError, "", "drift.c1 = 0", none},
    {"tdc.res = 0",
     [&](ChamberDB& db) { db.Replace("tdc.res = 0.5", "tdc.res = 0", geom); },
     TOxAnalysisObject::kInitError, "", "tdc.res = 0", none},
    {"drift.v = 0",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 0", geom); },
     TOxAnalysisObject::kInitError, "", "drift.v = 0", none},
    {"no geometry section",
     [&](ChamberDB& db) { db.Replace(geom, "[GF.mwdc.x1.geometry]"); },
     TOxAnalysisObject::kInitError, "", "Database entry \"[gf.mwdc.x1.geom]\" not found!", none},
    {"no offsets section",
     [&](ChamberDB& db) { db.Replace("[GF.mwdc.x1.offsets]", "[GF.mwdc.x1.offset]"); },
     TOxAnalysisObject::kInitError, "", "Database entry \"[gf.mwdc.x1.offsets]\" not found!", none},
    {"no detector map",
     [&](ChamberDB& db) { db.Replace("[GF.mwdc.x1.cratemap]", "[GF.mwdc.x1.map]"); },
     TOxAnalysisObject::kInitError, "", "Database entry \"[GF.mwdc.x1.cratemap]\" not found!", none},
  };
  for (const Case& c : cases) {
    TempDir dir("gfplane");
    // The first line holds the velocity and the two point counts. Three points on each axis is the
    // smallest grid that loads; BADTABLE has two and is there to be refused.
    dir.Write("TABLE", "0.5 3 3\n0 1 2\n0 0 2 4\n1 0 2 4\n2 0 2 4\n");
    dir.Write("BADTABLE", "0.5 2 2\n0 1\n0 0 2\n1 0 2\n");
    ChamberDB db;
    c.edit(db);
    TestChamber gf;
    // Copied into a TString, because ROOT returns a pointer to its own buffer and the directory is
    // changed on the next line.
    const TString cwd = gSystem->WorkingDirectory();
    gSystem->ChangeDirectory(dir.Path().c_str()); // table names are relative to it
    const PlaneRead r = InitWith(db, gf, dir);
    // Restored straight after Init, which has read the tables by then, so later cases and tests
    // start from the original directory.
    gSystem->ChangeDirectory(cwd);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.errors;
    if (*c.log) {
      EXPECT_NE(r.log.find(c.log), std::string::npos) << c.what << "\n" << r.log;
    }
    if (*c.error) {
      EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.what << "\n" << r.errors;
    } else if (c.status == TOxAnalysisObject::kOK) {
      EXPECT_EQ(r.errors, "") << c.what;
    }
    // Tests the status that came out, not the expected one, because the checks dereference the
    // converter and a failed Init may not have made one.
    if (r.status == TOxAnalysisObject::kOK)
      c.check(*gf.Plane(0));
  }
}

TEST(GroupFitPlaneDB, EndOfFileWithinTheKeys)
{
  TempDir dir("gfplane");
  ChamberDB db;
  const std::string text = db.Text();
  // find returns the first match, so the file breaks off exactly where a required key should begin
  // and the lines before it are whole.
  const std::string cut = text.substr(0, text.find("geo.maxy = 0.1"));
  dir.Write("db_GF.mwdc.dat", cut);
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureLog log;
  CaptureMessages messages;
  EXPECT_EQ(gf.Init(), TOxAnalysisObject::kFileError);
  EXPECT_NE(messages.Text(kError).find("Unexpected end of database file"), std::string::npos)
    << messages.Text(kError);
  EXPECT_EQ(gf.Plane(0)->GetNWires(), 0) << "a failed reading leaves no wires";
}

// Breaks one line of x1's detector map in each case. Lines need all six numbers, including the end
// line, and a reference line, marked by -1 in last place, must name a single channel.
TEST(GroupFitPlaneDB, MapBlocks)
{
  const std::string map = "[GF.mwdc.x1.cratemap]";
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    const char* error;
  };
  const std::vector<Case> cases = {
    {"end line holding only -1", [&](ChamberDB& db) { db.Replace("-1 0 0 0 0 0", "-1", map); },
     "Error reading detector map line: -1"},
    {"five numbers", [&](ChamberDB& db) { db.Replace("1 5 0 15 1877 0", "1 5 0 15 1877", map); },
     "Error reading detector map line: 1 5 0 15 1877"},
    {"reference line of two channels", [&](ChamberDB& db) { db.Replace("1 3 0 0 1877 -1", "1 3 0 1 1877 -1", map); },
     "lo = hi"},
    {"crate out of range", [&](ChamberDB& db) { db.Replace("1 5 0 15 1877 0", "40 5 0 15 1877 0", map); },
     "refused"},
  };
  for (const Case& c : cases) {
    TempDir dir("gfmap");
    ChamberDB db;
    c.edit(db);
    TestChamber gf;
    const PlaneRead r = InitWith(db, gf, dir);
    EXPECT_EQ(r.status, TOxAnalysisObject::kInitError) << c.what;
    EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.what << "\n" << r.errors;
    EXPECT_EQ(gf.Plane(0)->GetNWires(), 0) << c.what;
  }
  // the file ends inside a block: one error
  TempDir dir("gfmap");
  // The reference block is closed properly, but the wire block has no end line before the file
  // stops.
  dir.Write("db_GF.mwdc.dat", "[GF.global]\nx1\nx\n[GF.global.done]\n[GF.mwdc.x1.cratemap]\n1 3 0 0 1877 -1\n-1 0 0 0 0 0\n1 5 0 15 1877 0\n");
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureLog log;
  CaptureMessages messages;
  EXPECT_EQ(gf.Init(), TOxAnalysisObject::kInitError);
  // Exactly one message, so the failure must not be reported a second time on the way out of Init.
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u) << messages.Text(kError);
}

TEST(GroupFitPlaneDB, Offsets)
{
  TempDir dir("gfoff");
  ChamberDB db;
  // Pairs may share a line, since they are read as a stream of numbers. Wire 99 is beyond the 16
  // wires, and its value must be consumed along with it or the pair for wire 7 would be misread.
  // The pair "15 9" follows the end mark and must have no effect.
  db.Replace("0 3.0\n1 3.0\n5 1.5\n-1 0", "0 1.5 1 2.0\n99 3.0 7 0.25\n-1 0\n15 9", "[GF.mwdc.x1.offsets]");
  TestChamber gf;
  const PlaneRead r = InitWith(db, gf, dir);
  ASSERT_EQ(r.status, TOxAnalysisObject::kOK) << r.errors;
  const TOxMWDCPlane* x1 = gf.Plane(0);
  EXPECT_DOUBLE_EQ(x1->GetWire(0)->GetTOffset(), 1.5);
  EXPECT_DOUBLE_EQ(x1->GetWire(1)->GetTOffset(), 2.0);
  EXPECT_DOUBLE_EQ(x1->GetWire(7)->GetTOffset(), 0.25) << "the pair for wire 99 is ignored";
  EXPECT_DOUBLE_EQ(x1->GetWire(15)->GetTOffset(), 0) << "reading stops at a negative wire";
}

// Every Init re-reads a plane's sections; a failed re-read leaves a plane
// without wires that decodes nothing, and old hits are gone with the wires.
TEST(GroupFitPlaneDB, ReReadResetsEverything)
{
  TempDir dir("gfreread");
  ChamberDB good;
  TestChamber gf;
  ASSERT_EQ(InitWith(good, gf, dir).status, TOxAnalysisObject::kOK);
  RawEvent ev;
  // Slot 3 holds the reference channel and slot 5 the wires, so this is one reference time and one
  // signal. The reference does not count as a hit, which leaves a single one.
  ev.Hit(1, 3, 0, 120).Hit(1, 5, 4, 10);
  gf->Decode(ev.Load());
  ASSERT_EQ(gf.Plane(0)->GetNHits(), 1);

  ChamberDB bad;
  // Fails in the geometry section, so the plane is left after part of its sections has been read
  // again.
  bad.Replace("drift.v = 5e-05", "drift.v = fast", "[GF.mwdc.x1.geom]");
  EXPECT_EQ(InitWith(bad, gf, dir).status, TOxAnalysisObject::kFileError);
  TOxMWDCPlane* x1 = gf.Plane(0);
  EXPECT_EQ(x1->GetNWires(), 0);
  EXPECT_EQ(x1->GetNRefCh(), 0);
  EXPECT_EQ(x1->GetNHits(), 0);
  EXPECT_EQ(x1->GetHit(0), nullptr);
  // The event that gave a hit before now gives none: without wires Decode returns 0 and adds
  // nothing.
  EXPECT_EQ(x1->Decode(ev.Load()), 0);
  EXPECT_EQ(x1->GetNHits(), 0);

  ASSERT_EQ(InitWith(good, gf, dir).status, TOxAnalysisObject::kOK);
  // x1 was fetched before this Init and is still good, because the chamber keeps its plane objects
  // and refills them.
  EXPECT_EQ(x1->GetNWires(), 16);
  gf->Decode(ev.Load());
  // One hit and not two, so nothing from the first decoding has survived the two readings in
  // between.
  EXPECT_EQ(x1->GetNHits(), 1);
}
