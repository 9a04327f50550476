// The calorimeter's positional database files: the layers' grid, map,
// geometry and calibration, the total shower's windows, broken files with
// their messages, long comment lines, dated and configured calibration
// blocks, and repeated initialisation.

#include "ShowerFixture.h"

#include "TOxCVShower.h"
#include "TOxCVShowerBlock.h"
#include "TOxCVTotalShower.h"

#include "CaptureMessages.h"

#include "TOxApparatus.h"
#include "TOxDetMap.h"

#include "TClonesArray.h"
#include "TMath.h"

using namespace ShowerTest;

namespace {

// Splits at '\n' and drops it. A line end at the end of the text adds no extra element, so index n
// - 1 is the file's line n, the numbering the error messages are checked against.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Inverse of Lines, except that the last line gets a line end even if it had none before.
std::string Join(const std::vector<std::string>& lines)
{
  std::string text;
  for (const auto& l : lines)
    text += l + "\n";
  return text;
}

/// The fixture layer "CV.ts.sh" with line `line` (from 1) replaced.
std::string FixtureWithLine(int line, const std::string& replacement)
{
  auto lines = Lines(FileText(FixturePath("db_CV.ts.sh.dat")));
  // at() throws for a line number outside the file, so a wrong number in a test table shows up at
  // once and does not write past the vector.
  lines.at(line - 1) = replacement;
  return Join(lines);
}

/// The fixture layer cut after `nlines` lines.
std::string FixtureCutAfter(size_t nlines)
{
  auto lines = Lines(FileText(FixturePath("db_CV.ts.sh.dat")));
  // A count above the file's length would append empty lines rather than cut.
  lines.resize(nlines);
  return Join(lines);
}

// GoogleTest builds a fresh object for each test, so a layer's state does not carry over between
// tests. fLayer is given the address of fCV and must therefore stay declared after it: members are
// destroyed in reverse order, the layer first.
class ShowerDatabase : public ::testing::Test {
protected:
  DBDir fDir;
  TOxApparatus fCV{"CV", "Corvane arm"};
  TOxCVShower fLayer{"ts.sh", "shower", &fCV};

  // Overwrites the layer's file and initialises the same fLayer. Called again within one test it
  // exercises re-initialisation, which follows other rules than a first Init; tests of first reads
  // in a loop make their own layer instead.
  TOxAnalysisObject::EStatus InitWith(const std::string& text)
  {
    fDir.WriteDB("CV.ts.sh", text);
    return fLayer.Init(RunDate());
  }
};

} // namespace

