// The decoder-data apparatus: channel map reading, decoding of hand-built
// raw events, reference subtraction, trigger bits, re-initialisation and
// the single-instance rule.

#include "CaptureMessages.h"
#include "DecDataWorkDir.h"

#include "CVDecData.h"
#include "CVdataLoc.h"

#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"
#include "TOxVarList.h"

#include "TH1F.h"
#include "TSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks CVDecData and CVdataLoc piece by piece, then together. The free tests drive a location
// directly, while the fixture tests initialise a decoder, hand it events built word by word and
// read the results back as global variables or from the location lists. Init looks for the channel
// map when it is called, so a test puts its map or database in place first; with neither, the
// built-in map applies. The decoder is a single instance and its variables are global, so a test
// that needs a second decoder first lets the earlier one go out of scope.
const std::string kData = std::string(CORVANE_TEST_DATA) + "/decdata";
const TDatime kDate(2024, 3, 1, 12, 0, 0);

/// A working directory and database directory of its own for each test
/// (decdata.map is looked for in the working directory).
class DecDataTest : public ::testing::Test {
protected:
  // Call before Init, and once per test: copy_file without an overwrite option throws if
  // decdata.map already exists.
  void UseMap(const std::string& fixture)
  {
    std::filesystem::copy_file(kData + "/" + fixture, fDir / "decdata.map");
  }
  // A failed ASSERT returns from this helper and not from the calling test, which carries on with
  // whatever the decoder holds.
  void Decode(CVDecData& dd, const TOxRawEvent& raw)
  {
    // The record is a local, so its words stay alive until Decode has returned, whatever LoadEvent
    // does with the pointer it gets.
    const std::vector<uint32_t> record = raw.GetRecord();
    ASSERT_EQ(fEvData.LoadEvent(record.data(), record.size()), 0);
    dd.Clear();
    ASSERT_EQ(dd.Decode(fEvData), 0);
  }
  // A missing variable is reported as a failure and yields -999, so the test goes on instead of
  // dereferencing null. A double holds every 32-bit word exactly, so comparisons with words such
  // as 0xf00abcde need no tolerance.
  static double Var(const char* name, Int_t i = 0)
  {
    TOxVar* var = gOxVars->FindByName(name);
    EXPECT_NE(var, nullptr) << name;
    return var ? var->GetValue(i) : -999;
  }
  // Gives the first location of that name, or null if there is none. The pointer belongs to the
  // decoder and must not outlive it.
  static const CVdataLoc* Find(const std::vector<CVdataLoc*>& list, const char* name)
  {
    for (const CVdataLoc* loc : list)
      if (loc->ThisIs(name))
        return loc;
    return nullptr;
  }

  DecDataWorkDir fDir{"decdata"};
  TOxEvData fEvData;
};

} // namespace

TEST(HeaderText, HexadecimalDigitsFromTheEnd)
{
  const struct {
    const char* text;
    UInt_t value;
  } cases[] = {{"fadcb0b4", 0xfadcb0b4u},
               {"0xFADCB0B4", 0xfadcb0b4u},
               {"0x1fabc0004", 0xfabc0004u},
               {"0xfca56000", 0xfca56000u},
               {"xyz", 0u},
               {"", 0u},
               {"12-34", 0x1234u}};
  for (const auto& c : cases)
    EXPECT_EQ(header_str_to_base16(c.text), c.value) << c.text;
  EXPECT_EQ(header_str_to_base16(nullptr), 0u);
}

TEST(DataLocation, LoadsAtMostSixteenValues)
{
  CVdataLoc loc("x", 1, 2, 3);
  for (UInt_t v = 1; v <= 17; ++v)
    loc.Load(v);
  EXPECT_EQ(loc.NumHits(), 16);
  EXPECT_TRUE(loc.DidLoad());
  // Values are kept in load order, so index 15 holds 16 and the seventeenth value is dropped. An
  // index out of range reads as 0, the same as a loaded 0, so NumHits is what tells them apart.
  EXPECT_EQ(loc.Get(15), 16u);
  EXPECT_EQ(loc.Get(16), 0u);
  EXPECT_EQ(loc.Get(-1), 0u);
  loc.Clear();
  EXPECT_EQ(loc.NumHits(), 0);
  EXPECT_FALSE(loc.DidLoad());
}

