// The exit status of a batch session, `corvane -b -q -e '...'`, as a
// script or a job queue sees it: the outcome the last replay or kinecount
// call left, else ROOT's own status; and the session's message limiter.
// corvane runs as a child process in a scratch directory.

#include "ReplayScratch.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kCorvane = CORVANE_BIN_DIR "/corvane";
const char kDecOutput[] = "ROOTfiles/r58213_dec_1001.root";

ChildOptions InScratch(const ReplayScratch& scratch, const std::string& answers)
{
  ChildOptions opt;
  opt.dir = opt.workDir = scratch.Dir().Path();
  opt.input = scratch / "answers.txt";
  std::ofstream(opt.input) << answers;
  opt.env = {{"CORVANE_DB_DIR", CORVANE_SAMPLE_DB}};
  return opt;
}

std::vector<std::string> BatchArgs(const std::vector<std::string>& lines)
{
  std::vector<std::string> args = {"-b", "-q"};
  for (const std::string& line : lines)
    args.insert(args.end(), {"-e", line});
  return args;
}

bool Has(const std::string& text, const std::string& what)
{
  return text.find(what) != std::string::npos;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size())
    ++n;
  return n;
}

void OneSmallSegment(ReplayScratch& scratch)
{
  scratch.WriteSegment("raw", 1001, 0, 4); // ./raw is searched by default
}

void SegmentAndOlderOutput(ReplayScratch& scratch)
{
  OneSmallSegment(scratch);
  scratch.WriteRootFile(kDecOutput, 3);
}

void Nothing(ReplayScratch&) {}

} // namespace

TEST(BatchStatus, IsTheLastCallsOutcomeElseRootsOwn)
{
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string answers;
    std::function<void(ReplayScratch&)> prepare;
    int status;
  };
  const Case cases[] = {
    {"a complete replay", {"replay_dec(1001, 2)"}, "", OneSmallSegment, 0},
    {"run number -1 typed: the user's way out", {"replay()"}, "-1\n", Nothing, 0},
    {"an invalid overwrite answer", {"replay_dec(1001, 2)"}, "maybe\n", SegmentAndOlderOutput, 1},
    {"end of input at the run-number prompt", {"replay()"}, "", Nothing, 1},
    {"kinecount without a replay file, then end of input", {"kinecount(1001, -1)"}, "", Nothing, 1},
    {"the outcome set by hand", {"gEnv->SetValue(\"Corvane.LastOutcome\", 3)"}, "", Nothing, 3},
    {"the last of two calls decides (failed, then complete)",
     {"replay()", "replay_dec(1001, 2)"},
     "",
     OneSmallSegment,
     0},
    {"the last of two calls decides (complete, then failed)",
     {"replay_dec(1001, 2)", "replay()"},
     "",
     OneSmallSegment,
     1},
    // without a call, ROOT's status: the value of the last line
    {"no call, a line of value 2", {"1+1"}, "", Nothing, 2},
    {"no call, a line without value", {"(void)0"}, "", Nothing, 0},
    // ROOT stops at a line it cannot run; that failure is not hidden by
    // the success of a call before it
    {"a call, then a line the interpreter cannot run",
     {"replay_dec(1001, 2)", "no_such_function()"},
     "",
     OneSmallSegment,
     1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayScratch scratch("batch-status");
    c.prepare(scratch);
    const ChildResult r = RunChild(kCorvane, BatchArgs(c.lines), InScratch(scratch, c.answers));
    EXPECT_EQ(r.exitCode, c.status) << r.out << r.err;
  }
}

TEST(BatchStatus, AnInvalidAnswerLeavesTheOlderOutput)
{
  ReplayScratch scratch("batch-invalid");
  SegmentAndOlderOutput(scratch);
  const ChildResult r =
    RunChild(kCorvane, BatchArgs({"replay_dec(1001, 2)"}), InScratch(scratch, "maybe\n"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.out, "maybeis not a valid input; Exiting.")) << r.out;
  EXPECT_EQ(scratch.TreeEntries(kDecOutput), 3);
}

TEST(BatchStatus, FileSizeLimitIsAFailedReplayNotADeath)
{
  // 20,000 events make an output of several hundred kB; the limit stops it
  // early, well above what the session prints
  ReplayScratch scratch("batch-fsize");
  scratch.WriteSegment("raw", 1001, 0, 20000);
  ChildOptions opt = InScratch(scratch, "");
  opt.fileSizeLimit = 64 * 1024;
  const ChildResult r = RunChild(kCorvane, BatchArgs({"replay_dec(1001, -1)"}), opt);
  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "Cannot write output file")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(scratch / kDecOutput));
}

TEST(BatchStatus, InterruptedReplayExitsWith128PlusTheSignal)
{
  // a run long enough that the replay is still in its loop when SIGINT
  // comes: the partial output appears as the loop begins
  ReplayScratch scratch("batch-sigint");
  scratch.WriteSegment("raw", 1001, 0, 2000000);
  const ChildOptions opt = InScratch(scratch, "");
  const pid_t pid = StartChild(kCorvane, BatchArgs({"replay_dec(1001, -1)"}), opt);
  const std::string partial = scratch / (std::string(kDecOutput) + ".partial");
  for (int i = 0; i < 12000 && !std::filesystem::exists(partial); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(std::filesystem::exists(partial));
  kill(pid, SIGINT);
  const ChildResult r = WaitChild(pid, opt);
  EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "interrupted by SIGINT")) << r.out;
  EXPECT_FALSE(Has(r.out, "YOU JUST ANALYZED"));
  EXPECT_FALSE(std::filesystem::exists(scratch / kDecOutput));
}

TEST(BatchStatus, TheSessionHoldsBackRepeatedMessages)
{
  // one kind (the event number aside) 100 times: the first 5 shown, the
  // other 95 counted and reported at the end of the session
  ReplayScratch scratch("batch-limiter");
  const ChildResult r =
    RunChild(kCorvane,
             BatchArgs({"for (int i = 0; i < 100; ++i) Warning(\"Decode\", \"No hits on reference "
                        "channel in event %d\", i);"}),
             InScratch(scratch, ""));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Occurrences(r.err, "No hits on reference channel"), 5u) << r.err;
  EXPECT_TRUE(Has(r.out, "(95 more messages like: Decode: No hits on reference channel in "
                         "event 0)\n"))
    << r.out;
}
