// The calorimeter reader's line steps on the shared text-database reader:
// "skip" passes line ends whatever the line's length, a line is read whole
// with its carriage return, and a last line without its end is not passed.

#include "TOxCVShowerDBReader.h"
#include "TextFile.h"

#include "TString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kEndError =
  "File db_test.dat, line %d: expected a further line, found the end of the file.";

struct StepCase {
  const char* name;
  std::string input;
  int skip;         // lines skipped first
  bool skipped;     // Skip's result
  bool readLine;    // then ReadLine (else nothing)
  bool got;         // ReadLine's result
  std::string line; // what it read
  int errorLine;    // line named by the first failure; 0 for none
};

const std::vector<StepCase> kStepCases = {
  {"skip_a_long_line", std::string(5000, 'x') + "\n7\n", 1, true, true, true, "7", 0},
  {"skip_two", "a\nb\nc\n", 2, true, true, true, "c", 0},
  {"skip_none", "a\n", 0, true, true, true, "a", 0},
  {"skip_a_last_line_without_end", "a\nb", 2, false, false, false, "", 2},
  {"skip_past_the_end", "a\n", 2, false, false, false, "", 2},
  {"line_keeps_its_carriage_return", "# x\nab\r\n", 1, true, true, true, "ab\r", 0},
  {"line_keeps_tabs", "\t1\t2\n", 0, true, true, true, "\t1\t2", 0},
  {"long_line_read_whole", std::string(300, '5') + "\n", 0, true, true, true, std::string(300, '5'),
   0},
  {"last_line_without_end", "a\nlast", 1, true, true, true, "last", 0},
  {"empty_line", "a\n\nb\n", 1, true, true, true, "", 0},
  {"no_line_at_the_end", "a\n", 1, true, true, false, "", 2},
};

std::string StepCaseName(const ::testing::TestParamInfo<StepCase>& info)
{
  return info.param.name;
}

class ShowerLineSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ShowerLineSteps, SkipAndLineUnderTheFormatsRules)
{
  const StepCase& c = GetParam();
  File file = FileWith(c.input);
  ASSERT_TRUE(file);
  TOxCVShowerDBReader reader(file.get(), "db_test.dat");
  EXPECT_EQ(reader.Skip(c.skip), c.skipped);
  if (c.readLine) {
    std::string line = "stale";
    EXPECT_EQ(reader.ReadLine(line), c.got);
    if (c.got) {
      EXPECT_EQ(line, c.line);
    }
  }
  if (c.errorLine == 0)
    EXPECT_EQ(reader.GetError(), "");
  else
    EXPECT_EQ(reader.GetError(), Form(kEndError, c.errorLine));
}

INSTANTIATE_TEST_SUITE_P(Files, ShowerLineSteps, ::testing::ValuesIn(kStepCases), StepCaseName);

TEST(ShowerLineSteps, NumbersFollowASkippedLine)
{
  File file = FileWith("# a comment of the layer file\n 5 0x10\n");
  ASSERT_TRUE(file);
  TOxCVShowerDBReader reader(file.get(), "db_test.dat");
  ASSERT_TRUE(reader.Skip());
  Int_t a = 0, b = 0;
  ASSERT_TRUE(reader.Read(a, "a number"));
  ASSERT_TRUE(reader.ReadAnyBase(b, "a number"));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 16);
  EXPECT_EQ(reader.GetError(), "");
}

} // namespace
