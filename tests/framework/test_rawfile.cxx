// Raw-data files: writer -> reader -> TOxEvData round trip, and damaged
// files (truncation, corrupt length words, garbage, stray bytes), each of
// which must be reported and skipped with the rest of the file still read.

#include "TOxEvData.h"
#include "TOxRawReader.h"
#include "TOxRawWriter.h"

#include "CaptureMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;

// Record tags from the format's definition: magic 0xC0A1, version 1, kind.
constexpr uint32_t kRunStartTag = 0xC0A10101u;
constexpr uint32_t kEventTag = 0xC0A10102u;
constexpr uint32_t kRunEndTag = 0xC0A10103u;

std::string TempPath(const std::string& name)
{
  // The process id keeps test processes that run at the same time apart. Within one process the
  // same name gives the same path, so each test uses its own name and removes the file when it is
  // done.
  return ::testing::TempDir() + "corvane_rawfile_" + name + "_" + std::to_string(getpid()) + ".dat";
}

void WriteBytes(const std::string& path, const void* data, size_t nbytes)
{
  // Opening with "wb" already creates or empties the file, so a call with nbytes 0 leaves an empty
  // file behind. The ASSERT returns from this helper only; the calling test goes on.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (nbytes) {
    EXPECT_EQ(std::fwrite(data, 1, nbytes, f), nbytes);
  }
  std::fclose(f);
}

// The test host is little-endian, like the file format.
void WriteWordsFile(const std::string& path, const Words& words)
{
  WriteBytes(path, words.data(), words.size() * 4);
}

Words ReadWordsFile(const std::string& path)
{
  Words words;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  uint32_t w;
  // A last piece shorter than 4 bytes is dropped, and a file that can't be opened gives no words,
  // so a comparison with the expected words fails instead of crashing.
  while (f && std::fread(&w, 4, 1, f) == 1)
    words.push_back(w);
  if (f)
    std::fclose(f);
  return words;
}

/// Hits and raw words of one generated event, kept for comparison.
struct Truth {
  uint32_t type = 1, number = 0;
  // Keyed by crate, slot and channel; the values stay in the order in which the hits were added,
  // since repeated hits on a channel are compared one by one.
  std::map<std::tuple<int, int, int>, std::vector<uint32_t>> hits;
  std::map<int, Words> rocWords; // every word of each crate's bank, in order
};

// Many crates and slots, several hits on some channels, a header word in
// front of every bank.  Values stay below 0x1000 so that no data word can
// look like a record tag (damage tests rely on that).
Truth MakeEvent(std::mt19937& rng, uint32_t number, TOxRawEvent& raw)
{
  Truth t;
  t.number = number;
  // Types run through 1 to 14: event 1000 gives 1 + 1000 % 14 = 7.
  t.type = 1 + number % 14;
  raw.Reset(t.type, number);
  int ncrates = 1 + int(rng() % 6);
  for (int i = 0; i < ncrates; ++i) {
    // Steps of 5 modulo 32 never meet within six crates, so each crate gets one bank per event.
    // The banks need not be in ascending order: event 1 with six crates uses 7, 12, 17, 22, 27, 0.
    int crate = int((number * 7 + i * 5) % 32);
    // The top five bits of this word are 31, outside the slots 0 to 26 that hits use. It therefore
    // counts in the bank's raw words but must not add to the hits that ExpectMatches looks up.
    uint32_t header = 0xfabc0000u | (number & 0xFFFF);
    EXPECT_TRUE(raw.AddWord(crate, header));
    t.rocWords[crate].push_back(header);
    int nhits = int(rng() % 40);
    for (int h = 0; h < nhits; ++h) {
      // Only eight channels per slot, so repeated hits occur. Multiples of 16 also leave bits 12
      // to 23 of the data word zero, while a record tag has 0xA1 in bits 16 to 23; other channels
      // could break that.
      int slot = int(rng() % 27), chan = int(rng() % 8) * 16;
      uint32_t value = rng() % 0x1000;
      EXPECT_TRUE(raw.AddHit(crate, slot, chan, value));
      t.hits[{crate, slot, chan}].push_back(value);
      // The packing AddHit must produce: slot from bit 27, channel from bit 20, value below. Slot
      // 4, channel 16, value 0x63 gives 0x21000063.
      t.rocWords[crate].push_back((uint32_t(slot) << 27) | (uint32_t(chan) << 20) | value);
    }
  }
  return t;
}

