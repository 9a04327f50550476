// TOxEvData: decoding of event records and the bounds of every accessor.
// Events are built with TOxRawEvent (the writer's builder) and decoded with
// LoadEvent, the same path the event loop takes.

#include "TOxEvData.h"
#include "TOxRawWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;

// The copy of the record dies when this returns, while the tests read the event afterwards. They
// therefore depend on LoadEvent keeping no pointer into the caller's buffer.
Int_t Load(TOxEvData& ev, const TOxRawEvent& raw)
{
  Words rec = raw.GetRecord();
  return ev.LoadEvent(rec.data(), rec.size());
}

// Tag of an event record, from the format's definition: magic 0xC0A1,
// version 1, kind 2.
constexpr uint32_t kEventTag = 0xC0A10102u;

} // namespace

// Length words do not count themselves: the record has 11 words and starts with 10, and the bank
// of crate 3 starts with 3 for its crate word and two data words. Banks stand in the order in
// which their crates were first used, so crate 3 comes before crate 1. The last hit fills its
// fields to their limits: (26<<27)|(127<<20)|0xFFFFF is 0xD7FFFFFF.
TEST(EvData, BuilderWritesTheDocumentedRecord)
{
  TOxRawEvent raw(5, 77);
  ASSERT_TRUE(raw.AddHit(3, 2, 5, 100)); // (2<<27)|(5<<20)|100
  ASSERT_TRUE(raw.AddWord(3, 0xfabc0004u));
  ASSERT_TRUE(raw.AddHit(1, 26, 127, 0xFFFFF));
  Words expected = {10, kEventTag, 5,           77,          // header
                    3,  3,         0x10500064u, 0xfabc0004u, // crate 3
                    2,  1,         0xD7FFFFFFu};             // crate 1
  EXPECT_EQ(raw.GetRecord(), expected);
  // Unlike the first word of the record, GetRecordLength includes that word, giving 11 here.
  EXPECT_EQ(raw.GetRecordLength(), expected.size());
}

TEST(EvData, BuilderRejectsOutOfRangeHits)
{
  struct Case {
    int crate, slot, chan;
    uint32_t value;
  };
  // Each row breaks one field by a single step beyond its range. 1u << 20 is the first value that
  // no longer fits the 20 data bits and would spill into the channel field.
  const std::vector<Case> bad = {{-1, 0, 0, 0}, {32, 0, 0, 0},  {0, -1, 0, 0},      {0, 27, 0, 0},
                                 {0, 0, -1, 0}, {0, 0, 128, 0}, {0, 0, 0, 1u << 20}};
  TOxRawEvent raw(1, 1);
  for (const auto& c : bad)
    EXPECT_FALSE(raw.AddHit(c.crate, c.slot, c.chan, c.value))
      << c.crate << "/" << c.slot << "/" << c.chan << " " << c.value;
  EXPECT_FALSE(raw.AddWord(32, 0));
  EXPECT_EQ(raw.GetRecordLength(), 4u); // nothing was added
}

TEST(EvData, HeaderFields)
{
  TOxRawEvent raw(7, 123456);
  ASSERT_TRUE(raw.AddHit(0, 0, 0, 1));
  TOxEvData ev;
  // The run number is not part of an event record. It is set from outside, and neither LoadEvent
  // nor Clear may change it.
  ev.SetRunNum(4242);
  ASSERT_EQ(Load(ev, raw), 0);
  EXPECT_EQ(ev.GetEvType(), 7);
  EXPECT_EQ(ev.GetEvNum(), 123456);
  EXPECT_EQ(ev.GetEvLength(), 7); // 4 header words, bank length, crate, 1 hit
  EXPECT_EQ(ev.GetRunNum(), 4242);
  ev.Clear();
  EXPECT_EQ(ev.GetRunNum(), 4242); // the run outlives its events
  EXPECT_EQ(ev.GetEvLength(), 0);
  EXPECT_EQ(ev.GetNumHits(0, 0, 0), 0);
}

TEST(EvData, PhysicsTriggerTypes)
{
  // Types 1 to 14 count as physics. 0xFFFFFFFF would be -1 as a signed number, so it checks that a
  // huge type does not slip through a comparison with the upper limit only.
  const std::vector<std::pair<uint32_t, bool>> cases = {
    {0, false}, {1, true}, {7, true}, {14, true}, {15, false}, {17, false}, {0xFFFFFFFFu, false}};
  TOxEvData ev;
  for (const auto& [type, physics] : cases) {
    // An event without hits is just the four header words, and it loads without error.
    ASSERT_EQ(Load(ev, TOxRawEvent(type, 1)), 0);
    EXPECT_EQ(ev.IsPhysicsTrigger(), physics) << "type " << type;
  }
}

