// Database files: file choice by name and date, "key = value" syntax, value
// types, request tables, search modes, date blocks, positional seeking.

#include "CaptureMessages.h"
#include "TOxDB.h"
#include "TOxString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;

namespace {

// The default date of the tests. Files, blocks and dated directories in them lie on both sides of
// it, so changing it changes which values are expected.
const TDatime kDate2020(2020, 6, 1, 0, 0, 0);

// A fresh database directory per test, made the one in force.
class DBTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/oxdb_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fDir = tmpl;
    OxDB::SetDBDir(fDir.c_str());
  }
  // Open files are closed before their directory is removed, and the directory setting is dropped
  // so that it does not point to a deleted path.
  void TearDown() override
  {
    for (FILE* f : fOpened)
      fclose(f);
    OxDB::SetDBDir(nullptr);
    fs::remove_all(fDir);
  }

  // Writes <dir>/<relpath> (subdirectories created).
  void Write(const std::string& relpath, const std::string& content)
  {
    const fs::path p = fs::path(fDir) / relpath;
    fs::create_directories(p.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // content is on disk before a reader opens the file. An existing file is replaced.
    std::ofstream(p) << content;
  }
  // Writes db_<name>.dat and opens it for the date.
  FILE* WriteAndOpen(const std::string& content, const char* name = "test",
                     const TDatime& date = kDate2020)
  {
    // Tests that call this in a loop overwrite the same file each time. Handles from earlier
    // rounds stay open until TearDown, so only the newest one may be read.
    Write(std::string("db_") + name + ".dat", content);
    return Open(name, date);
  }
  FILE* Open(const char* name, const TDatime& date = kDate2020)
  {
    // A null result is passed on to the caller and not recorded, because TearDown calls fclose on
    // whatever is in fOpened.
    FILE* f = OxDB::OpenDBFile(name, date);
    if (f)
      fOpened.push_back(f);
    return f;
  }
  std::string Path(const std::string& relpath) const { return (fs::path(fDir) / relpath).string(); }

  std::string fDir;
  // Holds the handles that TearDown closes. A test must not close one of these itself, or it would
  // be closed twice.
  std::vector<FILE*> fOpened;
};

bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

} // namespace

//--------------------------------------------------------------------------
// Word splitting

TEST(Split, WordsAtWhiteSpace)
{
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // White space alone separates words, so "0.5,0.1" stays one word although the comma separates
  // numbers in database lists. Empty and blank text give an empty vector, not one empty word.
  const std::vector<Case> cases = {
    {"", {}},
    {"   \t ", {}},
    {"one", {"one"}},
    {"  u1 u1p\tx1\n", {"u1", "u1p", "x1"}},
    {"T 1 0 0 0.5,0.1", {"T", "1", "0", "0", "0.5,0.1"}},
    {"a\r\nb\fc\vd", {"a", "b", "c", "d"}},
  };
  // The free function, the static method and the member are three ways to the same splitting and
  // must agree on each text.
  for (const auto& c : cases) {
    EXPECT_EQ(vsplit(c.text), c.words) << "text: \"" << c.text << "\"";
    EXPECT_EQ(TOxString::Split(c.text), c.words);
    EXPECT_EQ(TOxString(c.text.c_str()).Split(), c.words);
  }
}

//--------------------------------------------------------------------------
// Scalars, strings and request tables

TEST_F(DBTest, ScalarOfEveryType)
{
  // Most of the integers sit on the limit of their type, for example 4294967295 = 2^32 - 1 for
  // UInt_t and -32768 for Short_t. A hexadecimal value and a leading plus sign are covered as
  // well.
  FILE* f = WriteAndOpen("CV.d = -2.5e-3\n"
                         "CV.f = 1e38\n"
                         "CV.i = -42\n"
                         "CV.u = 4294967295\n"
                         "CV.l = -9223372036854775808\n"
                         "CV.ul = 0xFFFFFFFFFFFFFFFF\n"
                         "CV.s = -32768\n"
                         "CV.us = +65535\n"
                         "CV.str =   u1 u1p   x1  \n"
                         "CV.tstr = \"quoted # not a comment\"  # but this is\n");
  ASSERT_NE(f, nullptr);
  Double_t d = 0;
  Float_t fl = 0;
  Int_t i = 0;
  UInt_t u = 0;
  Long64_t l = 0;
  ULong64_t ul = 0;
  Short_t s = 0;
  UShort_t us = 0;
  std::string str;
  TString tstr;
  // clang-format off
  const DBRequest req[] = {{"d", &d, kDouble},    {"f", &fl, kFloat},   {"i", &i, kInt},
                           {"u", &u, kUInt},      {"l", &l, kLong},     {"ul", &ul, kULong},
                           {"s", &s, kShort},     {"us", &us, kUShort}, {"str", &str, kString},
                           {"tstr", &tstr, kTString}, {nullptr, nullptr}};
  // clang-format on
  CaptureMessages msgs;
  // The prefix is put before each name in the table, so row "d" finds "CV.d". The row with a null
  // name ends the table.
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req, "CV."), 0) << msgs.Text(kError);
  EXPECT_DOUBLE_EQ(d, -2.5e-3);
  EXPECT_EQ(fl, 1e38f);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(l, std::numeric_limits<Long64_t>::min());
  EXPECT_EQ(ul, std::numeric_limits<ULong64_t>::max());
  EXPECT_EQ(s, -32768);
  EXPECT_EQ(us, 65535);
  // Blanks at both ends are removed but those inside are kept. Quotes, as in the next check, make
  // '#' part of the value and are themselves stripped.
  EXPECT_EQ(str, "u1 u1p   x1");
  EXPECT_STREQ(tstr.Data(), "quoted # not a comment");
  EXPECT_TRUE(msgs.All().empty()) << msgs.Text(kWarning);
}