// The fixture: 3 columns x 4 rows, block index = column x 4 + row,
// x = -0.25 + row x 0.125, y = -0.5 + column x 0.25, pedestal 100 + index,
// gains 1, 0.5 and 2 in groups of four, channel k wired to block 12 - k.
TEST_F(ShowerDatabase, ReadsTheLayout)
{
  fDir.CopyFixture("db_CV.ts.sh.dat");
  CaptureMessages messages;
  ASSERT_EQ(fLayer.Init(RunDate()), TOxAnalysisObject::kOK) << messages.Text(kError);
  // A good file must be read without a message of any level, not merely without errors.
  EXPECT_TRUE(messages.All().empty()) << messages.Text(kInfo);
  EXPECT_STREQ(fLayer.GetPrefix(), "CV.ts.sh.");
  EXPECT_EQ(fLayer.GetNCols(), 3);
  EXPECT_EQ(fLayer.GetNRows(), 4);
  EXPECT_EQ(fLayer.GetNBlocks(), 12);
  EXPECT_EQ(fLayer.GetNclublk(), 9);
  EXPECT_EQ(fLayer.GetMaxNClust(), 4);
  EXPECT_EQ(fLayer.GetEmin(), 2.5f);
  EXPECT_EQ(fLayer.GetOrigin(), TVector3(0.5f, -0.25f, 1.8f));
  EXPECT_EQ(fLayer.GetXSize(), 0.5f);
  EXPECT_EQ(fLayer.GetZSize(), -0.35f);
  // The size in z is negative in the file, but the block depth is its magnitude. The expected
  // value goes through float because 0.35 is not exact in binary and the double 0.35 would differ.
  EXPECT_EQ(fLayer.GetBlockdZ(), Double_t(0.35f));
  EXPECT_EQ(fLayer.GetBlockdX(), 0.125);
  EXPECT_EQ(fLayer.GetBlockdY(), 0.25);
  EXPECT_EQ(fLayer.GetXax(), TVector3(1, 0, 0));

  TOxDetMap* map = fLayer.GetDetMap();
  // The line "-1 0 0 0" that follows the module line ends the list and must not become a module
  // itself.
  ASSERT_EQ(map->GetSize(), 1u);
  EXPECT_EQ(map->GetModule(0)->crate, 5u);
  EXPECT_EQ(map->GetModule(0)->slot, 2u);
  EXPECT_EQ(map->GetModule(0)->lo, 0u);
  EXPECT_EQ(map->GetModule(0)->hi, 11u);

  const float gains[3] = {1, 0.5, 2};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 4; ++row) {
      const int i = col * 4 + row;
      // Takes column before row, while GetBlock below takes row before column; swapping them gives
      // a wrong block without a compile error. Column 2, row 3 is 2 x 4 + 3 = 11.
      ASSERT_EQ(fLayer.BlockColRowToNumber(col, row), i);
      // Exact comparison works since all the positions are multiples of 1/8, which float holds
      // without rounding.
      EXPECT_EQ(fLayer.GetBlockX(i), -0.25f + row * 0.125f) << i;
      EXPECT_EQ(fLayer.GetBlockY(i), -0.5f + col * 0.25f) << i;
      const TOxCVShowerBlock* b = fLayer.GetBlock(row, col);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->GetRow(), row);
      EXPECT_EQ(b->GetCol(), col);
      EXPECT_EQ(b->GetX(), fLayer.GetBlockX(i));
      EXPECT_EQ(b->GetPed(), 100.f + i);
      EXPECT_EQ(b->GetGain(), gains[i / 4]);
    }
  // One row and one column past the 4 x 3 grid: a null pointer is the answer, not a neighbouring
  // block.
  EXPECT_EQ(fLayer.GetBlock(4, 0), nullptr);
  EXPECT_EQ(fLayer.GetBlock(0, 3), nullptr);
  // Index 12 is one past the last block; the accessor reports this by a value that IsBig
  // recognises.
  EXPECT_TRUE(TOxAnalysisObject::IsBig(fLayer.GetBlockX(12)));

  // channel k is block 12 - k: a value on channel 0 lands in block index 11
  auto ev = MakeEvent({{5, 2, 0, 150}});
  EXPECT_EQ(fLayer.Decode(*ev), 1);
  EXPECT_EQ(fLayer.GetBlockA(11), 150.f);
  EXPECT_EQ(fLayer.GetBlockA_p(11), 150.f - 111.f);
  // Pedestal first, then gain: (150 - 111) x 2 = 78.
  EXPECT_EQ(fLayer.GetBlockA_c(11), (150.f - 111.f) * 2.f);
}

TEST_F(ShowerDatabase, TiltAngleSetsTheAxes)
{
  EXPECT_EQ(InitWith(FixtureWithLine(14, "30")), TOxAnalysisObject::kOK);
  EXPECT_NEAR(fLayer.GetXax().X(), std::sqrt(3.) / 2, 1e-7);
  EXPECT_NEAR(fLayer.GetXax().Y(), 0.5, 1e-7);
  EXPECT_NEAR(fLayer.GetTanAngle(), 1 / std::sqrt(3.), 1e-7);
}

// The sample database of db/sample: preshower 2 x 8, shower 5 x 6.
TEST(ShowerSampleDatabase, ReadsBothLayersAndTheWindows)
{
  OxDB::SetDBDir(CORVANE_SAMPLE_DB);
  TOxApparatus cv("CV", "Corvane arm");
  TOxCVTotalShower ts("ts", "total shower", &cv);
  CaptureMessages messages;
  ASSERT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kOK) << messages.Text(kError);
  EXPECT_EQ(ts.GetMaxDx(), 0.15f);
  EXPECT_EQ(ts.GetMaxDy(), 0.30f);
  EXPECT_EQ(ts.GetPreShower()->GetNCols(), 2);
  EXPECT_EQ(ts.GetPreShower()->GetNRows(), 8);
  EXPECT_EQ(ts.GetShower()->GetNCols(), 5);
  EXPECT_EQ(ts.GetShower()->GetNRows(), 6);
  // One channel for each of the 5 x 6 blocks.
  EXPECT_EQ(ts.GetShower()->GetDetMap()->GetTotNumChan(), 30u);
  EXPECT_EQ(ts.GetPreShower()->GetOrigin().Z(), 1.6f);
  EXPECT_EQ(ts.GetShower()->GetOrigin().Z(), 1.8f);
}