TEST(EvData, SeveralHitsPerChannelKeepReadoutOrder)
{
  TOxRawEvent raw(1, 1);
  // channel 9 and 4 interleaved, as a multi-hit TDC reads them out
  for (auto [chan, value] :
       std::vector<std::pair<int, uint32_t>>{{9, 500}, {4, 10}, {9, 400}, {9, 600}, {4, 11}})
    ASSERT_TRUE(raw.AddHit(2, 7, chan, value));
  TOxEvData ev;
  ASSERT_EQ(Load(ev, raw), 0);
  // Hit indices count within one channel, whatever was read out in between: 500, 400 and 600 are
  // hits 0, 1 and 2 of channel 9, neither sorted nor mixed with channel 4. GetNumChan counts
  // distinct channels, so five hits give 2.
  EXPECT_EQ(ev.GetNumHits(2, 7, 9), 3);
  EXPECT_EQ(ev.GetData(2, 7, 9, 0), 500u);
  EXPECT_EQ(ev.GetData(2, 7, 9, 1), 400u);
  EXPECT_EQ(ev.GetData(2, 7, 9, 2), 600u);
  EXPECT_EQ(ev.GetNumHits(2, 7, 4), 2);
  EXPECT_EQ(ev.GetData(2, 7, 4, 1), 11u);
  EXPECT_EQ(ev.GetNumChan(2, 7), 2);
  EXPECT_EQ(ev.GetNextChan(2, 7, 0), 9); // order of first appearance
  EXPECT_EQ(ev.GetNextChan(2, 7, 1), 4);
  EXPECT_EQ(ev.GetNextChan(2, 7, 2), -1);
}

TEST(EvData, RawWordsOfEachController)
{
  TOxRawEvent raw(1, 1);
  // The top five bits hold the slot. 0xfca56000, 0xf8000011 and 0xfabc0004 all give 31 there,
  // beyond the last slot 26, so they stay readable as raw words without becoming hits.
  ASSERT_TRUE(raw.AddWord(14, 0xfca56000u));
  ASSERT_TRUE(raw.AddWord(14, 0xf8000011u)); // slot field 31: no hit
  ASSERT_TRUE(raw.AddWord(14, 0xf8000022u));
  ASSERT_TRUE(raw.AddHit(1, 3, 7, 42));
  ASSERT_TRUE(raw.AddWord(1, 0xfabc0004u));
  TOxEvData ev;
  ASSERT_EQ(Load(ev, raw), 0);
  // record: 4 header words | 4, 14, fca56000, f8000011, f8000022 | 3, 1, hit, fabc0004
  ASSERT_EQ(ev.GetEvLength(), 4 + 5 + 4);
  // GetRocLength leaves out the crate word: the bank length of crate 14 is 4, its data words are
  // 3. A crate without a bank gives 0.
  EXPECT_EQ(ev.GetRocLength(14), 3);
  EXPECT_EQ(ev.GetRocLength(1), 2);
  EXPECT_EQ(ev.GetRocLength(2), 0);
  EXPECT_EQ(ev.GetRawData(14, 0), 0xfca56000u);
  EXPECT_EQ(ev.GetRawData(14, 2), 0xf8000022u);
  // past the bank: the next bank's length and crate words, then its data
  EXPECT_EQ(ev.GetRawData(14, 3), 3u);
  // The index counts from the first data word of the crate and is bounded by the event, not by the
  // bank. The data of crate 14 starts at word 6 of the record, so index 6 is word 12, the last
  // one, and index 7 is outside.
  EXPECT_EQ(ev.GetRawData(14, 4), 1u);
  EXPECT_EQ(ev.GetRawData(14, 5), (3u << 27) | (7u << 20) | 42u);
  EXPECT_EQ(ev.GetRawData(14, 6), 0xfabc0004u);
  EXPECT_TRUE(ev.HasRawData(14, 6));
  EXPECT_EQ(ev.GetRawData(14, 7), 0u); // past the event
  // A returned 0 could also be a data word of value 0. Only HasRawData tells the two apart.
  EXPECT_FALSE(ev.HasRawData(14, 7));
  EXPECT_EQ(ev.GetRawData(1, 1), 0xfabc0004u);
  EXPECT_EQ(ev.GetRawData(1, 2), 0u);
  // whole buffer
  EXPECT_EQ(ev.GetRawData(0), 12u);
  // With one argument the index runs over the whole record including its header. Word 0 holds 12,
  // one less than the 13 words present.
  EXPECT_EQ(ev.GetRawData(1), kEventTag);
  EXPECT_EQ(ev.GetRawData(12), 0xfabc0004u);
  EXPECT_EQ(ev.GetRawData(13), 0u);
  // the header word (slot field 31) and the time stamp are no hits
  EXPECT_EQ(ev.GetNumChan(14, 0), 0);
  EXPECT_EQ(ev.GetNumHits(1, 31, 0x2b), 0); // where 0xfabc0004 would put it
  EXPECT_EQ(ev.GetNumHits(1, 3, 7), 1);
}

