// The replay's summaries (reconstruction, trigger plane) on a hand-made run
// of eight events: a truth file as the generator writes it, its chamber
// database beside it, and a replay tree "T" whose tracks and trigger-plane
// hits are chosen event by event, so that every count the summaries print
// is known by hand.

#include "TempDir.h"

#include "ReconSummary.h"
#include "TriggerPlaneSummary.h"
#include "TruthReader.h"

#include "TOxEvData.h"
#include "TOxEvent.h"
#include "TOxRawWriter.h"

#include "TFile.h"
#include "TNamed.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two x planes of four wires: x1's wires 0-1 are read by slot 1, its wires
// 2-3 by slot 2, x2's wires by slot 3, each slot with its reference in
// channel 95. The reference channels (mwdc_ref_*) are therefore 0: slot 1,
// 1: slot 2, 2: slot 3.
const char* const kChamberDB = R"(CV.mwdc.planeconfig = x1 x2
CV.mwdc.cratemap =
   3   1   3  1877  500  96
CV.mwdc.wire.spacing  = 0.005
CV.mwdc.ttd.converter = LinearTTD
CV.mwdc.ttd.param     = 5.0e4
CV.mwdc.xp.res        = 2.0e-4
CV.mwdc.x1.position = 0 0 0
CV.mwdc.x1.size = 0.02 0.02 0.001
CV.mwdc.x1.nwires = 4
CV.mwdc.x1.wire.pos = -0.0075
CV.mwdc.x1.detmap =
   3   1   0   1   0  95
   3   2   0   1   2  95
CV.mwdc.x1.tdc.offsets = 800 800 800 800
CV.mwdc.x2.position = 0 0 0.1
CV.mwdc.x2.size = 0.02 0.02 0.001
CV.mwdc.x2.nwires = 4
CV.mwdc.x2.wire.pos = -0.0075
CV.mwdc.x2.detmap =
   3   3   0   3   0  95
CV.mwdc.x2.tdc.offsets = 800 800 800 800
)";

struct Hit {
  int plane, wire, raw; // raw -1: outside the TDC range, not written
};

/// A generated track at x (y and both slopes 0) and, per plane, the index
/// of its hit in the event's hits (-1: the plane gave none).
struct GenTrack {
  double x;
  std::vector<int> crossingHits;
};

/// One event: its truth, what the replay reconstructed, and which of the
/// generated tracks count as clean, with and without the reference map.
struct Event {
  std::vector<GenTrack> tracks;
  std::vector<Hit> hits;
  std::vector<int> refNhits;       // per reference channel: hits written
  int burst;                       // plane flooded over its hit limit, -1 none
  std::vector<double> recoX;       // reconstructed tracks (y and slopes 0)
  std::vector<double> pairOfTrack; // CV.tp.trHitIndex per reconstructed track
  std::vector<bool> clean;         // per generated track
  std::vector<bool> cleanWithoutReferences;
};

