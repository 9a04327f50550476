// The shared text-database reader: the line source under each setting,
// the header rule, the comment peek and the number scanner, each a table of
// inputs with outcomes worked out by hand.

#include "TextDBReader.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TextDB::CarriageReturn;
using TextDB::LineRules;
using TextDB::LineSource;
using TextDB::LineStatus;
using TextDB::LongLine;

// The settings under test: the readers' own and two made up to reach the
// combinations between them.
const LineRules kWholeKeep{LongLine::kWhole, 0, CarriageReturn::kKeep}; // scint, ZPN, calorimeter
const LineRules kRefuse199Cut{LongLine::kRefuse, 199, CarriageReturn::kCut}; // group-fit
// A limit of five characters keeps the lines around it short enough to count by eye in the table.
const LineRules kRefuse5Cut{LongLine::kRefuse, 5, CarriageReturn::kCut};
const LineRules kRefuse5Keep{LongLine::kRefuse, 5, CarriageReturn::kKeep};

// Every table's case carries its own readable name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
  // GoogleTest builds the test's name from this string, so it must be unique within its table and
  // consist of letters, digits and underscores.
  return info.param.name;
}

using Read = std::pair<LineStatus, std::string>;

// One input with the outcome of each read in order. The text is the line as handed out, with its
// line end still attached.
struct LineCase {
  const char* name;
  LineRules rules;
  std::string input;
  std::vector<Read> reads; // every read up to and including the first kEnd
};

// GoogleTest prints the parameter of a failing case through this operator, which it finds because
// it stands in the same namespace as the type. Without one it would fall back to a dump of the
// object's bytes.
std::ostream& operator<<(std::ostream& os, const LineCase& c)
{
  return os << c.name;
}

// These strings must stay above kLineCases, which copies them during static initialisation; within
// one source file that runs in the order of definition.
const std::string k1000(1000, 'a');
const std::string k199(199, 'x');
const std::string k200(200, 'y');

// A refused line is still returned whole and consumed, so the next read starts on the following
// line. The limit does not count the newline, nor one carriage return before it under kCut:
// "abcde\r\n" counts as 5 and passes, but as 6 under kKeep and is refused. The NUL case passes its
// length because the plain constructor would stop at the NUL.
const std::vector<LineCase> kLineCases = {
  {"empty_file", kWholeKeep, "", {{LineStatus::kEnd, ""}}},
  {"empty_lines",
   kWholeKeep,
   "\n\n",
   {{LineStatus::kLine, "\n"}, {LineStatus::kLine, "\n"}, {LineStatus::kEnd, ""}}},
  {"no_line_end_at_end",
   kWholeKeep,
   "a b\nlast",
   {{LineStatus::kLine, "a b\n"}, {LineStatus::kLine, "last"}, {LineStatus::kEnd, ""}}},
  {"whole_long_line",
   kWholeKeep,
   k1000 + "\nb\n",
   {{LineStatus::kLine, k1000 + "\n"}, {LineStatus::kLine, "b\n"}, {LineStatus::kEnd, ""}}},
  {"whole_keeps_crlf_and_tabs",
   kWholeKeep,
   "\ta\tb\r\n",
   {{LineStatus::kLine, "\ta\tb\r\n"}, {LineStatus::kEnd, ""}}},
  {"whole_keeps_nul",
   kWholeKeep,
   std::string("a\0b\n", 4),
   {{LineStatus::kLine, std::string("a\0b\n", 4)}, {LineStatus::kEnd, ""}}},
  {"refuse_at_max",
   kRefuse5Cut,
   "abcde\n",
   {{LineStatus::kLine, "abcde\n"}, {LineStatus::kEnd, ""}}},
  {"refuse_beyond_max_then_next",
   kRefuse5Cut,
   "abcdef\nxy\n",
   {{LineStatus::kTooLong, "abcdef\n"}, {LineStatus::kLine, "xy\n"}, {LineStatus::kEnd, ""}}},
  {"refuse_beyond_max_at_end",
   kRefuse5Cut,
   "abcdef",
   {{LineStatus::kTooLong, "abcdef"}, {LineStatus::kEnd, ""}}},
  {"refuse_crlf_not_counted_when_cut",
   kRefuse5Cut,
   "abcde\r\n",
   {{LineStatus::kLine, "abcde\r\n"}, {LineStatus::kEnd, ""}}},
  {"refuse_lone_cr_at_end_cut",
   kRefuse5Cut,
   "abcde\r",
   {{LineStatus::kLine, "abcde\r"}, {LineStatus::kEnd, ""}}},
  {"refuse_cr_counted_when_kept",
   kRefuse5Keep,
   "abcde\r\n",
   {{LineStatus::kTooLong, "abcde\r\n"}, {LineStatus::kEnd, ""}}},
  {"refuse_only_one_cr_cut",
   kRefuse5Cut,
   "abcde\r\r\n",
   {{LineStatus::kTooLong, "abcde\r\r\n"}, {LineStatus::kEnd, ""}}},
  {"refuse_second_cr_counts_at_max",
   kRefuse5Cut,
   "abcd\r\r\n",
   {{LineStatus::kLine, "abcd\r\r\n"}, {LineStatus::kEnd, ""}}},
  {"refuse_tab_counts",
   kRefuse5Cut,
   "ab\tcd\t\n",
   {{LineStatus::kTooLong, "ab\tcd\t\n"}, {LineStatus::kEnd, ""}}},
  {"groupfit_199_and_200",
   kRefuse199Cut,
   k199 + "\n" + k200 + "\n" + k199 + "\r\n",
   {{LineStatus::kLine, k199 + "\n"},
    {LineStatus::kTooLong, k200 + "\n"},
    {LineStatus::kLine, k199 + "\r\n"},
    {LineStatus::kEnd, ""}}},
};

class LineSourceTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSourceTable, ReadsLinesUnderItsRules)
{
  const LineCase& c = GetParam();
  File file = FileWith(c.input);
  ASSERT_TRUE(file);
  // The source works on the caller's FILE pointer, so the file is declared first and closed after
  // the source is gone.
  LineSource source(file.get(), c.rules);
  for (size_t i = 0; i < c.reads.size(); ++i) {
    // Starting from a non-empty string shows that each read replaces the text, and that the read
    // at the end empties it.
    std::string line = "stale";
    const LineStatus status = source.Next(line);
    EXPECT_EQ(status, c.reads[i].first) << "read " << i;
    EXPECT_EQ(line, c.reads[i].second) << "read " << i;
  }
  std::string line;
  // One more read after the first kEnd must report the end again instead of repeating the last
  // line.
  EXPECT_EQ(source.Next(line), LineStatus::kEnd) << "the end stays the end";
}

INSTANTIATE_TEST_SUITE_P(Inputs, LineSourceTable, ::testing::ValuesIn(kLineCases),
                         CaseName<LineCase>);

TEST(LineSource, SharesThePositionWithTheCaller)
{
  File file = FileWith("one\ntwo\nthree\n");
  ASSERT_TRUE(file);
  std::string line;
  // The source is a temporary, gone after this statement. That the next fgetc gives the 't' of
  // "two" shows that it has not read ahead of its line.
  ASSERT_EQ(LineSource(file.get(), kWholeKeep).Next(line), LineStatus::kLine);
  EXPECT_EQ(std::fgetc(file.get()), 't');
  // a second source on the same file goes on where the caller left it
  ASSERT_EQ(LineSource(file.get(), kRefuse5Cut).Next(line), LineStatus::kLine);
  EXPECT_EQ(line, "wo\n");
  const long pos = std::ftell(file.get());
  ASSERT_EQ(LineSource(file.get(), kWholeKeep).Next(line), LineStatus::kLine);
  EXPECT_EQ(line, "three\n");
  // Going back to the saved position gives the same line again, so a caller can mix its own seeks
  // with the reader, as long as the FILE position is the only state.
  std::fseek(file.get(), pos, SEEK_SET);
  ASSERT_EQ(LineSource(file.get(), kWholeKeep).Next(line), LineStatus::kLine);
  EXPECT_EQ(line, "three\n");
}

struct EndCase {
  const char* name;
  std::string line;
  CarriageReturn cr;
  std::string text;
};

std::ostream& operator<<(std::ostream& os, const EndCase& c)
{
  return os << c.name;
}

// Only a carriage return at the very end of the text is cut, with or without a newline behind it,
// and only one: "ab\r\r\n" leaves "ab\r". An inner one belongs to the text under both settings.
const std::vector<EndCase> kEndCases = {
  {"newline_keep", "ab\n", CarriageReturn::kKeep, "ab"},
  {"crlf_keep", "ab\r\n", CarriageReturn::kKeep, "ab\r"},
  {"crlf_cut", "ab\r\n", CarriageReturn::kCut, "ab"},
  {"lone_cr_cut", "ab\r", CarriageReturn::kCut, "ab"},
  {"lone_cr_keep", "ab\r", CarriageReturn::kKeep, "ab\r"},
  {"two_cr_cut_one", "ab\r\r\n", CarriageReturn::kCut, "ab\r"},
  {"inner_cr_stays", "a\rb\n", CarriageReturn::kCut, "a\rb"},
  {"no_end", "ab", CarriageReturn::kCut, "ab"},
  {"only_newline", "\n", CarriageReturn::kKeep, ""},
  {"empty", "", CarriageReturn::kCut, ""},
};