TEST_F(DBTest, MissingRowsGiveFirstRequiredRowNumber)
{
  FILE* f = WriteAndOpen("CV.off_x = 1\nCV.off_z = 3\n");
  double x = 0, y = -7, z = 0, cur = 5;
  // fatal values need not equal the row numbers: the result is the row.
  const TagDef tags[] = {
    {"off_x", &x, 1}, {"off_y", &y, 0}, {"off_z", &z, 7}, {"current", &cur, 4}, {nullptr, nullptr}};
  CaptureMessages msgs;
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, tags, "CV."), 4);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -7); // optional and missing: preset kept
  EXPECT_EQ(z, 3);  // rows after a missing one are still read
  EXPECT_EQ(cur, 5);
  EXPECT_TRUE(msgs.OfLevel(kError).empty()) << "TagDef callers report missing rows themselves";

  double a = 0, b = 0, c = 0;
  // Rows of this type are required when the fifth field is kFALSE. Here the loader itself reports
  // missing rows, with the last field as the explanation in the message.
  const DBRequest req[] = {{"off_x", &a, kDouble},
                           {"alpha", &b, kDouble, 0, kFALSE, 0, "first missing"},
                           {"beta", &c, kDouble, 0, kFALSE, 0, "second missing"},
                           {nullptr, nullptr}};
  // Rows 2 and 3 are both missing. The result names only the first, but both are reported, so a
  // user can mend the file in one go.
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req, "CV."), 2);
  EXPECT_EQ(a, 1);
  const std::string errors = msgs.Text(kError);
  EXPECT_TRUE(Contains(errors, "\"CV.alpha\"") && Contains(errors, "first missing")) << errors;
  EXPECT_TRUE(Contains(errors, "\"CV.beta\"")) << errors;
  EXPECT_TRUE(Contains(errors, Path("db_test.dat"))) << errors;
}

TEST_F(DBTest, FilePositionIsKept)
{
  FILE* f = WriteAndOpen("a = 1\nb = 2\n");
  char line[20];
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  // The position is 6, just after "a = 1\n". The loader scans the file and must return here, so
  // that key lookups can be mixed with line-by-line reading.
  const long pos = ftell(f);
  int b = 0;
  const DBRequest req[] = {{"b", &b, kInt}, {nullptr, nullptr}};
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req), 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(ftell(f), pos);
}

//--------------------------------------------------------------------------
// Lists, arrays and matrices

TEST_F(DBTest, ListsArraysAndMatrices)
{
  // Elements may be separated by commas, blanks or both. A key with nothing after '=' takes its
  // value from the lines below, where a comma at the end of a line adds no empty element.
  FILE* f = WriteAndOpen("p.ttd.param = 5e4, 1e-3 ,2\n"
                         "p.offsets = 1.5 -2.5 3\n"
                         "p.detmap = 1 5 0 15 32 -1  1 6 31 16 48 2\n"
                         "p.masks = 0x10, 255\n"
                         "p.triple = 1 2 3\n"
                         "p.cratemap =\n"
                         "  1  3  6  1877  500 96\n"
                         "  2 10 10  1190  100 128   # one slot\n"
                         "\n"
                         "p.optics =\n"
                         "  0.5, 0.1,\n"
                         "  -1, 2e-3,\n");
  std::vector<Double_t> param;
  std::vector<Float_t> offsets;
  std::vector<Int_t> detmap;
  std::vector<UInt_t> masks;
  Int_t triple[3] = {0, 0, 0};
  std::vector<std::vector<Int_t>> cratemap;
  std::vector<std::vector<Double_t>> optics;
  // The fourth field depends on the type: the exact length for a vector (0 accepts any length),
  // the array size for a plain type such as "triple", and the number of columns for a matrix.
  const DBRequest req[] = {{"ttd.param", &param, kDoubleV},  {"offsets", &offsets, kFloatV, 3},
                           {"detmap", &detmap, kIntV},       {"masks", &masks, kUIntV},
                           {"triple", triple, kInt, 3},      {"cratemap", &cratemap, kIntM, 6},
                           {"optics", &optics, kDoubleM, 2}, {nullptr, nullptr}};
  CaptureMessages msgs;
  ASSERT_EQ(OxDB::LoadDB(f, kDate2020, req, "p."), 0) << msgs.Text(kError);
  EXPECT_EQ(param, (std::vector<Double_t>{5e4, 1e-3, 2}));
  EXPECT_EQ(offsets, (std::vector<Float_t>{1.5f, -2.5f, 3.f}));
  EXPECT_EQ(detmap, (std::vector<Int_t>{1, 5, 0, 15, 32, -1, 1, 6, 31, 16, 48, 2}));
  EXPECT_EQ(masks, (std::vector<UInt_t>{16, 255}));
  EXPECT_EQ(triple[0], 1);
  EXPECT_EQ(triple[2], 3);
  // The two continuation lines give 12 numbers, cut into rows of 6 columns. The blank line below
  // them ends the value, and the comment on the second line is not read as data.
  EXPECT_EQ(cratemap, (std::vector<std::vector<Int_t>>{{1, 3, 6, 1877, 500, 96},
                                                       {2, 10, 10, 1190, 100, 128}}));
  EXPECT_EQ(optics, (std::vector<std::vector<Double_t>>{{0.5, 0.1}, {-1, 2e-3}}));
  EXPECT_TRUE(msgs.All().empty()) << msgs.Text(kWarning);
}

