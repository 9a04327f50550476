// The group-fit chamber's section format on the shared text-database
// reader: lines of at most 199 characters (a longer one is stepped over as
// refused), a carriage return part of the line end, lines counted.

#include "GroupFitSection.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HeaderCase {
  const char* name;
  std::string input;
  bool found;
  int line; // number of the header line when found
};

// The limit is tried from both sides. 191 blanks and the 8 characters of the header make 199 and
// are read; 199 blanks and the header make 207 and are refused as one line. The tail of such a
// line must not count as a line of its own, or the header text in it would match.
const std::vector<HeaderCase> kHeaderCases = {
  {"plain", "[p1.map]\n", true, 1},
  {"blanks_and_capitals", "x\n [ P1.Map ]  \n", true, 2},
  {"crlf_header_matches", "[p1.map]\r\n", true, 1},
  {"blank_between_header_and_cr", "[p1.map] \r\n", true, 1},
  {"tab_does_not_match", "[p1.map]\t\n", false, 0},
  {"two_cr_do_not_match", "[p1.map]\r\r\n", false, 0},
  {"after_a_refused_long_line", std::string(200, 'x') + "\n[p1.map]\n", true, 2},
  {"header_text_in_the_tail_of_a_long_line", std::string(199, 'x') + "[p1.map]\n", false, 0},
  {"long_header_line_refused", std::string(199, ' ') + "[p1.map]\n", false, 0},
  {"header_at_199_characters", std::string(191, ' ') + "[p1.map]\n", true, 1},
  {"header_without_line_end_at_end", "a\nb\n[p1.map]", true, 3},
};

// The result becomes part of the test's name, so row names must be unique and hold nothing but
// letters, digits and underscores.
std::string HeaderCaseName(const ::testing::TestParamInfo<HeaderCase>& info)
{
  return info.param.name;
}

class GroupFitHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GroupFitHeader, FindsTheHeaderUnderTheFormatsRules)
{
  const HeaderCase& c = GetParam();
  File file = FileWith(c.input);
  ASSERT_TRUE(file);
  GroupFitDB::LineReader reader(file.get());
  // The header is asked for with a capital P while most rows hold it in lower case, so both sides
  // have to be brought to one form before they are compared.
  EXPECT_EQ(GroupFitDB::FindHeader(reader, "[P1.map]"), c.found);
  if (c.found)
    EXPECT_EQ(reader.GetLineNumber(), c.line);
  else
    EXPECT_TRUE(reader.AtEnd());
}

INSTANTIATE_TEST_SUITE_P(Files, GroupFitHeader, ::testing::ValuesIn(kHeaderCases), HeaderCaseName);

TEST(GroupFitLines, CountsRefusedLinesAndCutsTheLineEnd)
{
  File file = FileWith("a\n" + std::string(200, 'y') + "\r\n" + std::string(199, 'z') + "\r\nb");
  ASSERT_TRUE(file);
  GroupFitDB::LineReader reader(file.get());
  TString line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "a\n");
  // Next returns false both for a refused line and at the end of the file; IsTooLong and AtEnd
  // tell the two apart, so a caller has to ask before it stops reading.
  EXPECT_FALSE(reader.Next(line));
  EXPECT_TRUE(reader.IsTooLong());
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.GetLineNumber(), 2);
  ASSERT_TRUE(reader.Next(line)) << "199 characters and \"\\r\\n\" are within the limit";
  EXPECT_EQ(GroupFitDB::WithoutLineEnd(line).Length(), 199);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "b");
  EXPECT_EQ(reader.GetLineNumber(), 4);
  EXPECT_FALSE(reader.Next(line));
  EXPECT_FALSE(reader.IsTooLong());
  EXPECT_TRUE(reader.AtEnd());
}

TEST(GroupFitLines, HeaderTextIsTheComparedText)
{
  // Blanks go and letters become small, but a tab stays and spoils the match. WithoutLineEnd is
  // milder: it keeps the blank in front of the line end.
  EXPECT_EQ(GroupFitDB::HeaderText(" [P1 ] \r\n"), "[p1]");
  EXPECT_EQ(GroupFitDB::HeaderText("[P1]\t\r\n"), "[p1]\t");
  EXPECT_EQ(GroupFitDB::WithoutLineEnd("Name \r\n"), "Name ");
  EXPECT_EQ(GroupFitDB::WithoutLineEnd("Name\r"), "Name");
}

} // namespace