void ExpectMatches(const TOxEvData& ev, const Truth& t)
{
  EXPECT_EQ(ev.GetEvNum(), Int_t(t.number));
  EXPECT_EQ(ev.GetEvType(), Int_t(t.type));
  // Every crate, slot and channel is looked at, not just those with hits, so a value decoded to
  // the wrong place or left over from the event loaded before is found too.
  for (int c = 0; c < 32; ++c) {
    auto roc = t.rocWords.find(c);
    const Words none;
    const Words& words = roc == t.rocWords.end() ? none : roc->second;
    // The length is asserted first so that the loop below asks only for words the bank has.
    ASSERT_EQ(ev.GetRocLength(c), Int_t(words.size())) << "crate " << c;
    for (size_t i = 0; i < words.size(); ++i)
      ASSERT_EQ(ev.GetRawData(c, Int_t(i)), words[i]);
    for (int s = 0; s < 27; ++s)
      for (int ch = 0; ch < 128; ++ch) {
        auto it = t.hits.find({c, s, ch});
        int n = it == t.hits.end() ? 0 : int(it->second.size());
        ASSERT_EQ(ev.GetNumHits(c, s, ch), n) << c << "/" << s << "/" << ch;
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(ev.GetData(c, s, ch, k), it->second[k]);
      }
  }
}

/// What a reader made of a file: the sequence of results, the event
/// numbers of the events, and the problems reported.
struct Outcome {
  std::vector<TOxRawReader::EResult> results;
  std::vector<uint32_t> events;
  std::vector<std::string> problems;
  bool runStart = false;
};

// Reads the file to its end in pieces of chunk words and loads each event into TOxEvData, so an
// event the reader accepts must also decode without error.
Outcome ReadAll(const std::string& path, size_t chunk)
{
  Outcome out;
  TOxRawReader reader;
  reader.SetQuiet(true);
  reader.SetChunkWords(chunk);
  EXPECT_TRUE(reader.Open(path.c_str()));
  TOxEvData ev;
  // The bound turns a reader that never reaches the end into a failed check on the last result
  // below, not a test that hangs.
  for (int guard = 0; guard < 10000; ++guard) {
    auto r = reader.ReadNext();
    out.results.push_back(r);
    if (r == TOxRawReader::kEOF)
      break;
    if (r == TOxRawReader::kEvent) {
      EXPECT_EQ(ev.LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0);
      EXPECT_EQ(uint32_t(ev.GetEvNum()), reader.GetEventNumber());
      out.events.push_back(reader.GetEventNumber());
    }
    if (r == TOxRawReader::kCorrupt || r == TOxRawReader::kTruncated)
      out.problems.push_back(reader.GetProblem());
  }
  EXPECT_EQ(out.results.back(), TOxRawReader::kEOF);
  EXPECT_EQ(reader.ReadNext(), TOxRawReader::kEOF); // and stays there
  // Each problem the reader counts must have come back as a result of its own, none dropped or
  // merged.
  EXPECT_EQ(reader.GetNumProblems(), out.problems.size());
  out.runStart = reader.HasRunStart();
  return out;
}

/// A small run held as separate records, to be damaged and concatenated.
struct Records {
  // The length word doesn't count itself: 3 stands for tag, run number and date. The run type is
  // left out here; with it the length would be 4.
  Words runStart{3, kRunStartTag, 58213, 1700000000};
  std::vector<Words> events; // events[i] has event number i+1
  Words runEnd{2, kRunEndTag, 0};

