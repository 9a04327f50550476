// Detector maps: appending modules, look-ups, and the database row layouts
// of FillDetMap with their errors.

#include "CaptureMessages.h"
#include "TOxDetMap.h"

#include <gtest/gtest.h>

namespace {

// The match is case-sensitive, and an empty part is found in any text, so a case with an empty
// reason would check nothing.
bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// The fields a test states for one module.
struct Expected {
  // Filled by position in the tables below, so the order of these fields is part of every row: {1,
  // 3, 0, 15, 0, 1877, -1, -1, false} is crate 1, slot 3, channels 0 to 15, first logical channel
  // 0, model 1877, no reference, not reversed.
  UInt_t crate, slot, lo, hi, first;
  Int_t model, refchan, refindex;
  bool reversed;
};

// Must stay void because ASSERT_NE returns from the function on failure. That return leaves only
// this helper, so the calling test carries on with its next check.
void ExpectModule(const TOxDetMap& map, UInt_t i, const Expected& e)
{
  // Failures are reported at lines of this helper, so the trace is what tells which module was
  // being compared.
  SCOPED_TRACE("module " + std::to_string(i));
  const TOxDetMap::Module* m = map.GetModule(i);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->crate, e.crate);
  EXPECT_EQ(m->slot, e.slot);
  EXPECT_EQ(m->lo, e.lo);
  EXPECT_EQ(m->hi, e.hi);
  EXPECT_EQ(m->first, e.first);
  EXPECT_EQ(m->model, e.model);
  EXPECT_EQ(m->refchan, e.refchan);
  EXPECT_EQ(m->refindex, e.refindex);
  EXPECT_EQ(m->IsReversed(), e.reversed);
}

} // namespace

TEST(DetMap, AppendAndLookUp)
{
  TOxDetMap map;
  // On an empty map index 0 is already out of range and gives a null pointer. AppendModule answers
  // with the new module count, not the index, so the first append gives 1 for the module at index
  // 0.
  EXPECT_EQ(map.GetSize(), 0u);
  EXPECT_EQ(map.GetModule(0), nullptr);
  EXPECT_EQ(map.AppendModule(1, 3, 0, 15, 0, 1877, -1, -1), 1);
  EXPECT_EQ(map.AppendModule(1, 4, 16, 31, 16), 2);
  TOxDetMap::Module* first = map.GetModule(0);
  // All 100 modules claim crate 2, slot 1, channel 0. Overlaps are therefore accepted, and the
  // total below counts them each time: 16 + 16 + 100 = 132.
  for (int i = 0; i < 100; ++i) // addresses must survive later appends
    map.AppendModule(2, 1, 0, 0, 32 + i);
  EXPECT_EQ(map.GetModule(0), first);
  EXPECT_EQ(map.GetSize(), 102u);
  EXPECT_EQ(map.GetModule(102), nullptr);
  EXPECT_EQ(map.GetTotNumChan(), 16u + 16u + 100u);

  ExpectModule(map, 0, {1, 3, 0, 15, 0, 1877, -1, -1, false});
  // This module was appended without the last three arguments, so the row also pins their
  // defaults: model 0, refchan -1 and refindex -1.
  ExpectModule(map, 1, {1, 4, 16, 31, 16, 0, -1, -1, false});
  EXPECT_EQ(first->GetNchan(), 16u);
  EXPECT_TRUE(first->Contains(1, 3, 15));
  EXPECT_FALSE(first->Contains(1, 3, 16));
  EXPECT_FALSE(first->Contains(1, 4, 0));
  // Both ends of a channel range belong to the module: 16 to 31 holds 20 but not 32, and 0 to 15
  // gives 16 channels.
  EXPECT_EQ(map.Find(1, 4, 20), map.GetModule(1));
  EXPECT_EQ(map.Find(1, 4, 32), nullptr);
  EXPECT_EQ(map.Find(3, 3, 0), nullptr);

  map.Clear();
  EXPECT_EQ(map.GetSize(), 0u);
  EXPECT_EQ(map.GetTotNumChan(), 0u);
}

TEST(DetMap, ModelSetsKind)
{
  // A new module is of neither kind. The steps below share this one object, so their order
  // matters: the unknown model is set right after MakeTDC to show that the kind is kept.
  TOxDetMap::Module m;
  EXPECT_FALSE(m.IsTDC() || m.IsADC());
  m.SetModel(1877);
  EXPECT_TRUE(m.IsTDC());
  m.SetModel(1881);
  EXPECT_TRUE(m.IsADC());
  m.MakeTDC();
  m.SetModel(4242); // unknown model: the kind that was made stays
  EXPECT_TRUE(m.IsTDC());
  EXPECT_EQ(m.model, 4242);
  m.MakeADC();
  EXPECT_TRUE(m.IsADC() && !m.IsTDC());
  m.SetResolution(0.5e-9);
  EXPECT_EQ(m.resolution, 0.5e-9);
  m.SetReverse(kTRUE);
  EXPECT_TRUE(m.IsReversed());
}