// The dated block replaces the undated calibration from its date on.
TEST(ShowerDatedCalibration, TheBlockInForceIsRead)
{
  DBDir dir;
  dir.CopyFixture("db_CV.ts.ps.dat");
  TOxApparatus cv("CV", "Corvane arm");
  // Two layers with the same name read the same file, so the date passed to Init is all that can
  // make them differ.
  TOxCVShower before("ts.ps", "preshower", &cv), after("ts.ps", "preshower", &cv);
  ASSERT_EQ(before.Init(TDatime(2023, 6, 1, 0, 0, 0)), TOxAnalysisObject::kOK);
  ASSERT_EQ(after.Init(RunDate()), TOxAnalysisObject::kOK);
  for (int i = 0; i < 8; ++i) {
    // The preshower fixture has 4 rows, so index i is row i % 4 in column i / 4. Index 5 is row 1,
    // column 1: pedestal 50 and gain 1 before the date, 60 and 0.25 after it.
    const TOxCVShowerBlock* b = before.GetBlock(i % 4, i / 4);
    const TOxCVShowerBlock* a = after.GetBlock(i % 4, i / 4);
    EXPECT_EQ(b->GetPed(), 50.f);
    EXPECT_EQ(b->GetGain(), 1.f);
    EXPECT_EQ(a->GetPed(), 10.f * (i + 1));
    EXPECT_EQ(a->GetGain(), i < 4 ? 0.5f : 0.25f);
  }
}

// With a configuration name, the "[ config = name ]" block after the date
// marker holds the calibration.
TEST_F(ShowerDatabase, ConfigurationSelectsItsBlock)
{
  auto lines = Lines(FileText(FixturePath("db_CV.ts.sh.dat")));
  lines.resize(23);
  // The block for "other" stands first and has different numbers, so a reader that stops at the
  // first configuration would yield pedestal 1 and gain 3, not 7 and 4.
  for (const char* block :
       {"[ 2024-01-01 00:00:00 ]", "[ config = other ]", "# pedestals", "1 1 1 1 1 1 1 1 1 1 1 1",
        "# gains", "3 3 3 3 3 3 3 3 3 3 3 3", "[ config = cosmics ]", "# pedestals",
        "7 7 7 7 7 7 7 7 7 7 7 7", "# gains", "4 4 4 4 4 4 4 4 4 4 4 4"})
    lines.push_back(block);
  // Must come before Init, since the name decides which block is read there.
  fLayer.SetConfig("cosmics");
  ASSERT_EQ(InitWith(Join(lines)), TOxAnalysisObject::kOK);
  EXPECT_EQ(fLayer.GetBlock(0, 0)->GetPed(), 7.f);
  EXPECT_EQ(fLayer.GetBlock(3, 2)->GetGain(), 4.f);
}

TEST_F(ShowerDatabase, LongCommentLinesAreSkippedWhole)
{
  auto lines = Lines(FileText(FixturePath("db_CV.ts.sh.dat")));
  // These are the fixture's comment lines. Each becomes over 5000 characters long and ends in
  // numbers, so a reader that took the tail of a long comment for a new line would pick up 1 2 3
  // as data. Odd lines are filled with x and even ones with blanks, as a tail of blanks and
  // numbers looks most like a data line.
  for (int line : {1, 4, 9, 21, 24})
    lines[line - 1] = "# " + std::string(5000, line % 2 ? 'x' : ' ') + " 1 2 3";
  ASSERT_EQ(InitWith(Join(lines)), TOxAnalysisObject::kOK);
  EXPECT_EQ(fLayer.GetNBlocks(), 12);
  EXPECT_EQ(fLayer.GetMaxNClust(), 4);
  EXPECT_EQ(fLayer.GetOrigin().X(), 0.5f);
  EXPECT_EQ(fLayer.GetBlock(3, 2)->GetPed(), 111.f);
}

TEST_F(ShowerDatabase, MissingFileIsAFileErrorWithoutMessage)
{
  CaptureMessages messages;
  // Nothing was written to the directory. The absent file has a status of its own, apart from
  // kInitError for a file that is there but cannot be used.
  EXPECT_EQ(fLayer.Init(RunDate()), TOxAnalysisObject::kFileError);
  EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
}