  // The fixed seed gives the same events on each construction, so offsets and expected texts don't
  // change between runs.
  explicit Records(int n)
  {
    std::mt19937 rng(99);
    TOxRawEvent raw;
    for (int i = 1; i <= n; ++i) {
      MakeEvent(rng, uint32_t(i), raw);
      events.push_back(raw.GetRecord());
    }
    // The run end carries the number of events, known once n is given.
    runEnd[2] = uint32_t(n);
  }
  Words File() const
  {
    Words all = runStart;
    for (const auto& e : events)
      all.insert(all.end(), e.begin(), e.end());
    all.insert(all.end(), runEnd.begin(), runEnd.end());
    return all;
  }
  // word offset of event i (number i) in File()
  size_t Offset(int i) const
  {
    // Counts from the start of File(), run start included, so it no longer fits once words are
    // removed or inserted ahead of the event. Offset(1) is 4, the length of the run start; i may
    // go up to n + 1, which gives the run end.
    size_t pos = runStart.size();
    for (int k = 1; k < i; ++k)
      pos += events[k - 1].size();
    return pos;
  }
};

} // namespace

TEST(RawFile, WriterWritesTheDocumentedWords)
{
  std::string path = TempPath("documented");
  TOxRawWriter writer;
  ASSERT_TRUE(writer.Open(path.c_str()));
  ASSERT_TRUE(writer.WriteRunStart(58213, 1700000000u, 3));
  TOxRawEvent raw(1, 1);
  ASSERT_TRUE(raw.AddHit(12, 4, 3, 99));
  ASSERT_TRUE(writer.WriteEvent(raw));
  // Nothing here writes the run end explicitly: Close does, with the event count, so it must come
  // before the file is read back.
  ASSERT_TRUE(writer.Close());
  // The event's length 6 covers tag, type, number, bank length, crate and one data word; the bank
  // length 2 covers crate and data word. All three records make 15 words, or 60 bytes.
  Words expected = {4,         kRunStartTag,
                    58213,     1700000000u,
                    3,         6,
                    kEventTag, 1,
                    1,         2,
                    12,        (4u << 27) | (3u << 20) | 99u,
                    2,         kRunEndTag,
                    1};
  EXPECT_EQ(ReadWordsFile(path), expected);
  EXPECT_EQ(writer.GetNumEvents(), 1u);
  EXPECT_EQ(writer.GetBytesWritten(), expected.size() * 4);
  std::remove(path.c_str());
}

TEST(RawFile, RoundTripThroughReaderAndEvData)
{
  std::string path = TempPath("roundtrip");
  std::mt19937 rng(2024);
  std::vector<Truth> truth;
  {
    TOxRawWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    ASSERT_TRUE(writer.WriteRunStart(1234, 1650000000u));
    TOxRawEvent raw;
    for (uint32_t i = 0; i < 200; ++i) {
      // Numbers start at 1000, so an event number can't be mistaken for the event's position in
      // the file.
      truth.push_back(MakeEvent(rng, i + 1000, raw));
      ASSERT_TRUE(writer.WriteEvent(raw));
    }
  } // destructor closes and writes the run end
  // Even the smallest event here has 7 words (four of record header, then bank length, crate and
  // bank header), so with chunks of 5 words every event has to be put together from several
  // pieces. The large chunk covers the other extreme.
  for (size_t chunk : {size_t(5), size_t(1) << 16}) {
    TOxRawReader reader;
    reader.SetChunkWords(chunk);
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_EQ(reader.ReadNext(), TOxRawReader::kRunStart);
    EXPECT_EQ(reader.GetRunNumber(), 1234u);
    EXPECT_EQ(reader.GetRunDate(), 1650000000u);
    // The run start was written without a run type, which the reader gives as -1.
    EXPECT_EQ(reader.GetRunType(), -1);
    // One object takes all 200 events, so hits that LoadEvent failed to clear would show up in the
    // next comparison.
    TOxEvData ev;
    for (const auto& t : truth) {
      ASSERT_EQ(reader.ReadNext(), TOxRawReader::kEvent);
      ASSERT_EQ(ev.LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0);
      ExpectMatches(ev, t);
    }
    ASSERT_EQ(reader.ReadNext(), TOxRawReader::kRunEnd);
    EXPECT_EQ(reader.GetRunEndCount(), 200u);
    EXPECT_EQ(reader.ReadNext(), TOxRawReader::kEOF);
    EXPECT_EQ(reader.GetNumProblems(), 0u);
    EXPECT_EQ(reader.GetNumEvents(), 200u);
  }
  std::remove(path.c_str());
}

