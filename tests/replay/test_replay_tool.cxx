// corvane-replay run as a child process on a generated run: refused
// options, segment gaps and mix-ups, outputs that must survive a failed or
// interrupted replay, and the exit status a script relies on.

#include "../framework/TempDir.h"
#include "../framework/FileContents.h"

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
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRun = 4242;
constexpr long kEvents = 1500;    // in three segments of 500
constexpr long kPerSegment = 500;
// This is plain text, not a ROOT file, so a comparison of the contents shows whether the output
// was touched.
const char kOldContents[] = "an older replay that must survive";


// What a finished child left behind: its exit status and the full text of both output streams.
struct Result {
  int exitCode = -1; // -1 when it did not exit normally
  std::string out, err;
};

/// Starts a program with the arguments, standard output and error into
/// files of dir; returns its process id.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir)
{
  const pid_t pid = fork();
  if (pid == 0) {
    // O_TRUNC empties the files of an earlier run in the same directory, so a Result holds the
    // output of one run only.
    const int out = open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Descriptors 1 and 2 stay open across execv, so the new program writes straight into the
    // files.
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit ends the child without running the exit handlers or
    // flushing the stdio buffers it inherited from the test process; 127 is the shell's status for
    // a command that could not be run.
    _exit(127);
  }
  return pid;
}

// Blocks until the child has ended and only then reads its files, so the texts are complete. dir
// must be the one given to Start.
Result Wait(pid_t pid, const std::string& dir)
{
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  // A child killed by a signal yields -1, which keeps it apart from one that caught the signal and
  // chose its own exit status.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = FileText(dir + "/stdout.txt");
  r.err = FileText(dir + "/stderr.txt");
  return r;
}

Result RunProgram(const std::string& program, const std::vector<std::string>& args,
           const std::string& dir)
{
  return Wait(Start(program, args, dir), dir);
}