namespace {

struct BrokenFile {
  const char* what;
  std::string text;
  // Searched for as a substring, so a case may leave out the file name or line number.
  std::string message; // expected part of the error text
};

// Each entry spoils one thing in an otherwise good file, so the message can be tied to that fault.
// Line numbers refer to the fixture: 3 grid, 5 module, 8 channel map, 10 origin, 22 cluster count,
// 25 and 26 pedestals, 28 and 29 gains. Inserting a line in the fixture shifts all of them.
std::vector<BrokenFile> BrokenFiles()
{
  const std::string file = "db_CV.ts.sh.dat";
  return {
    {"no columns", FixtureWithLine(3, "0 4"), "Illegal number of rows or columns: 4 0"},
    {"negative rows", FixtureWithLine(3, "3 -1"), "Illegal number of rows or columns: -1 3"},
    {"grid beyond 16-bit block numbers", FixtureWithLine(3, "300 300"),
     "Illegal number of rows or columns: 300 300"},
    {"no module", FixtureWithLine(5, "-1 0 0 0"), "No modules defined in detector map."},
    {"last below first", FixtureWithLine(5, "5 2 11 0"), "No channels defined for module 0."},
    {"more than 65535 channels", FixtureWithLine(5, "5 2 0 70000"),
     "Module 0 has 70001 channels, more than 65535 (line 5)."},
    {"crate out of range", FixtureWithLine(5, "40 2 0 11"), "Module 0 refused (line 5)."},
    {"block number too large", FixtureWithLine(8, "13 11 10 9 8 7 6 5 4 3 2 1"),
     "Block number 13 of channel 0 of module 0 is outside 1 ... 12 (line 8)."},
    {"block number 0", FixtureWithLine(8, "12 11 10 9 8 7 6 5 4 3 2 0"),
     "Block number 0 of channel 11 of module 0 is outside 1 ... 12 (line 8)."},
    {"short channel map", FixtureWithLine(8, "12 11 10 9 8 7 6 5 4 3 2"),
     file + ", line 9: expected a block number of the channel map, found \"#\"."},
    {"bad origin", FixtureWithLine(10, "0.5 abc 1.8"),
     file + ", line 10: expected the layer's origin (x y z), found \"abc\"."},
    {"fractional cluster count", FixtureWithLine(22, "4.5"),
     file + ", line 22: expected the maximum number of clusters, found \"4.5\"."},
    {"no cluster", FixtureWithLine(22, "0"),
     "The maximum number of clusters must be at least 1, not 0 (line 22)."},
    {"bad pedestal", FixtureWithLine(26, "108 109 1e 111"),
     file + ", line 26: expected a pedestal, found \"1e\"."},
    {"no gains", FixtureCutAfter(26), "expected a further line, found the end of the file."},
    {"short gains", FixtureCutAfter(28), "expected a gain, found the end of the file."},
    {"grid only", FixtureCutAfter(3), "expected a further line, found the end of the file."},
    {"empty file", "", file + ", line 1: expected a further line, found the end of the file."},
  };
}

} // namespace

TEST_F(ShowerDatabase, BrokenFilesAreInitErrorsNamingTheFault)
{
  for (const BrokenFile& broken : BrokenFiles()) {
    // A layer never initialised before, so that the zero block and module counts checked below are
    // those of an untouched object.
    TOxCVShower layer("ts.sh", "shower", &fCV);
    fDir.WriteDB("CV.ts.sh", broken.text);
    CaptureMessages messages;
    EXPECT_EQ(layer.Init(RunDate()), TOxAnalysisObject::kInitError) << broken.what;
    // one message of the layer (a refused module also has the map's own)
    std::vector<CaptureMessages::Message> errors;
    // Selects by the location text, which keeps messages from other classes out of the count.
    for (const auto& m : messages.OfLevel(kError))
      if (m.location.find("ReadDatabase()[CV.ts.sh]") != std::string::npos)
        errors.push_back(m);
    // Stops the test on a mismatch, because errors[0] is used next.
    ASSERT_EQ(errors.size(), 1u) << broken.what << "\n" << messages.Text(kError);
    EXPECT_NE(errors[0].text.find(broken.message), std::string::npos)
      << broken.what << ": " << errors[0].text;
    // nothing was taken over
    EXPECT_EQ(layer.GetNBlocks(), 0) << broken.what;
    EXPECT_EQ(layer.GetDetMap()->GetSize(), 0u) << broken.what;
  }
}