namespace {

struct DamageCase {
  // Shown when a case fails, and also compared in the test to pick the case that gets two extra
  // bytes; change both together.
  const char* name;
  std::function<Words(const Records&)> make;
  std::vector<uint32_t> events;   // event numbers still read, in order
  std::vector<std::string> texts; // each must appear in the one problem
  TOxRawReader::EResult kind;     // result reported for the problem, kEOF: either
};

const std::vector<DamageCase>& DamageCases()
{
  using R = TOxRawReader;
  static const std::vector<DamageCase> cases = {
    {"cut inside event 4",
     [](const Records& r) {
       Words f = r.File();
       // Event 5 and the run end go too. The event number is the fourth word of a record, so the
       // kept half holds it only if event 4 has at least 8 words.
       f.resize(r.Offset(4) + r.events[3].size() / 2);
       return f;
     },
     {1, 2, 3},
     {"event number 4", "truncated"},
     R::kTruncated},
    {"cut event 3 followed by complete events",
     [](const Records& r) {
       Words f = r.File();
       // The second half of event 3 is taken out, so its claimed length now runs into event 4. The
       // reader must not swallow event 4 along with it.
       size_t cutFrom = r.Offset(3) + r.events[2].size() / 2, cutTo = r.Offset(4);
       f.erase(f.begin() + long(cutFrom), f.begin() + long(cutTo));
       return f;
     },
     // corrupt or truncated, depending on whether the claimed length
     // reaches past the end of the file
     {1, 2, 4, 5},
     {"event number 3"},
     R::kEOF},
    {"huge length word",
     [](const Records& r) {
       Words f = r.File();
       f[r.Offset(3)] = 0x7FFFFFFFu;
       return f;
     },
     {1, 2, 4, 5},
     {"no valid record header", "0x7fffffff", "after event number 2"},
     R::kCorrupt},
    {"length word one too long",
     [](const Records& r) {
       Words f = r.File();
       // Event 3 now claims the length word of event 4 as its last word. Going on from the claimed
       // end would start at event 4's tag and lose that event as well.
       f[r.Offset(3)] += 1;
       return f;
     },
     {1, 2, 4, 5},
     {"event number 3", "not trusted"},
     R::kCorrupt},
    {"length word one too short",
     [](const Records& r) {
       Words f = r.File();
       // The claimed end now falls on the last word of event 3, where the next length word should
       // be.
       f[r.Offset(3)] -= 1;
       return f;
     },
     {1, 2, 4, 5},
     {"event number 3", "not trusted"},
     R::kCorrupt},
    {"garbage between records",
     [](const Records& r) {
       Words f = r.File();
       Words junk(5, 0xdeadbeefu);
       f.insert(f.begin() + long(r.Offset(3)), junk.begin(), junk.end());
       return f;
     },
     {1, 2, 3, 4, 5},
     {"skipped 5 words", "after event number 2"},
     R::kCorrupt},
    {"bank length past the event",
     [](const Records& r) {
       Words f = r.File();
       // Word 4 of an event is the length of its first bank. MakeEvent's events have at most 256
       // words, so 1000 is past the end of any of them. The record length stays right, so event 4
       // follows where expected.
       f[r.Offset(3) + 4] = 1000;
       return f;
     },
     {1, 2, 4, 5},
     {"event number 3", "bank length", "event skipped"},
     R::kCorrupt},
    {"crate number 40",
     [](const Records& r) {
       Words f = r.File();
       // Word 5 is the crate of the first bank; crates run from 0 to 31.
       f[r.Offset(3) + 5] = 40;
       return f;
     },
     {1, 2, 4, 5},
     {"event number 3", "crate number"},
     R::kCorrupt},
    {"damaged tag",
     [](const Records& r) {
       Words f = r.File();
       f[r.Offset(3) + 1] = 0x12345678u;
       return f;
     },
     {1, 2, 4, 5},
     {"no valid record header", "0x12345678"},
     R::kCorrupt},
    {"stray bytes at the end",
     [](const Records& r) { return r.File(); }, // two bytes are added below
     {1, 2, 3, 4, 5},
     {"ends inside a record header", "2 bytes"},
     R::kTruncated},
    {"single word",
     [](const Records&) { return Words{3}; },
     {},
     {"ends inside a record header", "before the first event"},
     R::kTruncated},
    {"nothing but garbage",
     [](const Records&) { return Words(50, 0x01020304u); },
     {},
     {"skipped 50 words to the end of the file"},
     R::kCorrupt},
  };
  return cases;
}

} // namespace

