// The generated run as a whole: segment files and their records, the
// database directory, determinism for a seed, and every noise switch doing
// what it says (each compared with the same run without it).

#include "EventGenerator.h"
#include "EvgenTestRun.h"
#include "FileContents.h"

#include "TFile.h"
#include "TOxDB.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

using namespace Evgen;
namespace fs = std::filesystem;

namespace {

// The date at which both the geometry and the run keys are looked up.
const TDatime kDate(2024, 3, 15, 12, 0, 0);

// Copies a vector branch of the truth tree, one inner vector per entry. A file without the tree
// gives an empty result, which the checks on Nevents() then catch.
template <typename T>
std::vector<std::vector<T>> ReadBranch(const std::string& file, const char* branch)
{
  TFile f(file.c_str());
  TTree* t = f.Get<TTree>("truth");
  std::vector<std::vector<T>> out;
  if (!t)
    return out;
  std::vector<T> buffer; // ours: ROOT leaves the objects it allocates to the caller
  // For a vector branch ROOT wants the address of a pointer to the vector, so v has to live as
  // long as buffer does.
  std::vector<T>* v = &buffer;
  t->SetBranchAddress(branch, &v);
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    t->GetEntry(i);
    out.push_back(*v);
  }
  // The tree outlives buffer and v, since f was declared before them, so it must drop their
  // addresses here.
  t->ResetBranchAddresses();
  return out;
}

// T has to be the branch's own type, because ROOT writes the stored value straight into v.
template <typename T>
std::vector<T> ReadScalar(const std::string& file, const char* branch)
{
  TFile f(file.c_str());
  TTree* t = f.Get<TTree>("truth");
  std::vector<T> out;
  T v{};
  t->SetBranchAddress(branch, &v);
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    t->GetEntry(i);
    out.push_back(v);
  }
  t->ResetBranchAddresses();
  return out;
}

// The truth and raw data of one generated run, as the checks need them.
struct RunView {
  // The outer index is the event. Kind, plane, wire, track and time run in parallel, one element
  // per hit. The crossings hold 12 elements per track, and the references follow the order of
  // geo.GetReferences().
  std::vector<std::vector<int>> kind, plane, wire, track, crHit, crWire, refN, refRaw;
  std::vector<std::vector<double>> time, trkP;
  // The burst value is a plane index, negative in an event without a burst.
  std::vector<int> accidental, burst;
  std::vector<double> ctime;
  EvgenTest::RawRun raw;
  ChamberGeometry geo;

  // The run must be fully generated before this is built. The geometry comes from the run's own DB
  // directory, not from the sample, so plane indices and channels are those the run was written
  // with.
  RunView(const std::string& dir, int run)
  {
    const std::string f = dir + "/truth_" + std::to_string(run) + ".root";
    kind = ReadBranch<int>(f, "mwdc_hit_kind");
    plane = ReadBranch<int>(f, "mwdc_hit_plane");
    wire = ReadBranch<int>(f, "mwdc_hit_wire");
    track = ReadBranch<int>(f, "mwdc_hit_track");
    time = ReadBranch<double>(f, "mwdc_hit_time");
    crHit = ReadBranch<int>(f, "mwdc_cr_hit");
    crWire = ReadBranch<int>(f, "mwdc_cr_wire");
    refN = ReadBranch<int>(f, "mwdc_ref_nhits");
    refRaw = ReadBranch<int>(f, "mwdc_ref_raw");
    trkP = ReadBranch<double>(f, "trk_p");
    accidental = ReadScalar<int>(f, "accidental");
    burst = ReadScalar<int>(f, "mwdc_burst_plane");
    ctime = ReadScalar<double>(f, "ctime");
    raw = EvgenTest::ReadRaw(dir, run);
    EXPECT_TRUE(geo.Read(dir + "/DB", kDate));
  }
  // Counts truth entries. Raw events are indexed by the same number, so both must have the same
  // length before a check runs.
  size_t Nevents() const { return kind.size(); }
  // (plane, wire, time) of the hits of a kind in event i
  std::multiset<std::tuple<int, int, double>> Hits(size_t i, int k) const
  {
    // A multiset keeps identical hits apart and holds them sorted, which the subset test of the
    // inefficiency case needs.
    std::multiset<std::tuple<int, int, double>> s;
    for (size_t h = 0; h < kind[i].size(); ++h)
      if (kind[i][h] == k)
        s.insert({plane[i][h], wire[i][h], time[i][h]});
    return s;
  }
  long Count(int k) const
  {
    long n = 0;
    for (const auto& ev : kind)
      n += std::count(ev.begin(), ev.end(), k);
    return n;
  }
  // words of a plane's channels in the raw event i
  int RawWords(size_t i, int p) const
  {
    // Sums the words over all channels of the plane's modules, whatever kind of hit they came
    // from.
    int n = 0;
    for (const auto& m : geo.GetPlanes()[p].modules)
      for (int ch = m.lo; ch <= m.hi; ++ch)
        n += raw.events[i]->GetNumHits(m.crate, m.slot, ch);
    return n;
  }
};

