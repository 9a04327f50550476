// The trigger plane: set-up, database, pairing of dE and E bar hits and the
// matching of tracks with the paired hits, as tables of hand-placed hits.

#include "ScintFixture.h"
#include "CaptureMessages.h"

#include "TOxScintBar.h"
#include "TOxScintHit.h"
#include "TOxTrack.h"
#include "TOxTrackProj.h"
#include "TOxTriggerPlaneHit.h"

#include "TClonesArray.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace ScintTest;

namespace {

/// A bar hit placed by hand: position (through its bar) and time of flight.
struct Placed {
  // Order matters in the tables below. x and z go into the bar and y straight into the hit, so
  // {0.25, 0.1, 0.5, 4, 1} is a bar at x 0.25 and z 0.5, hit at y 0.1 and time 4 with energy 1.
  double x, y, z, tof, edep;
};

class TriggerPlaneTest : public ::testing::Test {
protected:
  // Writes the database but does not read it, so a test can look at the values from construction,
  // put another text in place, or call Init itself.
  void SetUp() override { fSetup.Write(StandardFile()); }
  // Takes the three data lines of the acceptance section: position window dx dy dz, time window
  // min max, track window dx dy. The geometry is fixed, a plane through z = 1 with its axes along
  // x and y. An ASSERT failing in here leaves this helper and not the calling test.
  void InitWith(const std::string& acceptance)
  {
    fSetup.Write("[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1 0\n[CV.tp.hit_acceptance]\n" + acceptance +
                 PlaneSections("CV.tp.e", 1) + PlaneSections("CV.tp.de", 2));
    ASSERT_EQ(fSetup.Init(), TOxAnalysisObject::kOK);
  }
  /// Replaces a plane's bar hits by hand-placed ones.
  void Place(TOxScintPlane& plane, const std::vector<Placed>& hits)
  {
    TClonesArray* pool = plane.GetHits();
    // The old hits go before the bars they point to are cleared below.
    pool->Clear("C");
    auto& bars = plane.IsEqual(&fSetup.E()) ? fEBars : fdEBars;
    bars.clear();
    // Each hit gets the address of its bar in this vector. Without the reserve, a growing vector
    // would move its bars and leave the earlier hits with dangling pointers.
    bars.reserve(hits.size());
    for (const auto& h : hits) {
      bars.emplace_back(h.x, 0, h.z);
      // GetLast() is -1 for an empty pool, so the first hit lands in slot 0 and hit indices equal
      // the positions in the table. The index pairs expected by the pairing test rest on this.
      new ((*pool)[pool->GetLast() + 1]) TOxScintHit(&bars.back(), 0, 0, h.y, h.tof, h.edep, 0);
    }
  }
  // Runs only the pairing step on placed hits. Decode is bypassed, so the paired and partial pools
  // are emptied by hand; otherwise records of the previous table row would be counted again and
  // would point to replaced bar hits.
  void Pair(const std::vector<Placed>& e, const std::vector<Placed>& de)
  {
    TP().GetHits()->Clear("C");
    TP().GetPartialHits()->Clear("C");
    Place(fSetup.E(), e);
    Place(fSetup.DE(), de);
    ASSERT_EQ(TP().CoarseMatchingHits(), 0);
  }
  TOxTriggerPlane& TP() { return fSetup.TP(); }
  TriggerPlaneSetup fSetup;
  std::vector<TOxScintBar> fEBars, fdEBars; // bars the placed hits refer to
};

// windows exactly representable in binary, so that ties are exact
const char* kAcceptance = "0.25 0.25 0.5\n-4 4\n0.25 0.25\n";

} // namespace

