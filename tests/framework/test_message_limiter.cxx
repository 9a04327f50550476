// The message limiter: kinds of messages, not their texts, are counted,
// the table of kinds stays bounded on a flood of damaged records, and what
// was held back is reported once per report, each replay on its own.

#include "TOxMessageLimiter.h"

#include "TError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(TOxMessageLimiter, KindDropsTheNumbersOfATextOnly)
{
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
    {"file \"r58213_1001.dat.0\", byte offset 1234: bad",
     "file \"r58213_1001.dat.0\", byte offset 98: bad", true},
    {"words 0xdeadbeef 0x00ffffff", "words 0x12345678 0xc0a10102", true},
    {"event number 7 skipped", "event number 123456789 skipped", true},
    {"no valid record header", "truncated record", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TOxMessageLimiter::Kind("loc", c.a) == TOxMessageLimiter::Kind("loc", c.b), c.same)
      << c.a << " / " << c.b;
  EXPECT_NE(TOxMessageLimiter::Kind("ReadNext", "x 1"), TOxMessageLimiter::Kind("Decode", "x 1"));
  EXPECT_EQ(TOxMessageLimiter::Kind("loc", "offset 12 of 3x4"), "loc: offset # of #");
}

TEST(TOxMessageLimiter, ShowsTheFirstOfEachKindAndBoundsTheTable)
{
  SetErrorHandler(DefaultErrorHandler); // what the limiter passes on to
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  {
    TOxMessageLimiter limiter(3, 10);
    for (int i = 0; i < 100000; ++i)
      ::Error("ReadNext", "file \"x.dat\", byte offset %d: no valid record header", 4 * i);
    for (int k = 0; k < 50; ++k) // 50 different kinds, beyond the table's 10
      ::Warning(
        ("Place" + std::string(1, char('A' + k % 26)) + std::string(1, char('a' + k / 26))).c_str(),
        "something");
    EXPECT_EQ(limiter.GetNkinds(), 10u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  size_t shownOffsets = 0;
  for (size_t p = 0; (p = err.find("no valid record header", p)) != std::string::npos; ++p)
    ++shownOffsets;
  EXPECT_EQ(shownOffsets, 3u);
  EXPECT_NE(
    out.find(
      "(99997 more messages like: ReadNext: file \"x.dat\", byte offset 0: no valid record header)"),
    std::string::npos)
    << out;
  EXPECT_NE(out.find("(41 more messages of further kinds)"), std::string::npos) << out;
  EXPECT_NE(err.find("too many kinds of messages"), std::string::npos);
  EXPECT_LT(err.size(), 2000u);
}

namespace {

size_t Occurrences(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size())
    ++n;
  return n;
}

struct Captured {
  std::string out, err;
};

template <class Body>
Captured Capture(Body body)
{
  SetErrorHandler(DefaultErrorHandler);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  body();
  return {testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

void Warn(int times, int first = 0)
{
  for (int i = 0; i < times; ++i)
    ::Warning("Decode", "No hits on reference channel of event %d", first + i);
}

} // namespace

TEST(TOxMessageLimiter, ReportHeldBackReportsEachStretchOnItsOwn)
{
  std::string between;
  const Captured c = Capture([&] {
    TOxMessageLimiter limiter(2);
    Warn(7);                             // 2 shown, 5 held back
    TOxMessageLimiter::ReportHeldBack(); // reports the 5 and forgets them
    between = "mark";
    std::printf("%s\n", between.c_str());
    TOxMessageLimiter::ReportHeldBack(); // nothing held back since: prints nothing
    Warn(3, 100);                        // shown afresh: 2 shown, 1 held back
  });                                    // the limiter's end reports the 1
  EXPECT_EQ(Occurrences(c.err, "No hits on reference channel"), 4u) << c.err;
  const std::string first =
    "(5 more messages like: Decode: No hits on reference channel of event 0)\n";
  const std::string second =
    "(1 more messages like: Decode: No hits on reference channel of event 100)\n";
  EXPECT_EQ(c.out, first + "mark\n" + second);
  SetErrorHandler(DefaultErrorHandler);
}

TEST(TOxMessageLimiter, ReportHeldBackWithoutALimiterDoesNothing)
{
  const Captured c = Capture([] {
    TOxMessageLimiter::ReportHeldBack();
    Warn(10);
  });
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(Occurrences(c.err, "No hits on reference channel"), 10u);
}

TEST(TOxMessageLimiter, AnInnerLimiterTakesOverUntilItGoes)
{
  const Captured c = Capture([] {
    TOxMessageLimiter outer(3);
    Warn(4); // outer: 3 shown, 1 held back
    {
      TOxMessageLimiter inner(1);
      Warn(4);                             // inner: 1 shown, 3 held back
      TOxMessageLimiter::ReportHeldBack(); // the inner one's
    } // nothing left to report
    Warn(2); // outer again: its 5th and 6th, held back
  });
  EXPECT_EQ(Occurrences(c.err, "No hits on reference channel"), 3u + 1u) << c.err;
  EXPECT_EQ(c.out, "(3 more messages like: Decode: No hits on reference channel of event 0)\n"
                   "(3 more messages like: Decode: No hits on reference channel of event 0)\n");
  EXPECT_EQ(GetErrorHandler(), DefaultErrorHandler); // the handler before the outer one is back
}

TEST(TOxMessageLimiter, MessagesBelowTheIgnoreLevelAreNotHeldBack)
{
  const Int_t level = gErrorIgnoreLevel;
  gErrorIgnoreLevel = kError;
  const Captured c = Capture([] {
    TOxMessageLimiter limiter(2);
    Warn(10); // dropped by ROOT's handler, not counted
    for (int i = 0; i < 3; ++i)
      ::Error("ReadNext", "bad record %d", i);
  });
  gErrorIgnoreLevel = level;
  EXPECT_EQ(Occurrences(c.err, "No hits on reference channel"), 0u);
  EXPECT_EQ(Occurrences(c.err, "bad record"), 2u);
  EXPECT_EQ(c.out, "(1 more messages like: ReadNext: bad record 0)\n");
}