// One noise switch: set turns it on in a configuration, and check compares that run with one of
// the same seed without it.
struct NoiseCase {
  const char* name;
  std::function<void(GeneratorConfig&)> set;
  std::function<void(const RunView& run, const RunView& base)> check;
};

// gtest names the cases by their switch
void PrintTo(const NoiseCase& c, std::ostream* os)
{
  *os << c.name;
}

// Times are compared exactly, so this holds only while a noise source leaves the random numbers
// behind the track hits unchanged.
void SameTrackHits(const RunView& run, const RunView& base)
{
  for (size_t i = 0; i < run.Nevents(); ++i)
    ASSERT_EQ(run.Hits(i, kTrackHit), base.Hits(i, kTrackHit)) << "event " << i + 1;
}

// The bounds below count on the 60 events of the test body and on the sample's 12 planes and 20
// reference channels.
const NoiseCase kNoiseCases[] = {
  {"random-hits",
   [](GeneratorConfig& c) {
     c.chamberNoise.randomHits = true;
     c.chamberNoise.randomPerPlane = 3;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     // Three per plane make about 60 x 12 x 3 = 2160 hits; the bound of 1440 leaves room for
     // fluctuation.
     EXPECT_GT(run.Count(kRandomHit), 60 * 12 * 2);
     for (size_t i = 0; i < run.Nevents(); ++i)
       for (auto [p, w, t] : run.Hits(i, kRandomHit))
         ASSERT_TRUE(t > -20e-9 && t < 300e-9) << t;
   }},
  {"crosstalk",
   [](GeneratorConfig& c) {
     c.chamberNoise.crosstalk = true;
     c.chamberNoise.crosstalkProb = 0.5;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     // One track gives 60 x 12 = 720 crossings, so a probability of 0.5 leads to roughly 360 hits.
     EXPECT_GT(run.Count(kCrosstalkHit), 200);
     for (size_t i = 0; i < run.Nevents(); ++i)
       for (auto [p, w, t] : run.Hits(i, kCrosstalkHit)) {
         // The truth names no parent, so it is enough that some track hit lies on a neighbouring
         // wire of the same plane, 1 to 5 ns earlier.
         bool parent = false;
         for (auto [tp, tw, tt] : run.Hits(i, kTrackHit))
           parent |= tp == p && std::abs(tw - w) == 1 && t - tt >= 1e-9 && t - tt <= 5e-9;
         ASSERT_TRUE(parent) << "event " << i + 1;
       }
   }},
  {"afterpulses",
   [](GeneratorConfig& c) {
     c.chamberNoise.afterpulses = true;
     c.chamberNoise.afterpulseProb = 0.5;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     EXPECT_GT(run.Count(kAfterpulseHit), 200);
     for (size_t i = 0; i < run.Nevents(); ++i)
       for (auto [p, w, t] : run.Hits(i, kAfterpulseHit)) {
         // An afterpulse stays on its parent's wire and follows 30 to 150 ns later: a track hit at
         // 40 ns allows 70 to 190 ns.
         bool parent = false;
         for (auto [tp, tw, tt] : run.Hits(i, kTrackHit))
           parent |= tp == p && tw == w && t - tt >= 30e-9 && t - tt <= 150e-9;
         ASSERT_TRUE(parent) << "event " << i + 1;
       }
   }},
  {"out-of-window",
   [](GeneratorConfig& c) {
     c.chamberNoise.outOfWindow = true;
     c.chamberNoise.outOfWindowPerPlane = 2;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     EXPECT_GT(run.Count(kOutOfWindowHit), 60 * 12);
     // Hits must clear the window by half a nanosecond, so below -20.5 ns or above 300.5 ns.
     for (size_t i = 0; i < run.Nevents(); ++i)
       for (auto [p, w, t] : run.Hits(i, kOutOfWindowHit))
         ASSERT_TRUE(t < -20e-9 - 0.5e-9 || t > 300e-9 + 0.5e-9) << t;
   }},
  {"inefficient",
   [](GeneratorConfig& c) {
     c.chamberNoise.inefficient = true;
     c.chamberNoise.inefficiency = 0.3;
   },
   [](const RunView& run, const RunView& base) {
     // SameTrackHits cannot be used here, as hits are meant to go missing. A negative crossing
     // entry marks a lost hit.
     long lost = 0, all = 0;
     for (size_t i = 0; i < run.Nevents(); ++i) {
       for (int h : run.crHit[i])
         lost += h < 0;
       all += run.crHit[i].size();
       // What remains must be a subset of the baseline's hits: losing one may neither move nor add
       // another.
       const auto kept = run.Hits(i, kTrackHit), before = base.Hits(i, kTrackHit);
       ASSERT_TRUE(std::includes(before.begin(), before.end(), kept.begin(), kept.end()));
     }
     // With 720 crossings the statistical spread is about 0.017, so 0.06 is some 3.5 standard
     // deviations.
     EXPECT_NEAR(double(lost) / all, 0.3, 0.06);
   }},
  {"dead-plane",
   [](GeneratorConfig& c) {
     c.chamberNoise.deadPlanes = {"v2p"};
     // Random hits are on as well, so the dead plane has to stay silent for noise and not just for
     // the track.
     c.chamberNoise.randomHits = true;
   },
   [](const RunView& run, const RunView&) {
     const int dead = run.geo.FindPlane("v2p");
     for (size_t i = 0; i < run.Nevents(); ++i) {
       ASSERT_EQ(std::count(run.plane[i].begin(), run.plane[i].end(), dead), 0);
       ASSERT_EQ(run.RawWords(i, dead), 0);
       // The partner plane still has words, which shows that the zero above is not due to an empty
       // event.
       ASSERT_GT(run.RawWords(i, run.geo.FindPlane("v2")), 0);
     }
   }},
  {"ref-missing",
   [](GeneratorConfig& c) {
     c.chamberNoise.refMissing = true;
     c.chamberNoise.refMissingProb = 0.3;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     long missing = 0;
     for (size_t i = 0; i < run.Nevents(); ++i)
       for (size_t r = 0; r < run.geo.GetReferences().size(); ++r) {
         const auto& ref = run.geo.GetReferences()[r];
         const int n = run.raw.events[i]->GetNumHits(ref.crate, ref.slot, ref.chan);
         // The truth's hit count must agree with the words decoded from the raw event. With
         // repeats switched off it is 0 or 1.
         ASSERT_EQ(n, run.refN[i][r]);
         ASSERT_LE(n, 1);
         missing += n == 0;
       }
     // 60 events times 20 references give 1200 trials, a spread of about 0.013.
     EXPECT_NEAR(double(missing) / (60 * 20), 0.3, 0.06);
   }},
  {"ref-repeated",
   [](GeneratorConfig& c) {
     c.chamberNoise.refRepeated = true;
     c.chamberNoise.refRepeatedProb = 0.3;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     long repeated = 0;
     for (size_t i = 0; i < run.Nevents(); ++i)
       for (size_t r = 0; r < run.geo.GetReferences().size(); ++r) {
         const auto& ref = run.geo.GetReferences()[r];
         const int n = run.raw.events[i]->GetNumHits(ref.crate, ref.slot, ref.chan);
         // A repeated reference adds one or two words to the true one and never replaces it.
         ASSERT_GE(n, 1);
         ASSERT_LE(n, 3);
         repeated += n > 1;
         // the decoder's choice, the last hit, carries the true reference
         ASSERT_EQ(int(run.raw.events[i]->GetData(ref.crate, ref.slot, ref.chan, n - 1)),
                   run.refRaw[i][r]);
       }
     EXPECT_NEAR(double(repeated) / (60 * 20), 0.3, 0.06);
   }},
  {"hit-limit",
   [](GeneratorConfig& c) {
     c.chamberNoise.hitLimit = true;
     c.chamberNoise.hitLimitProb = 0.3;
   },
   [](const RunView& run, const RunView& base) {
     SameTrackHits(run, base);
     int bursts = 0;
     for (size_t i = 0; i < run.Nevents(); ++i) {
       if (run.burst[i] < 0) {
         // A negative burst plane must go with no burst hits in the truth.
         ASSERT_EQ(run.Hits(i, kBurstHit).size(), 0u);
         continue;
       }
       ++bursts;
       const auto& plane = run.geo.GetPlanes()[run.burst[i]];
       // The burst has to push the plane's total past its own limit: with maxHits 50, at least 51
       // words.
       ASSERT_GT(run.RawWords(i, run.burst[i]), int(plane.maxHits));
       for (auto [p, w, t] : run.Hits(i, kBurstHit))
         ASSERT_TRUE(p == run.burst[i] && t > plane.minTime && t < plane.maxTime);
     }
     // About 18 of the 60 events should have a burst, so more than 5 is a loose bound.
     EXPECT_GT(bursts, 5);
   }},
  {"multi-track",
   [](GeneratorConfig& c) {
     c.multiTrack = true;
     c.multiTrackProb = 0.3;
   },
   [](const RunView& run, const RunView&) {
     int two = 0;
     for (size_t i = 0; i < run.Nevents(); ++i) {
       ASSERT_GE(run.trkP[i].size(), 1u);
       ASSERT_LE(run.trkP[i].size(), 2u);
       const bool second = run.trkP[i].size() == 2;
       two += second;
       // Tracks are numbered from 0, so hits of track 1 must appear exactly when there is a second
       // track.
       ASSERT_EQ(std::count(run.track[i].begin(), run.track[i].end(), 1) > 0, second);
       // Each track crosses all 12 planes: 12 entries for one track, 24 for two.
       ASSERT_EQ(run.crHit[i].size(), 12 * run.trkP[i].size());
     }
     EXPECT_GT(two, 8);
   }},
  {"accidentals",
   [](GeneratorConfig& c) {
     c.accidentals = true;
     c.accidentalFraction = 0.5;
   },
   [](const RunView& run, const RunView&) {
     int acc = 0;
     double spread = 0;
     for (size_t i = 0; i < run.Nevents(); ++i) {
       // Every coincidence time stays within 50 ns of zero, and a true coincidence within 5 ns.
       ASSERT_LE(std::abs(run.ctime[i]), 50e-9);
       if (run.accidental[i]) {
         ++acc;
         spread = std::max(spread, std::abs(run.ctime[i]));
       } else {
         ASSERT_LT(std::abs(run.ctime[i]), 5e-9);
       }
     }
     // Half of 60 events is 30 with a spread of about 3.9, so 12 is roughly three standard
     // deviations.
     EXPECT_NEAR(acc, 30, 12);
     // At least one accidental must lie well outside the 5 ns allowed for true coincidences, or
     // the two would look alike.
     EXPECT_GT(spread, 10e-9);
   }},
};

} // namespace

