// The total shower: construction of its layers, pairing of shower and
// preshower clusters at the window edges (binary-exact positions), the
// energy rule for a good pair, the 16-pair limit, LoadMCHitAt, and the
// errors of construction.

#include "ShowerFixture.h"

#include "TOxCVShower.h"
#include "TOxCVShowerCluster.h"
#include "TOxCVTotalShower.h"

#include "CaptureMessages.h"

#include "TOxApparatus.h"

#include "TClonesArray.h"

using namespace ShowerTest;

namespace {

// Fixture calibration (tests/data/scint/shower): shower block index i =
// column x 4 + row has pedestal 100 + i and gain 1, 0.5 or 2 for i in 0-3,
// 4-7, 8-11, channel 11 - i; preshower block i (run date after 2024) has
// pedestal 10 (i + 1) and gain 0.5 (i < 4) or 0.25, channel i.
Hit ShowerHit(int row, int col, int energy)
{
  // Inverts the calibration so that the decoded energy comes back exactly. Row 2, column 1 and
  // energy 40 give i = 6, gain 0.5 and channel 5, and the raw value is 106 + 40 / 0.5 = 186, which
  // calibrates to (186 - 106) x 0.5 = 40.
  const int i = col * 4 + row;
  const double gain = i < 4 ? 1 : i < 8 ? 0.5 : 2;
  return {5, 2, 11 - i, unsigned(100 + i + energy / gain)};
}

// The same inversion for the preshower, where the channel runs with the block index. Row 1, column
// 0 and energy 12 give i = 1 and raw 20 + 12 / 0.5 = 44.
Hit PreshowerHit(int row, int col, int energy)
{
  const int i = col * 4 + row;
  const double gain = i < 4 ? 0.5 : 0.25;
  return {5, 1, i, unsigned(10 * (i + 1) + energy / gain)};
}

// Puts the calorimeter in an apparatus and lays out its three database files. Init is left to each
// test, so a test can replace a file or look at the detector before the database is read.
class TotalShower : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (const char* f : {"db_CV.ts.dat", "db_CV.ts.sh.dat", "db_CV.ts.ps.dat"})
      fDir.CopyFixture(f);
    ASSERT_EQ(fCV->AddDetector(fShower), 0);
  }
  // Deleting the apparatus also deletes the detector it owns, so fShower must not be deleted here
  // as well.
  void TearDown() override { delete fCV; }
  // Takes one event through the steps in the order the detector needs: decoding, coarse, then fine
  // processing. It does not call Clear, so a second call also shows whether results of the event
  // before linger.
  void Event(const std::vector<Hit>& hits)
  {
    auto ev = MakeEvent(hits);
    fShower->Decode(*ev);
    EXPECT_EQ(fShower->CoarseProcess(fTracks), 0);
    EXPECT_EQ(fShower->FineProcess(fTracks), 0);
  }
  DBDir fDir;
  TOxApparatus* fCV = new TOxApparatus("CV", "Corvane arm"); // owns fShower
  TOxCVTotalShower* fShower = new TOxCVTotalShower("ts", "Corvane calorimeter");
  TClonesArray fTracks{"TObject"};
};

// Block centres: shower x 0.25 + row x 0.125, y -0.75 + column x 0.25;
// preshower x the same, y -0.25 + column x 0.25.  Windows 0.25 and 0.5.
struct PairCase {
  const char* what;
  int shRow, shCol, psRow, psCol;
  bool pairs;
};

// The edge itself is outside: a distance equal to the window makes no pair. In each edge case the
// other coordinate is well inside its window, so only the named one can refuse the pair. For the
// second case shower x is 0.25 + 2 x 0.125 = 0.5 against 0.25, while dy is only 0.25.
const PairCase kPairCases[] = {
  {"inside both windows", 2, 1, 1, 0, true},
  {"dx exactly the window (0.5 - 0.25)", 2, 1, 0, 0, false},
  {"dx exactly the window (0.625 - 0.375)", 3, 1, 1, 0, false},
  {"dy exactly the window (-0.75 against -0.25)", 0, 0, 0, 0, false},
  {"dy exactly the window (-0.5 against 0)", 1, 1, 1, 1, false},
  {"same x, dy 0.25", 1, 1, 1, 0, true},
  {"far corner, dx 0.125, dy 0.25", 3, 2, 2, 1, true},
};

} // namespace