// Event n (from 1) has its proton at x = n cm; a track 5 mm off it lies
// outside the match window (3 mm in x) and is a fake. Pair 0 of every event
// is the proton's (dE bar 3 with E bar 4), pair 1 a dark hit's (dE bar 7).
const std::vector<Event> kEvents = {
  // every hit decoded, found, track 0 the proton with the proton's pair
  {{{0.01, {0, 1}}}, {{0, 1, 100}, {1, 2, 100}}, {1, 1, 1}, -1, {0.01}, {0}, {true}, {true}},
  // x1's hit on wire 2 (slot 2) lost: slot 2 has no reference time; not found
  {{{0.02, {0, 1}}}, {{0, 2, 100}, {1, 0, 100}}, {1, 0, 1}, -1, {}, {}, {false}, {true}},
  // slot 2's reference missing, but the hits are on slots 1 and 3 (slot 3's
  // reference repeated, which decodes); found, the proton's pair
  {{{0.03, {0, 1}}}, {{0, 0, 100}, {1, 1, 100}}, {1, 0, 3}, -1, {0.03}, {0}, {true}, {true}},
  // every hit written, but plane x2 flooded over its hit limit
  {{{0.04, {0, 1}}}, {{0, 1, 100}, {1, 1, 100}}, {1, 1, 1}, 1, {}, {}, {false}, {false}},
  // x2 gave no hit; found all the same, matched with the dark pair
  {{{0.05, {0, -1}}}, {{0, 1, 100}}, {1, 1, 1}, -1, {0.05}, {1}, {false}, {false}},
  // x1's hit beyond the TDC range, never written
  {{{0.06, {0, 1}}}, {{0, 1, -1}, {1, 1, 100}}, {1, 1, 1}, -1, {}, {}, {false}, {false}},
  // proton and a second track, both complete; track 0 a fake holding the
  // proton's pair, track 1 the proton; the second track not found
  {{{0.07, {0, 1}}, {-0.05, {2, 3}}},
   {{0, 1, 100}, {1, 1, 100}, {0, 3, 100}, {1, 3, 100}},
   {1, 1, 1},
   -1,
   {0.075, 0.07},
   {0, -1},
   {true, true},
   {true, true}},
  // complete but not found: a fake without a pair instead
  {{{0.08, {0, 1}}}, {{0, 1, 100}, {1, 2, 100}}, {1, 1, 1}, -1, {0.085}, {-1}, {true}, {true}},
};

/// The reference channels to test the truth against: none, the chamber's,
/// a chamber whose planes are not the truth file's.
enum class Database { kNone, kMatching, kOtherPlanes };

void WriteTruth(const std::string& path, const char* planeNames)
{
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "RECREATE"));
  TTree tree("truth", "hand-made truth");
  int evnum = 0, burst = -1;
  std::map<std::string, std::vector<double>> reals;
  std::map<std::string, std::vector<int>> ints;
  for (const char* name : {"trk_x", "trk_y", "trk_th", "trk_ph", "trk_p", "trk_dp", "trk_tg_y",
                           "trk_tg_th", "trk_tg_ph", "trk_vz", "tp_y", "tp_tof", "tp_edep"})
    reals[name];
  for (const char* name :
       {"mwdc_cr_track", "mwdc_cr_plane", "mwdc_cr_hit", "mwdc_hit_plane", "mwdc_hit_wire",
        "mwdc_hit_raw", "mwdc_ref_nhits", "tp_track", "tp_plane", "tp_bar"})
    ints[name];
  tree.Branch("evnum", &evnum, "evnum/I");
  tree.Branch("mwdc_burst_plane", &burst, "mwdc_burst_plane/I");
  for (auto& [name, v] : reals)
    tree.Branch(name.c_str(), &v);
  for (auto& [name, v] : ints)
    tree.Branch(name.c_str(), &v);
  for (const Event& e : kEvents) {
    ++evnum;
    burst = e.burst;
    for (auto& [name, v] : reals)
      v.clear();
    for (auto& [name, v] : ints)
      v.clear();
    for (size_t k = 0; k < e.tracks.size(); ++k) {
      for (const char* name :
           {"trk_y", "trk_th", "trk_ph", "trk_dp", "trk_tg_y", "trk_tg_th", "trk_tg_ph", "trk_vz"})
        reals[name].push_back(0);
      reals["trk_x"].push_back(e.tracks[k].x);
      reals["trk_p"].push_back(0.5);
      for (size_t p = 0; p < e.tracks[k].crossingHits.size(); ++p) {
        ints["mwdc_cr_track"].push_back(k);
        ints["mwdc_cr_plane"].push_back(p);
        ints["mwdc_cr_hit"].push_back(e.tracks[k].crossingHits[p]);
      }
    }
    for (const Hit& h : e.hits) {
      ints["mwdc_hit_plane"].push_back(h.plane);
      ints["mwdc_hit_wire"].push_back(h.wire);
      ints["mwdc_hit_raw"].push_back(h.raw);
    }
    ints["mwdc_ref_nhits"] = e.refNhits;
    // the proton crosses dE bar 3 and E bar 4
    ints["tp_track"] = {0, 0};
    ints["tp_plane"] = {0, 1};
    ints["tp_bar"] = {3, 4};
    reals["tp_y"] = {0.01, 0.012};
    reals["tp_tof"] = {10e-9, 11e-9};
    reals["tp_edep"] = {0.002, 0.01};
    tree.Fill();
  }
  tree.Write();
  TNamed("mwdc_planes", planeNames).Write("mwdc_planes");
}