// Checks the state before any database is read: a track window of 0 and a minimum time of -1000
// are the values from construction. A second Setup with true as its last argument puts the plane's
// own name in front, turning "e" into "tp.e".
TEST_F(TriggerPlaneTest, ConstructionMakesTwoPlanes)
{
  EXPECT_STREQ(TP().GetTitle(), "Corvane Trigger Plane");
  EXPECT_STREQ(fSetup.E().GetName(), "e");
  EXPECT_STREQ(fSetup.DE().GetName(), "de");
  EXPECT_STREQ(fSetup.E().GetTitle(), "Corvane Trigger Plane E-plane subdetector");
  EXPECT_EQ(TP().GetTrackAcceptanceDx(), 0);
  EXPECT_EQ(TP().GetHitAcceptanceMinDt(), -1000);
  TP().Setup("tp", "e", "de", "Test", true);
  EXPECT_STREQ(TP().GetEPlane()->GetName(), "tp.e");
  EXPECT_STREQ(TP().GetdEPlane()->GetTitle(), "Test dE-plane subdetector");
  CaptureMessages messages;
  TOxTriggerPlane broken("tp2", "", nullptr);
  // An empty E plane name makes the object a zombie, and a later Init then reports kInitError
  // instead of going on to the database.
  broken.Setup("tp2", "", "de", "", false);
  EXPECT_TRUE(broken.IsZombie());
  EXPECT_NE(messages.Text(kError).find(
              "Must construct Eplane detector with valid name! Object construction failed."),
            std::string::npos)
    << messages.Text(kError);
  EXPECT_EQ(broken.Init(TDatime()), TOxAnalysisObject::kInitError);
}

