// TOxRun reading one segment: a run-start record inside the segment that
// names another run (two runs' files put one after the other) ends the
// segment with a fatal read, one that names the same run again is passed
// over, and the event loop keeps only the first run's events.

#include "CaptureMessages.h"
#include "FileContents.h"
#include "TempDir.h"

#include "TOxAnalyzer.h"
#include "TOxDB.h"
#include "TOxEvent.h"
#include "TOxRawWriter.h"
#include "TOxRun.h"

#include "TFile.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Words of the records as TOxRawWriter lays them out: run start (length,
// tag, run, date), an event with one empty bank (length, tag, type, number,
// bank length, crate), run end (length, tag, count).
constexpr unsigned kRunStartWords = 4, kEventWords = 6, kRunEndWords = 3;

unsigned SegmentBytes(unsigned events)
{
  return 4 * (kRunStartWords + kEventWords * events + kRunEndWords);
}

/// A complete segment of the run: run start, events numbered from first,
/// run end.  Returns its bytes.
std::string SegmentBytesOf(const TempDir& dir, int run, unsigned events, unsigned first)
{
  const std::string path = dir / ("piece_" + std::to_string(run) + "_" + std::to_string(first));
  TOxRawWriter writer;
  EXPECT_TRUE(writer.Open(path.c_str()));
  writer.WriteRunStart(run, 1710504000);
  TOxRawEvent event;
  for (unsigned i = 0; i < events; ++i) {
    event.Reset(1, first + i);
    event.AddCrate(1);
    writer.WriteEvent(event);
  }
  EXPECT_TRUE(writer.Close());
  return FileText(path);
}

/// Writes the segments' bytes one after the other into name, as `cat` would.
std::string Concatenate(const TempDir& dir, const std::string& name,
                        const std::vector<std::string>& pieces)
{
  const std::string path = dir / name;
  std::ofstream out(path, std::ios::binary);
  for (const std::string& piece : pieces)
    out << piece;
  return path;
}

struct ReadBack {
  std::vector<UInt_t> numbers;      // event numbers read, in order
  Int_t last = TOxRunBase::kReadOK; // the status that ended the reading
};

ReadBack ReadAll(TOxRun& run)
{
  ReadBack out;
  Int_t status;
  while ((status = run.ReadEvent()) == TOxRunBase::kReadOK) {
    const UInt_t* record = run.GetEvBuffer();
    out.numbers.push_back(record[OxRaw::kEvNumPos]);
  }
  out.last = status;
  return out;
}

std::vector<UInt_t> Numbers(unsigned first, unsigned n)
{
  std::vector<UInt_t> v;
  for (unsigned i = 0; i < n; ++i)
    v.push_back(first + i);
  return v;
}

struct SecondRunCase {
  const char* what;
  int secondRun;
  unsigned firstEvents; // events of run 1001 ahead of the second run start
  std::vector<UInt_t> expected;
  Int_t last;
  const char* message; // in the error, "" for none
};

} // namespace

TEST(RunSegment, RunStartInsideTheSegment)
{
  const std::vector<SecondRunCase> cases = {
    {"another run appended", 1002, 7, Numbers(1, 7), TOxRunBase::kReadFatal,
     "(after event 7): a run-start record names run 1002, not run 1001; the segment ends here"},
    {"another run after an empty segment",
     1002,
     0,
     {},
     TOxRunBase::kReadFatal,
     "(before the first event): a run-start record names run 1002, not run 1001"},
    {"the same run named again", 1001, 7, Numbers(1, 7 + 5), TOxRunBase::kReadEnd, ""},
  };
  TempDir dir("run");
  for (const SecondRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Concatenate(dir, "r58213_1001.dat.0",
                                         {SegmentBytesOf(dir, 1001, c.firstEvents, 1),
                                          SegmentBytesOf(dir, c.secondRun, 5, 1 + c.firstEvents)});
    CaptureMessages messages;
    TOxRun run(path.c_str());
    ASSERT_EQ(run.Init(), 0);
    EXPECT_EQ(run.GetNumber(), 1001);
    const ReadBack got = ReadAll(run);
    EXPECT_EQ(got.numbers, c.expected);
    EXPECT_EQ(got.last, c.last);
    const std::string errors = messages.Text(kError);
    if (*c.message) {
      // the second run start begins where the first file ended
      const std::string where =
        path + ", byte offset " + std::to_string(SegmentBytes(c.firstEvents)) + " ";
      EXPECT_NE(errors.find(where + c.message), std::string::npos) << errors;
      EXPECT_EQ(messages.OfLevel(kError).size(), 1u) << errors;
      // the rest stays refused: no later call reads the other run's events
      EXPECT_EQ(run.ReadEvent(), TOxRunBase::kReadFatal);
    } else {
      EXPECT_EQ(errors, "");
    }
  }
}

