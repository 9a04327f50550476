// The replay's console dialogue with scripted answers: run number, event
// count, the overwrite question in each of its branches, end of input, a
// run without raw data, segments spread over several directories, the
// event count on every segment, a failed segment and a bad record.  The
// records here build no objects, so only the dialogue and the analyzer run.

#include "ReplayDriver.h"
#include "ReplayScratch.h"
#include "replaykit.h"

#include "CaptureMessages.h"
#include "FileContents.h"
#include "LockHolder.h"

#include "TOxAnalyzer.h"
#include "TOxGlobals.h"

#include "TEnv.h"
#include "TList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

// The tests put raw data of this run in the scratch directory as r58213_1001.dat.N. The expected
// texts spell 1001 out, so a new value here must be carried into those strings too. The runs 1002
// and 1003 stand for other runs and must stay different from it.
const int kRun = 1001;

// DefaultReplay's files with a chosen default event count
sReplaySetUp Record(Int_t nevents)
{
  // Works on a copy, so DefaultReplay keeps its own count for the tests that pass it directly.
  sReplaySetUp r = DefaultReplay;
  r.nevents = nevents;
  return r;
}

bool Has(const std::string& out, const std::string& text)
{
  return out.find(text) != std::string::npos;
}

// What the last call left for batch use.
int Outcome()
{
  // The fallback -1 differs from both outcomes the tests expect, 0 and 1, so a value that was not
  // recorded cannot pass for either.
  return gEnv->GetValue("Corvane.LastOutcome", -1);
}

// Position of text in out, npos-safe for ordering checks.
size_t At(const std::string& out, const std::string& text)
{
  const size_t at = out.find(text);
  // npos is the largest size_t, so a missing text used as the later position would still satisfy
  // EXPECT_LT. This check makes the test fail in that case. It is not fatal, and the caller goes
  // on with npos.
  EXPECT_NE(at, std::string::npos) << "missing: " << text;
  return at;
}

// Fixture of the dialogue tests. GoogleTest builds a new one for each test, so each starts with
// its own scratch object, but files stay between several Replay calls of one test. Loops therefore
// remove or rewrite old outputs before the next case, because an existing output brings up the
// overwrite question and uses up an answer.
class ReplayDialogue : public ::testing::Test {
protected:
  // Runs one replay and returns its console text. The answers are one line per question, in the
  // order asked, and running out of them is the end of input. A run of 0 makes the replay ask for
  // the run number and an all of 0 for the event count, while a negative all means every event
  // without asking.
  std::string Replay(Int_t run, Int_t all, const sReplaySetUp& record, const std::string& answers)
  {
    fScratch.Answers(answers);
    return ReplayScratch::Output([&] { replay(run, all, record); });
  }
  ReplayScratch fScratch{"dialogue"};
};

TEST_F(ReplayDialogue, AskedRunAndDefaultEventCountReplayEverySegment)
{
  fScratch.WriteSegment(".", kRun, 0, 4);
  // The last argument, 5, follows on from the 4 events of segment 0. Together the segments give
  // the 4 + 3 = 7 tree entries checked at the end.
  fScratch.WriteSegment(".", kRun, 1, 3, 5);
  // "1001" answers the run number, and the empty line takes the offered event count, here all
  // events.
  const std::string out = Replay(0, 0, DefaultReplay, "1001\n\n");
  const std::string expected_start =
    "replay: Init analyzer ...\n"
    "\nreplay: Please enter a Run Number (-1 to exit):"
    "replay: Try file ./r58213_1001.dat.0\n"
    "replay: Will analyze file ./r58213_1001.dat.0\n"
    "\nreplay: Number of Events to analyze  (default=replay all):"
    "replay: Testing file ./ROOTfiles/r58213_test_1001.root for overwrite proof.\n"
    "\n----------------------------------------------\n"
    "replay: Inputs Summary:\n"
    "        Raw data: ./r58213_1001.dat.0\n"
    "        Event   : all events\n"
    "        Outputs : ./ROOTfiles/r58213_test_1001.root\n"
    "----------------------------------------------\n\n"
    "replay: Setup run inputs/outputs ...\n"
    "replay: Start Process ...\n"
    "replay: trying file raw data paths/r58213_1001.dat.0\n"
    "replay: Will analyze file ./r58213_1001.dat.0\n";
  // The text is compared exactly up to the opening of segment 0. What follows is searched for the
  // expected lines instead, so other output may stand between them.
  EXPECT_EQ(out.substr(0, expected_start.size()), expected_start);
  const size_t seg1 = At(out, "replay: trying file raw data paths/r58213_1001.dat.1\n"
                              "replay: Will analyze file ./r58213_1001.dat.1\n");
  // Segments are tried in rising number until one is not found. The failed try of segment 2 is
  // thus the normal end of a two-segment run, and the success line follows it.
  const size_t seg2 = At(out, "replay: trying file raw data paths/r58213_1001.dat.2\n"
                              "replay: no more raw data file to analyze\n"
                              "replay: Cleaning up ... \n"
                              "replay: YOU JUST ANALYZED RUN number 1001.\n");
  EXPECT_LT(seg1, seg2);
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 7);
  // the run summary went into the summary directory, made for it
  std::ifstream summary(fScratch / "summaryfiles/summaryphy_1001.log");
  EXPECT_TRUE(summary.good());
}