TEST_F(TriggerPlaneTest, DatabaseSetsGeometryAndWindows)
{
  ASSERT_EQ(fSetup.Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(TP().GetOrigin().Z(), 1.0);
  EXPECT_EQ(TP().GetZax().Z(), 1.0); // x cross y
  EXPECT_EQ(TP().GetHitAcceptanceDx(), 0.05);
  EXPECT_EQ(TP().GetHitAcceptanceDz(), 0.5);
  EXPECT_EQ(TP().GetHitAcceptanceMinDt(), -5);
  EXPECT_EQ(TP().GetTrackAcceptanceDy(), 0.2);
  EXPECT_EQ(fSetup.E().GetNBars(), 4);
  EXPECT_EQ(fSetup.DE().GetNBars(), 4);
  EXPECT_EQ(fSetup.DE().GetDetMap()->GetModule(0)->crate, 2u);
}

// Each text breaks the reading at one point, and the message has to name the section and the
// offending line. The first text holds both sections but in reverse order, and the acceptance
// section is still reported as not found: it must follow the geometry. In the fourth, the comment
// and the blank line are passed over, so the line quoted is "1 0".
TEST_F(TriggerPlaneTest, BrokenDatabases)
{
  const std::string planes = PlaneSections("CV.tp.e", 1) + PlaneSections("CV.tp.de", 2);
  const std::string geometry = "[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1 0\n";
  const std::string acceptance = "[CV.tp.hit_acceptance]\n0.05 0.1 0.5\n-5 5\n0.2 0.2\n";
  struct Case {
    std::string text, message;
  } cases[] = {
    {acceptance + geometry + planes, "Database entry \"[cv.tp.hit_acceptance]\" not found!"},
    {acceptance + planes, "Database entry \"[cv.tp.geometry]\" not found!"},
    {"[CV.tp.geometry]\n0 0\n", "Error 4 reading [cv.tp.geometry] (fOrigin): 0 0"},
    {"[CV.tp.geometry]\n0 0 1\n# x axis\n\n1 0\n", "Error 4 reading [cv.tp.geometry] (fXax): 1 0"},
    {"[CV.tp.geometry]\n0 0 1\n1 0 0\n0 1\n", "Error 4 reading [cv.tp.geometry] (fZax): 0 1"},
    {geometry + "[CV.tp.hit_acceptance]\n0.05 0.1 0.5\n-5\n",
     "Error 4 reading [cv.tp.hit_acceptance] : -5"},
    {geometry + "[CV.tp.hit_acceptance]\n0.05 0.1 0.5\n-5 5\n", "Unexpected end of database file"},
  };
  for (const auto& c : cases) {
    fSetup.Write(c.text);
    CaptureMessages messages;
    EXPECT_EQ(fSetup.Init(), TOxAnalysisObject::kInitError) << c.message;
    EXPECT_NE(messages.Text(kError).find(c.message), std::string::npos)
      << c.message << "\n got: " << messages.Text(kError);
    // After a failed Init, Decode refuses the event with -1.
    EXPECT_EQ(TP().Decode(TOxEvData()), -1);
  }
  // A missing file is a different outcome from a bad one: kFileError with a warning, where the
  // texts above give kInitError with an error.
  gSystem->Unlink((fSetup.Dir() / "db_CV.tp.dat").c_str());
  CaptureMessages messages;
  EXPECT_EQ(fSetup.Init(), TOxAnalysisObject::kFileError);
  EXPECT_NE(messages.Text(kWarning).find("\tTOxTriggerPlane(tp) ReadDatabase file open failed."),
            std::string::npos)
    << messages.Text(kWarning);
}

// Expected results of the pairing. Window edges count as inside: a distance of 0.25 in x pairs,
// 0.375 does not. A dE hit yields at most one pair, with the last E hit that passes: for E hits at
// x 0, 0.25 and 1 and a dE hit at 0, that is E hit 1. One E hit may serve several dE hits.
TEST_F(TriggerPlaneTest, PairingTable)
{
  InitWith(kAcceptance);
  struct Case {
    const char* what;
    std::vector<Placed> e, de;
    std::vector<std::pair<int, int>> pairs; // (E index, dE index) per paired hit
    // Status 2 marks an E hit without partner and 1 a dE hit without partner; a full pair has 3.
    // Leftover E hits come before leftover dE hits, so a failed pair gives {2, 1}.
    std::vector<int> partialStatus;
    // Pairs divided by the hits of that plane. A shared E hit gives 2 / 1 = 2, so the ratio may
    // exceed 1; one pair among three E hits gives 1/3. If either plane is empty, both ratios are
    // 1.
    double ratioE, ratiodE;
  } cases[] = {
    {"both empty", {}, {}, {}, {}, 1, 1},
    {"E only", {{0, 0, 0, 0, 1}, {0.5, 0, 0, 0, 1}}, {}, {}, {2, 2}, 1, 1},
    {"dE only", {}, {{0, 0, 0, 0, 1}}, {}, {1}, 1, 1},
    {"window edges pair", {{0.25, 0.25, 0.5, 0, 1}}, {{0, 0, 0, 4, 1}}, {{0, 0}}, {}, 1, 1},
    {"min dt edge pairs", {{0, 0, 0, 4, 1}}, {{0, 0, 0, 0, 1}}, {{0, 0}}, {}, 1, 1},
    {"beyond dx", {{0.375, 0, 0, 0, 1}}, {{0, 0, 0, 0, 1}}, {}, {2, 1}, 0, 0},
    {"beyond dt", {{0, 0, 0, 0, 1}}, {{0, 0, 0, 4.5, 1}}, {}, {2, 1}, 0, 0},
    {"shared partner",
     {{0, 0, 0, 0, 1}},
     {{0, 0, 0, 0, 1}, {0.125, 0, 0, 0, 1}},
     {{0, 0}, {0, 1}},
     {},
     2,
     1},
    {"last passing E hit",
     {{0, 0, 0, 0, 1}, {0.25, 0, 0, 0, 1}, {1, 0, 0, 0, 1}},
     {{0, 0, 0, 0, 1}},
     {{1, 0}},
     {2, 2},
     1.0 / 3,
     1},
  };
  for (const auto& c : cases) {
    Pair(c.e, c.de);
    // Fatal on a mismatch, because the loop below fetches hits by the expected count.
    ASSERT_EQ(TP().GetNHits(), static_cast<int>(c.pairs.size())) << c.what;
    for (size_t k = 0; k < c.pairs.size(); ++k) {
      const TOxTriggerPlaneHit* hit = TP().GetHit(k);
      // Compares addresses: the pair must refer to the plane's own hit objects, not to equal
      // copies.
      EXPECT_EQ(hit->GetEHit(), fSetup.E().GetHit(c.pairs[k].first)) << c.what;
      EXPECT_EQ(hit->GetdEHit(), fSetup.DE().GetHit(c.pairs[k].second)) << c.what;
      EXPECT_EQ(hit->Status(), 3);
    }
    ASSERT_EQ(TP().GetNPartialHits(), static_cast<int>(c.partialStatus.size())) << c.what;
    for (size_t k = 0; k < c.partialStatus.size(); ++k)
      EXPECT_EQ(TP().GetPartialHit(k)->Status(), c.partialStatus[k]) << c.what;
    EXPECT_DOUBLE_EQ(TP().GetMatchRatioE(), c.ratioE) << c.what;
    EXPECT_DOUBLE_EQ(TP().GetMatchRatiodE(), c.ratiodE) << c.what;
  }
}

// Shows which plane supplies which value. Position and time of a pair come from the dE hit (0,
// 0.1, time 9), the secondary position from the E hit (0.1). Energies stay apart as 30 and 5 and
// add up to 35.
TEST_F(TriggerPlaneTest, PairedRecordValues)
{
  InitWith(kAcceptance);
  // The hits differ by 0.1, 0.1 and 0.5 in position and by 1 in time. The z distance lies exactly
  // on its window of 0.5, which still pairs.
  Pair({{0.1, 0.2, 0.5, 10, 30}}, {{0.0, 0.1, 0.0, 9, 5}});
  const TOxTriggerPlaneHit* hit = TP().GetHit(0);
  EXPECT_EQ(hit->GetHitXPos(), 0.0);
  EXPECT_EQ(hit->GetHitYPos(), 0.1);
  EXPECT_EQ(hit->GetHitTOF(), 9);
  EXPECT_EQ(hit->GetSecondaryHitXPos(), 0.1);
  EXPECT_EQ(hit->GetHitEdep(), 30);
  EXPECT_EQ(hit->GetHitdEdep(), 5);
  EXPECT_EQ(hit->GetHitTotalEdep(), 35);
  // The direction runs from the dE hit to the E hit, (0.1, 0.1, 0.5), of length about 0.52. Theta
  // is then about 0.276 and phi is pi/4.
  const TVector3 dir = hit->GetDirection();
  EXPECT_NEAR(hit->Theta(), std::acos(0.5 / dir.Mag()), 1e-12);
  EXPECT_NEAR(hit->Phi(), std::atan2(0.1, 0.1), 1e-12);
  // Pairing again empties the pool that the hit pointer above refers to, so that pointer must not
  // be used from here on.
  Pair({{0.1, 0.2, 0.5, 10, 30}}, {});
  const TOxTriggerPlaneHit* eOnly = TP().GetPartialHit(0);
  EXPECT_TRUE(eOnly->IsPartialHit());
  // Without a dE hit the main position falls back to the E hit.
  EXPECT_EQ(eOnly->GetHitXPos(), 0.1);
  CaptureMessages messages;
  // A missing secondary position is returned as kBig without a message, while the direction of a
  // partial hit is a zero vector with one warning. The check for silence therefore has to stand
  // before the call of GetDirection.
  EXPECT_EQ(eOnly->GetSecondaryHitXPos(), TOxAnalysisObject::kBig);
  EXPECT_TRUE(messages.All().empty());
  EXPECT_EQ(eOnly->GetDirection().Mag(), 0);
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 1u);
  TOxTriggerPlaneHit none(nullptr, nullptr);
  EXPECT_TRUE(none.IsZombie());
  EXPECT_EQ(none.GetHitTOF(), TOxAnalysisObject::kBig);
  EXPECT_NE(
    messages.Text(kError).find("TOxTriggerPlaneHit initiated with both dE hit and E hit = NULL"),
    std::string::npos);
  EXPECT_NE(messages.Text(kError).find("no information for either dE hit or E hit, return "
                                       "TOxAnalysisObject::kBig"),
            std::string::npos);
}