TEST(DataLocation, ComparesKindAndPlaceOnly)
{
  CVdataLoc a("a", 3, 5, 66), b("b", 3, 5, 66), c("a", 3, 5, 67);
  CVdataLoc h1("h", 3, 0xfabc0004u, 4), h2("h", 3, 0xfabc0004u, 5);
  // a and b differ in name alone and are equal; one channel, or one step of the skip count, is
  // enough to make two locations differ.
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(h1 != h2);
  h2.SetHeader(3, 0xfabc0004u, 4);
  EXPECT_TRUE(h1 == h2);
  // Switching from header to slot addressing has to reset the header and skip count, or the old
  // values would linger in a location of the other kind.
  h2.SetSlot(3, 5, 66);
  EXPECT_TRUE(h2 == a);
  EXPECT_EQ(h2.header, 0u);
  EXPECT_EQ(h2.ntoskip, 0);
}

// Differences are folded toward zero by 65526 beyond half of it, for
// either sign.
TEST(DataLocation, ReferenceSubtractionAtItsLimits)
{
  const Int_t r = 40000;
  const struct {
    Int_t value, expected;
  } cases[] = {{r + 32763, 32763},          {r - 32763, -32763}, {r + 32764, 32764 - 65526},
               {r - 32764, -32764 + 65526}, {r - 5, -5},         {r, 0}};
  CVdataLoc ref("ref", 1, 1, 1);
  ref.isRefCh = kTRUE;
  ref.Load(UInt_t(r));
  CVdataLoc loc("t", 1, 1, 2);
  for (const auto& c : cases)
    loc.Load(UInt_t(c.value));
  loc.SubRef(&ref);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Int_t(loc.Get(Int_t(i))), cases[i].expected) << cases[i].value;

  CVdataLoc notRef("n", 1, 1, 3);
  notRef.Load(7);
  CVdataLoc other("o", 1, 1, 4);
  other.Load(100);
  testing::internal::CaptureStdout();
  other.SubRef(&notRef);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Passed pointer not a reference channel\n");
  EXPECT_EQ(other.Get(0), 100u);
}

TEST_F(DecDataTest, TriggerBitsStrictlyBetween200And1500)
{
  CVDecData dd("D");
  const struct {
    Int_t value;
    bool fires;
  } cases[] = {{200, false}, {201, true}, {1499, true}, {1500, false}, {-300, false}, {0, false}};
  for (const auto& c : cases) {
    CVdataLoc loc("bit4", 3, 5, 67);
    loc.Load(UInt_t(c.value));
    dd.evtypebits = 0;
    dd.TrigBits(4, &loc);
    EXPECT_EQ(dd.bits.TestBitNumber(4), c.fires) << c.value;
    EXPECT_EQ(dd.evtypebits, c.fires ? 0x10u : 0u) << c.value;
  }
  CVdataLoc high("bit31", 3, 5, 94);
  high.Load(500);
  dd.evtypebits = 0;
  dd.TrigBits(31, &high);
  EXPECT_EQ(dd.evtypebits, 0x80000000u);
  dd.TrigBits(32, &high); // beyond the word: nothing
  EXPECT_FALSE(dd.bits.TestBitNumber(32));
}