TEST_F(DBTest, MultiLineValueEnds)
{
  // A continued value stops at a blank line, a comment line, a key line or
  // a bracket line; lines are joined with one blank.
  FILE* f = WriteAndOpen("blank =\n 1 2\n 3\n\n"
                         "comment =\n 4\n# stop\n"
                         "key =\n 5 6\nnext = 7\n"
                         "bracket =\n 8\n[section]\n 9 10\n"
                         "words =\n  u1 u1p\n    v1   \n");
  std::vector<Int_t> blank, comment, key, bracket;
  Int_t next = 0;
  std::string words;
  // clang-format off
  const DBRequest req[] = {{"blank", &blank, kIntV},     {"comment", &comment, kIntV},
                           {"key", &key, kIntV},         {"next", &next, kInt},
                           {"bracket", &bracket, kIntV}, {"words", &words, kString},
                           {nullptr, nullptr}};
  // clang-format on
  CaptureMessages msgs;
  ASSERT_EQ(OxDB::LoadDB(f, kDate2020, req), 0) << msgs.Text(kError);
  EXPECT_EQ(blank, (std::vector<Int_t>{1, 2, 3}));
  EXPECT_EQ(comment, (std::vector<Int_t>{4}));
  EXPECT_EQ(key, (std::vector<Int_t>{5, 6}));
  EXPECT_EQ(next, 7);
  // The " 9 10" below the section header does not belong to this value. It is not reported as a
  // stray line either, since the message list is expected to be empty at the end.
  EXPECT_EQ(bracket, (std::vector<Int_t>{8}));
  EXPECT_EQ(words, "u1 u1p v1");
  EXPECT_TRUE(msgs.All().empty()) << msgs.Text(kWarning);
}

//--------------------------------------------------------------------------
// Bad values: an error naming file, line and key; the row stays unchanged

