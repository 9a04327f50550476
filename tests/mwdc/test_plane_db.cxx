// The group-fit chamber's database: the plane list, and each plane's
// detector map, key lines, converter choice and wire offsets.

#include "GroupFitFixture.h"

#include "GroupFitSection.h"
#include "TOxDetMap.h"
#include "TOxVDC2DTableTTDConv.h"
#include "TOxVDCFuncTTDConv.h"
#include "TOxVDCLinearTTDConv.h"
#include "TOxVDCWire.h"

#include "TMath.h"
#include "TSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace GroupFitTest;

namespace {

// A plane list of n planes (names p0, p1, ...), nothing else.
std::string PlaneList(int n, const std::string& header = "[GF.global]", bool done = true)
{
  // The line in front of the header belongs to no section, so the search has to step over it.
  std::string text = "# plane list\n" + header + "\n";
  for (int i = 0; i < n; ++i)
    text += "p" + std::to_string(i) + "\nplane " + std::to_string(i) + "\n";
  // Without the closing header the list runs to the end of the file, which the reader accepts as
  // long as the last name has its description.
  if (done)
    text += "[GF.global.done]\n";
  return text;
}

// Reads only the plane list (the planes are not initialised).
Int_t ReadPlaneList(TestChamber& gf)
{
  // ReadDatabase is called directly here and not through Init, so the prefix has to be made first.
  gf->MakePrefix();
  return gf->ReadDatabase(RunDate());
}

} // namespace

// Each row reads a list with a differently written header or a different length. Blanks and
// capitals in the header do not matter, but a tab after it makes the whole list unfindable.
TEST(GroupFitPlaneList, HeaderFormsAndNames)
{
  struct Case {
    const char* what;
    std::string text;
    // -1 marks a row whose header must not be found; otherwise this is the number of planes
    // expected.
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
    // The list written next replaces the chamber's db_GF.mwdc.dat, so Install has to come first;
    // the other way round the fixture's own list would be read.
    ChamberDB(FixturePath("db_GF.mwdc.dat")).Install(dir);
    dir.Write("db_GF.mwdc.dat", c.text);
    TestChamber gf;
    CaptureMessages messages;
    const Int_t status = ReadPlaneList(gf);
    if (c.planes < 0) {
      EXPECT_EQ(status, TOxAnalysisObject::kInitError) << c.what;
      EXPECT_NE(messages.Text(kError).find("Database entry [GF.global] not found!"),
                std::string::npos)
        << c.what << messages.Text(kError);
      continue;
    }
    EXPECT_EQ(status, TOxAnalysisObject::kOK) << c.what << messages.Text(kError);
    ASSERT_EQ(gf->GetNPlanes(), c.planes) << c.what;
    // Planes 0 and 1 can both be asked for because each row that gets this far lists at least two.
    EXPECT_STREQ(gf.Plane(0)->GetName(), "p0");
    EXPECT_STREQ(gf.Plane(1)->GetTitle(), "plane 1");
  }
}

TEST(GroupFitPlaneList, NamesAreCompressedAndDescriptionsLowerCased)
{
  TempDir dir("gflist");
  // The name " X 1 " loses its blanks and its capital and becomes "x1", while the description
  // keeps its blanks and loses its capitals. The two empty lines are taken as a name and a
  // description, which gives a second plane with an empty name.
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
  // One more than the twenty planes that the header test above reads without an error.
  dir.Write("db_GF.mwdc.dat", PlaneList(21));
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureMessages messages;
  EXPECT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kInitError);
  EXPECT_EQ(
    messages.Text(kError),
    "TOxMWDC::ReadDatabase[GF.mwdc]: More planes in database than permitted by MAX_PLANES!\n");
  // The planes read so far are kept after this error, the one over the limit included. That is why
  // a second reading fails too, unlike after the errors in ListErrors, which leave no planes.
  EXPECT_EQ(gf->GetNPlanes(), 21);
  messages.Clear();
  EXPECT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kInitError) << "stays unusable";
}