/// Tree "T" as the replay writes it: the event header, the tracks
/// ("CV.tr.*", when asked for) and the trigger plane's hits ("CV.tp.*").
void WriteReplay(const std::string& path, bool withTracks)
{
  constexpr int kMax = 8;
  struct Array {
    int n = 0;
    double v[kMax] = {};
  };
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "RECREATE"));
  TTree tree("T", "hand-made replay");
  auto* header = new TOxEvent;
  tree.Branch("Event_Branch", &header);
  std::map<std::string, Array> arrays;
  std::vector<std::string> names = {"CV.tp.hit_xpos",    "CV.tp.hit_ypos",    "CV.tp.trHitIndex",
                                    "CV.tp.de.hit_bar",  "CV.tp.de.hit_ypos", "CV.tp.de.hit_tof",
                                    "CV.tp.de.hit_Edep", "CV.tp.de.hit_xpos", "CV.tp.e.hit_bar",
                                    "CV.tp.e.hit_ypos",  "CV.tp.e.hit_tof",   "CV.tp.e.hit_Edep"};
  if (withTracks)
    for (const char* v :
         {"x", "y", "th", "ph", "chi2", "ndof", "p", "tg_dp", "tg_y", "tg_th", "tg_ph", "vz"})
      names.push_back(std::string("CV.tr.") + v);
  for (const std::string& name : names) {
    Array& a = arrays[name];
    const std::string count = "Ndata." + name;
    tree.Branch(count.c_str(), &a.n, (count + "/I").c_str());
    tree.Branch(name.c_str(), a.v, (name + "[" + count + "]/D").c_str());
  }
  double ratio = 0;
  tree.Branch("CV.tp.MatchRatioTrack", &ratio, "CV.tp.MatchRatioTrack/D");
  auto set = [&](const std::string& name, const std::vector<double>& values) {
    Array& a = arrays.at(name);
    a.n = values.size();
    for (size_t i = 0; i < values.size(); ++i)
      a.v[i] = values[i];
  };
  int evnum = 0;
  for (const Event& e : kEvents) {
    TOxRawEvent raw(1, ++evnum);
    const std::vector<uint32_t> record = raw.GetRecord();
    TOxEvData evdata;
    ASSERT_EQ(evdata.LoadEvent(record.data(), record.size()), 0);
    header->Fill(evdata);
    const size_t n = e.recoX.size();
    if (withTracks) {
      set("CV.tr.x", e.recoX);
      for (const char* v : {"CV.tr.y", "CV.tr.th", "CV.tr.ph", "CV.tr.tg_dp", "CV.tr.tg_y",
                            "CV.tr.tg_th", "CV.tr.tg_ph", "CV.tr.vz"})
        set(v, std::vector<double>(n, 0));
      set("CV.tr.chi2", std::vector<double>(n, 8));
      set("CV.tr.ndof", std::vector<double>(n, 8));
      set("CV.tr.p", std::vector<double>(n, 0.5));
    }
    set("CV.tp.hit_xpos", {0.3, 0.5});
    set("CV.tp.hit_ypos", {0.01, -0.2});
    set("CV.tp.trHitIndex", e.pairOfTrack);
    set("CV.tp.de.hit_bar", {3, 7});
    set("CV.tp.de.hit_ypos", {0.01, -0.2});
    set("CV.tp.de.hit_tof", {10e-9, 12e-9});
    set("CV.tp.de.hit_Edep", {0.002, 0.003});
    set("CV.tp.de.hit_xpos", {0.3, 0.5});
    set("CV.tp.e.hit_bar", {4});
    set("CV.tp.e.hit_ypos", {0.012});
    set("CV.tp.e.hit_tof", {11e-9});
    set("CV.tp.e.hit_Edep", {0.01});
    ratio = 1;
    tree.Fill();
  }
  tree.Write();
  tree.ResetBranchAddresses();
  delete header;
}

