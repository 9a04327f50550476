// Chamber hits: the sample database as the generator reads it, the inverse
// of the linear drift converter, and raw TDC values that decode back, with
// the chamber's formula time = reftime + offset - (raw + 0.5) x resolution,
// to the generated drift times.

#include "ChamberGeometry.h"
#include "ChamberHits.h"
#include "DatabaseFile.h"
#include "EvgenTestRun.h"

#include "TFile.h"
#include "TOxDB.h"
#include "TOxDetMap.h"
#include "TOxString.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

using namespace Evgen;

namespace {
const TDatime kDate(2024, 3, 15, 12, 0, 0);
}

TEST(ChamberGeometry, ReadsTheSampleChamber)
{
  ChamberGeometry geo;
  ASSERT_TRUE(geo.Read(CORVANE_SAMPLE_DB, kDate));
  const auto& planes = geo.GetPlanes();
  ASSERT_EQ(planes.size(), 12u);
  EXPECT_EQ(planes[0].name, "u1");
  EXPECT_EQ(planes[1].name, "u1p");
  EXPECT_EQ(planes[1].type, 0);
  EXPECT_EQ(planes[4].type, 2);
  EXPECT_NEAR(planes[0].angle, -M_PI / 3, 1e-12);
  EXPECT_NEAR(planes[2].angle, M_PI / 3, 1e-12);
  // shared keys found under the chamber prefix, converted to SI
  EXPECT_DOUBLE_EQ(planes[3].spacing, 0.005);
  EXPECT_DOUBLE_EQ(planes[3].driftVelocity, 5e4);
  EXPECT_DOUBLE_EQ(planes[3].resolution, 2e-4);
  EXPECT_NEAR(planes[3].minTime, -20e-9, 1e-18);
  EXPECT_NEAR(planes[3].maxTime, 300e-9, 1e-18);
  EXPECT_EQ(planes[3].maxHits, 50u);
  // partners sit half a wire spacing over
  EXPECT_NEAR(planes[1].WirePos(0) - planes[0].WirePos(0), 0.0025, 1e-12);
  // one reference channel per slot used: slots 1-10 of crates 3 and 4
  EXPECT_EQ(geo.GetReferences().size(), 20u);
  // v1's reversed cable: "3 4 79 64 48 95"
  const TdcModule* m = planes[2].ModuleOf(48);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->reversed);
  EXPECT_EQ(m->ChannelOf(48), 79);
  EXPECT_EQ(m->ChannelOf(63), 64);
  // crate 4 slot 6 is overridden as a 1875 (100 ps) with its reference in 63
  const TdcModule* fast = planes[9].ModuleOf(16);
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->slot, 6);
  EXPECT_EQ(fast->model, 1875);
  EXPECT_NEAR(fast->resolution, 100e-12, 1e-24);
  EXPECT_EQ(geo.GetReferences()[fast->refIndex].chan, 63);
}

TEST(ChamberGeometry, RejectsAReferenceThatIsAlsoAWire)
{
  EvgenTest::ScratchDir dir("refclash");
  std::ofstream(dir.Path() + "/db_CV.mwdc.dat")
    << "CV.mwdc.planeconfig = x\nCV.mwdc.cratemap = 3 1 1 1877 500 96\n"
       "CV.mwdc.x.position = 0 0 0\nCV.mwdc.x.size = 1 1 0\nCV.mwdc.x.nwires = 4\n"
       "CV.mwdc.x.wire.pos = 0\nCV.mwdc.x.wire.spacing = 0.005\nCV.mwdc.x.ttd.converter = LinearTTD\n"
       "CV.mwdc.x.ttd.param = 5e4\nCV.mwdc.x.xp.res = 2e-4\nCV.mwdc.x.tdc.offsets = 1 2 3 4\n"
       "CV.mwdc.x.detmap = 3 1 0 3 0 2\n";
  ChamberGeometry geo;
  EXPECT_FALSE(geo.Read(dir.Path(), kDate));
}