TEST_F(DBTest, BadValuesAreErrorsAndLeaveDestinationUnchanged)
{
  // One bad value with the type and element count it is read as. The reason is only a part of the
  // message, so the rest of the wording may change freely.
  struct Case {
    const char* value;
    EDBType type;
    UInt_t nelem;
    const char* reason; // part of the expected message
  };
  // Several values lie just past a limit: 2147483648 is one above the largest Int_t and
  // -2147483649 one below the smallest. For the matrix, 8 values cannot fill rows of 6, and a
  // column count of 0 is itself an error.
  const std::vector<Case> cases = {
    {"3x", kInt, 0, "not an integer"},
    {"1.5", kInt, 0, "not an integer"},
    {"2147483648", kInt, 0, "out of range for Int_t"},
    {"-2147483649", kInt, 0, "out of range for Int_t"},
    {"70000", kUShort, 0, "out of range for UShort_t"},
    {"-1", kUInt, 0, "negative"},
    {"-3", kUIntV, 0, "negative"},
    {"1 2", kInt, 0, "expected 1 value, found 2"},
    {"", kDouble, 0, "expected 1 value, found 0"},
    {"0.005m", kDouble, 0, "not a number"},
    {"1e400", kDouble, 0, "out of range for Double_t"},
    {"1e39", kFloat, 0, "out of range for Float_t"},
    {"nan", kDouble, 0, "not a finite number"},
    {"inf", kDoubleV, 0, "not a finite number"},
    {"1,,2", kDoubleV, 0, "empty element"},
    {", 1", kIntV, 0, "empty element"},
    {"1 2", kDoubleV, 3, "expected 3 values, found 2"},
    {"1 2 3 4 5 6 7 8", kIntM, 6, "multiple of 6"},
    {"1 2", kIntM, 0, "without a column count"},
    {"1 x", kDoubleM, 2, "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    FILE* f = WriteAndOpen(std::string("# header\n\nCV.good = 5\nCV.bad = ") + c.value + "\n");
    ASSERT_NE(f, nullptr);
    // Destinations hold a marker that a failed row must not touch.
    Double_t d = 99;
    Float_t fl = 99;
    Int_t i = 99;
    UInt_t u = 99;
    UShort_t us = 99;
    std::vector<Double_t> dv{99};
    std::vector<Int_t> iv{99};
    std::vector<UInt_t> uv{99};
    std::vector<std::vector<Int_t>> im{{99}};
    std::vector<std::vector<Double_t>> dm{{99}};
    // The request table carries an untyped pointer and a type code, so the two must match: the
    // loader writes through the pointer as the type says. A new type in the cases needs its own
    // variable and branch here.
    void* var = nullptr;
    switch (c.type) {
    case kDouble:
      var = &d;
      break;
    case kFloat:
      var = &fl;
      break;
    case kInt:
      var = &i;
      break;
    case kUInt:
      var = &u;
      break;
    case kUShort:
      var = &us;
      break;
    case kDoubleV:
      var = &dv;
      break;
    case kIntV:
      var = &iv;
      break;
    case kUIntV:
      var = &uv;
      break;
    case kIntM:
      var = &im;
      break;
    case kDoubleM:
      var = &dm;
      break;
    default:
      // Ends the test at once, so that a type without a destination never reaches the loader with
      // a null pointer.
      FAIL() << "type not in this table";
    }
    Int_t good = 0;
    // The bad row stands first, so reading 5 into the second proves that an error does not end the
    // pass over the table.
    const DBRequest req[] = {
      {"bad", var, c.type, c.nelem}, {"good", &good, kInt}, {nullptr, nullptr}};
    CaptureMessages msgs;
    EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req, "CV.", 0, "Here(ReadDatabase)"), -1);
    EXPECT_EQ(good, 5) << "other rows are still read";
    const auto errors = msgs.OfLevel(kError);
    // One bad value gives exactly one error. An ASSERT is needed because the next lines index the
    // first element.
    ASSERT_EQ(errors.size(), 1u) << msgs.Text(kError);
    EXPECT_EQ(errors[0].location, "Here(ReadDatabase)");
    const std::string& text = errors[0].text;
    EXPECT_TRUE(Contains(text, Path("db_test.dat"))) << text;
    EXPECT_TRUE(Contains(text, "line 4")) << text;
    EXPECT_TRUE(Contains(text, "\"CV.bad\"")) << text;
    EXPECT_TRUE(Contains(text, c.reason)) << text;
    // All destinations are compared, not just the one in use, so a write through a wrongly chosen
    // type is noticed too.
    EXPECT_EQ(d, 99);
    EXPECT_EQ(fl, 99);
    EXPECT_EQ(i, 99);
    EXPECT_EQ(u, 99u);
    EXPECT_EQ(us, 99);
    EXPECT_EQ(dv, std::vector<Double_t>{99});
    EXPECT_EQ(iv, std::vector<Int_t>{99});
    EXPECT_EQ(uv, std::vector<UInt_t>{99});
    EXPECT_EQ(im, (std::vector<std::vector<Int_t>>{{99}}));
    EXPECT_EQ(dm, (std::vector<std::vector<Double_t>>{{99}}));
  }
}

TEST_F(DBTest, BadValueWinsOverMissingRow)
{
  FILE* f = WriteAndOpen("x = abc\n");
  double x = 0, y = 0;
  // Row 1 is required and missing, which alone would give 1. The unreadable value in row 2 turns
  // the result into -1, so a caller cannot take a broken file for an incomplete one.
  const TagDef tags[] = {{"y", &y, 1}, {"x", &x, 2}, {nullptr, nullptr}};
  CaptureMessages msgs;
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, tags), -1);
}

//--------------------------------------------------------------------------
// Comments, sections and stray lines

TEST_F(DBTest, SectionsAreLeftToObjectReaders)
{
  // Lines of numbers under a section header belong to other readers and are skipped silently. "[
  // config = default ]" contains '=' but starts with a bracket, so it is a header and not a key.
  FILE* f = WriteAndOpen("# the trigger plane's own sections\n"
                         "[CV.tp.e.cratemap.tdc]\n"
                         " 1 3 0 0 1877 -1\n"
                         "-1 0 0 0 0 0\n"
                         "plane.z = 0.75\n"
                         "[ config = default ]\n"
                         "12 13 14\n"
                         "[ 2020-01-01 ]\n"
                         "gain = 2\n");
  double z = 0, gain = 0;
  const DBRequest req[] = {{"plane.z", &z, kDouble}, {"gain", &gain, kDouble}, {nullptr, nullptr}};
  CaptureMessages msgs;
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req), 0) << msgs.Text(kError);
  EXPECT_EQ(z, 0.75) << "a key line inside a section is still a key";
  // The last header is a date marker from before the requested date, so the keys below it count.
  EXPECT_EQ(gain, 2);
  EXPECT_TRUE(msgs.All().empty()) << msgs.Text(kWarning);
}

TEST_F(DBTest, StrayLineOutsideSectionsIsReported)
{
  // The physicist's mistake: a list continued after a non-empty value.
  FILE* f = WriteAndOpen("list = 1 2 3\n 4 5 6\n");
  std::vector<Int_t> list;
  const DBRequest req[] = {{"list", &list, kIntV}, {nullptr, nullptr}};
  CaptureMessages msgs;
  // The extra line only causes a warning: the call succeeds and the list keeps its first three
  // values. A list that continues must leave the line with the key empty after '='.
  EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req), 0);
  EXPECT_EQ(list, (std::vector<Int_t>{1, 2, 3}));
  const std::string warnings = msgs.Text(kWarning);
  EXPECT_TRUE(Contains(warnings, "line 2") && Contains(warnings, Path("db_test.dat"))) << warnings;
}