TEST_F(ReplayDialogue, EventCountAppliesToEverySegment)
{
  fScratch.WriteSegment(".", kRun, 0, 5);
  fScratch.WriteSegment(".", kRun, 1, 5, 6);
  struct Case {
    const char* answer;
    Int_t nevents;
    const char* prompt;
    const char* summary;
    long long entries;
  };
  // The count limits each segment by itself: 3 events from each of two 5-event segments give 6
  // entries, not 3. A typed 0 really means no events, while a default of 0 in the record is
  // offered and taken as all events, just like -1. A typed negative number also means all,
  // whatever the default is.
  const std::vector<Case> cases = {
    {"3\n", -1, "(default=replay all):", "first 3 events", 6},
    {"0\n", -1, "(default=replay all):", "first 0 events", 0},
    {"\n", 2, "(default=2):", "first 2 events", 4},
    {"many\n", 4, "(default=4):", "first 4 events", 8}, // not a number: the default
    {"\n", -1, "(default=replay all):", "all events", 10},
    {"-7\n", 3, "(default=3):", "all events", 10},
    {"\n", 0, "(default=replay all):", "all events", 10}, // the default is what is offered
    {"0\n", 0, "(default=replay all):", "first 0 events", 0},
    {"  2 events\n", -1, "(default=replay all):", "first 2 events", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Without this the output of the previous case would bring up the overwrite question, for
    // which the scripted answers have no line.
    std::filesystem::remove_all(fScratch / "ROOTfiles");
    const std::string out = Replay(kRun, 0, Record(c.nevents), c.answer);
    EXPECT_TRUE(Has(out, std::string("\nreplay: Number of Events to analyze  ") + c.prompt));
    EXPECT_TRUE(Has(out, std::string("        Event   : ") + c.summary + "\n"));
    EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), c.entries);
  }
}

TEST_F(ReplayDialogue, RunNumberAndCountFromTheCallAskNothing)
{
  fScratch.WriteSegment(".", kRun, 0, 5);
  // With no answers at all, any question would meet the end of input and end the call, so reaching
  // the success line also shows that nothing was asked.
  const std::string out = Replay(kRun, 2, DefaultReplay, "");
  EXPECT_FALSE(Has(out, "Please enter"));
  EXPECT_FALSE(Has(out, "Number of Events"));
  EXPECT_FALSE(Has(out, "overwrite it?"));
  EXPECT_TRUE(Has(out, "        Event   : first 2 events\n"));
  EXPECT_TRUE(Has(out, "YOU JUST ANALYZED RUN number 1001."));
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 2);
  // all < 0: every event, still without a question
  std::filesystem::remove_all(fScratch / "ROOTfiles");
  // The record's default of 3 must not come through here: the call's -1 wins, and all 5 events are
  // in the tree.
  EXPECT_TRUE(Has(Replay(kRun, -1, Record(3), ""), "        Event   : all events\n"));
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 5);
}

TEST_F(ReplayDialogue, RunNumberAnswersThatEndTheCall)
{
  // Besides -1, a zero, a word, an empty line and the end of input all end the call at this
  // question. No file is looked for, but the clean-up still runs.
  for (const char* answer : {"-1\n", "0\n", "abc\n", "\n", ""}) {
    SCOPED_TRACE(answer);
    const std::string out = Replay(0, 0, DefaultReplay, answer);
    EXPECT_TRUE(Has(out, "replay: Please enter a Run Number (-1 to exit):"));
    EXPECT_FALSE(Has(out, "Try file"));
    EXPECT_TRUE(Has(out, "replay: Cleaning up ... \n"));
    EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
  }
}