TEST(ChamberHits, DriftTimeInvertsTheLinearConverter)
{
  WirePlaneGeometry plane;
  plane.driftVelocity = 50e3; // m/s
  // the converter: d = t v, times sqrt(1 + s^2) from slope 0.01 on
  struct Case {
    double dist, slope, time;
  };
  const Case cases[] = {{5e-3, 0.005, 100e-9},
                        {5e-3, 1.0, 100e-9 / std::sqrt(2.0)},
                        {0, 0.3, 0},
                        {2.5e-3, -0.5, 50e-9 / std::sqrt(1.25)}};
  for (const auto& c : cases)
    EXPECT_NEAR(ChamberHits::DriftTime(plane, c.dist, c.slope), c.time, 1e-18) << c.slope;
}

namespace {

// What the test knows of the sample's read-out, independently of the
// generator: plane names, TDC offsets and detector maps from the file,
// resolution and reference channel of each slot from its design.
struct SampleReadout {
  std::vector<std::string> planes;
  std::vector<std::vector<Float_t>> offsets; // ns
  std::vector<std::unique_ptr<TOxDetMap>> maps;

  SampleReadout()
  {
    FILE* f = std::fopen((std::string(CORVANE_SAMPLE_DB) + "/db_CV.mwdc.dat").c_str(), "r");
    EXPECT_TRUE(f);
    std::string config;
    const DBRequest req[] = {{"planeconfig", &config, kString}, {nullptr, nullptr}};
    EXPECT_EQ(OxDB::LoadDB(f, kDate, req, "CV.mwdc."), 0);
    planes = vsplit(config);
    offsets.resize(planes.size());
    for (size_t i = 0; i < planes.size(); ++i) {
      std::vector<Int_t> rows;
      const DBRequest r[] = {
        {"tdc.offsets", &offsets[i], kFloatV}, {"detmap", &rows, kIntV}, {nullptr, nullptr}};
      EXPECT_EQ(OxDB::LoadDB(f, kDate, r, ("CV.mwdc." + planes[i] + ".").c_str()), 0);
      maps.push_back(std::make_unique<TOxDetMap>());
      EXPECT_GT(maps[i]->FillDetMap(rows, TOxDetMap::kFillTreeSearch, "test"), 0);
    }
    std::fclose(f);
  }
  static double Resolution(int crate, int slot)
  {
    return crate == 4 && slot == 6 ? 100e-12 : 500e-12;
  }
  static int RefChan(int crate, int slot) { return crate == 4 && slot == 6 ? 63 : 95; }
  // the wire a decoder finds for a channel, -1 when no module holds it
  int WireOf(int plane, int crate, int slot, int chan) const
  {
    const TOxDetMap::Module* m = maps[plane]->Find(crate, slot, chan);
    if (!m)
      return -1;
    return m->IsReversed() ? int(m->first + (m->hi - chan)) : int(m->first + (chan - m->lo));
  }
};

} // namespace