TEST_F(ShowerDatabase, ReinitWithAnotherGridIsRefusedKeepingTheOldArrays)
{
  fDir.CopyFixture("db_CV.ts.sh.dat");
  ASSERT_EQ(fLayer.Init(RunDate()), TOxAnalysisObject::kOK);
  // "3 5" changes the number of blocks from 12 to 15. "12 1" keeps 12 blocks but leaves a single
  // row, so the cluster window shrinks from 3 x 3 = 9 blocks to 1 x 3 = 3. Either change must be
  // refused.
  for (const char* grid : {"3 5", "12 1"}) {
    CaptureMessages messages;
    EXPECT_EQ(InitWith(FixtureWithLine(3, grid)), TOxAnalysisObject::kInitError) << grid;
    // Exactly one message, and the ASSERT guards the access to element 0 that follows.
    ASSERT_EQ(messages.OfLevel(kError).size(), 1u) << grid;
    EXPECT_EQ(messages.OfLevel(kError)[0].text,
              "Cannot re-initalize with different number of blocks or blocks per cluster. "
              "Detector not re-initialized.");
  }
  EXPECT_EQ(fLayer.GetNBlocks(), 12);
  EXPECT_EQ(fLayer.GetNRows(), 4);
  EXPECT_EQ(fLayer.GetNCols(), 3);
  EXPECT_EQ(fLayer.GetBlockX(3), -0.25f + 3 * 0.125f);
  // the old map and calibration still decode
  auto ev = MakeEvent({{5, 2, 0, 150}});
  EXPECT_EQ(fLayer.Decode(*ev), 1);
  // Channel 0 still leads to block index 11 with pedestal 111 and gain 2.
  EXPECT_EQ(fLayer.GetBlockA_c(11), (150.f - 111.f) * 2.f);
}

TEST_F(ShowerDatabase, ReinitWithTheSameGridRereadsEveryValue)
{
  fDir.CopyFixture("db_CV.ts.sh.dat");
  ASSERT_EQ(fLayer.Init(RunDate()), TOxAnalysisObject::kOK);
  auto text = FixtureWithLine(26, "208 209 210 211");
  // The 13 is the length of "0.5 -0.25 1.8". Were that text absent from the fixture, find would
  // return npos and replace would throw.
  text = text.replace(text.find("0.5 -0.25 1.8"), 13, "0.75 -0.25 1.8");
  ASSERT_EQ(InitWith(text), TOxAnalysisObject::kOK);
  EXPECT_EQ(fLayer.GetBlock(3, 2)->GetPed(), 211.f);
  EXPECT_EQ(fLayer.GetOrigin().X(), 0.75f);
  auto ev = MakeEvent({{5, 2, 0, 250}});
  fLayer.Decode(*ev);
  // Decoding has to use the pedestal from the second reading: 250 - 211 = 39, where the first one
  // would give 139.
  EXPECT_EQ(fLayer.GetBlockA_p(11), 250.f - 211.f);
  // a broken re-read leaves the previous reading in use
  EXPECT_EQ(InitWith(FixtureCutAfter(27)), TOxAnalysisObject::kInitError);
  // The refused text ends before any gain but does contain pedestal 111 for this block. Seeing 211
  // shows that pedestals already parsed were not stored ahead of the failure.
  EXPECT_EQ(fLayer.GetBlock(3, 2)->GetPed(), 211.f);
  EXPECT_EQ(fLayer.GetDetMap()->GetSize(), 1u);
  fLayer.Decode(*ev);
  EXPECT_EQ(fLayer.GetBlockA_p(11), 250.f - 211.f);
}

// ---- the total shower's windows --------------------------------------------