TEST_F(ReplayDialogue, ARunWithoutRawDataIsAskedAgain)
{
  fScratch.WriteSegment(".", 1002, 0, 1);
  // the run of the argument has no data: forgotten, the question follows
  const std::string out = Replay(kRun, 1, DefaultReplay, "1003\n1002\n");
  // The failed search and the new question are matched as one string, which shows that the
  // question comes directly after the failure.
  const size_t first = At(out, "replay: Try file ./r58213_1001.dat.0\nreplay: File not found. \n"
                               "\nreplay: Please enter a Run Number (-1 to exit):");
  const size_t second = At(out, "replay: Try file ./r58213_1003.dat.0\nreplay: File not found. \n"
                                "\nreplay: Please enter a Run Number (-1 to exit):");
  const size_t found = At(out, "replay: Will analyze file ./r58213_1002.dat.0\n");
  EXPECT_LT(first, second);
  EXPECT_LT(second, found);
  EXPECT_TRUE(Has(out, "YOU JUST ANALYZED RUN number 1002."));
  // without further answers the call ends instead of asking for ever
  const std::string ended = Replay(kRun, 1, DefaultReplay, "1003\n");
  EXPECT_TRUE(Has(ended, "replay: end of input; Exiting."));
  EXPECT_FALSE(Has(ended, "YOU JUST ANALYZED"));
}

TEST_F(ReplayDialogue, OverwriteDefaultFollowsTheEntriesOfTheExistingFile)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  const std::string name = "ROOTfiles/r58213_test_1001.root";
  struct Case {
    Int_t nevents;
    int existing;         // entries of the existing file, -1: not a ROOT file
    const char* expected; // default offered
  };
  // The default depends on the record's count, not on the count of the call, which is 1 in every
  // case. A record count of 0 offers "yes" and -1 offers "no", although both mean all events at
  // the event-count question. A file without readable events gets "no" even when the record asks
  // for 10.
  const std::vector<Case> cases = {
    {-1, 5, "no"},                 // every file of a record replaying all events
    {10, 5, "yes"},                // fewer entries than the record asks for
    {5, 5, "no"},                  // exactly nevents
    {0, 5, "yes"},  {10, 0, "no"}, // empty tree
    {10, -1, "no"},                // not a ROOT file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nevents << " " << c.existing);
    if (c.existing >= 0) {
      fScratch.WriteRootFile(name, c.existing);
    } else {
      std::filesystem::create_directories(fScratch / "ROOTfiles");
      std::ofstream(fScratch / name) << "not a ROOT file\n";
    }
    // A case that defaults to "no" leaves a scratch output behind. If it stayed, the next such
    // case would be asked about that file as well and would run out of answers.
    std::filesystem::remove_all(fScratch / "ScratchROOTfiles");
    // The first empty line takes the overwrite default. The second is needed only after "no",
    // where it accepts the offered scratch name.
    const std::string out = Replay(kRun, 1, Record(c.nevents), "\n\n");
    const std::string question =
      std::string("Do you want to overwrite it?(default=") + c.expected + "):";
    // A ROOT file with an empty tree gets the same message as a file that is not ROOT at all. Only
    // a positive entry count is reported as a number of events.
    if (c.existing > 0)
      EXPECT_TRUE(Has(out, "replay: ./" + name + ", which contains " + std::to_string(c.existing) +
                             " events, already exists. " + question));
    else
      EXPECT_TRUE(Has(out, "\nreplay: ./" + name +
                             " is an invalid root file, or other people is replaying it. " +
                             question));
    // an empty answer takes the default: "yes" replays into the file, "no" into the scratch file
    const bool overwrote = std::string(c.expected) == "yes";
    EXPECT_EQ(Has(out, "        Outputs : ./" + name + "\n"), overwrote);
    EXPECT_EQ(Has(out, "        Outputs : ./ScratchROOTfiles/r58213_test_1001.root\n"), !overwrote);
  }
}