//--------------------------------------------------------------------------
// Dates inside a file

TEST_F(DBTest, DateBlocks)
{
  // Each key is resolved on its own. For 2021-06-01 12:00 gain comes from the last block, but pos
  // does not occur there or in the 2020 block, so the 2019 block supplies 11.
  const std::string content = "gain = 1\n"
                              "pos = 10 \n"
                              "[ 2020-01-01 ]\n"
                              "gain = 2\n"
                              "[ 2021-06-01 12:00:00 ]\n"
                              "gain = 3\n"
                              "[ 2019-01-01 00:00 ]  # out of order on purpose\n"
                              "gain = 4\n"
                              "pos = 11\n"
                              "[ 2021-06-01 12:00:00 ]\n"
                              "gain = 5\n"
                              "gain = 6\n";
  struct Case {
    TDatime date;
    double gain, pos;
  };
  const std::vector<Case> cases = {
    {TDatime(2018, 5, 5, 0, 0, 0), 1, 10},    // before every marker: undated values
    {TDatime(2019, 1, 1, 0, 0, 0), 4, 11},    // a marker is valid from its own date
    {TDatime(2020, 1, 1, 0, 0, 0), 2, 11},    // later date beats file order
    {TDatime(2021, 6, 1, 11, 59, 59), 2, 11}, // one second before the block
    {TDatime(2021, 6, 1, 12, 0, 0), 6, 11},   // equal dates: the later in the file, last line
    {TDatime(2030, 1, 1, 0, 0, 0), 6, 11},
  };
  Write("db_test.dat", content);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.AsSQLString());
    FILE* f = Open("test", c.date);
    double gain = 0, pos = 0;
    // With only a name and a destination the remaining fields take their defaults, which read one
    // Double_t.
    const DBRequest req[] = {{"gain", &gain}, {"pos", &pos}, {nullptr, nullptr}};
    EXPECT_EQ(OxDB::LoadDB(f, c.date, req), 0);
    // Exact comparison is fine here because small whole numbers have exact binary values.
    EXPECT_EQ(gain, c.gain);
    EXPECT_EQ(pos, c.pos);
  }
}

TEST_F(DBTest, MalformedDateMarkerIsAnError)
{
  // In turn: a month 13, 29 February in a year that is not a leap year, an hour 25, a month and
  // day without leading zeros, and a missing closing bracket.
  for (const char* marker : {"[ 2020-13-01 ]", "[ 2021-02-29 ]", "[ 2020-01-01 25:00:00 ]",
                             "[ 2020-1-1 ]", "[ 2020-01-01"}) {
    SCOPED_TRACE(marker);
    FILE* f = WriteAndOpen(std::string("gain = 1\n") + marker + "\ngain = 2\n");
    double gain = 0;
    const DBRequest req[] = {{"gain", &gain}, {nullptr, nullptr}};
    CaptureMessages msgs;
    // The result is -1 although gain was found, since the reader cannot know from when the lines
    // below the marker apply. The value above the marker is still delivered.
    EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req), -1);
    EXPECT_EQ(gain, 1) << "values after a bad marker are never valid";
    const std::string errors = msgs.Text(kError);
    EXPECT_TRUE(Contains(errors, "line 2") && Contains(errors, "date marker")) << errors;
  }
}

//--------------------------------------------------------------------------
// Search modes

TEST_F(DBTest, SearchModeShortensThePrefix)
{
  FILE* f = WriteAndOpen("wire.spacing = 0.001\n"
                         "CV.mwdc.wire.spacing = 0.005\n"
                         "CV.mwdc.u1.wire.spacing = 0.004\n"
                         "CV.xp.res = 2e-4\n"
                         "ttd.converter = LinearTTD\n"
                         "CV.mwdc.u1.nwires = 32\n"
                         "nwires = 99\n");
  // The search mode can come from the call or from the row. 0 tries the full prefix only, a
  // positive number allows that many shortening steps, and -1 shortens down to no prefix.
  struct Case {
    const char* prefix;
    const char* key;
    Int_t call_search, row_search;
    double expected; // -1: not found
  };
  // For "CV.mwdc.v1." and "xp.res" the keys tried are CV.mwdc.v1.xp.res, CV.mwdc.xp.res and then
  // CV.xp.res. The third exists, so two steps find 2e-4 and one step does not.
  const std::vector<Case> cases = {
    {"CV.mwdc.u1.", "wire.spacing", -1, 0, 0.004}, // most specific first
    {"CV.mwdc.v1.", "wire.spacing", -1, 0, 0.005},
    {"CV.other.v1.", "wire.spacing", -1, 0, 0.001}, // down to no prefix
    {"CV.mwdc.v1.", "xp.res", -1, 0, 2e-4},
    {"CV.mwdc.v1.", "xp.res", 0, 0, -1},    // mode 0: the prefixed key only
    {"CV.mwdc.v1.", "xp.res", 0, -1, 2e-4}, // the row's mode overrides
    {"CV.mwdc.v1.", "xp.res", 1, 0, -1},    // one step: CV.mwdc.xp.res only
    {"CV.mwdc.v1.", "xp.res", 2, 0, 2e-4},
    {"CV.mwdc.u1.", "nwires", 0, 0, 32},
    {"CV.mwdc.v1.", "nwires", 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + c.key + " search " + std::to_string(c.call_search));
    double value = -1;
    // The row is optional, so a key that is not found still gives the result 0 and leaves the
    // preset -1, which the table uses as its mark for "not found".
    const DBRequest req[] = {{c.key, &value, kDouble, 0, kTRUE, c.row_search}, {nullptr, nullptr}};
    EXPECT_EQ(OxDB::LoadDB(f, kDate2020, req, c.prefix, c.call_search), 0);
    EXPECT_EQ(value, c.expected);
  }
}