TEST(EvData, ModuleViewReadsOneModulesHits)
{
  TOxRawEvent raw(1, 1);
  for (auto [chan, value] : std::vector<std::pair<int, uint32_t>>{{9, 500}, {4, 10}, {9, 400}})
    ASSERT_TRUE(raw.AddHit(2, 7, chan, value));
  // Channel 4 has a hit in both slots, 10 in slot 7 and 77 in slot 8, so a view that mixed up the
  // slots would give the wrong value or count.
  ASSERT_TRUE(raw.AddHit(2, 8, 4, 77)); // the neighbouring slot
  TOxEvData ev;
  ASSERT_EQ(Load(ev, raw), 0);
  const TOxEvData::ModuleView m = ev.GetModule(2, 7);
  EXPECT_EQ(m.GetNumChan(), 2);
  EXPECT_EQ(m.GetNextChan(0), 9);
  EXPECT_EQ(m.GetNextChan(1), 4);
  EXPECT_EQ(m.GetNumHits(9), 2);
  EXPECT_EQ(m.GetData(9, 1), 400u);
  EXPECT_EQ(m.GetData(4, 0), 10u);
  for (Int_t i : {-1, 2, INT_MIN, INT_MAX})
    EXPECT_EQ(m.GetNextChan(i), -1);
  // Channel 5 is within range but has no hits; the others are outside the 128 channels. Both kinds
  // must answer alike, so callers need no range check of their own.
  for (Int_t ch : {-1, 5, 128, INT_MAX}) {
    EXPECT_EQ(m.GetNumHits(ch), 0);
    EXPECT_EQ(m.GetData(ch, 0), 0u);
  }
  for (Int_t h : {-1, 2, INT_MAX})
    EXPECT_EQ(m.GetData(9, h), 0u);
  EXPECT_EQ(ev.GetModule(2, 8).GetData(4, 0), 77u);
  // modules without hits, or outside the crates and slots, have nothing
  for (auto [crate, slot] : std::vector<std::pair<int, int>>{{2, 6}, {-1, 7}, {32, 7}, {2, 27}}) {
    // Crate 2, slot 6 is a valid place without hits, the other three pairs lie outside the limits.
    // The view can be used in either case and behaves as an empty module.
    const TOxEvData::ModuleView none = ev.GetModule(crate, slot);
    EXPECT_EQ(none.GetNumChan(), 0);
    EXPECT_EQ(none.GetNextChan(0), -1);
    EXPECT_EQ(none.GetNumHits(9), 0);
    EXPECT_EQ(none.GetData(9, 0), 0u);
  }
}