TEST_F(ReplayDialogue, OverwriteAnswers)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  const std::string name = "./ROOTfiles/r58213_test_1001.root";
  const std::string scratch = "./ScratchROOTfiles/r58213_test_1001.root";
  struct Case {
    const char* answers;
    const char* output; // "" when the call ends
  };
  // Answers are accepted in any mix of case and with a carriage return at the end. After "no", an
  // empty line takes the scratch name, and a typed name is used as it stands, so mine.root lands
  // in the working directory and not under ROOTfiles.
  const std::vector<Case> cases = {
    {"y\n", "./ROOTfiles/r58213_test_1001.root"},
    {"YES\r\n", "./ROOTfiles/r58213_test_1001.root"},
    {"Yes\n", "./ROOTfiles/r58213_test_1001.root"},
    {"n\n\n", "./ScratchROOTfiles/r58213_test_1001.root"},
    {"NO\nmine.root\n", "mine.root"},
    {"no\n%s%n%d.root\n", "%s%n%d.root"}, // a typed name is a name, never a format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // The old file has 5 entries and the run has 3 events, so the entry count below tells a
    // replayed file from one left alone.
    fScratch.WriteRootFile(name, 5);
    std::filesystem::remove_all(fScratch / "ScratchROOTfiles");
    const std::string out = Replay(kRun, -1, DefaultReplay, c.answers);
    EXPECT_TRUE(Has(out, std::string("        Outputs : ") + c.output + "\n"));
    EXPECT_EQ(fScratch.TreeEntries(c.output), 3);
    if (std::tolower(c.answers[0]) == 'n') {
      EXPECT_TRUE(Has(out, "\nreplay: please enter the output root file name. \n"
                           "        leave blank = " +
                             scratch + "\nRoot File:"));
    }
  }
}

TEST_F(ReplayDialogue, TheOfferedScratchFileIsTestedItself)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  fScratch.WriteRootFile("ROOTfiles/r58213_test_1001.root", 5);
  fScratch.WriteRootFile("ScratchROOTfiles/r58213_test_1001.root", 2);
  // The answers are "n" for the normal output, an empty line for the offered scratch name, and "y"
  // for the scratch file, which exists already and is asked about in its turn.
  const std::string out = Replay(kRun, -1, DefaultReplay, "n\n\ny\n");
  const size_t first =
    At(out, "replay: Testing file ./ROOTfiles/r58213_test_1001.root for overwrite proof.\n");
  const size_t second = At(out, "replay: Testing file ./ScratchROOTfiles/r58213_test_1001.root "
                                "for overwrite proof.\nreplay: ./ScratchROOTfiles/"
                                "r58213_test_1001.root, which contains 2 events, already exists. ");
  EXPECT_LT(first, second);
  // The 2 old entries are replaced, not added to: the result is 3, not 5.
  EXPECT_EQ(fScratch.TreeEntries("ScratchROOTfiles/r58213_test_1001.root"), 3);
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 5); // untouched
}

TEST_F(ReplayDialogue, InvalidOverwriteAnswerOrEndOfInputEndsWithoutReplaying)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  struct Case {
    const char* answers;
    const char* message;
  };
  // The whole line is the answer, so "yes please" is not taken as "yes". The message gives it back
  // in lower case, which is why "Maybe" is expected as "maybe".
  const std::vector<Case> cases = {
    {"Maybe\n", "replay: maybeis not a valid input; Exiting.\n"},
    {"yes please\n", "replay: yes pleaseis not a valid input; Exiting.\n"},
    {"", "replay: end of input; Exiting.\n"},
    {"n\n", "replay: end of input; Exiting.\n"}, // end of input at "Root File:"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    fScratch.WriteRootFile("ROOTfiles/r58213_test_1001.root", 5);
    const std::string out = Replay(kRun, 1, DefaultReplay, c.answers);
    EXPECT_TRUE(Has(out, c.message));
    EXPECT_TRUE(Has(out, "replay: Cleaning up ... \n"));
    // No summary means that the call ended before the inputs and outputs were set up, and the 5
    // entries checked below show that the existing file was left alone.
    EXPECT_FALSE(Has(out, "Inputs Summary"));
    EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
    EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 5);
  }
}