// Expected choice of a paired hit for a track along z through (0, 0). The track window excludes
// its edge, unlike the pairing windows: 0.25 gives no candidate. In the last case the second
// pair's dE hit is nearer, 0.0625 against 0.125, but its E hit is 0.75 away against 0.125, so the
// first pair is kept.
TEST_F(TriggerPlaneTest, TrackMatchingTable)
{
  InitWith(kAcceptance); // track window 0.25 by 0.25; the plane at z = 1
  struct Case {
    const char* what;
    std::vector<Placed> e, de; // paired in order (each dE with the E at its index)
    // Index of the chosen paired hit, or -1 if none lies in the window; dx is then kBig. Otherwise
    // dx is hit minus track, here 0.125 - 0.
    int chosen;
    double dx;
  } cases[] = {
    {"on the window's edge: no candidate",
     {{0.25, 0, 0, 0, 1}},
     {{0.25, 0, 0, 0, 1}},
     -1,
     TOxAnalysisObject::kBig},
    {"inside", {{0.125, 0, 0, 0, 1}}, {{0.125, 0, 0, 0, 1}}, 0, 0.125},
    {"tie goes to the later hit",
     {{0.125, 0, 0, 0, 1}, {0.125, 0, 0.25, 0, 1}},
     {{0.125, 0, 0, 0, 1}, {0.125, 0, 0.25, 0, 1}},
     1,
     0.125},
    {"nearer in 2D but farther combined keeps the first",
     {{0.125, 0, 0, 0, 1}, {-0.75, 0, 0.25, 0, 1}},
     {{0.125, 0, 0, 0, 1}, {0.0625, 0, 0.25, 0, 1}},
     0,
     0.125},
  };
  for (const auto& c : cases) {
    // pair by giving each dE hit its own E partner: E hits far apart in time otherwise
    TP().GetHits()->Clear("C");
    Place(fSetup.E(), c.e);
    Place(fSetup.DE(), c.de);
    // Building the pairs directly bypasses the pairing windows. The last case needs this: its
    // second E and dE hits are 0.8125 apart in x, far beyond 0.25.
    for (int k = 0; k < static_cast<int>(c.de.size()); ++k)
      new ((*TP().GetHits())[k]) TOxTriggerPlaneHit(fSetup.E().GetHit(k), fSetup.DE().GetHit(k));
    TClonesArray tracks("TOxTrack", 2);
    new (tracks[0]) TOxTrack(0, 0, 0, 0); // crosses the plane at (0, 0)
    TP().GetTrackHits()->Clear("C");
    ASSERT_EQ(TP().FineMatchingHits(tracks), 0);
    // A track gets its projection record even when no hit matches it, so the count is 1 in all
    // cases.
    ASSERT_EQ(TP().GetNTracks(), 1);
    const auto* proj = static_cast<TOxTrackProj*>(TP().GetTrackHits()->At(0));
    EXPECT_EQ(proj->GetChannel(), c.chosen) << c.what;
    EXPECT_EQ(proj->GetdX(), c.dx) << c.what;
    EXPECT_EQ(proj->GetX(), 0);
    // The track starts at z = 0 and meets the plane at z = 1 at a right angle, so the path is 1.
    EXPECT_DOUBLE_EQ(proj->GetPathl(), 1);
    EXPECT_EQ(TP().GetMatchRatioTrack(), c.chosen >= 0 ? 1.0 : 0.0) << c.what;
  }
}