TEST_F(DecDataTest, BuiltInMapDecodesAHandBuiltEvent)
{
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  EXPECT_EQ(dd.GetCrateLocations().size(), 12u + 8u);
  EXPECT_EQ(dd.GetWordLocations().size(), 6u);
  EXPECT_EQ(dd.GetHistograms().size(), 18u);

  TOxRawEvent raw(5, 1);
  raw.AddHit(1, 25, 16, 111);  // synchadc1
  raw.AddHit(14, 1, 5, 114);   // synchadc14
  raw.AddHit(4, 21, 48, 1234); // ctimel
  raw.AddHit(4, 21, 48, 999);  //   a second hit: the member takes the first
  raw.AddHit(3, 3, 7, 555);    // pulser1
  raw.AddHit(2, 16, 50, 321);  // rftime1
  raw.AddHit(3, 9, 81, 77);    // edtpl
  raw.AddHit(3, 5, 64, 300);   // bit1
  raw.AddHit(3, 5, 66, 1500);  // bit3, at the edge: not fired
  raw.AddHit(3, 5, 68, 201);   // bit5
  raw.AddHit(3, 5, 68, 50);
  raw.AddWord(14, 0xfca56000u); // timestamp header, data two words on
  raw.AddWord(14, 0x11111111u);
  raw.AddWord(14, 0x00012345u);
  raw.AddWord(1, 0xfabc0004u); // timeroc1: four words on
  for (uint32_t w : {0xf0000001u, 0xf0000002u, 0xf0000003u, 0xf00abcdeu})
    raw.AddWord(1, w);
  for (int i = 0; i < 7; ++i)
    raw.AddWord(12, 0xf8000000u + uint32_t(i));
  Decode(dd, raw);

  EXPECT_EQ(Var("D.synchadc1"), 111);
  EXPECT_EQ(Var("D.synchadc14"), 114);
  EXPECT_EQ(Var("D.ctimel"), 1234);
  EXPECT_EQ(Var("D.pulser1"), 555);
  EXPECT_EQ(Var("D.rftime1"), 321);
  EXPECT_EQ(Var("D.edtpl"), 77);
  EXPECT_EQ(Var("D.evtypebits"), (1 << 1) | (1 << 5));
  EXPECT_EQ(Var("D.evtype"), 5);
  EXPECT_EQ(Var("D.times100k"), 0x12345);
  EXPECT_EQ(Var("D.timeroc1"), 0xf00abcde);
  EXPECT_EQ(Var("D.lenroc12"), 7);
  EXPECT_EQ(Var("D.lenroc16"), 0);
  EXPECT_EQ(dd.GetHistograms()[16]->GetMean(), 7);
  // bit8 was evaluated: the pattern grew to nine bits
  EXPECT_EQ(dd.bits.GetNbits(), 9u);
  EXPECT_EQ(gOxVars->FindByName("D.bit3"), nullptr); // the built-in map defines no channels
}