TEST_F(ReplayDialogue, SegmentsInSeveralDirectories)
{
  fScratch.WriteSegment("diskB", kRun, 0, 2);
  fScratch.WriteSegment("diskA", kRun, 1, 3, 3);
  fScratch.WriteSegment(".", kRun, 2, 4, 6);
  fScratch.WriteSegment(".", kRun, 0, 9); // hidden by diskB's segment 0
  // The directories are searched in this order anew for every segment, and the first match wins.
  // Segment 0 is not in diskA and is taken from diskB, so the 9-event file in "." is passed over.
  // Reading that one instead would give 9 + 3 + 4 = 16 entries, not 9.
  ReplayKit::SetRawDataPaths("diskA:diskB:.");
  const std::string out = Replay(kRun, -1, DefaultReplay, "");
  EXPECT_TRUE(Has(out, "replay: Try file diskA/r58213_1001.dat.0\n"
                       "replay: Try file diskB/r58213_1001.dat.0\n"
                       "replay: Will analyze file diskB/r58213_1001.dat.0\n"));
  const size_t s0 = At(out, "replay: Will analyze file diskB/r58213_1001.dat.0\n"
                            "Run 1001");
  const size_t s1 = At(out, "replay: Will analyze file diskA/r58213_1001.dat.1\n");
  const size_t s2 = At(out, "replay: Will analyze file ./r58213_1001.dat.2\n");
  EXPECT_LT(s0, s1);
  EXPECT_LT(s1, s2);
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 2 + 3 + 4);
}

TEST_F(ReplayDialogue, RawDataPathsFromTheEnvironment)
{
  // A null pointer drops any list set by a call, so the environment decides, and with the variable
  // unset the built-in list applies.
  ReplayKit::SetRawDataPaths(nullptr);
  unsetenv("CORVANE_RAW_DATA_PATHS");
  EXPECT_EQ(ReplayKit::GetRawDataPaths(), (std::vector<std::string>{"./raw", "."}));
  setenv("CORVANE_RAW_DATA_PATHS", "/data/a::/data/b:", 1);
  // Empty parts of the list are dropped, both between two colons and after the last one.
  EXPECT_EQ(ReplayKit::GetRawDataPaths(), (std::vector<std::string>{"/data/a", "/data/b"}));
  // A list set by a call wins over the environment variable, which is still set at this point.
  ReplayKit::SetRawDataPaths("here");
  EXPECT_EQ(ReplayKit::GetRawDataPaths(), (std::vector<std::string>{"here"}));
  unsetenv("CORVANE_RAW_DATA_PATHS");
}

TEST_F(ReplayDialogue, AFailedSegmentIsReportedNotAnalysed)
{
  fScratch.WriteSegment(".", kRun, 0, 2);
  // segment 1 holds another run: the analyzer refuses it
  const std::string foreign = fScratch.WriteSegment("other", 1002, 0, 2);
  // The name says segment 1 of run 1001 but the content belongs to run 1002, so the file is found
  // and opened before the analyzer refuses it.
  std::filesystem::rename(fScratch / foreign, fScratch / "r58213_1001.dat.1");
  fScratch.WriteSegment(".", kRun, 2, 2, 3);
  // Must exist before the replay starts, so that the errors of that call can be looked up
  // afterwards.
  CaptureMessages messages;
  const std::string out = Replay(kRun, -1, DefaultReplay, "");
  EXPECT_NE(messages.Text(kError).find("r58213_1001.dat.1"), std::string::npos);
  EXPECT_TRUE(Has(out, "replay: Cleaning up ... \n"));
  EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
  EXPECT_FALSE(Has(out, "dat.2")); // no further segment tried
}

TEST_F(ReplayDialogue, OutputFormatMustHoldOneDirectoryThenOneRunNumber)
{
  struct Case {
    const char* format;
    bool valid;
  };
  // The format is filled with a directory string and then an int run number, so one %s followed by
  // one %d is the only accepted set of conversions; printf arguments that do not match their
  // conversions are undefined behaviour. A literal %% is allowed. A name without %d is refused as
  // well, since it would be the same for every run.
  const std::vector<Case> cases = {
    {"%s/r58213_test_%d.root", true}, {"%s/100%%_%d.root", true}, {"%s/%d_%s.root", false},
    {"%s/%s_%d.root", false},         {"%d/%s.root", false},      {"%s/run.root", false},
    {"%s/%d_%d.root", false},         {"%s/%n%d", false},         {"%s/%ld.root", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplayKit::ReplayDriver::IsOutputFormat(c.format), c.valid) << c.format;
  EXPECT_FALSE(ReplayKit::ReplayDriver::IsOutputFormat(nullptr));

  fScratch.WriteSegment(".", kRun, 0, 1);
  sReplaySetUp bad = DefaultReplay;
  bad.outformat = "%s/%s_%d.root";
  CaptureMessages messages;
  const std::string out = Replay(kRun, 1, bad, "");
  // The format is checked before any dialogue: raw data exists for this run, yet not even the
  // first console line appears.
  EXPECT_EQ(out, "");
  EXPECT_NE(messages.Text(kError).find("%s/%s_%d.root"), std::string::npos);
}

TEST_F(ReplayDialogue, ASecondCallReusesTheAnalyzer)
{
  fScratch.WriteSegment(".", kRun, 0, 2);
  Replay(kRun, -1, DefaultReplay, "");
  TOxAnalyzer* first = TOxAnalyzer::fgAnalyzer;
  ASSERT_NE(first, nullptr);
  // The first call left an output with 2 events, so this one needs a "y". The final count of 2
  // shows that the file was written anew and not extended to 4.
  const std::string out = Replay(kRun, -1, DefaultReplay, "y\n");
  EXPECT_EQ(TOxAnalyzer::fgAnalyzer, first);
  EXPECT_TRUE(Has(out, "which contains 2 events, already exists. "));
  EXPECT_TRUE(Has(out, "YOU JUST ANALYZED RUN number 1001."));
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 2);
}