TEST_F(TriggerPlaneTest, NoTracksAndATrackMissingATiltedPlane)
{
  InitWith(kAcceptance);
  TClonesArray tracks("TOxTrack", 2);
  TP().GetTrackHits()->Clear("C");
  TP().FineMatchingHits(tracks);
  EXPECT_EQ(TP().GetNTracks(), 0);
  // With no tracks there is nothing to miss and the ratio is 1, not 0 / 0.
  EXPECT_EQ(TP().GetMatchRatioTrack(), 1.0);
  // the plane's normal (1, 0, -1) is perpendicular to the track (1, 0, 1)
  fSetup.Write("[CV.tp.geometry]\n0 0 1.0\n0 1 0\n1 0 1\n[CV.tp.hit_acceptance]\n" +
               std::string(kAcceptance) + PlaneSections("CV.tp.e", 1) +
               PlaneSections("CV.tp.de", 2));
  ASSERT_EQ(fSetup.Init(), TOxAnalysisObject::kOK);
  // The third argument is the slope in x, 1 here, so the track is parallel to the plane and has no
  // crossing point. It still gets a record, with channel -1 and kBig coordinates, and counts as an
  // unmatched track.
  new (tracks[0]) TOxTrack(0, 0, 1, 0);
  CaptureMessages messages;
  TP().GetTrackHits()->Clear("C");
  TP().FineMatchingHits(tracks);
  ASSERT_EQ(TP().GetNTracks(), 1);
  const auto* proj = static_cast<TOxTrackProj*>(TP().GetTrackHits()->At(0));
  EXPECT_EQ(proj->GetChannel(), -1);
  EXPECT_EQ(proj->GetX(), TOxAnalysisObject::kBig);
  EXPECT_EQ(proj->GetdX(), TOxAnalysisObject::kBig);
  EXPECT_EQ(TP().GetMatchRatioTrack(), 0.0);
  EXPECT_NE(messages.Text(kWarning).find("\t Track # 0 could not be projected to trigger plane"),
            std::string::npos)
    << messages.Text(kWarning);
}