TEST(DetMap, AppendRefusesBadModules)
{
  // The numbers are signed so that -1 can be passed. The reason serves both as trace label and as
  // the text expected in the error message.
  struct Case {
    Int_t crate, slot, lo, hi;
    const char* reason;
  };
  const std::vector<Case> cases = {
    {32, 1, 0, 1, "crate 32"}, {-1, 1, 0, 1, "crate -1"}, {1, 27, 0, 1, "slot 27"},
    {1, -1, 0, 1, "slot -1"},  {1, 2, 5, 4, "reversed"},  {1, 2, -1, 4, "negative"},
  };
  TOxDetMap map;
  // With one module already present, a refused append shows as an unchanged size of 1, and the
  // append at the allowed edges must answer 2.
  map.AppendModule(0, 0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Captured anew for each case, so that a message from an earlier case cannot satisfy this
    // one's check.
    CaptureMessages msgs;
    EXPECT_EQ(map.AppendModule(c.crate, c.slot, c.lo, c.hi), -1);
    EXPECT_TRUE(Contains(msgs.Text(kError), c.reason)) << msgs.Text(kError);
    EXPECT_EQ(map.GetSize(), 1u);
  }
  // the edges are allowed
  EXPECT_EQ(map.AppendModule(31, 26, 0, 0), 2);
}

TEST(DetMap, AppendStopsAtMaximumModuleCount)
{
  TOxDetMap map;
  // ASSERT stops at the first wrong count instead of reporting up to 65535 failures. The modules
  // are identical because only their number matters here.
  for (UInt_t i = 0; i < 65535; ++i)
    ASSERT_EQ(map.AppendModule(1, 1, 0, 0), static_cast<Int_t>(i + 1));
  CaptureMessages msgs;
  EXPECT_EQ(map.AppendModule(1, 1, 0, 0), -1);
  EXPECT_TRUE(Contains(msgs.Text(kError), "65535"));
  EXPECT_EQ(map.GetSize(), 65535u);
}

//--------------------------------------------------------------------------
// FillDetMap row layouts