// The suite generates one run of 1500 events, and SetUp copies it into a fresh directory for each
// test. Tests may therefore delete or overwrite segments without affecting one another. Replay
// runs the tool on that copy, with a command line that usually comes from Args.
class ReplayToolTest : public ::testing::Test {
protected:
  /// One generated run shared by the tests (read only; tests copy it).
  static void SetUpTestSuite()
  {
    fgRunDir = std::make_unique<TempDir>("replaytool");
    const Result r = RunProgram(CORVANE_EVGEN_BIN,
                                {"--run", std::to_string(kRun), "--events", std::to_string(kEvents),
                          "--segment", std::to_string(kPerSegment), "--random-hits=2",
                          "--out", *fgRunDir / "run"},
                         fgRunDir->Path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { fgRunDir.reset(); }

  void SetUp() override
  {
    // The copy has to be recursive because the database lies in the subdirectory run/DB.
    fs::copy(*fgRunDir / "run", fDir / "run", fs::copy_options::recursive);
  }
  // Path of a segment in the test's own copy, counted from 0: Segment(1) ends in
  // run/r58213_4242.dat.1.
  std::string Segment(int seg) const
  {
    return fDir / ("run/r58213_" + std::to_string(kRun) + ".dat." + std::to_string(seg));
  }
  // A complete, valid command line; tests append options to it to bring about the condition they
  // check.
  std::vector<std::string> Args(const std::string& out) const
  {
    return {"--run", std::to_string(kRun), "--raw", fDir / "run", "--db", fDir / "run/DB",
            "--out", out};
  }
  Result Replay(const std::vector<std::string>& args) const
  {
    // The output files go into fDir, so a second call within a test overwrites those of the first;
    // the Result already holds their text.
    return RunProgram(CORVANE_REPLAY_BIN, args, fDir.Path());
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
  // Zero, negative, trailing letters, empty, too large for 64 bits, not a number, unknown option,
  // and an option without its value. The last works because the extras are appended at the end of
  // the command line.
  const std::vector<std::vector<std::string>> extra = {
    {"--events", "0"}, {"--events", "-5"}, {"--events", "12abc"}, {"--events", ""},
    {"--events", "99999999999999999999999"}, {"--run", "x"}, {"--bogus", "1"}, {"--events"},
  };
  for (const auto& e : extra) {
    std::vector<std::string> args = Args(out);
    args.insert(args.end(), e.begin(), e.end());
    const Result r = Replay(args);
    // Status 2 stands for a bad command line, as opposed to 1 for a replay that failed or was
    // incomplete.
    EXPECT_EQ(r.exitCode, 2) << e[0];
    EXPECT_NE(r.err.find("usage: corvane-replay"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << e[0];
    EXPECT_EQ(r.out.find("Reconstruction summary"), std::string::npos);
  }
}

TEST_F(ReplayToolTest, OutputNamedLikeAnInputIsRefused)
{
  // One input of each sort is tried as the output: a raw segment, the truth file and a database
  // file.
  for (const std::string& input :
       {Segment(1), fDir / ("run/truth_" + std::to_string(kRun) + ".root"),
        fDir / "run/DB/db_CV.mwdc.dat"}) {
    const std::string before = FileText(input);
    std::vector<std::string> args = Args(input);
    // The truth file counts as an input only when it is named by this option.
    args.insert(args.end(), {"--truth", fDir / ("run/truth_" + std::to_string(kRun) + ".root")});
    const Result r = Replay(args);
    EXPECT_NE(r.exitCode, 0) << input;
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    EXPECT_EQ(FileText(input), before) << input;
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
  }
}

TEST_F(ReplayToolTest, FailedReplayKeepsTheOlderOutputAndPrintsNoSummary)
{
  const std::string out = fDir.Write("out.root", kOldContents);
  std::vector<std::string> args = Args(out);
  // The command line itself is valid here; it is the content of the definition file that makes the
  // replay fail, hence status 1 and not 2.
  args.insert(args.end(), {"--odef", fDir.Write("bad.odef", "nonsense CV.*\n")});
  const Result r = Replay(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("left as it was"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Reconstruction summary"), std::string::npos) << r.out;
  EXPECT_EQ(FileText(out), kOldContents);
}

TEST_F(ReplayToolTest, InterruptedReplayKeepsTheOlderOutputAndAReadablePartialOne)
{
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string out = fDir.Write("out.root", kOldContents);
    const std::string partial = out + ".partial";
    // The first signal's round leaves its partial file behind. Without this removal the second
    // round would find it at once and send the signal before the new process had begun its loop.
    fs::remove(partial);
    const pid_t pid = Start(CORVANE_REPLAY_BIN, Args(out), fDir.Path());
    // the partial file appears once the arm is initialised and the loop begins
    for (int i = 0; i < 6000 && !fs::exists(partial); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait lasts at most 6000 steps of 5 ms, about 30 s.
    ASSERT_TRUE(fs::exists(partial));
    kill(pid, signal);
    const Result r = Wait(pid, fDir.Path());
    // 130 for SIGINT and 143 for SIGTERM. Since Wait gives -1 for a child killed by a signal, the
    // tool must have handled the signal and exited by itself.
    EXPECT_EQ(r.exitCode, 128 + signal) << r.out << r.err;
    EXPECT_NE(r.out.find("interrupted by SIG"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
    EXPECT_EQ(FileText(out), kOldContents);
    const Long64_t entries = TreeEntries(partial);
    EXPECT_GE(entries, 0); // closed properly: readable
    // Fewer entries than the run has events shows that the signal arrived before the loop was
    // through.
    EXPECT_LT(entries, kEvents);
  }
}

TEST_F(ReplayToolTest, MissingSegmentIsReportedAndTheLaterOnesAnalysed)
{
  fs::remove(Segment(1));
  const Result r = Replay(Args(fDir / "gap.root"));
  // The output is written all the same, with 1500 - 500 = 1000 events; the status alone tells a
  // script that something was lacking.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(Segment(1) + " is missing"), std::string::npos) << r.err;
  EXPECT_EQ(TreeEntries(fDir / "gap.root"), kEvents - kPerSegment);
}

TEST_F(ReplayToolTest, UnreadableSegmentIsReportedAndTheLaterOnesAnalysed)
{
  // the first segment unreadable (a directory under its name): the run's
  // later segments still go through, with the run number given
  fs::remove(Segment(0));
  // The name still exists, so this differs from a missing segment, but a directory cannot be read
  // as a file whatever the user's permissions.
  fs::create_directory(Segment(0));
  const Result r = Replay(Args(fDir / "unreadable.root"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(Segment(0)), std::string::npos) << r.err;
  EXPECT_EQ(TreeEntries(fDir / "unreadable.root"), kEvents - kPerSegment);
}

TEST_F(ReplayToolTest, SegmentOfAnotherRunIsRefused)
{
  // segment 2 replaced by a segment of run 4243 (same events, other run start)
  std::string data = FileText(Segment(2));
  // The replacement below needs bytes 8 to 11 to be present.
  ASSERT_GE(data.size(), 16u);
  const uint32_t other = kRun + 1;
  // Word 2, counted from 0, starts at byte 8. The bytes are copied in the machine's own order.
  data.replace(8, 4, reinterpret_cast<const char*>(&other), 4); // run-start word 2
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // replay opens it.
  std::ofstream(Segment(2), std::ios::binary) << data;
  const Result r = Replay(Args(fDir / "mixed.root"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("names run 4243, not run 4242"), std::string::npos) << r.err;
  // All 500 events of the foreign segment are left out, although they are the same as those it
  // replaced.
  EXPECT_EQ(TreeEntries(fDir / "mixed.root"), kEvents - kPerSegment);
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