TEST(RunSegment, TheEventLoopStopsAtTheOtherRunAndKeepsTheOutputPartial)
{
  TempDir dir("run-loop");
  OxDB::SetDBDir((dir / "DB").c_str());
  const std::string path = Concatenate(
    dir, "r58213_1001.dat.0", {SegmentBytesOf(dir, 1001, 7, 1), SegmentBytesOf(dir, 1002, 5, 101)});
  const std::string out = dir / "out.root";
  {
    TOxAnalyzer analyzer;
    analyzer.SetOutputFileName(out.c_str());
    analyzer.SetOutputDefinitionFile(dir.Write("empty.odef", "# the event header only\n").c_str());
    analyzer.SetEventStep(0);
    analyzer.AttachEvent(new TOxEvent);
    TOxRun run(path.c_str());
    CaptureMessages messages;
    EXPECT_EQ(analyzer.ProcessRun(&run), -1);
    const std::string errors = messages.Text(kError);
    EXPECT_NE(errors.find("names run 1002, not run 1001"), std::string::npos) << errors;
    EXPECT_NE(errors.find(path + ", after event 7: fatal read error; run 1001 stops here."),
              std::string::npos)
      << errors;
    EXPECT_EQ(analyzer.Finish(), -1);
  }
  EXPECT_FALSE(std::ifstream(out).good());
  std::unique_ptr<TFile> file(TFile::Open((out + ".partial").c_str()));
  ASSERT_TRUE(file && !file->IsZombie());
  auto* tree = file->Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  TOxEvent* header = nullptr;
  tree->SetBranchAddress("Event_Branch", &header);
  std::vector<UInt_t> numbers;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    EXPECT_EQ(header->GetRun(), 1001);
    numbers.push_back(header->GetEvtNum());
  }
  EXPECT_EQ(numbers, Numbers(1, 7));
  tree->ResetBranchAddresses();
  delete header;
}

// A segment with nothing readable lost whatever it held: it is refused,
// not taken for a segment without events.  One with only its run-end
// record intact is a segment of 0 events.
TEST(RunSegment, ASegmentWithoutAnyReadableRecordIsRefused)
{
  TempDir dir("run");
  const std::string good = SegmentBytesOf(dir, 1001, 3, 1);
  const std::string runEnd = good.substr(good.size() - 4 * kRunEndWords);
  std::string garbage(4000, '\0');
  for (size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<char>((i * 2654435761u) >> 13); // no record tag anywhere
  struct Case {
    const char* what;
    std::string bytes;
    bool refused;
  };
  const std::vector<Case> cases = {
    {"empty", "", true},
    {"garbage", garbage, true},
    {"garbage, then a run end", garbage + runEnd, false},
    {"a whole segment", good, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Concatenate(dir, "r58213_1001.dat.1", {c.bytes});
    CaptureMessages messages;
    TOxRun run(path.c_str());
    EXPECT_EQ(run.Init(), c.refused ? -1 : 0);
    EXPECT_EQ(messages.Text(kError).find(path + ": no readable record (empty or damaged file); "
                                                "segment not analysed.") != std::string::npos,
              c.refused)
      << messages.Text(kError);
  }
}