TEST(GroupFitPlaneList, NameWithoutDescription)
{
  TempDir dir("gflist");
  // The file stops right after the name u1, so the pair is incomplete; the error has to quote the
  // name.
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
  // A missing file is told apart from a bad one: kFileError here, kInitError where the file opens
  // but the list cannot be used.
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
  // The address is kept to show that the second Init goes on with the same plane objects. Pointers
  // to planes held by a caller therefore stay good across it.
  TOxMWDCPlane* first = gf.Plane(0);
  CaptureMessages messages;
  ASSERT_EQ(gf.Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(gf->GetNPlanes(), 2);
  EXPECT_EQ(gf.Plane(0), first);
  EXPECT_EQ(
    messages.Text(kWarning),
    "TOxMWDC::ReadDatabase[GF.mwdc]: Database has already be read in.  Using the planes we already have.\n"
    "TOxMWDC::ReadDatabase[GF.mwdc]: Hope you have the same configureation in the databases.\n");
  // One bit for each plane in the reconstruction, plane 0 in the lowest: x1 and u1 give 0x1 + 0x2
  // = 0x3. The second Init must neither lose nor shift them.
  EXPECT_EQ(gf->GetReconstructBits(), 0x3u);
}

//---------------------------------------------------------------------------
// Plane sections

namespace {

// What one Init returned and printed, held as plain strings so that a test can look at it after
// the captures have ended.
struct PlaneRead {
  TOxAnalysisObject::EStatus status;
  std::string log, errors;
};

// Initialises the chamber from db (plane x1 edited) and returns the result.
PlaneRead InitWith(const ChamberDB& db, TestChamber& gf, const TempDir& dir)
{
  // The files must be in place before Init, which reads the plane list and then the sections of
  // each plane.
  db.Install(dir);
  CaptureLog log;
  CaptureMessages messages;
  const auto status = gf.Init();
  return {status, log.Text(), messages.Text(kError)};
}

} // namespace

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
  // The file gives this angle in degrees, 90 for x1, and the plane holds it in radians.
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
  // Wire positions count up from the first wire in steps of the spacing: wire 3 lies at -0.04 +
  // 0.015 = -0.025.
  EXPECT_DOUBLE_EQ(x1->GetWire(3)->GetPos(), -0.04 + 3 * 0.005);
  // A wire points to its plane's converter and has none of its own, so a change of converter must
  // reach the wires as well.
  EXPECT_EQ(x1->GetWire(3)->GetTTDConv(), x1->GetTTDConv());
  EXPECT_DOUBLE_EQ(x1->GetWire(0)->GetTOffset(), 3.0);
  EXPECT_DOUBLE_EQ(x1->GetWire(5)->GetTOffset(), 1.5);
  EXPECT_DOUBLE_EQ(x1->GetWire(2)->GetTOffset(), 0) << "wires not listed get 0";
  EXPECT_STREQ(x1->GetTTDConv()->ClassName(), "TOxVDCLinearTTDConv");
  EXPECT_NE(r.log.find("x1 is using reference channels\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("u1 not using reference channels\n"), std::string::npos) << r.log;
  EXPECT_NE(
    r.log.find(
      "Using linear time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns\n"),
    std::string::npos)
    << r.log;
  // the reference channel is logical channel 0, the wires start at 1
  const TOxDetMap* map = x1->GetDetMap();
  ASSERT_EQ(map->GetSize(), 2u);
  EXPECT_EQ(map->GetModule(0)->first, 0u);
  EXPECT_EQ(map->GetModule(1)->first, 1u);
  // The last number of a wire line in the map is the index of its reference channel: the 0 in "1 5
  // 0 15 1877 0" means the first one. The reference line itself carries -1 there.
  EXPECT_EQ(map->GetModule(1)->refindex, 0);
  // the u plane's module 31..16 becomes sixteen single channels, 31 first
  const TOxDetMap* umap = gf.Plane(1)->GetDetMap();
  ASSERT_EQ(umap->GetSize(), 16u);
  // Channel numbers fall while logical numbers rise: i = 0 is channel 31 and i = 15 is channel 16.
  // Each module has lo equal to hi, so the order of the wires lies in the order of the modules.
  for (UInt_t i = 0; i < 16; ++i) {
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

TEST(GroupFitPlaneDB, KeyLines)
{
  // Given to Replace as the place to edit from, so that x1's lines change and not lines of the
  // same text elsewhere in the file.
  const std::string geom = "[GF.mwdc.x1.geom]";
  const char* const linearLog =
    "Using linear time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns\n";
  // One edit of x1's sections and its outcome. An empty log text is not checked; an empty error
  // text together with kOK means that no error at all may appear. The check function runs after a
  // successful Init, and rows that expect a failure pass none.
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    TOxAnalysisObject::EStatus status;
    const char* log;   // expected log piece, or ""
    const char* error; // expected error piece, or ""
    std::function<void(const TOxMWDCPlane&)> check;
  };
  auto none = [](const TOxMWDCPlane&) {};
  const std::vector<Case> cases = {
    {"c1 without c2",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 100", geom); },
     TOxAnalysisObject::kOK,
     "Using function time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns\n", "",
     [](const TOxMWDCPlane& p) {
       // The presence of drift.c1 chooses the function converter. Without drift.c2 the other two
       // constants stay 0, and the line that was looked at in the search for drift.c2 has to be
       // offered again to the next key, which is geo.maxx here.
       EXPECT_STREQ(p.GetTTDConv()->ClassName(), "TOxVDCFuncTTDConv");
       EXPECT_EQ(p.GetDriftC1(), 100);
       EXPECT_EQ(p.GetDriftC2(), 0);
       EXPECT_EQ(p.GetDriftC3(), 0);
       EXPECT_DOUBLE_EQ(p.GetActAreaMaxX(), 0.1) << "geo.maxx read on the next line";
     }},
    {"c1 and a table that does not open",
     [&](ChamberDB& db) {
       // A table that does not open is passed over without an error, and the constants given by
       // drift.c1 decide the converter. The log line then also names c1, unlike in the row before.
       db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 100", geom)
         .Replace("reconstructwith = 1", "reconstructwith = 1\nconv.tablename = no_such_table.dat",
                  geom);
     },
     TOxAnalysisObject::kOK,
     "Using function time-distance conversion for plane x1 with drift velocity of 5e-05 m/ns and c1 100\n",
     "", none},
    {"c1, c2 and c3",
     [&](ChamberDB& db) {
       // With drift.c2 present, drift.c3 becomes a required key; the row after this one leaves it
       // out and gets a file error.
       db.Replace("drift.v = 5e-05",
                  "drift.v = 5e-05\ndrift.c1 = 0.003\ndrift.c2 = 1e-7\ndrift.c3 = 4", geom);
     },
     TOxAnalysisObject::kOK, "", "",
     [](const TOxMWDCPlane& p) {
       EXPECT_EQ(p.GetDriftC2(), 1e-7);
       EXPECT_EQ(p.GetDriftC3(), 4);
       // the converter holds them: dt = 44 - 4
       const double dt = 40;
       // Worked through: 5e-5 * 40 = 0.002 and 1e-7 * 1600 = 0.00016, together 0.00216. Divided by
       // 0.003 this is 0.72, whose tanh is about 0.617, so the distance is about 0.00185. The cast
       // is needed because the check gets a const plane and the conversion is not a const method.
       EXPECT_NEAR(const_cast<TOxMWDCPlane&>(p).ConvertDriftTimeToDistance(44, 0),
                   0.003 * std::tanh((5e-5 * dt + 1e-7 * dt * dt) / 0.003), 1e-15);
     }},
    {"c2 without c3",
     [&](ChamberDB& db) {
       db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 0.003\ndrift.c2 = 1e-7", geom);
     },
     TOxAnalysisObject::kFileError, "", "Database file corrupted", none},
    {"reconstructwith = 0",
     [&](ChamberDB& db) { db.Replace("reconstructwith = 1", "reconstructwith = 0", geom); },
     TOxAnalysisObject::kOK, linearLog, "",
     [](const TOxMWDCPlane& p) { EXPECT_FALSE(p.IsInReconstruction()); }},
    {"no reconstructwith line: used, and the table line after it still read",
     [&](ChamberDB& db) { db.Replace("reconstructwith = 1", "conv.tablename = TABLE", geom); },
     TOxAnalysisObject::kOK, "Found 2D time-distance conversion table ", "",
     [](const TOxMWDCPlane& p) {
       // A plane takes part in the reconstruction unless its section says otherwise.
       EXPECT_TRUE(p.IsInReconstruction());
       EXPECT_STREQ(p.GetTTDConv()->ClassName(), "TOxVDC2DTableTTDConv");
       // The first number of TABLE, 0.5, replaces the 5e-05 of the drift.v line.
       EXPECT_DOUBLE_EQ(p.GetDriftVel(), 0.5) << "the table's velocity";
     }},
    {"a table that does not load falls back",
     [&](ChamberDB& db) {
       // This table opens but its grid is 2 by 2. The error is reported, yet Init succeeds with
       // the linear converter; a bad table costs the table and not the plane.
       db.Replace("reconstructwith = 1", "reconstructwith = 1\nconv.tablename = BADTABLE", geom);
     },
     TOxAnalysisObject::kOK, linearLog, "the grid needs at least 3 on each axis",
     [](const TOxMWDCPlane& p) {
       EXPECT_STREQ(p.GetTTDConv()->ClassName(), "TOxVDCLinearTTDConv");
     }},
    {"tolerated corrections",
     [&](ChamberDB& db) {
       // The angle is given in degrees: 30 becomes pi/6. The y correction is left out altogether
       // and stays at 0, without a report.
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
    {"no number", [&](ChamberDB& db) { db.Replace("plane.z = 0.1", "plane.z = near", geom); },
     TOxAnalysisObject::kFileError, "", "no number after \"plane.z = \"", none},
    {"a required key left out", [&](ChamberDB& db) { db.Replace("geo.minph = -0.5", "", geom); },
     TOxAnalysisObject::kFileError, "", "expected \"geo.minph = \"", none},
    {"drift.c1 = 0",
     [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = 0", geom); },
     TOxAnalysisObject::kInitError, "", "drift.c1 = 0", none},
    {"tdc.res = 0", [&](ChamberDB& db) { db.Replace("tdc.res = 0.5", "tdc.res = 0", geom); },
     TOxAnalysisObject::kInitError, "", "tdc.res = 0", none},
    {"drift.v = 0", [&](ChamberDB& db) { db.Replace("drift.v = 5e-05", "drift.v = 0", geom); },
     TOxAnalysisObject::kInitError, "", "drift.v = 0", none},
    {"no geometry section", [&](ChamberDB& db) { db.Replace(geom, "[GF.mwdc.x1.geometry]"); },
     TOxAnalysisObject::kInitError, "", "Database entry \"[gf.mwdc.x1.geom]\" not found!", none},
    {"no offsets section",
     [&](ChamberDB& db) { db.Replace("[GF.mwdc.x1.offsets]", "[GF.mwdc.x1.offset]"); },
     TOxAnalysisObject::kInitError, "", "Database entry \"[gf.mwdc.x1.offsets]\" not found!", none},
    {"no detector map",
     [&](ChamberDB& db) { db.Replace("[GF.mwdc.x1.cratemap]", "[GF.mwdc.x1.map]"); },
     TOxAnalysisObject::kInitError, "", "Database entry \"[GF.mwdc.x1.cratemap]\" not found!",
     none},
  };
  for (const Case& c : cases) {
    TempDir dir("gfplane");
    // The first line holds the velocity and the size of the grid, 3 by 3. BADTABLE differs in
    // being 2 by 2, one short of the minimum on each axis.
    dir.Write("TABLE", "0.5 3 3\n0 1 2\n0 0 2 4\n1 0 2 4\n2 0 2 4\n");
    dir.Write("BADTABLE", "0.5 2 2\n0 1\n0 0 2\n1 0 2\n");
    ChamberDB db;
    c.edit(db);
    TestChamber gf;
    const TString cwd = gSystem->WorkingDirectory();
    // The working directory belongs to the whole process. It is put back before the first
    // expectation, so later rows and tests do not start from a temporary directory.
    gSystem->ChangeDirectory(dir.Path().c_str()); // table names are relative to it
    const PlaneRead r = InitWith(db, gf, dir);
    gSystem->ChangeDirectory(cwd);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.errors;
    if (*c.log) {
      EXPECT_NE(r.log.find(c.log), std::string::npos) << c.what << "\n" << r.log;
    }
    // An expected error may come with a successful Init, as in the row of the bad table, so the
    // text is looked for whatever the status is.
    if (*c.error) {
      EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.what << "\n" << r.errors;
    } else if (c.status == TOxAnalysisObject::kOK) {
      EXPECT_EQ(r.errors, "") << c.what;
    }
    if (r.status == TOxAnalysisObject::kOK)
      c.check(*gf.Plane(0));
  }
}

TEST(GroupFitPlaneDB, EndOfFileWithinTheKeys)
{
  TempDir dir("gfplane");
  ChamberDB db;
  const std::string text = db.Text();
  // The cut falls at the start of a key's line, so the last line left is complete and the reader
  // meets the end of the file where it wants the next key.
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

TEST(GroupFitPlaneDB, MapBlocks)
{
  const std::string map = "[GF.mwdc.x1.cratemap]";
  // Each edit spoils one line of x1's map. A map line needs six numbers, and the line that ends a
  // block is no exception: "-1" alone is an error and does not end anything. A reference line must
  // name a single channel, so 0 to 1 is refused.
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
    {"reference line of two channels",
     [&](ChamberDB& db) { db.Replace("1 3 0 0 1877 -1", "1 3 0 1 1877 -1", map); }, "lo = hi"},
    {"crate out of range",
     [&](ChamberDB& db) { db.Replace("1 5 0 15 1877 0", "40 5 0 15 1877 0", map); }, "refused"},
  };
  for (const Case& c : cases) {
    TempDir dir("gfmap");
    ChamberDB db;
    c.edit(db);
    TestChamber gf;
    const PlaneRead r = InitWith(db, gf, dir);
    EXPECT_EQ(r.status, TOxAnalysisObject::kInitError) << c.what;
    EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.what << "\n" << r.errors;
    // The map fails before or while wires are being set up; either way the plane must end with
    // none.
    EXPECT_EQ(gf.Plane(0)->GetNWires(), 0) << c.what;
  }
  // the file ends inside a block: one error
  TempDir dir("gfmap");
  // The first block, with the reference channel, is closed by its -1 line; the second, with the
  // wires, is not.
  dir.Write(
    "db_GF.mwdc.dat",
    "[GF.global]\nx1\nx\n[GF.global.done]\n[GF.mwdc.x1.cratemap]\n1 3 0 0 1877 -1\n-1 0 0 0 0 0\n1 5 0 15 1877 0\n");
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  CaptureLog log;
  CaptureMessages messages;
  EXPECT_EQ(gf.Init(), TOxAnalysisObject::kInitError);
  // The end of the file inside a block must be reported once, not once more by each step that then
  // finds its data incomplete.
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u) << messages.Text(kError);
}

TEST(GroupFitPlaneDB, Offsets)
{
  TempDir dir("gfoff");
  ChamberDB db;
  // Pairs are read number by number, so two on one line are as good as one on each. Wire 99 does
  // not exist in a plane of 16 and its pair is skipped without losing the pair after it. The -1
  // ends the list, so "15 9" is not read.
  db.Replace("0 3.0\n1 3.0\n5 1.5\n-1 0", "0 1.5 1 2.0\n99 3.0 7 0.25\n-1 0\n15 9",
             "[GF.mwdc.x1.offsets]");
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
  // The first hit is on the reference channel (crate 1, slot 3, channel 0), the second on channel
  // 4 of the wire module in slot 5. The reference signal does not count as a wire hit, so the
  // plane reports one.
  ev.Hit(1, 3, 0, 120).Hit(1, 5, 4, 10);
  gf->Decode(ev.Load());
  ASSERT_EQ(gf.Plane(0)->GetNHits(), 1);

  ChamberDB bad;
  // Text where a number belongs makes the reading fail in the geometry section, after the plane
  // had been fully set up by the first Init.
  bad.Replace("drift.v = 5e-05", "drift.v = fast", "[GF.mwdc.x1.geom]");
  EXPECT_EQ(InitWith(bad, gf, dir).status, TOxAnalysisObject::kFileError);
  TOxMWDCPlane* x1 = gf.Plane(0);
  EXPECT_EQ(x1->GetNWires(), 0);
  EXPECT_EQ(x1->GetNRefCh(), 0);
  EXPECT_EQ(x1->GetNHits(), 0);
  // Asking for a hit that is gone gives a null pointer and not an object left over from the last
  // event.
  EXPECT_EQ(x1->GetHit(0), nullptr);
  // Decoding a plane without wires has to be harmless: it returns 0 and adds no hits, although the
  // event still holds data for its channels.
  EXPECT_EQ(x1->Decode(ev.Load()), 0);
  EXPECT_EQ(x1->GetNHits(), 0);

  // Mending the file is enough to recover. The pointer x1 from before the failed reading is still
  // good, as Init works on the existing planes.
  ASSERT_EQ(InitWith(good, gf, dir).status, TOxAnalysisObject::kOK);
  EXPECT_EQ(x1->GetNWires(), 16);
  gf->Decode(ev.Load());
  EXPECT_EQ(x1->GetNHits(), 1);
}

//---------------------------------------------------------------------------
// Tolerated keys, the end of the file, impossible values

namespace {

// Number (from 1) of the first line of text equal to line after the line
// `after`, counted independently of the reader.
int LineOf(const std::string& text, const std::string& line, const std::string& after = "")
{
  // The search text includes the line ends on both sides, so that a part of a longer line does not
  // match. The match starts at the line end before the wanted line; hence the 2 below: one for
  // counting from 1 and one for that line end. In "a\nb\n" line b is matched at index 1, with no
  // line end before it, which gives 2. A text's very first line cannot be found this way.
  const size_t from = after.empty() ? 0 : text.find(after + "\n");
  const size_t at = text.find("\n" + line + "\n", from);
  EXPECT_NE(at, std::string::npos) << line;
  return 2 + int(std::count(text.begin(), text.begin() + at, '\n'));
}

std::string At(int line, const TempDir& dir)
{
  // The wording with which the errors name a place in the database, kept here once for the tests
  // that compare it.
  return "line " + std::to_string(line) + " of " + (dir / "db_GF.mwdc.dat");
}

} // namespace

// Every line between the last required key and the next section header is
// matched against the tolerated keys not yet read; a line that is none of
// them is reported and hides nothing after it.
TEST(GroupFitPlaneDB, ToleratedKeysInAnyOrder)
{
  const std::string geom = "[GF.mwdc.x1.geom]";
  // These two keys are put last in most rows. Both take a value that differs from the default, so
  // each shows in the plane if the odd line before it had stopped the reading.
  const std::string tail = "reconstructwith = 0\nconv.tablename = TABLE";
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    // A null pointer and an empty string differ: null means that nothing is reported, while ""
    // means that a blank line is reported, quoted as empty text.
    const char* stepped; // the line reported and stepped over, or ""
    double xcorr;
  };
  const std::vector<Case> cases = {
    {"a misspelt key",
     [&](ChamberDB& db) {
       db.Replace("geo.xcorr = 0", "geo.xcor = 0.002", geom)
         .Replace("reconstructwith = 1", tail, geom);
     },
     "geo.xcor = 0.002", 0},
    {"a blank line",
     [&](ChamberDB& db) {
       // The new text starts with a line end, which puts an empty line in front of the key. The
       // empty line is reported, and the key after it is read all the same.
       db.Replace("geo.xcorr = 0", "\ngeo.xcorr = 0.002", geom)
         .Replace("reconstructwith = 1", tail, geom);
     },
     "", 0.002},
    {"a comment line",
     [&](ChamberDB& db) {
       // Among these keys a line starting with # has no special standing and is reported like a
       // misspelt key.
       db.Replace("geo.ycorr = 0", "# no y correction", geom)
         .Replace("reconstructwith = 1", tail, geom);
     },
     "# no y correction", 0},
    {"a key twice: the first counts",
     [&](ChamberDB& db) {
       // Once read, a key is no longer looked for, so its second line matches nothing and is
       // reported. The plane keeps 0.002 and not 0.005.
       db.Replace("geo.xcorr = 0", "geo.xcorr = 0.002", geom)
         .Replace("reconstructwith = 1", "geo.xcorr = 0.005\n" + tail, geom);
     },
     "geo.xcorr = 0.005", 0.002},
    {"the keys in another order",
     [&](ChamberDB& db) {
       // The correction now comes after the table name, with nothing to report: the order of these
       // keys is free, unlike that of the required ones before them.
       db.Replace("geo.xcorr = 0", tail, geom)
         .Replace("reconstructwith = 1", "geo.xcorr = 0.002", geom);
     },
     nullptr, 0.002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("gftol");
    dir.Write("TABLE", "0.5 3 3\n0 1 2\n0 0 2 4\n1 0 2 4\n2 0 2 4\n");
    ChamberDB db;
    c.edit(db);
    TestChamber gf;
    const TString cwd = gSystem->WorkingDirectory();
    gSystem->ChangeDirectory(dir.Path().c_str());
    const PlaneRead r = InitWith(db, gf, dir);
    gSystem->ChangeDirectory(cwd);
    ASSERT_EQ(r.status, TOxAnalysisObject::kOK) << r.errors;
    const TOxMWDCPlane* x1 = gf.Plane(0);
    EXPECT_FALSE(x1->IsInReconstruction()) << "reconstructwith = 0 read";
    EXPECT_STREQ(x1->GetTTDConv()->ClassName(), "TOxVDC2DTableTTDConv") << "conv.tablename read";
    EXPECT_DOUBLE_EQ(x1->GetXCorr(), c.xcorr);
    // Plane 0 is switched off and plane 1 is not, which leaves the second bit alone.
    EXPECT_EQ(gf->GetReconstructBits(), 0x2u);
    if (!c.stepped) {
      EXPECT_EQ(r.errors, "");
      continue;
    }
    const int line = *c.stepped ? LineOf(db.Text(), c.stepped, geom) : LineOf(db.Text(), "", geom);
    // Exactly one message: the odd line is reported once, and not again for each key it was
    // compared with.
    ASSERT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_NE(
      r.errors.find("Database file corrupted (" + At(line, dir) + " reads \"" + c.stepped + "\""),
      std::string::npos)
      << r.errors;
  }
}

TEST(GroupFitPlaneDB, ToleratedKeysLeftOutOrEmpty)
{
  const std::string geom = "[GF.mwdc.x1.geom]";
  {
    SCOPED_TRACE("no tolerated key: defaults, without a word");
    TempDir dir("gftol");
    ChamberDB db;
    // Replacing by an empty text has to remove the whole line. An empty line left behind would be
    // reported, as the test above shows, and no report is allowed here.
    for (const char* key : {"geo.xcorr = 0", "geo.ycorr = 0", "geo.thetacorr = 0",
                            "geo.phicorr = 0", "reconstructwith = 1"})
      db.Replace(key, "", geom);
    TestChamber gf;
    CaptureMessages warnings;
    const PlaneRead r = InitWith(db, gf, dir);
    ASSERT_EQ(r.status, TOxAnalysisObject::kOK) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(warnings.All().size(), 0u);
    EXPECT_TRUE(gf.Plane(0)->IsInReconstruction());
    EXPECT_DOUBLE_EQ(gf.Plane(0)->GetXCorr(), 0);
    // Looking for optional keys goes on until a section header turns up. That header must still be
    // there for the search that follows, or the offsets would be lost.
    EXPECT_DOUBLE_EQ(gf.Plane(0)->GetWire(0)->GetTOffset(), 3.0)
      << "the offsets header that follows is found";
  }
  {
    SCOPED_TRACE("a table line without a name");
    TempDir dir("gftol");
    ChamberDB db;
    // The key is there with nothing after it. This is reported with its line, but it does not fail
    // the plane, which falls back to the linear converter.
    db.Replace("reconstructwith = 1", "conv.tablename = \nreconstructwith = 0", geom);
    TestChamber gf;
    const PlaneRead r = InitWith(db, gf, dir);
    ASSERT_EQ(r.status, TOxAnalysisObject::kOK) << r.errors;
    EXPECT_NE(r.errors.find("Couldn't find parameter conv.tablename = "), std::string::npos)
      << r.errors;
    EXPECT_NE(r.errors.find(At(LineOf(db.Text(), "conv.tablename = ", geom), dir)),
              std::string::npos)
      << r.errors;
    EXPECT_STREQ(gf.Plane(0)->GetTTDConv()->ClassName(), "TOxVDCLinearTTDConv");
    EXPECT_FALSE(gf.Plane(0)->IsInReconstruction()) << "the line after it is still read";
  }
}

// The end of the file met by one reading is no state of the plane: a
// script's later calls, on this or another file, read their lines.
TEST(GroupFitPlaneDB, EndOfFileBelongsToOneReading)
{
  TempDir dir("gfeof");
  ChamberDB db;
  dir.Write("db_GF.mwdc.dat", db.Text().substr(0, db.Text().find("geo.maxy = 0.1")));
  OxDB::SetDBDir(dir.Path().c_str());
  TestChamber gf;
  {
    CaptureLog log;
    CaptureMessages messages;
    ASSERT_EQ(gf.Init(), TOxAnalysisObject::kFileError);
    ASSERT_NE(messages.Text(kError).find("Unexpected end of database file"), std::string::npos);
  }
  TOxMWDCPlane* x1 = gf.Plane(0);
  // Writes a file and opens it for reading; the pointer closes it at the end of the test. Both
  // files are open at once later on, so a state kept by the plane instead of by the file would
  // show.
  auto open = [&](const std::string& name, const std::string& text) {
    return std::unique_ptr<FILE, int (*)(FILE*)>(std::fopen(dir.Write(name, text).c_str(), "r"),
                                                 &std::fclose);
  };
  auto keys = open("keys.dat", "plane.z = 0.25\ndrift.c1 = 7\nconv.tablename = grid.dat\n");
  double value = 0;
  // The calls read on from where the file stands, so the keys must be asked for in the order of
  // their lines. A return value of 0 means that the value was read.
  EXPECT_EQ(x1->GetParameter(keys.get(), "plane.z = ", &value), 0);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(x1->GetOptionalParameter(keys.get(), "drift.c1 = ", &value), 0);
  EXPECT_EQ(value, 7);
  // Room for the longest line the reader accepts and the terminating zero; the text after a key
  // cannot be longer than that.
  char name[GroupFitDB::kMaxLineLength + 1] = "";
  EXPECT_EQ(x1->GetParameter(keys.get(), "conv.tablename = ", name), 0);
  EXPECT_STREQ(name, "grid.dat");
  // the end of a script's own file, then another file
  CaptureMessages messages;
  // The three lines of the file have been used up, so this call meets its end; 3 is the return
  // value for that.
  EXPECT_EQ(x1->GetParameter(keys.get(), "geo.maxx = ", &value), 3);
  EXPECT_NE(messages.Text(kError).find("Unexpected end of database file"), std::string::npos);
  auto more = open("more.dat", "geo.maxx = 0.5\n");
  // The end met in keys.dat must not be held against another file, even though the plane object is
  // the same.
  EXPECT_EQ(x1->GetParameter(more.get(), "geo.maxx = ", &value), 0);
  EXPECT_EQ(value, 0.5);
}

// Values no computation can work with are refused at Init, naming the key,
// its line and the file; the offsets and the map bounds likewise.
TEST(GroupFitPlaneDB, ImpossibleValues)
{
  const std::string geom = "[GF.mwdc.x1.geom]", map = "[GF.mwdc.x1.cratemap]",
                    offsets = "[GF.mwdc.x1.offsets]";
  // An edit and the message it must cause. Where the new text has several lines, the last of them
  // is the one the message has to name.
  struct Case {
    const char* what;
    std::string line, by, after; // the edit: line after header `after` replaced by `by`
    std::string error;           // expected in the errors, with "@" standing for the line and file
  };
  // The map rows of 10^8 channels run from 0 to 99999999 in both directions, and the message gives
  // the bounds in the order of the file. Reference index 1 fails because a plane with one
  // reference channel has just index 0. In the last row 1e39 is above the largest float, about
  // 3.4e38, and so turns into inf; its pair is split over two lines, and the line of the offset is
  // named, not that of the wire number.
  const std::vector<Case> cases = {
    {"plane.z not a number", "plane.z = 0.1", "plane.z = nan", geom, "plane.z = nan (@) refused"},
    {"plane.z infinite", "plane.z = 0.1", "plane.z = inf", geom, "plane.z = inf (@) refused"},
    {"wire.1xp not a number", "wire.1xp = -0.04", "wire.1xp = nan", geom,
     "wire.1xp = nan (@) refused"},
    {"wire.spacing infinite", "wire.spacing = 0.005", "wire.spacing = inf", geom,
     "wire.spacing = inf (@) refused"},
    {"wire.spacing 0", "wire.spacing = 0.005", "wire.spacing = 0", geom,
     "wire.spacing = 0 (@) refused"},
    {"wire.spacing negative", "wire.spacing = 0.005", "wire.spacing = -0.005", geom,
     "wire.spacing = -0.005 (@) refused"},
    {"wire.angle not a number", "wire.angle = 90", "wire.angle = nan", geom,
     "wire.angle = nan (@) refused"},
    {"tdc.res not a number", "tdc.res = 0.5", "tdc.res = nan", geom, "tdc.res = nan (@) refused"},
    {"xp.res 0", "xp.res = 0.0002", "xp.res = 0", geom, "xp.res = 0 (@) refused"},
    {"drift.v infinite", "drift.v = 5e-05", "drift.v = inf", geom, "drift.v = inf (@) refused"},
    {"drift.min not a number", "drift.min = -10", "drift.min = nan", geom,
     "drift.min = nan (@) refused"},
    {"drift.c1 not a number", "drift.v = 5e-05", "drift.v = 5e-05\ndrift.c1 = nan", geom,
     "drift.c1 = nan (@) refused"},
    {"geo.maxx not a number", "geo.maxx = 0.1", "geo.maxx = nan", geom,
     "geo.maxx = nan (@) refused"},
    {"geo.xcorr not a number", "geo.xcorr = 0", "geo.xcorr = nan", geom,
     "geo.xcorr = nan (@) refused"},
    {"a module line of 10^8 channels", "1 5 0 15 1877 0", "3 1 0 99999999 1877 0", map,
     "Detector map @: channels 0 to 99999999"},
    {"a reversed module line of 10^8 channels", "1 5 0 15 1877 0", "3 1 99999999 0 1877 0", map,
     "Detector map @: channels 99999999 to 0"},
    {"a reference index without its channel", "1 5 0 15 1877 0", "1 5 0 15 1877 1", map,
     "Detector map @: reference index 1 names no reference channel (the plane has 1)"},
    {"an offset not a number", "5 1.5", "5 nan", offsets, "Wire offset nan of wire 5 (@) refused"},
    {"an offset beyond single precision", "1 3.0", "1 3.0 4\n  1e39", offsets,
     "Wire offset inf of wire 4 (@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("gfbad");
    ChamberDB db;
    db.Replace(c.line, c.by, c.after);
    // Without a line end in the text rfind gives npos, and npos + 1 wraps round to 0, so the whole
    // text is taken. For "1 3.0 4\n  1e39" the result is "  1e39" with its blanks, which LineOf
    // needs to match the full line.
    const std::string last = c.by.substr(c.by.rfind('\n') + 1);
    std::string error = c.error;
    // The line number is counted in the edited text, since an edit that adds a line moves those
    // after it.
    error.replace(error.find('@'), 1, At(LineOf(db.Text(), last, c.after), dir));
    TestChamber gf;
    const PlaneRead r = InitWith(db, gf, dir);
    // These values can be read as numbers but not used, which gives kInitError; a missing number
    // gives kFileError, as in KeyLines.
    EXPECT_EQ(r.status, TOxAnalysisObject::kInitError);
    EXPECT_NE(r.errors.find(error), std::string::npos) << "expected: " << error << "\n" << r.errors;
    EXPECT_EQ(gf.Plane(0)->GetNWires(), 0);
  }
}

TEST(GroupFitPlaneDB, ImpossibleValuesThatAreNot)
{
  const std::string geom = "[GF.mwdc.x1.geom]";
  struct Case {
    const char* what;
    std::function<void(ChamberDB&)> edit;
    TOxAnalysisObject::EStatus status;
    // A function and not a text, because the line numbers and the path are known only after the
    // edit, inside the loop.
    std::function<std::string(const ChamberDB&, const TempDir&)> error; // expected, or ""
  };
  auto none = [](const ChamberDB&, const TempDir&) { return std::string(); };
  const std::vector<Case> cases = {
    {"drift.min above drift.max",
     [&](ChamberDB& db) { db.Replace("drift.min = -10", "drift.min = 30", geom); },
     TOxAnalysisObject::kInitError,
     [&](const ChamberDB& db, const TempDir& dir) {
       // Both lines are named, as either of the two may be the wrong one. Equal limits are
       // allowed, as the next row shows: 20 and 20 pass, 30 and 20 do not.
       return "drift.min = 30 (line " + std::to_string(LineOf(db.Text(), "drift.min = 30", geom)) +
              ") is above drift.max = 20 (line " +
              std::to_string(LineOf(db.Text(), "drift.max = 20", geom)) + ") of " +
              (dir / "db_GF.mwdc.dat");
     }},
    {"drift.min = drift.max",
     [&](ChamberDB& db) { db.Replace("drift.min = -10", "drift.min = 20", geom); },
     TOxAnalysisObject::kOK, none},
    {"an infinite limit means none",
     [&](ChamberDB& db) { db.Replace("geo.maxth = 0.5", "geo.maxth = inf", geom); },
     TOxAnalysisObject::kOK, none},
    {"drift.v = 0 with a drift table: the table's velocity",
     [&](ChamberDB& db) {
       // drift.v is read before the table's name, so a value of 0 cannot be refused on the spot;
       // it has to wait until it is known whether a table supplies the velocity.
       db.Replace("drift.v = 5e-05", "drift.v = 0", geom)
         .Replace("reconstructwith = 1", "reconstructwith = 1\nconv.tablename = TABLE", geom);
     },
     TOxAnalysisObject::kOK, none},
    {"drift.v = 0 with a table that does not open",
     [&](ChamberDB& db) {
       // The same zero with a table that cannot be opened: nothing replaces it, so Init is
       // refused, and the message points back to the drift.v line.
       db.Replace("drift.v = 5e-05", "drift.v = 0", geom)
         .Replace("reconstructwith = 1", "reconstructwith = 1\nconv.tablename = NOTABLE", geom);
     },
     TOxAnalysisObject::kInitError,
     [&](const ChamberDB& db, const TempDir& dir) {
       return "drift.v = 0 (" + At(LineOf(db.Text(), "drift.v = 0", geom), dir) +
              ") refused: no drift table supplies a velocity";
     }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("gfbad");
    dir.Write("TABLE", "0.5 3 3\n0 1 2\n0 0 2 4\n1 0 2 4\n2 0 2 4\n");
    ChamberDB db;
    c.edit(db);
    TestChamber gf;
    const TString cwd = gSystem->WorkingDirectory();
    gSystem->ChangeDirectory(dir.Path().c_str());
    const PlaneRead r = InitWith(db, gf, dir);
    gSystem->ChangeDirectory(cwd);
    EXPECT_EQ(r.status, c.status) << r.errors;
    const std::string error = c.error(db, dir);
    if (!error.empty()) {
      EXPECT_NE(r.errors.find(error), std::string::npos) << "expected: " << error << "\n"
                                                         << r.errors;
    } else {
      // Rows that are allowed must pass without any error, not just with a good status.
      EXPECT_EQ(r.errors, "");
    }
  }
}

// Every plane of the sample database initialises with the values its
// sections give, read here line by line on their own.
TEST(GroupFitPlaneDB, SampleDatabasePlanes)
{
  const std::string sample = SourceDir() + "/db/sample";
  const std::string text = FileText(sample + "/db_GF.mwdc.dat");
  ASSERT_FALSE(text.empty());
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // Gives the first line after the header. The header has to match the whole line exactly, which
  // is stricter than the reader under test. A missing header fails the test and gives the end of
  // the lines.
  auto section = [&](const std::string& header) {
    const auto at = std::find(lines.begin(), lines.end(), header);
    EXPECT_NE(at, lines.end()) << header;
    return at == lines.end() ? lines.end() : at + 1;
  };
  std::vector<std::string> names;
  // Two lines belong to a plane, its name and its description, hence the steps of two.
  for (auto it = section("[GF.global]"); it != lines.end() && *it != "[GF.global.done]"; it += 2)
    names.push_back(*it);
  ASSERT_EQ(names.size(), 14u);

  OxDB::SetDBDir(sample.c_str());
  TestChamber gf;
  const TString cwd = gSystem->WorkingDirectory();
  gSystem->ChangeDirectory(SourceDir().c_str()); // the drift table's name is relative to it
  CaptureLog log;
  CaptureMessages messages;
  const auto status = gf.Init();
  gSystem->ChangeDirectory(cwd);
  ASSERT_EQ(status, TOxAnalysisObject::kOK) << messages.Text(kError);
  EXPECT_EQ(messages.Text(kError), "");
  EXPECT_EQ(messages.Text(kWarning), "");
  ASSERT_EQ(gf->GetNPlanes(), 14);
  // Fourteen planes, all in the reconstruction: the lowest fourteen bits are set, 2^14 - 1 =
  // 0x3fff.
  EXPECT_EQ(gf->GetReconstructBits(), 0x3fffu);
  for (int p = 0; p < 14; ++p) {
    const TOxMWDCPlane* plane = gf.Plane(p);
    const std::string prefix = "[GF.mwdc." + names[p];
    SCOPED_TRACE(names[p]);
    ASSERT_EQ(plane->GetName(), names[p]);
    // the wire block: channels counted from its lines
    int block = 0, wires = 0, refs = 0;
    // The map is two blocks, each ended by a line with -1 for the crate: reference channels first,
    // then wires. Four of the six numbers are enough here, and the end lines have them too.
    for (auto it = section(prefix + ".cratemap]"); block < 2; ++it) {
      int crate, slot, lo, hi;
      ASSERT_EQ(std::sscanf(it->c_str(), "%d%d%d%d", &crate, &slot, &lo, &hi), 4);
      if (crate == -1) {
        ++block;
        continue;
      }
      (block == 0 ? refs : wires) += std::abs(hi - lo) + 1;
    }
    EXPECT_EQ(plane->GetNRefCh(), refs);
    EXPECT_EQ(plane->GetNWires(), wires);
    std::map<std::string, std::string> keys;
    // Lines up to the next section header are split at " = ", so a line without it stops the test
    // for this plane. A key listed twice would keep its last value here, whereas the plane keeps
    // the first of a tolerated key.
    for (auto it = section(prefix + ".geom]"); it != lines.end() && (*it)[0] != '['; ++it) {
      const size_t eq = it->find(" = ");
      ASSERT_NE(eq, std::string::npos) << *it;
      keys[it->substr(0, eq)] = it->substr(eq + 3);
    }
    // at() throws for a key the section lacks. The sample must therefore give each key asked for
    // below, the tolerated corrections and reconstructwith included.
    auto number = [&](const char* key) { return std::strtod(keys.at(key).c_str(), nullptr); };
    // Values taken over as they stand are compared exactly. The angles are turned from degrees
    // into radians, where the order of the operations may change the last digit, so they get a
    // comparison with a small tolerance.
    EXPECT_EQ(plane->GetZ(), number("plane.z"));
    EXPECT_EQ(plane->GetWBeg(), number("wire.1xp"));
    EXPECT_EQ(plane->GetWSpac(), number("wire.spacing"));
    EXPECT_DOUBLE_EQ(plane->GetWAngle(), number("wire.angle") * TMath::Pi() / 180);
    EXPECT_EQ(plane->GetTDCRes(), number("tdc.res"));
    EXPECT_EQ(plane->GetPosRes(), number("xp.res"));
    EXPECT_EQ(plane->GetMinTime(), number("drift.min"));
    EXPECT_EQ(plane->GetMaxTime(), number("drift.max"));
    EXPECT_EQ(plane->GetDriftVel(), number("drift.v")) << "the table's velocity is the same";
    EXPECT_EQ(plane->GetActAreaMaxX(), number("geo.maxx"));
    EXPECT_EQ(plane->GetActAreaMinX(), number("geo.minx"));
    EXPECT_EQ(plane->GetActAreaMaxY(), number("geo.maxy"));
    EXPECT_EQ(plane->GetActAreaMinY(), number("geo.miny"));
    EXPECT_EQ(plane->GetActAreaMinTH(), number("geo.minth"));
    EXPECT_EQ(plane->GetActAreaMaxTH(), number("geo.maxth"));
    EXPECT_EQ(plane->GetActAreaMinPH(), number("geo.minph"));
    EXPECT_EQ(plane->GetActAreaMaxPH(), number("geo.maxph"));
    EXPECT_EQ(plane->GetXCorr(), number("geo.xcorr"));
    EXPECT_EQ(plane->GetYCorr(), number("geo.ycorr"));
    EXPECT_DOUBLE_EQ(plane->GetThetaCorr(), number("geo.thetacorr") * TMath::Pi() / 180);
    EXPECT_DOUBLE_EQ(plane->GetPhiCorr(), number("geo.phicorr") * TMath::Pi() / 180);
    EXPECT_EQ(plane->IsInReconstruction(), number("reconstructwith") > 0);
    // Whether a table is named decides which converter is expected. A table that failed to load
    // would show here as the linear one.
    EXPECT_STREQ(plane->GetTTDConv()->ClassName(),
                 keys.count("conv.tablename") ? "TOxVDC2DTableTTDConv" : "TOxVDCLinearTTDConv");
    // Single precision on purpose: the offsets are compared as floats widened to double, so
    // reading them as double here would give small differences for values such as 0.1.
    std::vector<float> offsets(wires, 0.f);
    for (auto it = section(prefix + ".offsets]"); it != lines.end(); ++it) {
      int wire;
      float offset;
      // The list ends at a negative wire number or at the first line that is not a pair, such as
      // the next section's header.
      if (std::sscanf(it->c_str(), "%d%f", &wire, &offset) != 2 || wire < 0)
        break;
      // Numbers beyond the plane's last wire are skipped, as the plane does, and would otherwise
      // write past the end of the vector.
      if (wire < wires)
        offsets[wire] = offset;
    }
    for (int w = 0; w < wires; ++w) {
      EXPECT_EQ(plane->GetWire(w)->GetTOffset(), double(offsets[w])) << "wire " << w;
      EXPECT_EQ(plane->GetWire(w)->GetPos(), number("wire.1xp") + w * number("wire.spacing"))
        << "wire " << w;
    }
  }
}

// The plane list's own errors say what is wrong, and leave no planes
// behind: the next Init reads the list again.
TEST(GroupFitPlaneList, ListErrors)
{
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  std::string described = ChamberDB().Text();
  std::string undescribed = described;
  // Takes out the 8 characters of the u plane's description with its line end. The list's closing
  // header then follows the name u1 directly and must not be taken for its description.
  undescribed.replace(undescribed.find("u plane\n"), 8, "");
  const std::vector<Case> cases = {
    {"a name listed twice", "[GF.global]\nx1\nfirst\nu1\nsecond\nx1\nthird\n[GF.global.done]\n",
     "Plane list: plane \"x1\" is listed twice (lines 2 and 6 of "},
    {"the end header right after a name", undescribed,
     "Plane list: plane \"u1\" (line 6 of @) has no description line: the end of the list follows its name."},
    {"the file ending after a name", "[GF.global]\nx1\nfirst\nu1",
     "Plane list: plane \"u1\" (line 4 of @) has no description line: the file ends after its name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("gflist");
    dir.Write("db_GF.mwdc.dat", c.text);
    OxDB::SetDBDir(dir.Path().c_str());
    TestChamber gf;
    CaptureLog log;
    CaptureMessages messages;
    EXPECT_EQ(ReadPlaneList(gf), TOxAnalysisObject::kInitError);
    std::string error = c.error;
    // The first row's text stops before the file name and holds no @, and replace would throw if
    // it were given npos.
    if (error.find('@') != std::string::npos)
      error.replace(error.find('@'), 1, dir / "db_GF.mwdc.dat");
    EXPECT_NE(messages.Text(kError).find(error), std::string::npos) << messages.Text(kError);
    // The message about too many planes belongs to another fault and must not come along with
    // these.
    EXPECT_EQ(messages.Text(kError).find("MAX_PLANES"), std::string::npos);
    // No plane is kept, not even the ones read before the bad line. The next reading therefore
    // starts from an empty list instead of reusing half of one.
    EXPECT_EQ(gf->GetNPlanes(), 0);
    // mended, the list is read afresh
    dir.Write("db_GF.mwdc.dat", described);
    // Drops the errors of the first reading, so that what is checked below comes from the mended
    // file.
    messages.Clear();
    EXPECT_EQ(gf.Init(), TOxAnalysisObject::kOK) << messages.Text(kError);
    EXPECT_EQ(messages.Text(kWarning), "") << "no \"already read\"";
    EXPECT_EQ(gf->GetNPlanes(), 2);
  }
}