// All cases run on one detector, so the second one, which has no pair, also checks that the pair
// of the first is gone from slot 0.
TEST_F(TotalShower, PairsWithinTheWindowsOnly)
{
  ASSERT_EQ(fShower->Init(RunDate()), TOxAnalysisObject::kOK);
  for (const PairCase& c : kPairCases) {
    Event({ShowerHit(c.shRow, c.shCol, 40), PreshowerHit(c.psRow, c.psCol, 12)});
    const TOxCVShower* sh = fShower->GetShower();
    const TOxCVShower* ps = fShower->GetPreShower();
    // Exact comparison of floats is sound here, because the positions are multiples of 0.125. The
    // asserts make sure the geometry is the one the case table assumes before any pairing is
    // judged.
    ASSERT_EQ(sh->GetX(0), 0.25f + c.shRow * 0.125f) << c.what;
    ASSERT_EQ(ps->GetY(0), -0.25f + c.psCol * 0.25f) << c.what;
    EXPECT_EQ(sh->GetE(0), 40.f) << c.what;
    EXPECT_EQ(ps->GetE(0), 12.f) << c.what;
    ASSERT_EQ(fShower->GetNclust(), c.pairs ? 1 : 0) << c.what;
    // Slots from here on hold no pair and must show the empty values: energy 0, ID 0 and a big
    // position.
    const int first = c.pairs ? 1 : 0;
    if (c.pairs) {
      EXPECT_EQ(fShower->GetE(0), 52.f) << c.what;
      // The pair takes its position from the shower cluster alone, not from a mean of both. In the
      // first case x is 0.5, although the preshower cluster is at 0.375.
      EXPECT_EQ(fShower->GetX(0), sh->GetX(0)) << c.what;
      EXPECT_EQ(fShower->GetY(0), sh->GetY(0)) << c.what;
      EXPECT_EQ(fShower->GetID(0), 1) << c.what;
    }
    for (int i = first; i < TOxCVTotalShower::kMaxNClust; ++i) {
      EXPECT_EQ(fShower->GetE(i), 0.f) << c.what;
      EXPECT_TRUE(TOxAnalysisObject::IsBig(fShower->GetX(i))) << c.what;
      EXPECT_TRUE(TOxAnalysisObject::IsBig(fShower->GetY(i))) << c.what;
      EXPECT_EQ(fShower->GetID(i), 0) << c.what;
    }
  }
}

// Each layer still makes its cluster of energy 0 at block (0, 0), but a
// good coincidence needs energy in both.
TEST_F(TotalShower, NoCalorimeterHitsMakeNoPair)
{
  // With windows of 10 the geometry cannot refuse a pair, so only the energy rule is left to do
  // so. The file has to be written before Init reads it.
  fDir.WriteDB("CV.ts", "# windows wide enough for any two clusters\n#\n10 10\n");
  ASSERT_EQ(fShower->Init(RunDate()), TOxAnalysisObject::kOK);
  Event({});
  EXPECT_EQ(fShower->GetShower()->GetNclust(), 1);
  EXPECT_EQ(fShower->GetShower()->GetE(0), 0.f);
  EXPECT_EQ(fShower->GetShower()->GetX(0), 0.25f);
  EXPECT_EQ(fShower->GetNclust(), 0);
  Event({PreshowerHit(1, 1, 12)});
  EXPECT_EQ(fShower->GetNclust(), 0);
  Event({ShowerHit(1, 1, 40)});
  EXPECT_EQ(fShower->GetNclust(), 0);
  // Here dx is 0.625 - 0.375 = 0.25, which the fixture's own window would refuse. The pair shows
  // that the wide windows are in use, and so that the zeros above come from the energy rule.
  Event({ShowerHit(1, 1, 40), PreshowerHit(3, 0, 12)});
  EXPECT_EQ(fShower->GetNclust(), 1);
}