TEST(EvData, EveryOutOfRangeIndexAnswersNothing)
{
  TOxRawEvent raw(1, 1);
  ASSERT_TRUE(raw.AddHit(0, 0, 0, 5));
  // The highest crate, slot and channel are filled along with the lowest, so a limit set one too
  // low would lose a hit that the last two checks expect.
  ASSERT_TRUE(raw.AddHit(31, 26, 127, 6));
  TOxEvData ev;
  ASSERT_EQ(Load(ev, raw), 0);
  const std::vector<Int_t> badCrates = {-1, 32, 1000, INT_MIN, INT_MAX};
  // 27 is the first slot out of range, and 31 is the largest number the five-bit slot field can
  // hold. INT_MIN and INT_MAX would overflow an index computed before the range is checked.
  const std::vector<Int_t> badSlots = {-1, 27, 31, 1000, INT_MIN, INT_MAX};
  const std::vector<Int_t> badChans = {-1, 128, 1000, INT_MIN, INT_MAX};
  // Both channels read with these have a single hit, so 1 is the first index past the end.
  const std::vector<Int_t> badHits = {-1, 1, 2, INT_MIN, INT_MAX};
  for (Int_t c : badCrates) {
    EXPECT_EQ(ev.GetRocLength(c), 0);
    EXPECT_EQ(ev.GetRawData(c, 0), 0u);
    EXPECT_EQ(ev.GetNumHits(c, 0, 0), 0);
    EXPECT_EQ(ev.GetData(c, 0, 0, 0), 0u);
    EXPECT_EQ(ev.GetNumChan(c, 0), 0);
    EXPECT_EQ(ev.GetNextChan(c, 0, 0), -1);
  }
  for (Int_t s : badSlots) {
    EXPECT_EQ(ev.GetNumHits(0, s, 0), 0);
    EXPECT_EQ(ev.GetData(0, s, 0, 0), 0u);
    EXPECT_EQ(ev.GetNumChan(0, s), 0);
    EXPECT_EQ(ev.GetNextChan(0, s, 0), -1);
  }
  for (Int_t ch : badChans) {
    EXPECT_EQ(ev.GetNumHits(0, 0, ch), 0);
    EXPECT_EQ(ev.GetData(0, 0, ch, 0), 0u);
  }
  for (Int_t h : badHits) {
    EXPECT_EQ(ev.GetData(0, 0, 0, h), 0u);
    EXPECT_EQ(ev.GetData(31, 26, 127, h), 0u);
  }
  for (Int_t i : {-1, INT_MIN, 2, INT_MAX})
    EXPECT_EQ(ev.GetNextChan(0, 0, i), -1);
  for (Int_t i : {-1, INT_MIN, 3, INT_MAX}) {
    EXPECT_EQ(ev.GetRawData(31, i), 0u) << i; // crate 31's bank is the last
    EXPECT_FALSE(ev.HasRawData(31, i));
  }
  // GetEvLength is itself the first invalid index, since words count from 0.
  for (Int_t i : {-1, INT_MIN, ev.GetEvLength(), INT_MAX})
    EXPECT_EQ(ev.GetRawData(i), 0u);
  // the in-range corners are there
  EXPECT_EQ(ev.GetData(0, 0, 0, 0), 5u);
  EXPECT_EQ(ev.GetData(31, 26, 127, 0), 6u);
}

TEST(EvData, NothingLeaksIntoTheNextEvent)
{
  TOxEvData ev;
  TOxRawEvent first(1, 1);
  ASSERT_TRUE(first.AddHit(5, 5, 5, 55));
  ASSERT_TRUE(first.AddWord(6, 0xfabc0004u));
  ASSERT_EQ(Load(ev, first), 0);
  // The second event uses the same crate and channel but another slot, and has no bank for crate
  // 6. Hits, channel lists and bank positions of the first event would all be seen if they
  // survived the load.
  TOxRawEvent second(1, 2);
  ASSERT_TRUE(second.AddHit(5, 6, 5, 66));
  ASSERT_EQ(Load(ev, second), 0);
  EXPECT_EQ(ev.GetNumHits(5, 5, 5), 0);
  EXPECT_EQ(ev.GetNumChan(5, 5), 0);
  EXPECT_EQ(ev.GetRocLength(6), 0);
  EXPECT_EQ(ev.GetRawData(6, 0), 0u);
  EXPECT_EQ(ev.GetData(5, 6, 5, 0), 66u);
}