namespace {
/// A raw event of the standard set-up with one bar hit in each plane (bar
/// 2 of the E plane in crate 1, of the dE plane in crate 2), at the same
/// place and time: one paired hit.
std::unique_ptr<TOxEvData> PairedEvent()
{
  TOxRawEvent raw(1, 1);
  // Arguments are crate, slot, channel and value. The right side of a bar sits four channels above
  // the left, so bar 2 uses channels 2 and 6 in both the TDC and the ADC slot.
  for (int crate : {1, 2}) {
    raw.AddHit(crate, 1, 0, 1000);     // reference
    raw.AddHit(crate, 2, 2, 1200);     // left TDC of bar 2
    raw.AddHit(crate, 2, 4 + 2, 1208); // right TDC
    raw.AddHit(crate, 3, 2, 400);      // left ADC
    raw.AddHit(crate, 3, 4 + 2, 250);  // right ADC
  }
  auto evdata = std::make_unique<TOxEvData>();
  Load(raw, *evdata);
  return evdata;
}
} // namespace

// Without a good Init nothing is paired or matched and no hit of an earlier
// event stays: the pools are empty, the hit ratios 1, no track is matched.
TEST_F(TriggerPlaneTest, ProcessingWithoutAGoodInitLeavesAnEmptyEvent)
{
  TClonesArray tracks("TOxTrack", 2);
  new (tracks[0]) TOxTrack(0, 0.4, 0, 0); // through the paired hit of bar 2
  auto expectEmpty = [&](const char* what) {
    EXPECT_EQ(TP().GetNHits(), 0) << what;
    EXPECT_EQ(TP().GetNPartialHits(), 0) << what;
    EXPECT_EQ(TP().GetNTracks(), 0) << what;
    EXPECT_EQ(fSetup.E().GetNHits(), 0) << what;
    EXPECT_EQ(fSetup.DE().GetNHits(), 0) << what;
    EXPECT_EQ(fSetup.DE().GetNLtHits(), 0) << what;
    EXPECT_EQ(TP().GetMatchRatioE(), 1.0) << what;
    EXPECT_EQ(TP().GetMatchRatiodE(), 1.0) << what;
    EXPECT_EQ(TP().GetMatchRatioTrack(), 0.0) << what; // one track, not matched
  };
  // Decode reports the missing Init with -1, but the two processing steps return 0 and must still
  // leave the pools empty.
  auto process = [&](const TOxEvData& evdata) {
    EXPECT_EQ(TP().Decode(evdata), -1);
    EXPECT_EQ(TP().CoarseProcess(tracks), 0);
    EXPECT_EQ(TP().FineProcess(tracks), 0);
  };
  auto event = PairedEvent();
  process(*event); // never initialised
  expectEmpty("never initialised");

  // a good event, then a re-Init that fails: in the trigger plane's own
  // sections, or in the E plane's calibration after its bars were emptied
  const std::string planes = PlaneSections("CV.tp.e", 1) + PlaneSections("CV.tp.de", 2);
  const std::string broken[] = {
    "[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1\n" + planes,
    TriggerSections() + Replace(PlaneSections("CV.tp.e", 1), "0 3\n0 -0.3", "0 x\n0 -0.3") +
      PlaneSections("CV.tp.de", 2),
  };
  // Each round starts from a good Init, so the second one also shows that the plane recovers after
  // a failed one.
  for (const std::string& text : broken) {
    fSetup.Write(StandardFile());
    ASSERT_EQ(fSetup.Init(), TOxAnalysisObject::kOK);
    // Two TDC and two ADC values in each of two planes make 8; the two reference hits are not part
    // of that number.
    EXPECT_EQ(TP().Decode(*event), 8);
    EXPECT_EQ(TP().CoarseProcess(tracks), 0);
    EXPECT_EQ(TP().FineProcess(tracks), 0);
    // Proves that there is a pair and a matched track to leave behind; without them the checks for
    // emptiness below would pass trivially.
    ASSERT_EQ(TP().GetNHits(), 1);
    ASSERT_EQ(TP().GetNTracks(), 1);
    EXPECT_EQ(static_cast<TOxTrackProj*>(TP().GetTrackHits()->At(0))->GetChannel(), 0);
    fSetup.Write(text);
    {
      CaptureMessages messages;
      EXPECT_NE(fSetup.Init(), TOxAnalysisObject::kOK);
    }
    process(*event);
    expectEmpty(text.c_str());
    // processing alone, without the Decode that empties the pools
    {
      CaptureMessages messages;
      // Plants a leftover record directly in the pool, so that only the processing steps can
      // remove it. Its constructor logs an error for two null hits, which the capture takes up.
      new ((*TP().GetHits())[0]) TOxTriggerPlaneHit(nullptr, nullptr);
    }
    EXPECT_EQ(TP().CoarseProcess(tracks), 0);
    EXPECT_EQ(TP().FineProcess(tracks), 0);
    expectEmpty("processing alone");
  }
  TClonesArray none("TOxTrack", 1);
  EXPECT_EQ(TP().FineProcess(none), 0);
  EXPECT_EQ(TP().GetMatchRatioTrack(), 1.0); // without tracks, as always
}