TEST(TotalShowerDatabase, WindowsAndTheirErrors)
{
  DBDir dir;
  // The total shower's Init covers three files, its own and one for each layer.
  for (const char* f : {"db_CV.ts.dat", "db_CV.ts.sh.dat", "db_CV.ts.ps.dat"})
    dir.CopyFixture(f);
  TOxApparatus cv("CV", "Corvane arm");
  {
    TOxCVTotalShower ts("ts", "total shower", &cv);
    ASSERT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kOK);
    EXPECT_EQ(ts.GetMaxDx(), 0.25f);
    EXPECT_EQ(ts.GetMaxDy(), 0.5f);
    // The layers' prefixes are built from the total shower's name, which is how their file names
    // are found.
    EXPECT_STREQ(ts.GetShower()->GetPrefix(), "CV.ts.sh.");
    EXPECT_STREQ(ts.GetPreShower()->GetPrefix(), "CV.ts.ps.");
  }
  struct Case {
    const char* text;
    const char* message;
  };
  // The three texts end at different points: no second number, a word in its place, and no data
  // line at all.
  for (const Case& c : {Case{"# windows\n# dx dy\n0.25\n", "expected the pairing window in y"},
                        Case{"# windows\n# dx dy\n0.25 wide\n", "found \"wide\""},
                        Case{"# only a comment\n", "expected a further line"}}) {
    dir.WriteDB("CV.ts", c.text);
    TOxCVTotalShower ts("ts", "total shower", &cv);
    CaptureMessages messages;
    EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kInitError) << c.text;
    ASSERT_EQ(messages.OfLevel(kError).size(), 1u) << messages.Text(kError);
    EXPECT_NE(messages.OfLevel(kError)[0].text.find(c.message), std::string::npos)
      << messages.OfLevel(kError)[0].text;
    EXPECT_NE(messages.OfLevel(kError)[0].text.find("db_CV.ts.dat"), std::string::npos);
    // In the first two texts 0.25 was read correctly before the failure. It must not be kept: the
    // two windows are taken over together or not at all.
    EXPECT_EQ(ts.GetMaxDx(), 0.f);
  }
  // With the file gone the status changes from kInitError to kFileError, though both layer files
  // are still present.
  std::remove((dir / "db_CV.ts.dat").c_str());
  TOxCVTotalShower ts("ts", "total shower", &cv);
  EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kFileError);
}

// A layer that fails makes the total shower's Init fail with its status.
TEST(TotalShowerDatabase, LayerFailureIsTheResult)
{
  DBDir dir;
  dir.CopyFixture("db_CV.ts.dat");
  dir.CopyFixture("db_CV.ts.sh.dat");
  TOxApparatus cv("CV", "Corvane arm");
  TOxCVTotalShower ts("ts", "total shower", &cv);
  EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kFileError); // no preshower file
  EXPECT_FALSE(ts.IsOK());
  auto ev = MakeEvent({{5, 2, 0, 150}});
  // The hit lies on a channel of the shower, whose file is present. Decode nevertheless returns
  // -1, since a total shower with a failed layer is not OK as a whole.
  EXPECT_EQ(ts.Decode(*ev), -1);
}

// ---- comments, notation and values no detector can have -------------------

TEST_F(ShowerDatabase, CommentsGluedToTheLastNumberAreIgnored)
{
  auto lines = Lines(FileText(FixturePath("db_CV.ts.sh.dat")));
  // Pairs of line number and replacement text. A '#' directly behind a digit has to end the
  // number, also where the line closes the module list (6) or is the last of the file's pedestals
  // or gains (26, 29).
  const std::pair<int, const char*> glued[] = {{3, "3 4# columns rows"},
                                               {5, "5 2 0 11# module"},
                                               {6, "-1 0 0 0#end"},
                                               {8, "12 11 10 9 8 7 6 5 4 3 2 1# map"},
                                               {10, "0.5 -0.25 1.8# origin"},
                                               {14, "0.0#tilt"},
                                               {18, "0.125 0.25# spacing"},
                                               {22, "4# clusters"},
                                               {26, "108 109 110 111# last pedestals"},
                                               {29, "2 2 2 2# last gains"}};
  for (const auto& [line, text] : glued)
    lines[line - 1] = text;
  CaptureMessages messages;
  ASSERT_EQ(InitWith(Join(lines)), TOxAnalysisObject::kOK) << messages.Text(kError);
  EXPECT_EQ(fLayer.GetNBlocks(), 12);
  EXPECT_EQ(fLayer.GetMaxNClust(), 4);
  EXPECT_EQ(fLayer.GetOrigin().Z(), 1.8f);
  EXPECT_EQ(fLayer.GetBlockdY(), 0.25);
  EXPECT_EQ(fLayer.GetBlock(3, 2)->GetPed(), 111.f);
  EXPECT_EQ(fLayer.GetBlock(3, 2)->GetGain(), 2.f);
  // text glued to a number that is not a comment still is no number
  EXPECT_EQ(InitWith(FixtureWithLine(22, "4x")), TOxAnalysisObject::kInitError);
}