// A "bit<n>" location counts only while n lies within bits, which starts
// with 8 bits and grows by one each time the highest bit is evaluated: bit9
// needs bit8 evaluated first, earlier in the same event or in an earlier one.
TEST_F(DecDataTest, BitNineCountsOnceTheBitsHaveGrown)
{
  struct Case {
    const char* name;
    const char* map;
    std::vector<UInt_t> evtypebits; // of two events, each with bit9's channel at 500
    UInt_t nbits;                   // after them
  };
  const std::vector<Case> cases = {
    {"bit9 alone", "bit9 crate 3 5 72\n", {0, 0}, 8},
    {"bit8 before bit9", "bit8 crate 3 5 71\nbit9 crate 3 5 72\n", {0x200, 0x200}, 10},
    {"bit9 before bit8", "bit9 crate 3 5 72\nbit8 crate 3 5 71\n", {0, 0x200}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fDir.Dir().Write("decdata.map", c.map);
    CVDecData dd("D");
    ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
    for (size_t ev = 0; ev < c.evtypebits.size(); ++ev) {
      TOxRawEvent raw(1, Int_t(ev + 1));
      raw.AddHit(3, 5, 72, 500);
      Decode(dd, raw);
      EXPECT_EQ(dd.evtypebits, c.evtypebits[ev]) << "event " << ev + 1;
      EXPECT_EQ(Var("D.bit9"), 500) << "event " << ev + 1; // its channel variable either way
    }
    EXPECT_EQ(dd.bits.GetNbits(), c.nbits);
  }
}

// Each member named in a map fills from its own location, whatever else
// the map holds: a member swapped with another would show here.
TEST_F(DecDataTest, EveryMemberFromALocationOfItsName)
{
  const struct {
    const char* location;
    const char* variable;
  } slots[] = {{"synchadc1", "synchadc1"}, {"synchadc2", "synchadc2"},   {"synchadc3", "synchadc3"},
               {"synchadc4", "synchadc4"}, {"synchadc14", "synchadc14"}, {"ctimel", "ctimel"},
               {"ctimer", "ctimer"},       {"pulser1", "pulser1"},       {"rftime1", "rftime1"},
               {"rftime2", "rftime2"},     {"edtpl", "edtpl"},           {"edtpr", "edtpr"}};
  const struct {
    const char* location;
    const char* variable;
  } words[] = {{"timestamp", "times100k"}, {"timeroc1", "timeroc1"}, {"timeroc2", "timeroc2"},
               {"timeroc3", "timeroc3"},   {"timeroc4", "timeroc4"}, {"timeroc14", "timeroc14"}};
  // slot location i at crate 5, slot 1, channel i, value 1000 + i; word
  // location i behind header 0xfab00000 + i in crate 6, value 0x100 + i
  std::string map;
  TOxRawEvent raw(1, 1);
  for (Int_t i = 0; i < Int_t(std::size(slots)); ++i) {
    map += std::string(slots[i].location) + " crate 5 1 " + std::to_string(i) + "\n";
    raw.AddHit(5, 1, i, 1000 + i);
  }
  for (Int_t i = 0; i < Int_t(std::size(words)); ++i) {
    map += std::string(words[i].location) + " header 6 0x" +
           TString::Format("%x", 0xfab00000u + UInt_t(i)).Data() + " 1\n";
    raw.AddWord(6, 0xfab00000u + UInt_t(i));
    raw.AddWord(6, 0x100u + UInt_t(i));
  }
  fDir.Dir().Write("decdata.map", map);
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  Decode(dd, raw);
  for (Int_t i = 0; i < Int_t(std::size(slots)); ++i)
    EXPECT_EQ(Var(TString::Format("D.%s", slots[i].variable)), 1000 + i) << slots[i].location;
  for (Int_t i = 0; i < Int_t(std::size(words)); ++i)
    EXPECT_EQ(Var(TString::Format("D.%s", words[i].variable)), 0x100 + i) << words[i].location;
}

TEST_F(DecDataTest, HeaderSearchTakesEveryMatchAndStaysInsideTheEvent)
{
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  TOxRawEvent raw(1, 1);
  // timeroc14 (header 0xfadcb0b4, one word on) three times; the last match
  // is the event's last word, so its data word lies past the event
  for (uint32_t w : {0xfadcb0b4u, 0xf0000010u, 0xfadcb0b4u, 0xf0000020u, 0xfadcb0b4u})
    raw.AddWord(14, w);
  Decode(dd, raw);
  const CVdataLoc* loc = Find(dd.GetWordLocations(), "timeroc14");
  ASSERT_NE(loc, nullptr);
  // The headers are at positions 0, 2 and 4 and point to words 1, 3 and 5. The event has five
  // words, so position 5 does not exist and that match loads nothing.
  EXPECT_EQ(loc->NumHits(), 2);
  EXPECT_EQ(loc->Get(0), 0xf0000010u);
  EXPECT_EQ(loc->Get(1), 0xf0000020u);
  EXPECT_EQ(Var("D.timeroc14"), 0xf0000010u);
}

TEST_F(DecDataTest, MapFileFeatures)
{
  UseMap("map_features.map");
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  const auto& crates = dd.GetCrateLocations();
  const auto& words = dd.GetWordLocations();
  // bit3 tdcref ctimer junk tailed times100k; timestamp
  EXPECT_EQ(crates.size(), 6u);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->header, 0xfca56000u);
  EXPECT_EQ(words[0]->ntoskip, 2);
  const CVdataLoc* junk = Find(crates, "junk");
  ASSERT_NE(junk, nullptr);
  EXPECT_EQ(junk->crate, 0);
  EXPECT_EQ(junk->slot, 0);
  EXPECT_EQ(junk->chan, 0);
  ASSERT_NE(Find(crates, "tailed"), nullptr);
  EXPECT_EQ(Find(crates, "tailed")->chan, 9);
  EXPECT_EQ(Find(crates, "short"), nullptr);
  EXPECT_TRUE(Find(crates, "tdcref")->isRefCh);
  EXPECT_TRUE(Find(crates, "ctimer")->needsRefChSub);
  // channel variables for names that are not standard ones
  for (const char* name : {"D.bit3", "D.timestamp", "D.tdcref", "D.junk", "D.tailed"})
    EXPECT_NE(gOxVars->FindByName(name), nullptr) << name;

  TOxRawEvent raw(2, 1);
  raw.AddHit(3, 5, 66, 700);   // bit3
  raw.AddHit(2, 16, 10, 1000); // reference
  raw.AddHit(2, 16, 32, 1300); // ctimer, 300 after the reference
  raw.AddHit(1, 2, 3, 42);     // times100k as a location: fills nothing
  raw.AddWord(14, 0xfca56000u);
  raw.AddWord(14, 0);
  raw.AddWord(14, 0x00000777u);
  Decode(dd, raw);
  EXPECT_EQ(Var("D.bit3"), 700);
  EXPECT_EQ(Var("D.evtypebits"), 1 << 3);
  EXPECT_EQ(Var("D.ctimer"), 300);
  EXPECT_EQ(Var("D.timestamp"), 0x777);
  EXPECT_EQ(Var("D.times100k"), 0x777);
}