//--------------------------------------------------------------------------
// Files: dated subdirectories, names, GetFileName

TEST_F(DBTest, DatedSubdirectories)
{
  // Each candidate holds a different number or the decoy 9, so the value read tells which file was
  // opened.
  Write("db_cv.dat", "v = 0\n");
  Write("20190101/db_cv.dat", "v = 1\n");
  Write("20200601/db_cv.dat", "v = 2\n");
  Write("20200602/db_cv.dat", "v = 3\n");
  Write("20191231/db_other.dat", "v = 9\n"); // no db_cv.dat here
  Write("2020/db_cv.dat", "v = 9\n");        // not a date
  Write("notes/db_cv.dat", "v = 9\n");
  // The newest directory that is not after the date comes first and the undated file last.
  // 20200601 counts for 1 June itself, while 20200602 is a day too late.
  const auto list = OxDB::GetDBFileList("cv", kDate2020);
  EXPECT_EQ(list, (std::vector<std::string>{Path("20200601/db_cv.dat"), Path("20190101/db_cv.dat"),
                                            Path("db_cv.dat")}));
  EXPECT_EQ(OxDB::GetDBFileList("cv", TDatime(2018, 1, 1, 0, 0, 0)),
            std::vector<std::string>{Path("db_cv.dat")});
  EXPECT_TRUE(OxDB::GetDBFileList("absent", kDate2020).empty());

  // At 23:00 on 1 June the directory of the next day is still not valid. Opening takes the first
  // entry of the list.
  FILE* f = Open("cv", TDatime(2020, 6, 1, 23, 0, 0));
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(OxDB::GetFileName(f), Path("20200601/db_cv.dat").c_str());
  Int_t v = -1;
  EXPECT_EQ(OxDB::LoadDBvalue(f, kDate2020, "v", v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(Open("absent"), nullptr);
}

TEST_F(DBTest, NamesCannotLeaveTheDatabaseDirectory)
{
  Write("db_run.dat", "x = 1\n");
  // Names with a slash, an empty name and names with two dots in a row are refused. "a..b" falls
  // under this too, although it would not lead to another directory.
  for (const char* name : {"../db_run", "sub/run", "..", "", "a..b"}) {
    SCOPED_TRACE(name);
    CaptureMessages msgs;
    EXPECT_TRUE(OxDB::GetDBFileList(name, kDate2020, "Here(OpenFile)").empty());
    EXPECT_EQ(OxDB::OpenDBFile(name, kDate2020), nullptr);
    ASSERT_FALSE(msgs.OfLevel(kError).empty());
    // The first error comes from GetDBFileList, which was given this location. OpenDBFile runs
    // after it, so its own messages can only follow.
    EXPECT_EQ(msgs.OfLevel(kError)[0].location, "Here(OpenFile)");
  }
  EXPECT_EQ(OxDB::GetDBFileList("run", kDate2020).size(), 1u);
}

TEST_F(DBTest, DirectoryFromEnvironmentWhenNotSet)
{
  const char* outer = std::getenv("CORVANE_DB_DIR");
  // Copied into a string because the pointer from getenv may no longer be valid once the variable
  // is changed.
  const std::string saved = outer ? outer : "";
  // Removes the directory set by the fixture, which would otherwise win over the environment
  // variable.
  OxDB::SetDBDir(nullptr);
  setenv("CORVANE_DB_DIR", fDir.c_str(), 1);
  EXPECT_STREQ(OxDB::GetDBDir().Data(), fDir.c_str());
  unsetenv("CORVANE_DB_DIR");
  EXPECT_STREQ(OxDB::GetDBDir().Data(), "./DB");
  OxDB::SetDBDir("/elsewhere");
  EXPECT_STREQ(OxDB::GetDBDir().Data(), "/elsewhere") << "the setting beats the environment";
  // Puts the variable back for the tests that follow; if it was not set before, the unsetenv above
  // already left it that way. The checks here are EXPECT and not ASSERT, so a failure does not
  // skip this step.
  if (outer)
    setenv("CORVANE_DB_DIR", saved.c_str(), 1);
  OxDB::SetDBDir(fDir.c_str());
}

TEST_F(DBTest, FileNameOfForeignFileIsUnknown)
{
  Write("plain.txt", "x = 1\n");
  // Opened without the library, which therefore has no name for the handle and answers "?" instead
  // of a null pointer. It is not in fOpened either, so the test closes it itself.
  FILE* f = fopen(Path("plain.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(OxDB::GetFileName(f), "?");
  fclose(f);
}

//--------------------------------------------------------------------------
// Single values

TEST_F(DBTest, LoadDBvalue)
{
  FILE* f = WriteAndOpen("BeamDetectorName = B\n"
                         "n = 12\n"
                         "x = 0.25\n"
                         "bad = twelve\n");
  std::string s;
  TString ts = "preset";
  Int_t n = 0;
  Double_t x = 0;
  EXPECT_EQ(OxDB::LoadDBvalue(f, kDate2020, "BeamDetectorName", s), 0);
  EXPECT_EQ(s, "B");
  EXPECT_EQ(OxDB::LoadDBvalue(f, kDate2020, "n", n), 0);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(OxDB::LoadDBvalue(f, kDate2020, "x", x), 0);
  EXPECT_EQ(x, 0.25);
  // A missing key gives 1 and keeps the preset, which lets a caller use the destination's old
  // value as the default. An unreadable value gives -1 instead and also leaves the destination
  // alone.
  EXPECT_EQ(OxDB::LoadDBvalue(f, kDate2020, "absent", ts), 1);
  EXPECT_STREQ(ts.Data(), "preset");
  CaptureMessages msgs;
  EXPECT_EQ(OxDB::LoadDBvalue(f, kDate2020, "bad", n), -1);
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(Contains(msgs.Text(kError), "\"bad\""));
  // A null file is an error with the result -1, so the result of a failed open can be passed in
  // directly.
  EXPECT_EQ(OxDB::LoadDBvalue(nullptr, kDate2020, "n", n), -1);
}

//--------------------------------------------------------------------------
// Positional files: SeekDBdate and SeekDBconfig

TEST_F(DBTest, SeekDBdateFromCurrentPosition)
{
  Write("db_sh.dat", "title line\n"
                     "3 4\n"
                     "[ 2019-01-01 ]\n"
                     "ped 2019\n"
                     "[ 2020-03-01 ]\n"
                     "ped 2020\n"
                     "[ 2022-01-01 ]\n"
                     "ped 2022\n");
  char line[64];
  // Returns an empty string at the end of the file, which cannot be mistaken for a blank line
  // because fgets keeps the newline.
  auto next_line = [&](FILE* f) { return std::string(fgets(line, sizeof(line), f) ? line : ""); };

  FILE* f = Open("sh");
  ASSERT_NE(f, nullptr);
  next_line(f);
  EXPECT_EQ(next_line(f), "3 4\n");
  // The search starts behind the two lines already read, passes the 2019 marker and settles on
  // 2020-03-01, the latest one not after the date. The file is left just below that marker, ready
  // for its data.
  EXPECT_EQ(OxDB::SeekDBdate(f, kDate2020), 0);
  EXPECT_EQ(next_line(f), "ped 2020\n");

  // No marker valid at the date: the reader goes on where it was.
  rewind(f);
  next_line(f);
  const long pos = ftell(f);
  // The date lies before the first marker, so the call fails and restores the position. The reader
  // can then use the undated lines that follow.
  EXPECT_EQ(OxDB::SeekDBdate(f, TDatime(2018, 1, 1, 0, 0, 0)), -1);
  EXPECT_EQ(ftell(f), pos);
  EXPECT_EQ(next_line(f), "3 4\n");
}

TEST_F(DBTest, SeekDBdateEndOnTag)
{
  Write("db_sh.dat", "[ 2019-01-01 ]\nA\n[CV.sh.next]\n[ 2020-01-01 ]\nB\n");
  FILE* f = Open("sh");
  char line[64];
  // With the third argument true, only the part up to the section header is searched. The 2020
  // marker behind it is valid for this date but is not seen, so the 2019 block is chosen.
  EXPECT_EQ(OxDB::SeekDBdate(f, kDate2020, kTRUE), 0);
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "A\n") << "the search stops at the section header";
  // The search runs forward from the current position, so without going back the 2019 marker would
  // not be seen again.
  rewind(f);
  EXPECT_EQ(OxDB::SeekDBdate(f, kDate2020, kFALSE), 0);
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "B\n");
}

TEST_F(DBTest, SeekDBconfig)
{
  // Headers are accepted with and without blanks around the words. "Config" with a capital must
  // also match, because the last successful search asks for "config".
  Write("db_sh.dat", "[ 2020-01-01 ]\n"
                     "[ config = cosmics ]\n"
                     "c1\n"
                     "[config=beam]\n"
                     "b1\n"
                     "[ 2021-01-01 ]\n"
                     "[ Config = late ]\n"
                     "l1\n");
  FILE* f = Open("sh");
  char line[64];
  ASSERT_EQ(OxDB::SeekDBdate(f, kDate2020), 0);
  // Kept because a successful search moves the file; the later search has to start again from the
  // same place.
  const long after_marker = ftell(f);
  EXPECT_EQ(OxDB::SeekDBconfig(f, "beam"), 0);
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "b1\n");

  fseek(f, after_marker, SEEK_SET);
  // The wanted header exists, but only behind the 2021 date marker. With the last argument true
  // the search ends at that marker, and the failure leaves the position unchanged.
  EXPECT_EQ(OxDB::SeekDBconfig(f, "late", "config", kTRUE), -1) << "stops at the next date block";
  EXPECT_EQ(ftell(f), after_marker);
  EXPECT_EQ(OxDB::SeekDBconfig(f, "late", "config", kFALSE), 0);
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "l1\n");
  // The file now stands behind the "late" header, and "beam" lies before it. A caller that wants
  // an earlier section has to seek back first.
  EXPECT_EQ(OxDB::SeekDBconfig(f, "beam"), -1) << "only configurations after the position count";
}