// Checks the cluster count as a C integer literal, where a leading 0 means octal and 0x
// hexadecimal, and its upper bound, the 12 blocks of the grid. "010" is 8 and stays 8; "0x10" is
// 16 and becomes 12.
TEST_F(ShowerDatabase, ClusterCapacityInCNotationAndBoundedByTheBlocks)
{
  struct Case {
    const char* text;
    // The value before the bound is applied, which is the one the warning quotes.
    long parsed;
    int capacity; // 12 blocks at most
  } cases[] = {
    {"010", 8, 8},    {"0x0a", 10, 10}, {"0X0000000C", 12, 12},     {"+7", 7, 7},
    {"0x10", 16, 12}, {"13", 13, 12},   {"99999999", 99999999, 12}, {"2147483647", 2147483647, 12}};
  for (const Case& c : cases) {
    TOxCVShower layer("ts.sh", "shower", &fCV);
    fDir.WriteDB("CV.ts.sh", FixtureWithLine(22, c.text));
    CaptureMessages messages;
    ASSERT_EQ(layer.Init(RunDate()), TOxAnalysisObject::kOK) << c.text << messages.Text(kError);
    EXPECT_EQ(layer.GetMaxNClust(), c.capacity) << c.text;
    const std::string warning = "db_CV.ts.sh.dat, line 22: the maximum number of clusters " +
                                std::to_string(c.parsed) +
                                " is above the number of blocks; 12 is used.";
    // The warning must appear exactly when the value exceeds 12. "0X0000000C" is 12 itself and
    // gives none.
    EXPECT_EQ(messages.Text(kWarning).find(warning) != std::string::npos, c.parsed > 12)
      << c.text << ": " << messages.Text(kWarning);
    // the layer works with the bounded capacity
    auto ev = MakeEvent({{5, 2, 0, 150}});
    TClonesArray tracks("TOxTrack", 1);
    EXPECT_EQ(layer.Decode(*ev), 1);
    layer.CoarseProcess(tracks);
    layer.FineProcess(tracks);
    EXPECT_EQ(layer.GetNclust(), 1);
    // The last index within the capacity, for instance 11 for "0x10". One cluster was found, at
    // index 0, so this entry has to read as 0.
    EXPECT_EQ(layer.GetE(c.capacity - 1), 0.f);
  }
  // beyond what an int holds, or not an integer of any base
  for (const char* text : {"2147483648", "08", "0x", "1e3"}) {
    // 2147483648 is one more than a 32-bit int can hold, 8 is no octal digit, "0x" has no digits
    // after its prefix, and "1e3" is floating-point notation. None may be accepted in part, such
    // as 1e3 as 1.
    TOxCVShower layer("ts.sh", "shower", &fCV);
    fDir.WriteDB("CV.ts.sh", FixtureWithLine(22, text));
    CaptureMessages messages;
    EXPECT_EQ(layer.Init(RunDate()), TOxAnalysisObject::kInitError) << text;
    EXPECT_NE(messages.Text(kError).find("expected the maximum number of clusters, found \"" +
                                         std::string(text) + "\""),
              std::string::npos)
      << messages.Text(kError);
  }
}