// Lines longer than any line buffer are read whole: a comment whose tail is
// numbers is no data line, and a padded data line is one line.
TEST_F(TriggerPlaneTest, LongLinesAreReadWhole)
{
  const std::string planes = PlaneSections("CV.tp.e", 1) + PlaneSections("CV.tp.de", 2);
  const std::string pad(400, ' ');
  // Each text would give other values if a long line were cut. In the first, the tail "9 9 9"
  // would become the position window, and dx would be 9 instead of 0.05. In the third, the section
  // name inside the comment would start a full set of windows made of nines.
  const std::string texts[] = {
    "[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1 0\n[CV.tp.hit_acceptance]\n#" + pad +
      "9 9 9\n0.05 0.1 0.5\n-5 5\n0.2 0.2\n" + planes,
    "[CV.tp.geometry]\n0 0 1.0" + pad +
      "# origin\n1 0 0\n0 1 0\n[CV.tp.hit_acceptance]\n"
      "0.05 0.1 0.5\n-5 5" +
      pad + "\n0.2 0.2\n" + planes,
    "[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1 0\n#" + pad +
      "[CV.tp.hit_acceptance]\n9 9 9\n"
      "9 9\n9 9\n[CV.tp.hit_acceptance]\n0.05 0.1 0.5\n-5 5\n0.2 0.2\n" +
      planes,
  };
  for (const std::string& text : texts) {
    fSetup.Write(text);
    CaptureMessages messages;
    ASSERT_EQ(fSetup.Init(), TOxAnalysisObject::kOK) << messages.Text(kError);
    EXPECT_EQ(TP().GetOrigin().Z(), 1.0);
    EXPECT_EQ(TP().GetHitAcceptanceDx(), 0.05);
    EXPECT_EQ(TP().GetHitAcceptanceDz(), 0.5);
    EXPECT_EQ(TP().GetHitAcceptanceMinDt(), -5);
    EXPECT_EQ(TP().GetHitAcceptanceMaxDt(), 5);
    EXPECT_EQ(TP().GetTrackAcceptanceDx(), 0.2);
  }
}