TEST_F(DecDataTest, BadIndicesLoadNothing)
{
  fDir.Dir().Write("decdata.map", "neg    header  14  0xfca56000  -1\n"
                                  "farhdr header  40  0xfca56000  1\n"
                                  "farcr  crate   40  1   1\n"
                                  "farsl  crate   3   27  1\n"
                                  "farch  crate   3   5   500\n"
                                  "negch  crate   3   5   -1\n");
  CaptureMessages messages;
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  EXPECT_NE(messages.Text(kError).find("line 1: location neg has a negative skip count -1"),
            std::string::npos)
    << messages.Text(kError);
  EXPECT_EQ(dd.GetWordLocations().size(), 1u);
  TOxRawEvent raw(1, 1);
  raw.AddWord(14, 0xfca56000u);
  raw.AddWord(14, 5);
  raw.AddHit(3, 5, 0, 300);
  Decode(dd, raw);
  for (const auto* list : {&dd.GetCrateLocations(), &dd.GetWordLocations()})
    for (const CVdataLoc* loc : *list)
      EXPECT_EQ(loc->NumHits(), 0) << loc->GetName();
}

TEST_F(DecDataTest, PlacementWarnings)
{
  // Both names are standard ones given the wrong kind of address, a crate location for timeroc2
  // and a header for synchadc2. Each earns a warning, and Init still succeeds.
  fDir.Dir().Write("decdata.map", "timeroc2 crate 2 1 1\nsynchadc2 header 2 0xfabc0004 1\n");
  CaptureMessages messages;
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 2u) << messages.Text(kWarning);
}

// A map file without a single location would silently zero every word
// (decdata.map in the working directory wins over the database and the
// built-in map): that is warned about at debug level 0.
TEST_F(DecDataTest, MapWithoutLocationsIsWarnedAbout)
{
  struct Case {
    const char* name;
    const char* map;
    bool warned;
  };
  const std::vector<Case> cases = {
    {"empty", "", true},
    {"comments only", "# name type crate slot chan\n#  \n\n", true},
    {"short lines only", "synchadc1 crate 1 25\nbit1\n", true},
    {"every line refused", "neg header 14 0xfca56000 -1\n", true},
    {"one location", "synchadc1 crate 1 25 16\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fDir.Dir().Write("decdata.map", c.map);
    CaptureMessages messages;
    CVDecData dd("D");
    ASSERT_EQ(dd.GetDebug(), 0);
    ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
    const auto warnings = messages.OfLevel(kWarning);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << messages.Text(kWarning);
    if (c.warned) {
      EXPECT_EQ(warnings[0].text,
                "Channel map decdata.map has no locations: every decoder-data word stays 0.");
      EXPECT_NE(warnings[0].location.find("SetupDecData()"), std::string::npos);
      EXPECT_TRUE(dd.GetCrateLocations().empty());
      EXPECT_TRUE(dd.GetWordLocations().empty());
    }
  }

  // an empty map at a re-initialisation keeps the locations read before
  fDir.Dir().Write("decdata.map", "synchadc1 crate 1 25 16\n");
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  fDir.Dir().Write("decdata.map", "");
  CaptureMessages messages;
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u) << messages.Text(kWarning);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text,
            "Channel map decdata.map has no locations: the locations of the earlier "
            "initialization stay.");
  EXPECT_EQ(dd.GetCrateLocations().size(), 1u);
  TOxRawEvent raw(1, 1);
  raw.AddHit(1, 25, 16, 77);
  Decode(dd, raw);
  EXPECT_EQ(Var("D.synchadc1"), 77);
}