TEST_F(ReplayDialogue, TheOutcomeOfACallIsKeptForBatchUse)
{
  fScratch.WriteSegment(".", kRun, 0, 2);
  struct Case {
    Int_t run;
    const char* answers;
    int outcome;
  };
  // Leaving at the run number by -1 or 0 counts as a success, while the end of input at the same
  // question does not. A batch job can so tell a wanted exit from answers that ran out.
  const std::vector<Case> cases = {
    {kRun, "y\n", 0},                 // replayed
    {0, "-1\n", 0},                   // the user's way out
    {0, "0\n", 0},        {0, "", 1}, // end of input at the run number
    {kRun, "maybe\n", 1},             // not a valid answer
    {kRun, "n\n", 1},                 // end of input at "Root File:"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // The cases with a run number need an existing output, since otherwise the overwrite question
    // would not come up and their answers would not be read.
    fScratch.WriteRootFile("ROOTfiles/r58213_test_1001.root", 5);
    // 99 is neither of the expected outcomes, so a call that records nothing cannot pass on the
    // value left by the case before.
    gEnv->SetValue("Corvane.LastOutcome", 99);
    Replay(c.run, 1, DefaultReplay, c.answers);
    EXPECT_EQ(Outcome(), c.outcome);
  }
}

// Typing a file the run reads as the output name must never destroy it:
// every segment of the run is an input, also one after a gap.
TEST_F(ReplayDialogue, ASegmentOfTheRunIsRefusedAsTheOutput)
{
  fScratch.WriteSegment(".", kRun, 0, 2);
  fScratch.WriteSegment(".", kRun, 1, 2, 3);
  fScratch.WriteSegment(".", kRun, 2, 2, 5);
  fScratch.WriteSegment(".", kRun, 4, 2, 9); // after the missing segment 3
  // The names are given with and without "./", so the check must recognise the file and not just
  // compare the spelling. Segment 4 lies behind the gap and would not be read, but it is protected
  // all the same.
  for (const char* name : {"./r58213_1001.dat.2", "./r58213_1001.dat.4", "r58213_1001.dat.1"}) {
    SCOPED_TRACE(name);
    fScratch.WriteRootFile("ROOTfiles/r58213_test_1001.root", 5);
    const std::string before = FileText(fScratch / name);
    CaptureMessages messages;
    // The final "y" answers the overwrite question for the typed name, which exists. Even this
    // consent must not let the replay write over a segment.
    const std::string out = Replay(kRun, -1, DefaultReplay, std::string("n\n") + name + "\ny\n");
    EXPECT_TRUE(Has(out, std::string("        Outputs : ") + name + "\n"));
    EXPECT_NE(messages.Text(kError).find("is the input file"), std::string::npos)
      << messages.Text(kError);
    EXPECT_EQ(FileText(fScratch / name), before);
    // No partial file either: the refusal comes before any output is created.
    EXPECT_FALSE(std::filesystem::exists(fScratch / (std::string(name) + ".partial")));
    EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
    EXPECT_TRUE(Has(out, "nothing was written"));
    EXPECT_EQ(Outcome(), 1);
  }
}

