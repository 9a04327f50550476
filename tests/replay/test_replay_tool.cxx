// corvane-replay run as a child process on a generated run: refused
// options, segment gaps and mix-ups, outputs that must survive a failed,
// interrupted or size-limited replay or one beside another writer of the
// output, and the exit status and closing message a script relies on.

#include "ChildProcess.h"

#include "FileContents.h"
#include "TempDir.h"

#include "TFile.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRun = 4242;
constexpr long kEvents = 1500; // in three segments of 500
constexpr long kPerSegment = 500;
// This is plain text, not a ROOT file, so a comparison of the contents shows whether the output
// was touched.
const char kOldContents[] = "an older replay that must survive";

using Result = ChildResult;

// Output into files of dir, and the limit on the size of the files the
// child writes (bytes, 0 for none).
ChildOptions In(const std::string& dir, rlim_t fileSizeLimit = 0)
{
  ChildOptions opt;
  opt.dir = dir;
  opt.fileSizeLimit = fileSizeLimit;
  return opt;
}

bool Has(const std::string& text, const std::string& what)
{
  return text.find(what) != std::string::npos;
}

class ReplayToolTest : public ::testing::Test {
protected:
  /// One generated run shared by the tests (read only; tests copy it).
  static void SetUpTestSuite()
  {
    fgRunDir = std::make_unique<TempDir>("replaytool");
    const Result r =
      RunChild(CORVANE_EVGEN_BIN,
               {"--run", std::to_string(kRun), "--events", std::to_string(kEvents), "--segment",
                std::to_string(kPerSegment), "--random-hits=2", "--out", *fgRunDir / "run"},
               In(fgRunDir->Path()));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { fgRunDir.reset(); }

  void SetUp() override { fs::copy(*fgRunDir / "run", fDir / "run", fs::copy_options::recursive); }
  std::string Segment(int seg) const
  {
    return fDir / ("run/r58213_" + std::to_string(kRun) + ".dat." + std::to_string(seg));
  }
  std::vector<std::string> Args(const std::string& out) const
  {
    return {"--run", std::to_string(kRun), "--raw", fDir / "run",
            "--db",  fDir / "run/DB",      "--out", out};
  }
  Result Replay(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) const
  {
    return RunChild(CORVANE_REPLAY_BIN, args, In(fDir.Path(), fileSizeLimit));
  }

  static std::unique_ptr<TempDir> fgRunDir;
  TempDir fDir{"replaytool"};
};

std::unique_ptr<TempDir> ReplayToolTest::fgRunDir;

} // namespace

TEST_F(ReplayToolTest, CompleteRunReplacesTheOlderOutput)
{
  const std::string out = fDir.Write("out.root", kOldContents);
  const Result r = Replay(Args(out));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("wrote " + out), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Reconstruction summary"), std::string::npos);
  // The count can only be read if a ROOT file has taken the place of the older text.
  EXPECT_EQ(TreeEntries(out), kEvents);
  EXPECT_FALSE(fs::exists(out + ".partial"));
}