// Every text has a single bad data line, so the message can be checked for the reason, the
// section, the file and that line as written. 1e400 is beyond the range of a double and is refused
// like an infinite origin.
TEST_F(TriggerPlaneTest, ImpossibleValuesAreRefusedNamingSectionFileAndLine)
{
  const std::string planes = PlaneSections("CV.tp.e", 1) + PlaneSections("CV.tp.de", 2);
  const std::string acceptance = "[CV.tp.hit_acceptance]\n0.05 0.1 0.5\n-5 5\n0.2 0.2\n";
  auto geometry = [&](const std::string& o, const std::string& x, const std::string& y) {
    return "[CV.tp.geometry]\n" + o + "\n" + x + "\n" + y + "\n" + acceptance + planes;
  };
  // Varies the three acceptance lines on a good geometry. Minus infinity and the lowest finite
  // double are refused as position or track windows because they are negative, not because of
  // their size.
  auto windows = [&](const std::string& pos, const std::string& dt, const std::string& track) {
    return "[CV.tp.geometry]\n0 0 1.0\n1 0 0\n0 1 0\n[CV.tp.hit_acceptance]\n" + pos + "\n" + dt +
           "\n" + track + "\n" + planes;
  };
  struct Case {
    std::string text, section, reason, line;
  } cases[] = {
    {geometry("0 nan 1", "1 0 0", "0 1 0"), "geometry", "an origin that is not finite", "0 nan 1"},
    {geometry("0 0 inf", "1 0 0", "0 1 0"), "geometry", "an origin that is not finite", "0 0 inf"},
    {geometry("0 0 1e400", "1 0 0", "0 1 0"), "geometry", "an origin", "0 0 1e400"},
    {geometry("0 0 1", "nan 0 0", "0 1 0"), "geometry", "an x axis that is not finite", "nan 0 0"},
    {geometry("0 0 1", "1 0 0", "0 -inf 0"), "geometry", "a y axis that is not finite", "0 -inf 0"},
    {windows("nan 0.1 0.5", "-5 5", "0.2 0.2"), "hit_acceptance",
     "a position window that is NaN or negative", "nan 0.1 0.5"},
    {windows("0.05 -0.1 0.5", "-5 5", "0.2 0.2"), "hit_acceptance", "a position window",
     "0.05 -0.1 0.5"},
    {windows("0.05 0.1 -inf", "-5 5", "0.2 0.2"), "hit_acceptance", "a position window",
     "0.05 0.1 -inf"},
    {windows("0.05 0.1 0.5", "nan 5", "0.2 0.2"), "hit_acceptance", "a time window that is NaN",
     "nan 5"},
    {windows("0.05 0.1 0.5", "5 -5", "0.2 0.2"), "hit_acceptance",
     "a time window whose minimum is above its maximum", "5 -5"},
    {windows("0.05 0.1 0.5", "inf -inf", "0.2 0.2"), "hit_acceptance",
     "a time window whose minimum is above its maximum", "inf -inf"},
    {windows("0.05 0.1 0.5", "-5 5", "0.2 nan"), "hit_acceptance",
     "a track window that is NaN or negative", "0.2 nan"},
    {windows("0.05 0.1 0.5", "-5 5", "-1.7976931348623157e308 0.2"), "hit_acceptance",
     "a track window", "-1.7976931348623157e308 0.2"},
  };
  const std::string file = fSetup.Dir() / "db_CV.tp.dat";
  for (const auto& c : cases) {
    fSetup.Write(c.text);
    CaptureMessages messages;
    EXPECT_EQ(fSetup.Init(), TOxAnalysisObject::kInitError) << c.line;
    // For the first case this reads " in section [cv.tp.geometry] of", then the file path, a colon
    // and "0 nan 1". The section name appears in lower case although the file has "CV".
    const std::string wanted = " in section [cv.tp." + c.section + "] of " + file + ": " + c.line;
    const std::string errors = messages.Text(kError);
    EXPECT_NE(errors.find(c.reason), std::string::npos) << c.reason << "\n got: " << errors;
    EXPECT_NE(errors.find(wanted), std::string::npos) << wanted << "\n got: " << errors;
  }
  // the largest windows, infinite ones (no cut) and an empty time window are values a set-up may have
  fSetup.Write(windows("1.7976931348623157e308 inf 0", "-inf inf", "inf 1.7976931348623157e308"));
  ASSERT_EQ(fSetup.Init(), TOxAnalysisObject::kOK);
  EXPECT_EQ(TP().GetHitAcceptanceDx(), 1.7976931348623157e308);
  EXPECT_TRUE(std::isinf(TP().GetHitAcceptanceMaxDt()));
  // The lower limits that still pass: windows of 0 are not negative, and a time window from 2 to 2
  // has a minimum equal to its maximum, not above it.
  fSetup.Write(windows("0 0 0", "2 2", "0 0"));
  EXPECT_EQ(fSetup.Init(), TOxAnalysisObject::kOK);
}