// A run that is not completely analysed never replaces an older output:
// the events of the earlier segments stay under the partial name.
TEST_F(ReplayDialogue, AnIncompleteRunKeepsTheOlderOutput)
{
  const std::string name = "ROOTfiles/r58213_test_1001.root";
  struct Case {
    const char* what;
    // Runs after segment 0 is written and before the replay. The lambdas use the fixture's scratch
    // directory, so the cases are valid only inside this test.
    std::function<void()> damage; // makes segment 1 fail
  };
  const std::vector<Case> cases = {
    {"another run's segment",
     [&] {
       const std::string foreign = fScratch.WriteSegment("other", 1002, 0, 2);
       std::filesystem::rename(fScratch / foreign, fScratch / "r58213_1001.dat.1");
     }},
    {"a directory in its place",
     [&] { std::filesystem::create_directory(fScratch / "r58213_1001.dat.1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves a regular file here and the second needs the name free for a
    // directory; remove_all clears either kind.
    std::filesystem::remove_all(fScratch / "r58213_1001.dat.1");
    std::filesystem::remove_all(fScratch / "ROOTfiles");
    fScratch.WriteSegment(".", kRun, 0, 3);
    c.damage();
    fScratch.WriteRootFile(name, 6); // complete, from an earlier replay
    CaptureMessages messages;
    // The "y" allows overwriting, but the events go to the partial file first and take the final
    // name only after a complete run. Segment 1 fails, so the old 6 entries stay and the partial
    // file holds the 3 events of segment 0.
    const std::string out = Replay(kRun, -1, DefaultReplay, "y\n");
    EXPECT_EQ(fScratch.TreeEntries(name), 6);
    EXPECT_EQ(fScratch.TreeEntries(name + ".partial"), 3);
    EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
    EXPECT_TRUE(Has(out, "replay: run 1001 is not completely analysed; the events analysed are "
                         "in ./" +
                           name + ".partial, ./" + name + " is left as it was.\n"))
      << out;
    EXPECT_EQ(Outcome(), 1);
  }
}

// The success line only when everything went well: here the output
// cannot be moved into place (a directory holds its name).
TEST_F(ReplayDialogue, AFailedFinishIsNoSuccess)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  // A file cannot be renamed onto a directory, so the replay itself goes through and just the last
  // step fails. The 3 events then remain under the partial name.
  std::filesystem::create_directories(fScratch / "ROOTfiles/r58213_test_1001.root");
  CaptureMessages messages;
  const std::string out = Replay(kRun, -1, DefaultReplay, "y\n");
  EXPECT_TRUE(Has(out, "is an invalid root file, or other people is replaying it. "
                       "Do you want to overwrite it?(default=no):"));
  EXPECT_NE(messages.Text(kError).find("Cannot rename"), std::string::npos);
  EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
  EXPECT_TRUE(Has(out, "the events analysed are in ./ROOTfiles/r58213_test_1001.root.partial"));
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root.partial"), 3);
  EXPECT_EQ(Outcome(), 1);
}

// The normalisation module's End cannot write its live-time file.
TEST_F(ReplayDialogue, AFailedEndOfRunIsNoSuccess)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  // A directory under the name of the live-time file makes opening that file for writing fail at
  // the end of the run.
  std::filesystem::create_directories(fScratch / "NormAna/trigger_livetime_1001.dat");
  std::filesystem::create_directories(fScratch / "DB");
  // A small database for the deadtime mode: db_N.dat names the scaler group Left, which
  // db_Left.dat describes.
  std::ofstream(fScratch / "DB/db_Left.dat") << "Left.crate = 1\nLeft.counters = clock t1\n";
  std::ofstream(fScratch / "DB/db_N.dat") << "N.scalers = Left\n";
  CaptureMessages messages;
  const std::string out = Replay(kRun, -1, Deadtime_Replay, "");
  // The scaler list is global to the process, so a group left in it would still be there for the
  // tests that follow.
  gOxScalers->Delete(); // the replay leaves its scaler group for the next call
  EXPECT_NE(messages.Text(kError).find("trigger_livetime_1001.dat"), std::string::npos)
    << messages.Text(kError);
  EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
  // Unlike a failed segment, this failure leaves the output complete under its final name with all
  // 3 events. The outcome is still 1, because the end of the run did not succeed.
  EXPECT_TRUE(Has(out, "replay: run 1001 is written to ./ROOTfiles/r58213_dead_1001.root, but "
                       "the end of the run failed"))
    << out;
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_dead_1001.root"), 3);
  EXPECT_EQ(Outcome(), 1);
}

TEST_F(ReplayDialogue, AMissingMiddleSegmentIsNamedAndNotASuccessForBatchUse)
{
  fScratch.WriteSegment(".", kRun, 0, 2);
  fScratch.WriteSegment(".", kRun, 2, 2, 5);
  fScratch.WriteSegment(".", kRun, 3, 2, 7);
  CaptureMessages messages;
  const std::string out = Replay(kRun, -1, DefaultReplay, "");
  // Reading stops at the first gap, so the tree has just the 2 events of segment 0. The success
  // line is still printed, and it is the warning and the outcome of 1 that tell of the segments
  // left out.
  EXPECT_NE(messages.Text(kWarning).find("Segment 1 of run 1001 is missing; these later segments "
                                         "are not read: ./r58213_1001.dat.2 ./r58213_1001.dat.3"),
            std::string::npos)
    << messages.Text(kWarning);
  EXPECT_TRUE(Has(out, "replay: no more raw data file to analyze\n"));
  EXPECT_TRUE(Has(out, "YOU JUST ANALYZED RUN number 1001."));
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 2);
  EXPECT_EQ(Outcome(), 1);
}