TEST_F(ReplayToolTest, BadOptionsAreRefusedWithUsage)
{
  const std::string out = fDir / "never.root";
  const std::vector<std::vector<std::string>> extra = {
    {"--events", "0"},
    {"--events", "-5"},
    {"--events", "12abc"},
    {"--events", ""},
    {"--events", "99999999999999999999999"},
    {"--run", "x"},
    {"--bogus", "1"},
    {"--events"},
  };
  for (const auto& e : extra) {
    std::vector<std::string> args = Args(out);
    args.insert(args.end(), e.begin(), e.end());
    const Result r = Replay(args);
    EXPECT_EQ(r.exitCode, 2) << e[0];
    EXPECT_NE(r.err.find("usage: corvane-replay"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << e[0];
    EXPECT_EQ(r.out.find("Reconstruction summary"), std::string::npos);
  }
}

TEST_F(ReplayToolTest, OutputNamedLikeAnInputIsRefused)
{
  for (const std::string& input :
       {Segment(1), fDir / ("run/truth_" + std::to_string(kRun) + ".root"),
        fDir / "run/DB/db_CV.mwdc.dat"}) {
    const std::string before = FileText(input);
    std::vector<std::string> args = Args(input);
    args.insert(args.end(), {"--truth", fDir / ("run/truth_" + std::to_string(kRun) + ".root")});
    const Result r = Replay(args);
    EXPECT_EQ(r.exitCode, 1) << input;
    EXPECT_TRUE(Has(r.err, "is the input file")) << r.err;
    // every segment refused: nothing was opened, let alone written
    EXPECT_TRUE(Has(r.err, "nothing was written, " + input + " is left as it was")) << r.err;
    EXPECT_EQ(FileText(input), before) << input;
    EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.out << r.err;
    EXPECT_FALSE(fs::exists(input + ".partial"));
  }
}

TEST_F(ReplayToolTest, OnlySegmentRefusedWritesNothing)
{
  // the one segment given is a directory; a partial file left over from an
  // older failed replay is not this replay's and stays as it is
  const std::string out = fDir.Write("out.root", kOldContents);
  const std::string leftOver = fDir.Write("out.root.partial", "left over");
  fs::create_directory(fDir / "not-a-segment");
  const Result r =
    Replay({"--file", fDir / "not-a-segment", "--db", fDir / "run/DB", "--out", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
    Has(r.err, "the run is not analysed; nothing was written, " + out + " is left as it was"))
    << r.err;
  EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.out << r.err;
  EXPECT_EQ(FileText(out), kOldContents);
  EXPECT_EQ(FileText(leftOver), "left over");
}

TEST_F(ReplayToolTest, FailedReplayKeepsTheOlderOutputAndPrintsNoSummary)
{
  const std::string out = fDir.Write("out.root", kOldContents);
  std::vector<std::string> args = Args(out);
  args.insert(args.end(), {"--odef", fDir.Write("bad.odef", "nonsense CV.*\n")});
  const Result r = Replay(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, out + " is left as it was")) << r.err;
  EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.out << r.err;
  EXPECT_EQ(r.out.find("Reconstruction summary"), std::string::npos) << r.out;
  EXPECT_EQ(FileText(out), kOldContents);
}

TEST_F(ReplayToolTest, InterruptedReplayKeepsTheOlderOutputAndAReadablePartialOne)
{
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string out = fDir.Write("out.root", kOldContents);
    const std::string partial = out + ".partial";
    fs::remove(partial);
    const pid_t pid = StartChild(CORVANE_REPLAY_BIN, Args(out), In(fDir.Path()));
    // the partial file appears once the arm is initialised and the loop begins
    for (int i = 0; i < 6000 && !fs::exists(partial); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(partial));
    kill(pid, signal);
    const Result r = WaitChild(pid, In(fDir.Path()));
    EXPECT_EQ(r.exitCode, 128 + signal) << r.out << r.err;
    EXPECT_NE(r.out.find("interrupted by SIG"), std::string::npos) << r.out;
    EXPECT_TRUE(
      Has(r.err, "the events analysed are in " + partial + ", " + out + " is left as it was"))
      << r.err;
    EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.out << r.err;
    EXPECT_EQ(FileText(out), kOldContents);
    const Long64_t entries = TreeEntries(partial);
    EXPECT_GE(entries, 0); // closed properly: readable
    EXPECT_LT(entries, kEvents);
  }
}

TEST_F(ReplayToolTest, OutputBeingWrittenByAnotherProcessIsRefusedBeforeAnythingIsRead)
{
  const std::string out = fDir.Write("out.root", kOldContents);
  const std::string partial = fDir.Write("out.root.partial", "another replay's");
  const int fd = open(partial.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0); // as the other writer holds it
  const Result r = Replay(Args(out));
  close(fd); // the lock goes with the only descriptor of this open file
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "another process is writing " + out + " (it holds " + partial + ")"))
    << r.err;
  EXPECT_FALSE(Has(r.out, "analysing")) << r.out;
  EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote"));
  EXPECT_EQ(FileText(out), kOldContents);
  EXPECT_EQ(FileText(partial), "another replay's");

  // once nobody holds it, the partial file is a left-over and is replaced
  const Result again = Replay(Args(out));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(TreeEntries(out), kEvents);
  EXPECT_FALSE(fs::exists(partial));
}

TEST_F(ReplayToolTest, FileSizeLimitIsAWriteErrorNotADeath)
{
  // the full output is about 13 MB: 1 MiB cuts it off within the first segment
  const std::string out = fDir.Write("out.root", kOldContents);
  const Result r = Replay(Args(out), 1 << 20);
  EXPECT_EQ(r.exitCode, 1) << "(-1: killed by a signal)\n" << r.err;
  EXPECT_TRUE(Has(r.err, "Cannot write output file " + out + ".partial")) << r.err;
  EXPECT_TRUE(Has(r.err, "the run is incomplete; the events analysed are in " + out + ".partial, " +
                           out + " is left as it was"))
    << r.err;
  EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.out << r.err;
  EXPECT_EQ(FileText(out), kOldContents);
}