class NoiseSwitches : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseSwitches, DoWhatTheySay)
{
  EvgenTest::ScratchDir baseDir("base"), runDir(GetParam().name);
  const GeneratorConfig base = EvgenTest::SmallRun(baseDir.Path(), 60);
  GeneratorConfig with = EvgenTest::SmallRun(runDir.Path(), 60);
  // Both configurations share seed and length, so after this the switch and the output directory
  // are their only differences.
  GetParam().set(with);
  ASSERT_TRUE(EvgenTest::Generate(base));
  ASSERT_TRUE(EvgenTest::Generate(with));
  const RunView b(baseDir.Path(), base.run), r(runDir.Path(), with.run);
  // These must be fatal: the checks index truth, raw events and baseline with one event number.
  ASSERT_EQ(r.Nevents(), 60u);
  ASSERT_EQ(r.raw.events.size(), 60u);
  // the baseline has no noise at all
  for (int k = kRandomHit; k <= kBurstHit; ++k)
    ASSERT_EQ(b.Count(k), 0);
  // An entry of -1 is a crossing without a hit, so the baseline must be fully efficient.
  for (size_t i = 0; i < b.Nevents(); ++i)
    ASSERT_EQ(std::count(b.crHit[i].begin(), b.crHit[i].end(), -1), 0);
  GetParam().check(r, b);
}