// An output name that exists but cannot be read (here a link to nothing)
// is asked about like an invalid file, not overwritten silently.
TEST_F(ReplayDialogue, AnOutputThatCannotBeReadIsAskedAbout)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  std::filesystem::create_directories(fScratch / "ROOTfiles");
  // An existence test that follows links reports a dangling link as absent, so the replay has to
  // notice the name itself in order to ask.
  std::filesystem::create_symlink("/nonexistent/corvane",
                                  fScratch / "ROOTfiles/r58213_test_1001.root");
  const std::string out = Replay(kRun, -1, Record(10), "\n\n");
  EXPECT_TRUE(Has(out, "\nreplay: ./ROOTfiles/r58213_test_1001.root is an invalid root file, or "
                       "other people is replaying it. Do you want to overwrite it?(default=no):"));
  EXPECT_TRUE(Has(out, "        Outputs : ./ScratchROOTfiles/r58213_test_1001.root\n"));
  // is_symlink looks at the link and not at its target, so this shows that the name was not
  // replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(fScratch / "ROOTfiles/r58213_test_1001.root"));
}

// Another replay of the same output holds its partial file: the question
// is asked even though the output does not exist yet, "no" by default, and
// "yes" writes to a partial file of this replay's own.
TEST_F(ReplayDialogue, ASecondReplayOfTheSameOutputAsksAndNeverTouchesTheOthersFile)
{
  fScratch.WriteSegment(".", kRun, 0, 3);
  std::filesystem::create_directories(fScratch / "ROOTfiles");
  const std::string partial = "ROOTfiles/r58213_test_1001.root.partial";
  std::ofstream(fScratch / partial) << "the other replay's events";
  // Holds the lock until the end of the test, so both calls below find the partial file in use by
  // another replay.
  LockHolder other(fScratch / partial);
  const std::string question = "\nreplay: ./ROOTfiles/r58213_test_1001.root is an invalid root "
                               "file, or other people is replaying it. Do you want to overwrite "
                               "it?(default=no):";

  // "No" by default and then the offered scratch name: the scratch output has its own partial file
  // and is not affected by the lock.
  std::string out = Replay(kRun, -1, DefaultReplay, "\n\n");
  EXPECT_TRUE(Has(out, question)) << out;
  EXPECT_TRUE(Has(out, "        Outputs : ./ScratchROOTfiles/r58213_test_1001.root\n"));
  EXPECT_EQ(fScratch.TreeEntries("ScratchROOTfiles/r58213_test_1001.root"), 3);

  out = Replay(kRun, -1, DefaultReplay, "y\n");
  // The replay runs inside the test process, so getpid gives the same number that the replay puts
  // at the end of its own partial name.
  const std::string own = "./" + partial + "." + std::to_string(getpid());
  EXPECT_TRUE(Has(out, "replay: ./" + partial +
                         " is being written by another replay; this one "
                         "writes " +
                         own + "\n"))
    << out;
  EXPECT_TRUE(Has(out, "YOU JUST ANALYZED RUN number 1001."));
  EXPECT_EQ(fScratch.TreeEntries("ROOTfiles/r58213_test_1001.root"), 3);
  // The other replay's file keeps its text byte for byte, while this replay's own partial file is
  // gone because it has become the output.
  EXPECT_EQ(FileText(fScratch / partial), "the other replay's events");
  EXPECT_FALSE(std::filesystem::exists(fScratch / own));
}

} // namespace