// Covers NaN, infinities and numbers too large for float. 1e39 looks like an ordinary number but
// exceeds the float maximum of about 3.4e38, so it is refused like "inf".
TEST_F(ShowerDatabase, ValuesThatAreNotFiniteAreRefused)
{
  struct Case {
    int line;
    // `what` is the quantity's name as the message words it and `found` the text as written in the
    // file, its case kept: "NAN" is not turned into "nan".
    std::string text, what, found;
  } cases[] = {
    {25, "nan 101 102 103 104 105 106 107", "a pedestal", "nan"},
    {26, "108 109 110 inf", "a pedestal", "inf"},
    {25, "1e39 101 102 103 104 105 106 107", "a pedestal", "1e39"},
    {28, "1 1 -inf 1 0.5 0.5 0.5 0.5", "a gain", "-inf"},
    {29, "2 2 2 NAN", "a gain", "NAN"},
    {10, "0.5 nan 1.8", "the layer's origin (x y z)", "nan"},
    {10, "0.5 -0.25 -1e39", "the layer's origin (x y z)", "-1e39"},
    {16, "inf -0.5", "x of block row 0, column 0", "inf"},
    {18, "0.125 nan", "the block spacing in y", "nan"},
    {18, "-inf 0.25", "the block spacing in x", "-inf"},
    {12, "0.5 inf -0.35", "the layer's size (x y z)", "inf"},
    {14, "nan", "the tilt angle (deg)", "nan"},
    {20, "inf", "the energy threshold", "inf"},
  };
  for (const Case& c : cases) {
    TOxCVShower layer("ts.sh", "shower", &fCV);
    fDir.WriteDB("CV.ts.sh", FixtureWithLine(c.line, c.text));
    CaptureMessages messages;
    EXPECT_EQ(layer.Init(RunDate()), TOxAnalysisObject::kInitError) << c.text;
    const std::string wanted = "db_CV.ts.sh.dat, line " + std::to_string(c.line) + ": expected " +
                               c.what + " (a finite number), found \"" + c.found + "\".";
    EXPECT_NE(messages.Text(kError).find(wanted), std::string::npos)
      << wanted << "\n got: " << messages.Text(kError);
    EXPECT_EQ(layer.GetNBlocks(), 0) << c.text;
  }
  // the largest finite values, negative spacings and origins, and a gain of 0 are legal
  auto text = FixtureWithLine(25, "3.4028235e38 -3.4028235e38 102 103 104 105 106 107");
  auto lines = Lines(text);
  lines[10 - 1] = "-1e30 -0.25 1.8";
  lines[18 - 1] = "-0.125 -0.25";
  lines[28 - 1] = "0 0 1 1 0.5 0.5 0.5 0.5";
  CaptureMessages messages;
  ASSERT_EQ(InitWith(Join(lines)), TOxAnalysisObject::kOK) << messages.Text(kError);
  EXPECT_EQ(fLayer.GetBlock(0, 0)->GetPed(), 3.4028235e38f);
  // The spacing is reported as a magnitude although the file has -0.125.
  EXPECT_EQ(fLayer.GetBlockdX(), 0.125);
  // The positions keep the sign: row 1 lies at -0.25 - 0.125 = -0.375, so the blocks run towards
  // smaller x.
  EXPECT_EQ(fLayer.GetBlockX(1), -0.25f - 0.125f);
  EXPECT_EQ(fLayer.GetBlock(1, 0)->GetGain(), 0.f);
}

TEST(TotalShowerDatabase, WindowsNaNOrNegativeAreRefused)
{
  DBDir dir;
  // The total shower's own file is not copied because each case writes it.
  for (const char* f : {"db_CV.ts.sh.dat", "db_CV.ts.ps.dat"})
    dir.CopyFixture(f);
  TOxApparatus cv("CV", "Corvane arm");
  struct Case {
    const char* windows;
    const char* message; // "" for a good file
    float dx, dy;
  } cases[] = {
    {"nan 0.5", "expected the pairing window in x (a number not below 0), found \"nan\".", 0, 0},
    {"0.25 -0.5", "expected the pairing window in y (a number not below 0), found \"-0.5\".", 0, 0},
    {"-inf 0.5", "expected the pairing window in x (a number not below 0), found \"-inf\".", 0, 0},
    {"0.25 0.5# windows", "", 0.25f, 0.5f},
    {"0 0", "", 0, 0},
    {"inf 3.4028235e38", "", INFINITY, 3.4028235e38f},
    {"1e39 0.5", "", INFINITY, 0.5f},
  };
  for (const Case& c : cases) {
    dir.WriteDB("CV.ts", std::string("# windows\n# dx dy\n") + c.windows + "\n");
    TOxCVTotalShower ts("ts", "total shower", &cv);
    CaptureMessages messages;
    // An empty message marks a file that has to be accepted.
    if (*c.message) {
      EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kInitError) << c.windows;
      // (the layers are not read after a failed total-shower file)
      EXPECT_NE(messages.Text(kError).find(std::string("db_CV.ts.dat, line 3: ") + c.message),
                std::string::npos)
        << messages.Text(kError);
    } else {
      EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kOK) << c.windows << messages.Text(kError);
      // Equality also holds between two infinities, so the unlimited windows need no special
      // check.
      EXPECT_EQ(ts.GetMaxDx(), c.dx) << c.windows;
      EXPECT_EQ(ts.GetMaxDy(), c.dy) << c.windows;
    }
  }
}