TEST(RawFile, DamagedFilesAreReportedAndTheRestIsRead)
{
  Records records(5);
  for (const auto& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath("damaged");
    Words words = c.make(records);
    // Held as bytes because one case ends in the middle of a word.
    std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    if (std::string(c.name) == "stray bytes at the end")
      bytes += "xy";
    WriteBytes(path, bytes.data(), bytes.size());
    // Chunks of 1 and 3 words put chunk borders inside record headers and events; the outcome must
    // not depend on where they fall.
    for (size_t chunk : {size_t(1), size_t(3), size_t(1) << 16}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk));
      Outcome out = ReadAll(path, chunk);
      EXPECT_EQ(out.events, c.events);
      ASSERT_EQ(out.problems.size(), 1u);
      const std::string& problem = out.problems[0];
      EXPECT_NE(problem.find("\"" + path + "\""), std::string::npos) << problem;
      EXPECT_NE(problem.find("byte offset"), std::string::npos) << problem;
      for (const auto& text : c.texts)
        EXPECT_NE(problem.find(text), std::string::npos)
          << "missing \"" << text << "\" in: " << problem;
      // Exactly one problem was reported, so n is 1 if its kind is the expected one and 0 if not.
      // With kEOF in the case either kind counts.
      size_t n = 0;
      for (auto r : out.results)
        if (r == TOxRawReader::kCorrupt || r == TOxRawReader::kTruncated)
          n += (c.kind == TOxRawReader::kEOF || r == c.kind);
      EXPECT_EQ(n, 1u);
    }
    std::remove(path.c_str());
  }
}

TEST(RawFile, TruncationNamesTheByteOffsetOfTheEvent)
{
  Records records(5);
  Words f = records.File();
  // Three words of event 4 remain: length, tag and type. Its number is cut off, so the byte offset
  // is what locates the damage.
  f.resize(records.Offset(4) + 3);
  std::string path = TempPath("offset");
  WriteWordsFile(path, f);
  Outcome out = ReadAll(path, 1 << 16);
  ASSERT_EQ(out.problems.size(), 1u);
  // Offset counts words, the message bytes, hence the factor 4. It points at the event's length
  // word, not at the place where the file ends.
  std::string offset = "byte offset " + std::to_string(records.Offset(4) * 4);
  EXPECT_NE(out.problems[0].find(offset), std::string::npos) << out.problems[0];
  EXPECT_NE(out.problems[0].find("file ends after 3"), std::string::npos) << out.problems[0];
  std::remove(path.c_str());
}

TEST(RawFile, EmptyFile)
{
  std::string path = TempPath("empty");
  WriteBytes(path, "", 0);
  Outcome out = ReadAll(path, 1 << 16);
  // ReadAll stores the first kEOF only, so a single entry means that nothing came before it.
  EXPECT_EQ(out.results, std::vector<TOxRawReader::EResult>{TOxRawReader::kEOF});
  EXPECT_TRUE(out.problems.empty());
  EXPECT_FALSE(out.runStart);
  std::remove(path.c_str());
}

TEST(RawFile, FileWithoutRunStartStillGivesItsEvents)
{
  Records records(3);
  Words f = records.File();
  f.erase(f.begin(), f.begin() + long(records.runStart.size()));
  std::string path = TempPath("norunstart");
  WriteWordsFile(path, f);
  Outcome out = ReadAll(path, 1 << 16);
  EXPECT_EQ(out.events, (std::vector<uint32_t>{1, 2, 3}));
  // A missing run start is no problem in the reader's count; it shows in HasRunStart and, as the
  // error handler test below checks, in a warning.
  EXPECT_TRUE(out.problems.empty());
  EXPECT_FALSE(out.runStart);
  std::remove(path.c_str());
}