/// The run in dir: truth_1.root, replay.root and, unless kNone, DB/.
void WriteRun(const TempDir& dir, Database db, bool withTracks = true)
{
  if (db != Database::kNone)
    dir.Write("DB/db_CV.mwdc.dat", kChamberDB);
  WriteTruth(dir / "truth_1.root", db == Database::kOtherPlanes ? "x1 x3 " : "x1 x2 ");
  WriteReplay(dir / "replay.root", withTracks);
}

/// The value printed after label on a row of the summary; NaN when no row
/// starts with it.
double Row(const std::string& text, const std::string& label)
{
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string start = "  " + label + " ";
    if (line.compare(0, start.size(), start) != 0)
      continue;
    std::istringstream rest(line.substr(start.size()));
    double value = 0;
    if (rest >> value)
      return value;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

struct DatabaseCase {
  const char* name;
  Database db;
  bool checked; // references checked
  const char* cleanLabel;
  double cleanEfficiency; // %
};

void PrintTo(const DatabaseCase& c, std::ostream* out)
{
  *out << c.name;
}

class ReplaySummaryTest : public ::testing::TestWithParam<DatabaseCase> {};

// Clean per event: the tracks of events 1, 3, 7 (two), 8; event 2 too when
// the references are not checked. Found: the protons of events 1, 3, 5, 7.
const DatabaseCase kDatabaseCases[] = {
  {"matching", Database::kMatching, true, "efficiency, tracks with every plane hit decoded",
   100. * 3 / 5},
  {"none", Database::kNone, false, "efficiency, every plane hit, references unchecked",
   100. * 3 / 6},
  {"otherPlanes", Database::kOtherPlanes, false,
   "efficiency, every plane hit, references unchecked", 100. * 3 / 6},
};

} // namespace

TEST_P(ReplaySummaryTest, TruthReaderMarksTheTracksWhoseHitsAllReachTheDecoder)
{
  const DatabaseCase& c = GetParam();
  TempDir dir("summary");
  WriteRun(dir, c.db);
  CorvaneReplay::TruthReader truth(dir / "truth_1.root");
  ASSERT_TRUE(truth.IsOpen());
  EXPECT_EQ(truth.ChecksReferences(), c.checked);
  ASSERT_EQ(truth.GetEntries(), long(kEvents.size()));
  for (size_t i = 0; i < kEvents.size(); ++i) {
    const CorvaneReplay::TrueTracks& tracks = truth.Read(i);
    EXPECT_EQ(truth.GetEventNumber(), int(i + 1));
    const std::vector<bool>& expected =
      c.checked ? kEvents[i].clean : kEvents[i].cleanWithoutReferences;
    ASSERT_EQ(tracks.size(), expected.size()) << "event " << i + 1;
    for (size_t k = 0; k < tracks.size(); ++k)
      EXPECT_EQ(tracks[k].clean, expected[k]) << "event " << i + 1 << ", track " << k;
  }
}

