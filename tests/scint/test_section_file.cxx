// The scintillator planes' and trigger plane's section format on the shared
// text-database reader: lines read whole, a carriage return part of the
// line, '#' and empty lines skipped before data lines only.

#include "SectionFile.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Supplies the test name suffix from the case's own name, so a failure is reported as ".../plain"
// and not by index. GoogleTest accepts letters, digits and underscores in such names and wants
// them unique within a suite, which binds every name in the tables below.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
  return info.param.name;
}

struct SectionCase {
  const char* name;
  std::string input;
  bool found;
  // Empty has a meaning of its own: the header was the last line, so the following ReadLine must
  // return false.
  std::string next; // the line after the header when found
};

// The 199 x's put the header text where a reader taking 199 characters at a time would begin its
// second piece; it must not be mistaken for the start of a line. Blanks and capitals in a header
// are forgiven, while a tab, a carriage return or a trailing comment is not.
const std::vector<SectionCase> kSectionCases = {
  {"plain", "[s1.adc]\n1 2\n", true, "1 2\n"},
  {"blanks_and_capitals", "  [ S1.ADC ] \n1 2\n", true, "1 2\n"},
  {"crlf_header_does_not_match", "[s1.adc]\r\n1 2\n", false, ""},
  {"tab_does_not_match", "[s1.adc]\t\n1 2\n", false, ""},
  {"comment_after_header_does_not_match", "[s1.adc] # pedestals\n1 2\n", false, ""},
  {"after_a_long_comment", "#" + std::string(5000, 'c') + "\n[s1.adc]\n3\n", true, "3\n"},
  {"header_text_in_the_tail_of_a_long_line", std::string(199, 'x') + "[s1.adc]\n3\n", false, ""},
  {"header_without_line_end_at_end", "x\n[s1.adc]", true, ""},
  {"later_of_two_lines", "[s1.tdc]\n[s1.adc]\n4\n", true, "4\n"},
};

class SectionSearch : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionSearch, FindsTheHeaderUnderTheFormatsRules)
{
  const SectionCase& c = GetParam();
  File file = FileWith(c.input);
  ASSERT_TRUE(file);
  ASSERT_EQ(SectionFile::FindSection(file.get(), "[s1.adc]"), c.found);
  if (!c.found)
    return;
  std::string line;
  // FindSection must leave the file just behind the header line, or this would return the header
  // or skip a line.
  EXPECT_EQ(SectionFile::ReadLine(file.get(), line), !c.next.empty());
  EXPECT_EQ(line, c.next);
}

INSTANTIATE_TEST_SUITE_P(Files, SectionSearch, ::testing::ValuesIn(kSectionCases),
                         CaseName<SectionCase>);

struct DataCase {
  const char* name;
  std::string input;
  bool got;
  std::string line; // the data line, its line end included
};

// A line counts as a comment by its first character and as empty when it holds nothing but '\n'.
// So "  # not a comment" is data because of its leading blanks, and "\r\n" is data because of its
// carriage return.
const std::vector<DataCase> kDataCases = {
  {"comments_and_empty_lines_skipped", "# a\n\n#b\n5 6\n", true, "5 6\n"},
  {"blank_first_is_data", "\n  # not a comment\n", true, "  # not a comment\n"},
  {"long_comment_skipped_whole", "#" + std::string(5000, 'c') + "\n7\n", true, "7\n"},
  {"long_data_line_whole", std::string(300, '1') + "\n", true, std::string(300, '1') + "\n"},
  {"crlf_line_is_data", "\r\n7\n", true, "\r\n"},
  {"tabs_kept", "\t1\t2\n", true, "\t1\t2\n"},
  {"last_line_without_end", "#c\n8", true, "8"},
  {"only_comments", "#c\n\n", false, ""},
};

class DataLines : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataLines, SkipsCommentsThenReadsOneLine)
{
  const DataCase& c = GetParam();
  File file = FileWith(c.input);
  ASSERT_TRUE(file);
  std::string line;
  // With nothing but comments left the call returns false and the string stays empty.
  EXPECT_EQ(SectionFile::ReadDataLine(file.get(), line), c.got);
  EXPECT_EQ(line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Files, DataLines, ::testing::ValuesIn(kDataCases), CaseName<DataCase>);

TEST(SectionFileComment, StepLeavesTheLinesBeginningInTheBuffer)
{
  File file = FileWith("#abcdef\n9\n");
  ASSERT_TRUE(file);
  // Room for three characters and the terminator: of "#abcdef" the buffer keeps "#ab", yet the
  // whole line must be consumed.
  char buf[4] = "zzz";
  EXPECT_EQ(SectionFile::SkipCommentLine(file.get(), buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "#ab");
  // The null result means the next line is no comment. That line has to stay unread, which the
  // ReadLine below proves by getting "9\n" complete.
  EXPECT_EQ(SectionFile::SkipCommentLine(file.get(), buf, sizeof buf), nullptr);
  std::string line;
  ASSERT_TRUE(SectionFile::ReadLine(file.get(), line));
  EXPECT_EQ(line, "9\n");
}

TEST(SectionFileComment, LastCharacterCutForMessages)
{
  EXPECT_EQ(SectionFile::WithoutLastChar("1 2\n"), "1 2");
  // The last character goes whatever it is, so a line without a line end loses its final digit.
  EXPECT_EQ(SectionFile::WithoutLastChar("1 2"), "1 ");
  EXPECT_EQ(SectionFile::WithoutLastChar(""), "");
}

} // namespace