TEST(ChamberHits, RawValuesDecodeBackToTheGeneratedTimes)
{
  EvgenTest::ScratchDir dir("decode");
  GeneratorConfig c = EvgenTest::SmallRun(dir.Path(), 80);
  c.chamberNoise.randomHits = c.chamberNoise.crosstalk = c.chamberNoise.afterpulses = true;
  c.chamberNoise.outOfWindow = c.chamberNoise.refRepeated = true;
  c.chamberNoise.refRepeatedProb = 0.2;
  ASSERT_TRUE(EvgenTest::Generate(c));
  const EvgenTest::RawRun raw = EvgenTest::ReadRaw(dir.Path(), c.run);
  ASSERT_EQ(raw.events.size(), 80u);
  const SampleReadout sample;

  TFile file((dir.Path() + "/truth_4711.root").c_str());
  TTree* t = file.Get<TTree>("truth");
  ASSERT_TRUE(t);
  // the test owns the branch objects (ROOT would leave those it allocates to us)
  std::vector<int> planes, wires, crates, slots, chans, raws;
  std::vector<double> times;
  std::vector<int>*plane = &planes, *wire = &wires, *crate = &crates, *slot = &slots,
  *chan = &chans, *rawv = &raws;
  std::vector<double>* time = &times;
  t->SetBranchAddress("mwdc_hit_plane", &plane);
  t->SetBranchAddress("mwdc_hit_wire", &wire);
  t->SetBranchAddress("mwdc_hit_crate", &crate);
  t->SetBranchAddress("mwdc_hit_slot", &slot);
  t->SetBranchAddress("mwdc_hit_chan", &chan);
  t->SetBranchAddress("mwdc_hit_raw", &rawv);
  t->SetBranchAddress("mwdc_hit_time", &time);
  ASSERT_EQ(t->GetEntries(), 80);
  long checked = 0;
  for (Long64_t i = 0; i < 80; ++i) {
    t->GetEntry(i);
    const TOxEvData& ev = *raw.events[i];
    EXPECT_EQ(ev.GetEvNum(), i + 1);
    std::map<std::tuple<int, int, int>, int> expected; // words per channel
    for (size_t h = 0; h < plane->size(); ++h) {
      if ((*rawv)[h] < 0)
        continue;
      const int cr = (*crate)[h], sl = (*slot)[h], ch = (*chan)[h], p = (*plane)[h];
      ++expected[{cr, sl, ch}];
      ASSERT_EQ(sample.WireOf(p, cr, sl, ch), (*wire)[h]);
      // the decoder takes the reference channel's last hit
      const int ref = SampleReadout::RefChan(cr, sl);
      const int nref = ev.GetNumHits(cr, sl, ref);
      ASSERT_GE(nref, 1);
      const double res = SampleReadout::Resolution(cr, sl);
      const double reftime = res * ev.GetData(cr, sl, ref, nref - 1);
      bool found = false;
      for (int k = 0; k < ev.GetNumHits(cr, sl, ch); ++k)
        found |= int(ev.GetData(cr, sl, ch, k)) == (*rawv)[h];
      ASSERT_TRUE(found) << "event " << i + 1 << " hit " << h;
      const double decoded =
        reftime + sample.offsets[p][(*wire)[h]] * 1e-9 - ((*rawv)[h] + 0.5) * res;
      ASSERT_LE(std::abs(decoded - (*time)[h]), 0.5 * res + 1e-15)
        << "event " << i + 1 << " hit " << h;
      ++checked;
    }
    // nothing in the data but these hits and the reference channels
    for (const auto& [key, n] : expected)
      EXPECT_EQ(ev.GetNumHits(std::get<0>(key), std::get<1>(key), std::get<2>(key)), n);
  }
  EXPECT_GT(checked, 80 * 12);
}

TEST(ChamberHits, CrossingWireIsTheNearestWire)
{
  ChamberGeometry geo;
  ASSERT_TRUE(geo.Read(CORVANE_SAMPLE_DB, kDate));
  ChamberHits hits(geo, ChamberNoise(), ChamberTiming(), 1);
  TrackAtDetector track;
  track.x = 0.0123;
  track.y = -0.0456;
  track.theta = 0.02;
  track.phi = -0.01;
  hits.StartEvent();
  hits.AddTrack(0, track);
  ASSERT_EQ(hits.GetHits().size(), geo.GetPlanes().size());
  for (const auto& h : hits.GetHits()) {
    const WirePlaneGeometry& p = geo.GetPlanes()[h.plane];
    const double x = track.x + track.theta * p.Z(), y = track.y + track.phi * p.Z();
    const double pos = x * std::cos(p.angle) + y * std::sin(p.angle);
    EXPECT_LE(std::abs(pos - p.WirePos(h.wire)), 0.5 * p.spacing + 1e-12) << p.name;
    // the drift time of a hit is below that of the half cell, smearing aside
    EXPECT_LT(h.time, (0.5 * p.spacing + 5 * p.resolution) / p.driftVelocity) << p.name;
    EXPECT_EQ(h.kind, kTrackHit);
  }
}