TEST_F(DecDataTest, ReinitialisationForAnotherDate)
{
  std::filesystem::copy(kData + "/db1", fDir / "DB", std::filesystem::copy_options::recursive);
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(TDatime(2024, 3, 1, 0, 0, 0)), TOxAnalysisObject::kOK);
  ASSERT_EQ(dd.GetCrateLocations().size(), 4u);
  ASSERT_TRUE(dd.GetWordLocations().empty());
  const CVdataLoc* moved = Find(dd.GetCrateLocations(), "moved");
  const TOxVar* movedVar = gOxVars->FindByName("D.moved");
  ASSERT_NE(movedVar, nullptr);

  ASSERT_EQ(dd.Init(TDatime(2024, 7, 1, 0, 0, 0)), TOxAnalysisObject::kOK);
  EXPECT_EQ(dd.GetCrateLocations().size(), 4u);            // pulser1 moved flagged added
  ASSERT_EQ(dd.GetWordLocations().size(), 1u);             // kind moved over
  EXPECT_EQ(Find(dd.GetCrateLocations(), "moved"), moved); // updated in place
  EXPECT_EQ(moved->chan, 11);
  EXPECT_EQ(gOxVars->FindByName("D.moved"), movedVar); // not defined anew
  EXPECT_TRUE(Find(dd.GetCrateLocations(), "flagged")->isRefCh);
  EXPECT_EQ(dd.GetWordLocations()[0]->header, 0xfabc0004u);
  EXPECT_NE(gOxVars->FindByName("D.added"), nullptr);

  TOxRawEvent raw(1, 1);
  raw.AddHit(3, 6, 11, 400);
  raw.AddWord(3, 0xfabc0004u);
  raw.AddWord(3, 0x99u);
  Decode(dd, raw);
  EXPECT_EQ(Var("D.moved"), 400);
  EXPECT_EQ(Var("D.kind"), 0x99);

  // a date before every file: everything stays
  ASSERT_EQ(dd.Init(TDatime(2023, 1, 1, 0, 0, 0)), TOxAnalysisObject::kOK);
  EXPECT_EQ(dd.GetCrateLocations().size(), 4u);
  EXPECT_EQ(dd.GetWordLocations().size(), 1u);
}

TEST_F(DecDataTest, OnlyOneInstance)
{
  CVDecData first("D");
  ASSERT_EQ(first.Init(kDate), TOxAnalysisObject::kOK);
  {
    CaptureMessages messages;
    CVDecData second("D2");
    EXPECT_TRUE(second.IsZombie());
    EXPECT_NE(
      messages.Text(kError).find("Only one instance of CVDecData allowed. Object creation failed."),
      std::string::npos);
    EXPECT_EQ(second.Init(kDate), TOxAnalysisObject::kNotinit);
    EXPECT_EQ(CVDecData::GetInstance(), &first);
  }
  TOxRawEvent raw(1, 1);
  raw.AddHit(1, 25, 16, 9);
  Decode(first, raw);
  EXPECT_EQ(Var("D.synchadc1"), 9);
}

TEST_F(DecDataTest, DestructorRemovesItsVariables)
{
  // The map file matters here, because D.bit3 exists only when a map defines it; the built-in map
  // would not exercise the removal of channel variables.
  UseMap("map_features.map");
  {
    CVDecData dd("D");
    ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
    ASSERT_NE(gOxVars->FindByName("D.bit3"), nullptr);
  }
  EXPECT_EQ(gOxVars->FindByName("D.bit3"), nullptr);
  EXPECT_EQ(gOxVars->FindByName("D.evtypebits"), nullptr);
  EXPECT_EQ(CVDecData::GetInstance(), nullptr);
}

// The sample map file describes the built-in map, apart from the channel
// variables its bit lines define.
TEST_F(DecDataTest, SampleMapEqualsTheBuiltInMap)
{
  // Locations are copied by value because the decoder that owns them must be gone before the next
  // one can be created.
  std::vector<CVdataLoc> builtIn;
  {
    CVDecData dd("D");
    ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
    for (const auto* list : {&dd.GetCrateLocations(), &dd.GetWordLocations()})
      for (const CVdataLoc* loc : *list)
        builtIn.push_back(*loc);
  }
  std::filesystem::copy_file(std::string(CORVANE_TEST_DATA) + "/../../db/sample/decdata.map",
                             fDir / "decdata.map");
  CVDecData dd("D");
  ASSERT_EQ(dd.Init(kDate), TOxAnalysisObject::kOK);
  size_t i = 0;
  for (const auto* list : {&dd.GetCrateLocations(), &dd.GetWordLocations()})
    for (const CVdataLoc* loc : *list) {
      ASSERT_LT(i, builtIn.size());
      // Names are compared separately, since equality of locations ignores them. The order of the
      // entries has to match as well.
      EXPECT_STREQ(loc->GetName(), builtIn[i].GetName());
      EXPECT_TRUE(*loc == builtIn[i]) << loc->GetName();
      ++i;
    }
  // Catches a sample map with too few entries; the bound inside the loop catches one with too
  // many.
  EXPECT_EQ(i, builtIn.size());
}