TEST_F(ReplayToolTest, MissingSegmentIsReportedAndTheLaterOnesAnalysed)
{
  // a gap in the listing is not a failure of the analyzer: the segments
  // there go into the output, which is put in place, and the status says
  // the run is incomplete
  fs::remove(Segment(1));
  const std::string out = fDir / "gap.root";
  const Result r = Replay(Args(out));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, Segment(1) + " is missing")) << r.err;
  EXPECT_TRUE(Has(r.err, "wrote " + out + ", but the run is incomplete: segment(s) " + Segment(1) +
                           " missing\n"))
    << r.err;
  EXPECT_EQ(TreeEntries(out), kEvents - kPerSegment);
}

TEST_F(ReplayToolTest, UnreadableSegmentIsReportedAndTheLaterOnesAnalysed)
{
  // a directory under a segment's name, an empty segment or one of
  // garbage; the run's later segments still go through, but the run is
  // incomplete: their output stays partial and the older file stays, also
  // when the first segment fails before any output exists
  const std::vector<std::string> kinds = {"directory", "empty", "garbage"};
  for (const int segment : {0, 1})
    for (const std::string& kind : kinds) {
      SCOPED_TRACE(std::to_string(segment) + " " + kind);
      fs::remove_all(fDir / "run");
      fs::copy(*fgRunDir / "run", fDir / "run", fs::copy_options::recursive);
      fs::remove(Segment(segment));
      if (kind == "directory") {
        fs::create_directory(Segment(segment));
      } else {
        std::ofstream bytes(Segment(segment), std::ios::binary);
        for (int i = 0; kind == "garbage" && i < 4000; ++i)
          bytes.put(static_cast<char>((i * 2654435761u) >> 13));
      }
      const std::string out = fDir.Write("unreadable.root", kOldContents);
      fs::remove(out + ".partial");
      const Result r = Replay(Args(out));
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_TRUE(Has(r.err, Segment(segment) + " was not analysed completely")) << r.err;
      EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.err;
      EXPECT_TRUE(Has(r.err, "the run is incomplete; the events analysed are in " + out +
                               ".partial, " + out + " is left as it was"))
        << r.err;
      EXPECT_EQ(FileText(out), kOldContents);
      EXPECT_EQ(TreeEntries(out + ".partial"), kEvents - kPerSegment);
    }
}

TEST_F(ReplayToolTest, SegmentOfAnotherRunIsRefused)
{
  // segment 2 replaced by a segment of run 4243 (same events, other run
  // start): refused, so the run is incomplete and stays partial
  std::string data = FileText(Segment(2));
  ASSERT_GE(data.size(), 16u);
  const uint32_t other = kRun + 1;
  data.replace(8, 4, reinterpret_cast<const char*>(&other), 4); // run-start word 2
  std::ofstream(Segment(2), std::ios::binary) << data;
  const std::string out = fDir.Write("mixed.root", kOldContents);
  const Result r = Replay(Args(out));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "names run 4243, not run 4242")) << r.err;
  EXPECT_TRUE(Has(r.err, "the run is incomplete; the events analysed are in " + out + ".partial, " +
                           out + " is left as it was\n"))
    << r.err;
  EXPECT_FALSE(Has(r.out + r.err, "corvane-replay: wrote")) << r.out << r.err;
  EXPECT_EQ(FileText(out), kOldContents);
  EXPECT_EQ(TreeEntries(out + ".partial"), kEvents - kPerSegment);
}

TEST_F(ReplayToolTest, DamagedRunStartOfTheFirstSegmentDoesNotFailTheReplay)
{
  std::string data = FileText(Segment(0));
  // Byte 5 lies in word 1, so the run number in word 2 stays intact.
  data[5] = '\x7f'; // the run-start tag's format version
  std::ofstream(Segment(0), std::ios::binary) << data;
  const Result r = Replay(Args(fDir / "damaged.root"));
  // Unlike a missing segment, this damage costs no events: all 1500 are analysed under the run
  // number from the command line, and the status stays 0.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("using run 4242 (as given)"), std::string::npos) << r.err;
  EXPECT_EQ(TreeEntries(fDir / "damaged.root"), kEvents);
}