// Test names may hold only letters, digits and underscores, so "ref-missing" becomes
// "ref_missing".
INSTANTIATE_TEST_SUITE_P(Evgen, NoiseSwitches, ::testing::ValuesIn(kNoiseCases), [](const auto& p) {
  std::string n = p.param.name;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
});

TEST(EventGenerator, SplitsTheRunIntoSegments)
{
  EvgenTest::ScratchDir dir("segments");
  GeneratorConfig c = EvgenTest::SmallRun(dir.Path(), 10);
  c.segmentEvents = 4;
  ASSERT_TRUE(EvgenTest::Generate(c));
  const EvgenTest::RawRun raw = EvgenTest::ReadRaw(dir.Path(), c.run);
  // Ten events at four per segment fill two segments and leave two for the third.
  EXPECT_EQ(raw.segmentEvents, (std::vector<long>{4, 4, 2}));
  EXPECT_EQ(raw.runNumbers, (std::vector<uint32_t>{4711, 4711, 4711}));
  EXPECT_EQ(raw.runDates, (std::vector<uint32_t>(3, c.runDate)));
  ASSERT_EQ(raw.events.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    // Event numbers run on across segments instead of starting again in each.
    EXPECT_EQ(raw.events[i]->GetEvNum(), int(i + 1));
    EXPECT_TRUE(raw.events[i]->IsPhysicsTrigger());
  }
  // The suffix counts from the second segment on, so .2 is the third and last file, and no further
  // one may be opened.
  EXPECT_TRUE(fs::exists(dir.Path() + "/r58213_4711.dat.2"));
  EXPECT_FALSE(fs::exists(dir.Path() + "/r58213_4711.dat.3"));
  EXPECT_EQ(ReadScalar<int>(dir.Path() + "/truth_4711.root", "evnum"),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(EventGenerator, EmptyRunStillHasItsFirstSegment)
{
  EvgenTest::ScratchDir dir("empty");
  ASSERT_TRUE(EvgenTest::Generate(EvgenTest::SmallRun(dir.Path(), 0)));
  const EvgenTest::RawRun raw = EvgenTest::ReadRaw(dir.Path(), 4711);
  // ReadRaw also expects a run-start record in the segment, so the file has to be more than an
  // empty name.
  EXPECT_EQ(raw.segmentEvents, (std::vector<long>{0}));
}

TEST(EventGenerator, SameSeedSameRun)
{
  EvgenTest::ScratchDir a("seedA"), b("seedB"), other("seedC");
  GeneratorConfig ca = EvgenTest::SmallRun(a.Path(), 30), cb = EvgenTest::SmallRun(b.Path(), 30);
  // Thirty events at 20 per segment give files of 20 and 10 events, so the comparison also covers
  // a change of segment.
  ca.segmentEvents = cb.segmentEvents = 20;
  ca.chamberNoise.randomHits = cb.chamberNoise.randomHits = true;
  ca.multiTrack = cb.multiTrack = true;
  // Copied after all settings are made, so that only directory and seed set this run apart.
  GeneratorConfig cc = ca;
  cc.outdir = other.Path();
  cc.seed = 8;
  ASSERT_TRUE(EvgenTest::Generate(ca));
  ASSERT_TRUE(EvgenTest::Generate(cb));
  ASSERT_TRUE(EvgenTest::Generate(cc));
  for (int seg = 0; seg < 2; ++seg) {
    const std::string fa = EventGenerator::SegmentName(a.Path(), 4711, seg);
    EXPECT_EQ(FileText(fa), FileText(EventGenerator::SegmentName(b.Path(), 4711, seg)));
    EXPECT_NE(FileText(fa), FileText(EventGenerator::SegmentName(other.Path(), 4711, seg)));
  }
  for (const char* db : {"db_run.dat", "db_CV.mwdc.dat", "db_CV.optics.dat", "db_CV.dat"})
    EXPECT_EQ(FileText(a.Path() + "/DB/" + db), FileText(b.Path() + "/DB/" + db));
  // The truth is compared by content, because ROOT files carry creation times and identifiers that
  // differ even for equal data.
  EXPECT_EQ(ReadBranch<double>(a.Path() + "/truth_4711.root", "mwdc_hit_time"),
            ReadBranch<double>(b.Path() + "/truth_4711.root", "mwdc_hit_time"));
}

namespace {
double RunKey(const std::string& dir, const char* key)
{
  FILE* f = std::fopen((dir + "/DB/db_run.dat").c_str(), "r");
  EXPECT_TRUE(f);
  // This start value is one that no check expects, so a file that cannot be opened also fails the
  // comparison.
  Double_t v = -999;
  if (f) {
    OxDB::LoadDBvalue(f, kDate, key, v);
    std::fclose(f);
  }
  return v;
}
} // namespace

TEST(EventGenerator, WritesTheDatabaseOfItsRun)
{
  EvgenTest::ScratchDir pi0("dbpi0"), elastic("dbelastic");
  ASSERT_TRUE(EvgenTest::Generate(EvgenTest::SmallRun(pi0.Path(), 5)));
  GeneratorConfig ce = EvgenTest::SmallRun(elastic.Path(), 5);
  ce.reaction.type = EReaction::kElastic;
  ASSERT_TRUE(EvgenTest::Generate(ce));
  const std::string sample = CORVANE_SAMPLE_DB;
  // These files must be byte-for-byte copies of the sample; what depends on the reaction is looked
  // up in db_run.dat.
  for (const char* db : {"db_CV.mwdc.dat", "db_CV.optics.dat", "db_CV.dat"})
    EXPECT_EQ(FileText(pi0.Path() + "/DB/" + db), FileText(sample + "/" + db));
  EXPECT_DOUBLE_EQ(RunKey(pi0.Path(), "CV.theta"), -41.4);
  EXPECT_DOUBLE_EQ(RunKey(pi0.Path(), "CV.pcentral"), 0.52);
  EXPECT_DOUBLE_EQ(RunKey(pi0.Path(), "CV.off_x"), 0.001);
  // elastic at 20 deg: E' = 1.10976 GeV, the proton along q: |q| = 0.40893 GeV at -68.154 deg
  EXPECT_NEAR(RunKey(elastic.Path(), "L.pcentral"), 1.10976, 1e-5);
  EXPECT_NEAR(RunKey(elastic.Path(), "CV.pcentral"), 0.40893, 1e-5);
  EXPECT_NEAR(RunKey(elastic.Path(), "CV.theta"), -68.154, 1e-3);
  // The current scales with the momentum, from 412.5 at 0.52 GeV to about 324.4 at 0.40893 GeV.
  EXPECT_NEAR(RunKey(elastic.Path(), "CV.current"),
              412.5 * RunKey(elastic.Path(), "CV.pcentral") / 0.52, 1e-6);
  EXPECT_DOUBLE_EQ(RunKey(elastic.Path(), "CV.off_y"), -0.0005);
  // every event of the elastic run conserves W = M
  for (double w : ReadScalar<double>(elastic.Path() + "/truth_4711.root", "W"))
    EXPECT_NEAR(w, 0.938272, 1e-9);
}

// Each configuration has a single bad setting, and Init has to refuse it before Run is ever
// called.
TEST(EventGenerator, RefusesBadSetUps)
{
  EvgenTest::ScratchDir dir("bad");
  GeneratorConfig noDB = EvgenTest::SmallRun(dir.Path());
  noDB.sourceDB = dir.Path() + "/no_such_db";
  EXPECT_FALSE(EventGenerator(noDB).Init());
  GeneratorConfig dead = EvgenTest::SmallRun(dir.Path());
  dead.chamberNoise.deadPlanes = {"y7"};
  EXPECT_FALSE(EventGenerator(dead).Init());
  GeneratorConfig segment = EvgenTest::SmallRun(dir.Path());
  segment.segmentEvents = 0;
  EXPECT_FALSE(EventGenerator(segment).Init());
}