// Shower clusters outer, preshower clusters inner: 5 x 4 candidates, the
// first 16 stored.
TEST(TotalShowerLimit, AtMostSixteenPairs)
{
  DBDir dir;
  dir.WriteDB("CV.ts", "#\n#\n10 10\n");
  LayerSpec sh, ps;
  sh.maxNClust = 5;
  ps.maxNClust = 4;
  // Both hits below use channel 4, so the slot alone tells the layers apart.
  ps.slot = 1;
  dir.WriteDB("CV.ts.sh", LayerText(sh));
  dir.WriteDB("CV.ts.ps", LayerText(ps));
  TOxApparatus cv("CV", "Corvane arm");
  TOxCVTotalShower ts("ts", "calorimeter", &cv);
  ASSERT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kOK);
  auto ev = MakeEvent({{5, 2, 4, 1000}, {5, 1, 4, 2}}); // centre blocks: E 1000 and 2
  ts.Decode(*ev);
  // Clusters are added after Decode and before CoarseProcess, which keeps them and appends the one
  // it finds. Four added clusters therefore leave one free place of the five, and three leave one
  // of the four.
  for (int i = 0; i < 4; ++i) {
    auto* c = new TOxCVShowerCluster(9);
    c->SetE(100 * (i + 1));
    ASSERT_TRUE(ts.GetShower()->AddCluster(c));
  }
  for (int j = 0; j < 3; ++j) {
    auto* c = new TOxCVShowerCluster(9);
    c->SetE(10 * (j + 1));
    ASSERT_TRUE(ts.GetPreShower()->AddCluster(c));
  }
  TClonesArray tracks("TObject");
  ASSERT_EQ(ts.CoarseProcess(tracks), 0);
  ASSERT_EQ(ts.GetShower()->GetNclust(), 5);
  ASSERT_EQ(ts.GetPreShower()->GetNclust(), 4);
  ASSERT_EQ(ts.GetNclust(), 16);
  // Energies in list order, the cluster found from the hit last. Pair k joins shower k / 4 with
  // preshower k % 4, so k = 7 gives 200 + 2 = 202. The sixteen places are used up by the first
  // four shower clusters, and the one of energy 1000 gets into no pair.
  const float shE[5] = {100, 200, 300, 400, 1000}, psE[4] = {10, 20, 30, 2};
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(ts.GetE(k), shE[k / 4] + psE[k % 4]) << k;
    EXPECT_EQ(ts.GetID(k), 1) << k;
  }
  // An index outside the sixteen slots yields the big value for an energy and 0 for an ID.
  EXPECT_TRUE(TOxAnalysisObject::IsBig(ts.GetE(16)));
  EXPECT_EQ(ts.GetID(-1), 0);
}

// The whole energy goes to the pair and to each layer, so the pair holds 750 and not the sum 1500.
// No pairing is run, which is why the ID stays 0 although one cluster is counted.
TEST_F(TotalShower, LoadMCHitAtFillsThePairAndBothLayers)
{
  ASSERT_EQ(fShower->Init(RunDate()), TOxAnalysisObject::kOK);
  fShower->LoadMCHitAt(0.125, -0.375, 750);
  EXPECT_EQ(fShower->GetNclust(), 1);
  EXPECT_EQ(fShower->GetE(0), 750.f);
  EXPECT_EQ(fShower->GetX(0), 0.125f);
  EXPECT_EQ(fShower->GetY(0), -0.375f);
  EXPECT_EQ(fShower->GetID(0), 0);
  for (const TOxCVShower* layer : {fShower->GetShower(), fShower->GetPreShower()}) {
    EXPECT_EQ(layer->GetNclust(), 1);
    EXPECT_EQ(layer->GetE(0), 750.f);
    EXPECT_EQ(layer->GetX(0), 0.125f);
    EXPECT_EQ(layer->GetMult(0), 0);
  }
}