TEST_P(ReplaySummaryTest, PrintedCountsAreTheHandCountedOnes)
{
  const DatabaseCase& c = GetParam();
  TempDir dir("summary");
  WriteRun(dir, c.db);
  std::ostringstream out;
  ASSERT_TRUE(CorvaneReplay::PrintReplaySummary(dir / "replay.root", dir / "truth_1.root", out));
  const std::string text = out.str();
  EXPECT_EQ(Row(text, "events"), 8) << text;
  EXPECT_EQ(Row(text, "events with >= 1 track"), 5) << text;
  EXPECT_DOUBLE_EQ(Row(text, "tracks per event"), 6. / 8) << text;
  EXPECT_DOUBLE_EQ(Row(text, "mean chi2/ndof"), 1) << text;
  EXPECT_EQ(Row(text, "generated tracks"), 9) << text;
  // found: the protons of events 1, 3, 5 and 7 of nine generated tracks
  EXPECT_NEAR(Row(text, "efficiency, all generated tracks"), 100. * 4 / 9, 1e-4) << text;
  EXPECT_NEAR(Row(text, c.cleanLabel), c.cleanEfficiency, 1e-4) << text;
  // the fakes: track 0 of event 7 and the track of event 8
  EXPECT_DOUBLE_EQ(Row(text, "fake tracks per event"), 2. / 8) << text;
}

INSTANTIATE_TEST_SUITE_P(ReferenceMap, ReplaySummaryTest, ::testing::ValuesIn(kDatabaseCases),
                         [](const ::testing::TestParamInfo<DatabaseCase>& p) {
                           return p.param.name;
                         });

// Track 0 counts as matched with the proton's paired hit only when it is
// the proton: in events 7 and 8 a fake track 0 holds or lacks the pair.
TEST(TriggerPlaneSummaryHandMade, Track0MustBeTheProton)
{
  TempDir dir("summary-tp");
  WriteRun(dir, Database::kMatching);
  CorvaneReplay::TriggerPlaneSummary summary;
  ASSERT_TRUE(summary.Fill(dir / "replay.root", dir / "truth_1.root"));
  std::ostringstream out;
  summary.Print(out);
  const CorvaneReplay::TriggerPlaneFigures& f = summary.Get();
  EXPECT_EQ(f.events, 8);
  EXPECT_DOUBLE_EQ(f.meanPairs, 2);
  EXPECT_EQ(f.eventsWithTrack, 5); // events 1, 3, 5, 7, 8
  EXPECT_EQ(f.trackMatched, 4);    // ... but event 8's track 0 has no pair
  EXPECT_EQ(f.crossed[0], 8);
  EXPECT_EQ(f.found[0], 8);
  EXPECT_EQ(f.crossed[1], 8);
  EXPECT_EQ(f.found[1], 8);
  EXPECT_EQ(f.truthWithTrack, 5);
  EXPECT_TRUE(f.trackVariables);
  EXPECT_EQ(f.protonTracks, 3); // events 1, 3, 5
  EXPECT_EQ(f.trueMatches, 2);  // events 1, 3: event 5 holds the dark pair
  EXPECT_NE(out.str().find(
              "track 0 is the generated proton and matched with its paired hit: 2 of 5 (40 %)"),
            std::string::npos)
    << out.str();
}

TEST(TriggerPlaneSummaryHandMade, WithoutTrackVariablesTheProtonIsNotCounted)
{
  TempDir dir("summary-tp");
  WriteRun(dir, Database::kMatching, false);
  CorvaneReplay::TriggerPlaneSummary summary;
  ASSERT_TRUE(summary.Fill(dir / "replay.root", dir / "truth_1.root"));
  std::ostringstream out;
  summary.Print(out);
  const CorvaneReplay::TriggerPlaneFigures& f = summary.Get();
  EXPECT_FALSE(f.trackVariables);
  EXPECT_EQ(f.truthWithTrack, 5);
  EXPECT_EQ(f.protonTracks, 0);
  EXPECT_EQ(f.trueMatches, 0);
  EXPECT_NE(out.str().find("not counted"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("matched with its paired hit"), std::string::npos) << out.str();
}