//--------------------------------------------------------------------------
// A chamber file as the tree-search chamber and its planes read it

TEST_F(DBTest, ChamberFixture)
{
  std::ifstream in(std::string(CORVANE_TEST_DATA) + "/framework/db_CV.mwdc.dat");
  ASSERT_TRUE(in.good());
  // The fixture is copied into the test's directory so that it is found by name like any other
  // database file. The empty braces stand for the end-of-stream iterator, so the whole file is
  // read.
  Write("db_CV.mwdc.dat", std::string(std::istreambuf_iterator<char>(in), {}));
  FILE* f = Open("CV.mwdc");
  ASSERT_NE(f, nullptr);

  std::string planeconfig;
  std::vector<std::vector<Int_t>> cratemap;
  // The preset differs from the expected 0, so the check below proves that the value was read from
  // the file.
  Int_t timecut = 1;
  Double_t matchcut = 1e-4;
  const DBRequest chamber[] = {{"planeconfig", &planeconfig, kString},
                               {"cratemap", &cratemap, kIntM, 6},
                               {"timecut", &timecut, kInt, 0, kTRUE},
                               {"3d_matchcut", &matchcut, kDouble, 0, kTRUE},
                               {nullptr, nullptr}};
  CaptureMessages msgs;
  ASSERT_EQ(OxDB::LoadDB(f, kDate2020, chamber, "CV.mwdc."), 0) << msgs.Text(kError);
  EXPECT_EQ(vsplit(planeconfig), (std::vector<std::string>{"u1", "u1p", "v1", "v1p", "x1", "x1p"}));
  ASSERT_EQ(cratemap.size(), 2u);
  EXPECT_EQ(cratemap[1], (std::vector<Int_t>{3, 6, 10, 1877, 500, 96}));
  EXPECT_EQ(timecut, 0);
  EXPECT_EQ(matchcut, 1e-4);

  std::vector<Int_t> detmap;
  Double_t spacing = 0, drift_max = 0;
  UInt_t maxhits = std::numeric_limits<UInt_t>::max();
  // The detector map is looked up under the plane's prefix only, as each plane has its own
  // channels. The other rows search with -1, so a plane without its own value takes the one of the
  // chamber.
  const DBRequest plane[] = {{"detmap", &detmap, kIntV},
                             {"wire.spacing", &spacing, kDouble, 0, kFALSE, -1},
                             {"drift.max", &drift_max, kDouble, 0, kTRUE, -1},
                             {"maxhits", &maxhits, kUInt, 0, kTRUE, -1},
                             {nullptr, nullptr}};
  ASSERT_EQ(OxDB::LoadDB(f, kDate2020, plane, "CV.mwdc.u1."), 0) << msgs.Text(kError);
  EXPECT_EQ(detmap, (std::vector<Int_t>{3, 6, 0, 15, 0, -1, 3, 7, 15, 0, 16, 96}));
  EXPECT_EQ(spacing, 0.004); // the plane's own value
  // Shows both rules together: the prefix is shortened to find the chamber's key, and the dated
  // block then decides between its two values.
  EXPECT_EQ(drift_max, 250); // the 2020 block overrides the chamber-wide 200
  EXPECT_EQ(maxhits, 50u);
  // Adding 1 starts the table at its second row, leaving out the required detmap. The same
  // variables are filled again, so 0.005 and 200 can only come from this call.
  ASSERT_EQ(OxDB::LoadDB(f, TDatime(2019, 1, 1, 0, 0, 0), plane + 1, "CV.mwdc.v1."), 0);
  EXPECT_EQ(spacing, 0.005); // chamber-wide
  EXPECT_EQ(drift_max, 200); // before the 2020 block
}

// The key of a line as the reader takes it, for programs that copy a file
// and change values in it.
TEST(DBKeyOfLine, KeysAsTheReaderTakesThem)
{
  // Each pair is a line and the key expected from it, with an empty string for a line that sets no
  // key. In "x # = 2" the comment is cut off first, which leaves no '=', and a leading bracket
  // rules out a key even when '=' follows.
  const std::vector<std::pair<std::string, std::string>> cases = {
    {"CV.theta = -41.4", "CV.theta"},
    {"   CV.off_x=0.001   # survey", "CV.off_x"},
    {"\tkey =", "key"}, // a multi-line value follows
    {"name = \"a # b\"", "name"},
    {"# CV.theta = 5", ""}, // comment
    {"   # indented comment = 1", ""},
    {"x # = 2", ""}, // the '=' is in the comment
    {"", ""},
    {"   ", ""},
    {"[2024-03-15 12:00:00]", ""},       // date marker
    {"[ config = a ]", ""},              // section header
    {"   3   1  10  1877  500  96", ""}, // continuation line
    {"two words = 1", ""},               // malformed key
    {" = 1", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OxDB::KeyOfLine(c.first), c.second) << "\"" << c.first << "\"";
}