TEST(DetMap, FillLayouts)
{
  using M = TOxDetMap;
  struct Case {
    const char* name;
    UInt_t flags;
    std::vector<Int_t> values;
    std::vector<Expected> modules;
  };
  // A plain row has four values, and each optional flag adds one. Without a first channel in the
  // row, numbering continues from the channels before: 0 to 7 takes eight, so the next module
  // starts at 8. In the 0x2000 layout, 15 and 0 are stored as lo 0 and hi 15 with the reversed
  // mark set.
  const std::vector<Case> cases = {
    {"crate slot lo hi; logical channels run on",
     0,
     {1, 2, 0, 15, 1, 3, 16, 31},
     {{1, 2, 0, 15, 0, 0, -1, -1, false}, {1, 3, 16, 31, 16, 0, -1, -1, false}}},
    {"with model",
     M::kFillModel,
     {1, 2, 0, 7, 1877, 2, 4, 0, 3, 1881},
     {{1, 2, 0, 7, 0, 1877, -1, -1, false}, {2, 4, 0, 3, 8, 1881, -1, -1, false}}},
    {"every optional field, in order first model refchan refindex",
     M::kFillLogicalChannel | M::kFillModel | M::kFillRefChan | M::kFillRefIndex,
     {0, 1, 0, 3, 100, 1190, 5, 2},
     {{0, 1, 0, 3, 100, 1190, 5, 2, false}}},
    {"tree-search planes: crate slot lo hi first refchan, lo > hi reversed",
     0x2000,
     {3, 6, 0, 15, 0, -1, 3, 7, 15, 0, 16, 96},
     {{3, 6, 0, 15, 0, 0, -1, -1, false}, {3, 7, 0, 15, 16, 0, 96, -1, true}}},
    {"no rows", 0x2000, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOxDetMap map;
    // Crate 9 is in none of the rows, so a fill that added to the map instead of replacing it
    // would show up. With no rows the fill succeeds with 0 and empties the map.
    map.AppendModule(9, 9, 0, 0); // replaced by the fill
    CaptureMessages msgs;
    EXPECT_EQ(map.FillDetMap(c.values, c.flags, "test"), static_cast<Int_t>(c.modules.size()))
      << msgs.Text(kError);
    // Has to be an ASSERT, since the loop pairs modules with expected entries by index.
    ASSERT_EQ(map.GetSize(), c.modules.size());
    for (UInt_t i = 0; i < c.modules.size(); ++i)
      ExpectModule(map, i, c.modules[i]);
  }
}

TEST(DetMap, FillModelGivesKind)
{
  TOxDetMap map;
  ASSERT_EQ(map.FillDetMap({1, 2, 0, 7, 1877, 1, 3, 0, 7, 1881}, TOxDetMap::kFillModel, "test"), 2);
  EXPECT_TRUE(map.GetModule(0)->IsTDC());
  EXPECT_TRUE(map.GetModule(1)->IsADC());
}

TEST(DetMap, FillErrors)
{
  struct Case {
    const char* name;
    UInt_t flags;
    std::vector<Int_t> values;
    const char* row;    // "row N (values)" expected in the message
    const char* reason; // part of the message
  };
  // Rows are counted from 1 in the messages. Seven values in rows of four leave 1 3 0 as an
  // incomplete row 2. In the case "crate too high" the first row is valid, so it also shows that
  // good rows ahead of a bad one are not kept.
  const std::vector<Case> cases = {
    {"count not a multiple", 0, {1, 2, 0, 15, 1, 3, 0}, "row 2 (1 3 0)", "not a multiple"},
    {"tree-search count", 0x2000, {1, 2, 0, 15, 0}, "row 1 (1 2 0 15 0)", "row length 6"},
    {"crate too high", 0, {1, 2, 0, 15, 32, 2, 0, 15}, "row 2 (32 2 0 15)", "crate 32"},
    {"crate negative", 0, {-1, 2, 0, 15}, "row 1 (-1 2 0 15)", "crate -1"},
    {"slot too high", 0, {1, 27, 0, 15}, "row 1 (1 27 0 15)", "slot 27"},
    {"reversed without reversible layout", 0, {1, 2, 15, 0}, "row 1 (1 2 15 0)", "reversed"},
    {"reversed with model layout", TOxDetMap::kFillModel, {1, 2, 15, 0, 1877}, "row 1", "reversed"},
    {"negative channel", 0, {1, 2, -1, 5}, "row 1 (1 2 -1 5)", "negative channel"},
    {"negative channel reversed", 0x2000, {1, 2, 5, -1, 0, -1}, "row 1", "negative channel"},
    {"negative logical channel",
     0x2000,
     {1, 2, 0, 5, -3, -1},
     "row 1 (1 2 0 5 -3 -1)",
     "negative logical channel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOxDetMap map;
    map.AppendModule(9, 9, 0, 3);
    CaptureMessages msgs;
    // The last argument comes back as the location of the error message, which is how a reader
    // finds the caller at fault.
    EXPECT_EQ(map.FillDetMap(c.values, c.flags, "Here(ReadDatabase)"), -1);
    // Exactly one error per refused fill; this also guards the errors[0] accesses below.
    const auto errors = msgs.OfLevel(kError);
    ASSERT_EQ(errors.size(), 1u) << msgs.Text(kError);
    EXPECT_EQ(errors[0].location, "Here(ReadDatabase)");
    EXPECT_TRUE(Contains(errors[0].text, c.row)) << errors[0].text;
    EXPECT_TRUE(Contains(errors[0].text, c.reason)) << errors[0].text;
    ASSERT_EQ(map.GetSize(), 1u) << "a refused fill leaves the map as it was";
    EXPECT_EQ(map.GetModule(0)->crate, 9u);
  }
}

TEST(DetMap, FillRefusesUnknownFlagsAndTooManyRows)
{
  TOxDetMap map;
  CaptureMessages msgs;
  // The row itself would be valid with flags 0, so only the unknown flag can cause the refusal.
  EXPECT_EQ(map.FillDetMap({1, 2, 0, 1}, 0x100, "test"), -1);
  EXPECT_TRUE(Contains(msgs.Text(kError), "0x100"));
  std::vector<Int_t> values;
  for (int i = 0; i < 65536; ++i)
    values.insert(values.end(), {1, 2, 0, 0});
  // Drops the message about 0x100, so that the next check sees only what the oversized fill
  // reports.
  msgs.Clear();
  EXPECT_EQ(map.FillDetMap(values, 0, "test"), -1);
  EXPECT_TRUE(Contains(msgs.Text(kError), "row 65536")) << msgs.Text(kError);
  // Cutting the last four values leaves exactly 65535 rows, the largest number accepted, and the
  // same map takes them after two refusals.
  values.resize(4 * 65535);
  EXPECT_EQ(map.FillDetMap(values, 0, "test"), 65535);
}
