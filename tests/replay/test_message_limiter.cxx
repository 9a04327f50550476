// The replay's message limiter: kinds of messages, not their texts, are
// counted, and the table of kinds stays bounded on a flood of damaged
// records.

#include "MessageLimiter.h"

#include "TError.h"

#include <gtest/gtest.h>

#include <string>

using CorvaneReplay::MessageLimiter;

// Two texts count as one kind when they differ only in their numbers, decimal or hexadecimal.
TEST(MessageLimiter, KindDropsTheNumbersOfATextOnly)
{
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
    {"file \"r58213_1001.dat.0\", byte offset 1234: bad", "file \"r58213_1001.dat.0\", byte offset 98: bad", true},
    {"words 0xdeadbeef 0x00ffffff", "words 0x12345678 0xc0a10102", true},
    {"event number 7 skipped", "event number 123456789 skipped", true},
    {"no valid record header", "truncated record", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageLimiter::Kind("loc", c.a) == MessageLimiter::Kind("loc", c.b), c.same)
      << c.a << " / " << c.b;
  // The location is part of the kind, so equal texts from two places are counted apart.
  EXPECT_NE(MessageLimiter::Kind("ReadNext", "x 1"), MessageLimiter::Kind("Decode", "x 1"));
  // Each number becomes a single mark, and 3x4 as a whole gives one # rather than two.
  EXPECT_EQ(MessageLimiter::Kind("loc", "offset 12 of 3x4"), "loc: offset # of #");
}

TEST(MessageLimiter, ShowsTheFirstOfEachKindAndBoundsTheTable)
{
  SetErrorHandler(DefaultErrorHandler); // what the limiter passes on to
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  {
    // Three messages of a kind are shown and ten kinds are kept. The enclosing block destroys the
    // limiter before the captured output is read, so anything it prints on destruction is
    // included.
    MessageLimiter limiter(3, 10);
    for (int i = 0; i < 100000; ++i)
      ::Error("ReadNext", "file \"x.dat\", byte offset %d: no valid record header", 4 * i);
    // The suffix letters give 50 distinct locations: k = 0 is PlaceAa, k = 26 is PlaceAb. ReadNext
    // already holds one of the ten entries, so nine of these fit and 41 are left over.
    for (int k = 0; k < 50; ++k) // 50 different kinds, beyond the table's 10
      ::Warning(("Place" + std::string(1, char('A' + k % 26)) + std::string(1, char('a' + k / 26))).c_str(),
                "something");
    EXPECT_EQ(limiter.GetNkinds(), 10u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  size_t shownOffsets = 0;
  // Stepping p past each match keeps find from returning the same one forever.
  for (size_t p = 0; (p = err.find("no valid record header", p)) != std::string::npos; ++p)
    ++shownOffsets;
  EXPECT_EQ(shownOffsets, 3u);
  // 100000 messages less the three shown leave 99997, and the sample quoted is the first one, with
  // offset 0.
  EXPECT_NE(out.find("(99997 more messages like: ReadNext: file \"x.dat\", byte offset 0: no valid record header)"),
            std::string::npos) << out;
  EXPECT_NE(out.find("(41 more messages of further kinds)"), std::string::npos) << out;
  EXPECT_NE(err.find("too many kinds of messages"), std::string::npos);
  EXPECT_LT(err.size(), 2000u);
}