class LineEndTable : public ::testing::TestWithParam<EndCase> {};

TEST_P(LineEndTable, CutsOneLineEnd)
{
  EXPECT_EQ(TextDB::WithoutLineEnd(GetParam().line, GetParam().cr), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEndTable, ::testing::ValuesIn(kEndCases), CaseName<EndCase>);

// cr says whether a carriage return at the end of the line is ignored or takes part in the
// comparison.
struct HeaderCase {
  const char* name;
  std::string line;
  std::string header;
  CarriageReturn cr;
  bool matches;
};

std::ostream& operator<<(std::ostream& os, const HeaderCase& c)
{
  return os << c.name;
}

// Blanks are dropped before the carriage return is cut, which is why "[matrix] \r \n" matches: it
// first becomes "[matrix]\r" and then "[matrix]". Tabs are not blanks here, and a trailing comment
// is part of the text, so both prevent a match.
const std::vector<HeaderCase> kHeaderCases = {
  {"plain", "[matrix]\n", "[matrix]", CarriageReturn::kKeep, true},
  {"no_line_end", "[matrix]", "[matrix]", CarriageReturn::kKeep, true},
  {"blanks_anywhere", "  [ ma trix ]  \n", "[matrix]", CarriageReturn::kKeep, true},
  {"line_in_capitals", "[MATRIX]\n", "[matrix]", CarriageReturn::kKeep, true},
  {"header_in_capitals", "[matrix]\n", "[Matrix]", CarriageReturn::kKeep, true},
  {"tab_prevents", "[matrix]\t\n", "[matrix]", CarriageReturn::kCut, false},
  {"leading_tab_prevents", "\t[matrix]\n", "[matrix]", CarriageReturn::kKeep, false},
  {"crlf_kept_prevents", "[matrix]\r\n", "[matrix]", CarriageReturn::kKeep, false},
  {"crlf_cut_matches", "[matrix]\r\n", "[matrix]", CarriageReturn::kCut, true},
  {"blank_before_cr_cut", "[matrix] \r \n", "[matrix]", CarriageReturn::kCut, true},
  {"cr_at_start_prevents", "\r[matrix]\n", "[matrix]", CarriageReturn::kCut, false},
  {"two_cr_prevent", "[matrix]\r\r\n", "[matrix]", CarriageReturn::kCut, false},
  {"trailing_comment_prevents", "[matrix] # the optics\n", "[matrix]", CarriageReturn::kKeep,
   false},
  {"longer_name", "[matrix2]\n", "[matrix]", CarriageReturn::kKeep, false},
  {"empty_line_is_not_a_header", "\n", "[matrix]", CarriageReturn::kKeep, false},
  {"detector_prefix", "[ R.s1.Left_Pedestals ]\n", "[r.s1.left_pedestals]", CarriageReturn::kKeep,
   true},
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTable, MatchesAfterBlanksLineEndAndCase)
{
  const HeaderCase& c = GetParam();
  EXPECT_EQ(TextDB::HeaderMatches(c.line, c.header, c.cr), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Lines, HeaderTable, ::testing::ValuesIn(kHeaderCases),
                         CaseName<HeaderCase>);

TEST(HeaderText, IsTheComparedText)
{
  // The newline and the blanks go, then one carriage return, and capitals become small: " [A
  // b]\t\r\n" ends as "[ab]\t", with the tab kept.
  EXPECT_EQ(TextDB::HeaderText(" [A b]\t\r\n", CarriageReturn::kCut), "[ab]\t");
  EXPECT_EQ(TextDB::HeaderText(" [A b]\r\n", CarriageReturn::kKeep), "[ab]\r");
  EXPECT_EQ(TextDB::HeaderText("X1\n", CarriageReturn::kKeep), "x1");
}

struct PeekCase {
  const char* name;
  std::string input;
  bool skippable;
};

std::ostream& operator<<(std::ostream& os, const PeekCase& c)
{
  return os << c.name;
}

// Only the very first character decides, and it must be '#' or a newline. A leading blank, a
// carriage return or the end of the file therefore all count as not skippable.
const std::vector<PeekCase> kPeekCases = {
  {"comment", "# a note\n1 2\n", true},
  {"empty_line", "\n1 2\n", true},
  {"blank_then_comment", " # indented\n", false},
  {"data", "1 2\n", false},
  {"crlf_empty_line", "\r\n", false},
  {"end_of_file", "", false},
};

class CommentPeekTable : public ::testing::TestWithParam<PeekCase> {};

TEST_P(CommentPeekTable, LooksWithoutConsuming)
{
  const PeekCase& c = GetParam();
  File file = FileWith(c.input);
  ASSERT_TRUE(file);
  EXPECT_EQ(TextDB::NextIsCommentOrEmpty(file.get()), c.skippable);
  // fgetc returns the character as an unsigned char widened to int, so the expected one is
  // converted in the same way. A negative char could otherwise differ from it or look like EOF.
  const int first = c.input.empty() ? EOF : static_cast<unsigned char>(c.input[0]);
  // Reading the first character now shows that the peek has put it back.
  EXPECT_EQ(std::fgetc(file.get()), first);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CommentPeekTable, ::testing::ValuesIn(kPeekCases),
                         CaseName<PeekCase>);

// One step of a scan: 'I' an integer, 'R' a real; ok and value as expected.
struct Step {
  // The kind picks the scanner call, so one table can mix integers and reals on the same line.
  char kind;
  bool ok;
  double value; // an Int_t's value as a double; NaN stands for NaN
};

struct ScanCase {
  const char* name;
  std::string line;
  std::vector<Step> steps;
  std::string rest; // what Rest() shows after the steps
};

std::ostream& operator<<(std::ostream& os, const ScanCase& c)
{
  return os << c.name;
}

const double kNaN = std::nan("");
const double kInf = HUGE_VAL;

// A failed read moves nothing, not even past leading blanks, so another kind can be tried at the
// same place: in "100.5 1" Int refuses the first field and Real then reads 100.5. Int refuses a
// number with other text glued to it, such as 7x, but accepts a '#' behind it; Real takes the
// longest number and leaves the rest, so "1.5e3abc" gives 1500 and "abc".
const std::vector<ScanCase> kScanCases = {
  {"two_ints_then_line_end", "3 4\n", {{'I', true, 3}, {'I', true, 4}, {'I', false, 0}}, "\n"},
  {"blanks_and_tabs", "  -12\t9\r\n", {{'I', true, -12}, {'I', true, 9}}, "\r\n"},
  {"int_with_trailing_text", "7x 2", {{'I', false, 0}}, "7x 2"},
  {"decimal_is_no_int", "100.5 1", {{'I', false, 0}, {'R', true, 100.5}, {'I', true, 1}}, ""},
  {"glued_comment_ends_int", "5# first bar", {{'I', true, 5}}, "# first bar"},
  {"int_beyond_range", "2147483648", {{'I', false, 0}}, "2147483648"},
  {"int_at_lower_end", "-2147483648", {{'I', true, double(INT_MIN)}}, ""},
  {"real_with_trailing_text", "1.5e3abc", {{'R', true, 1500}, {'R', false, 0}}, "abc"},
  {"real_takes_nan_and_inf", "nan -inf", {{'R', true, kNaN}, {'R', true, -kInf}}, ""},
  {"word_is_no_number", "abc 1", {{'R', false, 0}, {'I', false, 0}}, "abc 1"},
  {"empty_line", "", {{'I', false, 0}, {'R', false, 0}}, ""},
  {"only_blanks", " \t\n", {{'R', false, 0}}, " \t\n"},
};

class NumberScannerTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(NumberScannerTable, ReadsFieldsAndShowsWhatItCouldNot)
{
  const ScanCase& c = GetParam();
  TextDB::NumberScanner scan(c.line);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    if (step.kind == 'I') {
      // A value no case expects, so a failed read that writes to its argument is noticed.
      Int_t value = -777;
      // Fatal, because every later step depends on where this one left the scanner.
      ASSERT_EQ(scan.Int(value), step.ok) << "step " << i;
      EXPECT_EQ(value, step.ok ? Int_t(step.value) : -777)
        << "step " << i << " (a failure leaves it)";
    } else {
      Double_t value = -777;
      // NaN compares unequal even to itself, so a step expecting it is checked with isnan below
      // instead of EXPECT_EQ.
      ASSERT_EQ(scan.Real(value), step.ok) << "step " << i;
      if (!step.ok)
        EXPECT_EQ(value, -777) << "step " << i << " (a failure leaves it)";
      else if (std::isnan(step.value))
        EXPECT_TRUE(std::isnan(value)) << "step " << i;
      else
        EXPECT_EQ(value, step.value) << "step " << i;
    }
  }
  // Compared once after the last step, which shows both what was consumed and that failed steps
  // left their text in place.
  EXPECT_EQ(std::string(scan.Rest()), c.rest);
}

INSTANTIATE_TEST_SUITE_P(Lines, NumberScannerTable, ::testing::ValuesIn(kScanCases),
                         CaseName<ScanCase>);

} // namespace