// The layers are built with the detector, before it joins the apparatus in SetUp, yet they must
// report that apparatus too. Their names and titles are derived from those of the detector.
TEST_F(TotalShower, LayersFollowTheApparatusAndTheirNames)
{
  EXPECT_STREQ(fShower->GetShower()->GetName(), "ts.sh");
  EXPECT_STREQ(fShower->GetPreShower()->GetName(), "ts.ps");
  EXPECT_STREQ(fShower->GetShower()->GetTitle(), "Corvane calorimeter shower subdetector");
  EXPECT_STREQ(fShower->GetPreShower()->GetTitle(), "Corvane calorimeter preshower subdetector");
  EXPECT_EQ(fShower->GetShower()->GetApparatus(), fCV);
  EXPECT_EQ(fShower->GetPreShower()->GetApparatus(), fCV);
  EXPECT_TRUE(fShower->IsPid());
  EXPECT_FALSE(fShower->IsTracking());
  ASSERT_EQ(fShower->Init(RunDate()), TOxAnalysisObject::kOK);
  // the framework clears every detector before each event: names stay
  fCV->Clear();
  EXPECT_STREQ(fShower->GetName(), "ts");
  EXPECT_STREQ(fShower->GetShower()->GetName(), "ts.sh");
}

TEST(TotalShowerSetup, NamedLayersAndConstructionErrors)
{
  DBDir dir;
  TOxApparatus cv("CV", "Corvane arm");
  {
    // Layer names given explicitly are used as they stand, without "cal." in front, so the layers
    // read db_CV.sh.dat and db_CV.ps.dat. An empty title is replaced by the default one.
    TOxCVTotalShower ts("cal", "sh", "ps", "", &cv);
    EXPECT_STREQ(ts.GetTitle(), "Total shower counter");
    EXPECT_STREQ(ts.GetShower()->GetName(), "sh");
    EXPECT_STREQ(ts.GetPreShower()->GetTitle(), "Total shower counter preshower subdetector");
    dir.Write("db_CV.sh.dat", FileText(FixturePath("db_CV.ts.sh.dat")));
    dir.Write("db_CV.ps.dat", FileText(FixturePath("db_CV.ts.ps.dat")));
    dir.Write("db_CV.cal.dat", FileText(FixturePath("db_CV.ts.dat")));
    EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kOK);
    EXPECT_STREQ(ts.GetShower()->GetPrefix(), "CV.sh.");
  }
  struct Case {
    const char* sh;
    const char* ps;
    const char* which;
    bool hasShower;
  };
  // An empty and a null name are refused alike. In the last case the shower's name is valid, but
  // no shower layer may remain when the preshower's is not.
  for (const Case& c : {Case{"", "ps", "shower", false}, Case{nullptr, "ps", "shower", false},
                        Case{"sh", "", "preshower", false}}) {
    CaptureMessages messages;
    TOxCVTotalShower ts("cal", c.sh, c.ps, "calorimeter", &cv);
    EXPECT_TRUE(ts.IsZombie());
    ASSERT_EQ(messages.OfLevel(kError).size(), 1u);
    EXPECT_EQ(messages.OfLevel(kError)[0].text,
              std::string("Must construct ") + c.which +
                " detector with valid name! Object construction failed.");
    EXPECT_NE(messages.OfLevel(kError)[0].location.find("Setup()"), std::string::npos);
    EXPECT_EQ(ts.GetShower(), nullptr);
    // A failed object can still be called: each step returns its error code instead of using the
    // absent layers.
    EXPECT_EQ(ts.Init(RunDate()), TOxAnalysisObject::kInitError);
    auto ev = MakeEvent({});
    EXPECT_EQ(ts.Decode(*ev), -1);
    TClonesArray tracks("TObject");
    EXPECT_EQ(ts.CoarseProcess(tracks), -1);
    EXPECT_EQ(ts.FineProcess(tracks), -1);
  }
}
