// The entry points as a physicist calls them: from the interpreter
// `corvane`, with the answers on standard input.

#include "HandMadeReplay.h"
#include "ReplayScratch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace {

// Runs the interpreter on lines of code in the scratch directory with the
// answers on standard input; returns what it printed (both streams).
std::string Interpret(const ReplayScratch& scratch, const std::vector<std::string>& lines,
                      const std::string& answers, int status = 0)
{
  // Each entry of lines becomes one -e argument in shell single quotes. Double quotes pass through
  // unchanged, but a single quote inside a line would end the argument early.
  const std::string input = scratch / "answers.txt";
  // The temporary stream is destroyed at the end of this statement, so the answers are flushed and
  // closed before the shell opens the file.
  std::ofstream(input) << answers;
  std::string command = "cd '" + scratch.Dir().Path() + "' && CORVANE_DB_DIR='" +
                        CORVANE_SAMPLE_DB + "' '" CORVANE_BIN_DIR "/corvane' -b -q";
  for (const std::string& line : lines)
    command += " -e '" + line + "'";
  command += " < answers.txt 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    // fread may return less than a full buffer, so exactly n bytes are appended; 0 ends the loop
    // once the child has closed its output.
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      out.append(buffer.data(), n);
    // pclose waits for the child and returns a wait status, not an exit code. WIFEXITED must hold
    // before WEXITSTATUS means anything, and a child killed by a signal therefore fails the check.
    const int exit = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == status) << exit << "\n" << out;
  }
  return out;
}

bool Has(const std::string& out, const std::string& text)
{
  return out.find(text) != std::string::npos;
}

TEST(Interpreter, ReplayWithDefaultArgumentsAndAnswersOnStandardInput)
{
  ReplayScratch scratch("interp-replay");
  scratch.WriteSegment("disk", 1001, 0, 4);
  const std::string out = Interpret(
    scratch,
    {"#include \"RawDataPaths.h\"", "ReplayKit::SetRawDataPaths(\"disk\")", "replay_dec()"},
    "1001\n2\n");
  EXPECT_TRUE(Has(out, "replay: Adding Decoder Data ...\n"));
  EXPECT_TRUE(Has(out, "replay: Will analyze file disk/r58213_1001.dat.0\n"));
  EXPECT_TRUE(Has(out, "        Event   : first 2 events\n"));
  EXPECT_TRUE(Has(out, "replay: YOU JUST ANALYZED RUN number 1001.\n")) << out;
  // The second answer, 2, limits the replay, so the tree ends up with 2 entries.
  EXPECT_EQ(scratch.TreeEntries("ROOTfiles/r58213_dec_1001.root"), 2);
}

TEST(Interpreter, ReplayWithoutStandardInputEnds)
{
  ReplayScratch scratch("interp-eof");
  // With empty input the very first question meets the end of input, and the interpreter must exit
  // with 1.
  const std::string out = Interpret(scratch, {"replay()"}, "", 1); // a failure for batch use
  EXPECT_TRUE(Has(out, "replay: end of input; Exiting.\n"));
  EXPECT_FALSE(Has(out, "YOU JUST ANALYZED"));
}

TEST(Interpreter, KinecountAsksForRunAndEntries)
{
  ReplayScratch scratch("interp-kine");
  std::filesystem::create_directories(scratch / "ROOTfiles");
  WriteHandMadeReplay(scratch / "ROOTfiles/r58213_phys_1001.root", std::vector<HandEntry>(10));
  // Run 1002 has no file, so the run number is asked again. 1001 is found, and 4 limits the
  // entries.
  const std::string out = Interpret(scratch, {"kinecount()"}, "1002\n1001\n4\n");
  EXPECT_TRUE(Has(out, "Run number?\nFile not found.  Try again, or -1 to quit.\nRun number?\n"
                       "Will analyze file ./ROOTfiles/r58213_phys_1001.root\n"
                       "\nreplay: Number of Events to analyze  (default=20000):"
                       "Opening file ./ROOTfiles/r58213_phys_1001.root\n"
                       "Reading file \nNumber of entries: 10\n"))
    << out;
  std::unique_ptr<TFile> file(TFile::Open((scratch / "ROOTfiles/r58213_phys_1001.root").c_str()));
  auto* noCut = file->Get<TH1>("CTime7noCut");
  ASSERT_NE(noCut, nullptr);
  // The printed 10 is the size of the tree; only the 4 entries asked for reach the histogram.
  EXPECT_EQ(noCut->GetEntries(), 4);
}

} // namespace