TEST(EvData, BadRecordsAreRefusedAndLeaveAnEmptyEvent)
{
  struct Case {
    const char* what;
    Words rec;
    Int_t code;
  };
  // Some records break more than one rule, so the codes also fix the order of the checks. The
  // three-word header gives -2 although its length word is consistent, and the length 1u << 24
  // gives -9, not the -3 of a mismatch with the four words passed. In "bank past end" the bank
  // starts at word 4 with length 3 and would need word 7, but the record ends at word 6.
  const std::vector<Case> cases = {
    {"empty", {}, -1},
    {"header only", {2, kEventTag, 1}, -2},
    {"length too big", {9, kEventTag, 1, 1}, -3},
    {"length too small", {2, kEventTag, 1, 1}, -3},
    {"not a tag", {3, 0xdeadbeefu, 1, 1}, -4},
    {"run start record", {3, 0xC0A10101u, 1, 1}, -5},
    {"empty bank", {4, kEventTag, 1, 1, 0}, -6},
    {"bank past end", {6, kEventTag, 1, 1, 3, 0, 0}, -6},
    {"crate 32", {5, kEventTag, 1, 1, 1, 32}, -7},
    {"crate twice", {7, kEventTag, 1, 1, 1, 4, 1, 4}, -8},
    {"over maximum", {1u << 24, kEventTag, 1, 1}, -9},
  };
  TOxEvData ev;
  TOxRawEvent good(1, 9);
  ASSERT_TRUE(good.AddHit(4, 1, 1, 11));
  for (const auto& c : cases) {
    // A good event is loaded before each bad one, so the empty event found afterwards is the work
    // of the refusal and not left from an earlier case.
    ASSERT_EQ(Load(ev, good), 0);
    EXPECT_EQ(ev.LoadEvent(c.rec.data(), c.rec.size()), c.code) << c.what;
    EXPECT_STRNE(TOxEvData::ErrorText(c.code), "unknown error") << c.what;
    EXPECT_NE(std::string(ev.GetLoadError()).find("at word"), std::string::npos) << c.what;
    EXPECT_EQ(ev.GetEvLength(), 0) << c.what;
    EXPECT_EQ(ev.GetNumHits(4, 1, 1), 0) << c.what;
    EXPECT_FALSE(ev.IsPhysicsTrigger()) << c.what;
  }
  // A null pointer is refused like an empty record, even when the size given with it is not zero.
  EXPECT_EQ(ev.LoadEvent(nullptr, 5), -1);
}

// Random events against a brute-force truth table over the whole
// crate/slot/channel space.
TEST(EvData, RandomEventsMatchTheirTruth)
{
  using Key = std::tuple<int, int, int>;
  // The fixed seed makes a failure repeatable. The standard fixes the output of mt19937, and plain
  // remainders are used in place of library distributions, whose results may differ between
  // platforms.
  std::mt19937 rng(12345);
  TOxEvData ev;
  TOxRawEvent raw;
  for (int event = 0; event < 30; ++event) {
    // Builder and decoder are reused for all 30 events, so anything left over from one event shows
    // up as a mismatch in the next.
    raw.Reset(1, event);
    std::map<Key, std::vector<uint32_t>> truth;
    std::map<std::pair<int, int>, std::vector<int>> order;
    // The first event has no hits at all, the others up to 399.
    int nhits = event == 0 ? 0 : int(rng() % 400);
    for (int h = 0; h < nhits; ++h) {
      // few crates and slots so that channels repeat
      int crate = int(rng() % 4) * 9, slot = int(rng() % 3) * 13, chan = int(rng() % 128);
      uint32_t value = rng() & 0xFFFFF;
      ASSERT_TRUE(raw.AddHit(crate, slot, chan, value));
      // The lookup creates an empty list on first use, and that emptiness marks the first
      // appearance of the channel. It has to be tested before the value is added, or order would
      // stay empty.
      auto& hits = truth[{crate, slot, chan}];
      if (hits.empty())
        order[{crate, slot}].push_back(chan);
      hits.push_back(value);
      // About one hit in ten is followed by a word with slot field 31 and random lower bits. It is
      // not entered in the truth, so decoding it as a hit would be noticed.
      if (rng() % 10 == 0) {
        ASSERT_TRUE(raw.AddWord(crate, 0xF8000000u | (rng() & 0x7FFFFFF)));
      }
    }
    ASSERT_EQ(Load(ev, raw), 0);
    // Walks all 32 x 27 x 128 = 110592 channels, so hits that turn up in a wrong place are caught
    // as well as missing ones. ASSERT ends the test at the first mismatch.
    for (int c = 0; c < 32; ++c)
      for (int s = 0; s < 27; ++s) {
        const auto& chans = order[{c, s}];
        ASSERT_EQ(ev.GetNumChan(c, s), int(chans.size()));
        for (size_t i = 0; i < chans.size(); ++i)
          ASSERT_EQ(ev.GetNextChan(c, s, int(i)), chans[i]);
        for (int ch = 0; ch < 128; ++ch) {
          // find leaves the map as it is, where operator[] would add an entry for nearly every one
          // of the channels asked for.
          auto it = truth.find({c, s, ch});
          int n = it == truth.end() ? 0 : int(it->second.size());
          ASSERT_EQ(ev.GetNumHits(c, s, ch), n) << c << "/" << s << "/" << ch;
          for (int k = 0; k < n; ++k)
            ASSERT_EQ(ev.GetData(c, s, ch, k), it->second[k]);
        }
      }
  }
}