TEST(RawFile, MissingFileIsReportedWithItsName)
{
  TOxRawReader reader;
  reader.SetQuiet(true);
  std::string path = TempPath("does_not_exist");
  EXPECT_FALSE(reader.Open(path.c_str()));
  EXPECT_NE(reader.GetProblem().find(path), std::string::npos) << reader.GetProblem();
  // Reading after a failed Open gives the end of file at once, so a loop that waits for kEOF still
  // ends.
  EXPECT_EQ(reader.ReadNext(), TOxRawReader::kEOF);
}

TEST(RawFile, ProblemsGoThroughRootsErrorHandler)
{
  Records records(3);
  Words f = records.File();
  // The garbage goes in before the run start is removed, because Offset counts from a file that
  // still has it.
  f.insert(f.begin() + long(records.Offset(2)), 0xdeadbeefu);
  f.erase(f.begin(), f.begin() + long(records.runStart.size()));
  std::string path = TempPath("messages");
  WriteWordsFile(path, f);
  CaptureMessages messages;
  {
    // SetQuiet is left out here, unlike in the other tests, since the messages themselves are
    // under test.
    TOxRawReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    while (reader.ReadNext() != TOxRawReader::kEOF) {
    }
  }
  for (const auto& m : messages.All())
    EXPECT_EQ(m.location, "TOxRawReader::ReadNext") << m.text;
  ASSERT_EQ(messages.OfLevel(kError).size(), 1u); // the garbage word
  EXPECT_NE(messages.Text(kError).find("skipped 1 word "), std::string::npos)
    << messages.Text(kError);
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 1u); // events before any run start
  std::remove(path.c_str());
}

// Headers that claim records of the longest allowed length, one after the
// other, each truncated by the end of the file: each is skipped by
// searching forward from it, and that search must not move or read the rest
// of the file again per header (it once did, quadratic in the file size).
TEST(RawFile, RepeatedLongFakeHeadersCostOneReadingOfTheFile)
{
  Records records(5);
  // The length doesn't count itself, so this header claims kMaxRecordWords words in all. The test
  // relies on that reaching past the end of the file from every fake header, with more than 524288
  // words still to come after the first.
  const Words fake{OxRaw::kMaxRecordWords - 1, kEventTag};
  constexpr size_t kFakes = size_t(1) << 18; // 2 MiB of them
  Words words = records.runStart;
  // Event 1 stands ahead of the fake headers and events 2 to 5 after them, so the reader has to
  // find real records again after the long search.
  words.insert(words.end(), records.events[0].begin(), records.events[0].end());
  for (size_t i = 0; i < kFakes; ++i)
    words.insert(words.end(), fake.begin(), fake.end());
  for (int i = 1; i < 5; ++i)
    words.insert(words.end(), records.events[i].begin(), records.events[i].end());
  words.insert(words.end(), records.runEnd.begin(), records.runEnd.end());
  const std::string path = TempPath("fakeheaders");
  WriteWordsFile(path, words);
  TOxRawReader reader;
  // Without this each of the 262144 fake headers could print a message.
  reader.SetQuiet(true);
  ASSERT_TRUE(reader.Open(path.c_str()));
  std::vector<uint32_t> events;
  size_t truncated = 0;
  for (TOxRawReader::EResult r; (r = reader.ReadNext()) != TOxRawReader::kEOF;) {
    if (r == TOxRawReader::kEvent)
      events.push_back(reader.GetEventNumber());
    if (r == TOxRawReader::kTruncated) {
      ++truncated;
      ASSERT_EQ(reader.GetDamagedKind(), uint32_t(OxRaw::kEventRecord));
    }
  }
  EXPECT_EQ(events, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // Each fake header is reported separately, not joined with its neighbours into one skipped
  // stretch.
  EXPECT_EQ(truncated, kFakes);
  EXPECT_TRUE(reader.HasRunEnd());
  EXPECT_FALSE(reader.HasReadError());
  std::remove(path.c_str());
}
