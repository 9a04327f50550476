// A layer's decoding (map, pedestals, gains, sums, channels outside the
// module) and its one cluster per event: the 3 x 3 window around the first
// largest calibrated amplitude, as a table of grids and hit patterns with
// hand-computed windows, energies and positions; the debug block table.

#include "ShowerFixture.h"

#include "TOxCVShower.h"
#include "TOxCVShowerBlock.h"
#include "TOxCVShowerCluster.h"

#include "TOxApparatus.h"

#include "TClonesArray.h"

using namespace ShowerTest;

namespace {

// Block (row, column) of every test layer sits at
//   x = 0.5 - 0.25 + row x 0.125,  y = -0.25 - 0.5 + column x 0.25
// (origin plus block centre), all exact in binary.
LayerSpec TestLayer(int ncols, int nrows)
{
  LayerSpec s;
  s.ncols = ncols;
  s.nrows = nrows;
  s.origin[0] = 0.5;
  s.origin[1] = -0.25;
  s.x0 = -0.25;
  s.y0 = -0.5;
  return s;
}

float BlockX(int row)
{
  return 0.25f + row * 0.125f;
}
float BlockY(int col)
{
  return -0.75f + col * 0.25f;
}

struct BlockHit {
  int row, col;
  unsigned adc;
};

class Layer {
public:
  explicit Layer(const LayerSpec& spec) : fSpec(spec)
  {
    fDir.WriteDB("CV.ts.sh", LayerText(spec));
    EXPECT_EQ(fLayer.Init(RunDate()), TOxAnalysisObject::kOK);
  }
  /// Channel = block index = column x rows + row.
  int Decode(const std::vector<BlockHit>& hits, std::vector<Hit> extra = {})
  {
    for (const BlockHit& h : hits)
      extra.push_back({5, fSpec.slot, h.col * fSpec.nrows + h.row, h.adc});
    auto ev = MakeEvent(extra);
    return fLayer.Decode(*ev);
  }
  void Process()
  {
    EXPECT_EQ(fLayer.CoarseProcess(fTracks), 0);
    EXPECT_EQ(fLayer.FineProcess(fTracks), 0);
  }
  TOxCVShower& operator*() { return fLayer; }
  TOxCVShower* operator->() { return &fLayer; }

private:
  LayerSpec fSpec;
  DBDir fDir;
  TOxApparatus fCV{"CV", "Corvane arm"};
  TOxCVShower fLayer{"ts.sh", "shower", &fCV};
  TClonesArray fTracks{"TObject"};
};

struct WindowCase {
  const char* what;
  int ncols, nrows;
  std::vector<BlockHit> hits;
  int rowmax, colmax;      // expected block of the cluster position
  std::vector<float> eblk; // expected window values, rows outer, columns inner
};

std::vector<WindowCase> WindowCases()
{
  return {
    {"centre of 5 x 4",
     5,
     4,
     {{2, 2, 100}, {1, 1, 10}, {3, 3, 5}, {2, 4, 50}},
     2,
     2,
     {10, 0, 0, 0, 100, 0, 0, 0, 5}},
    {"corner row 0 column 0", 5, 4, {{0, 0, 80}, {1, 1, 20}, {0, 2, 7}}, 0, 0, {80, 0, 0, 20}},
    {"far corner", 5, 4, {{3, 4, 30}, {2, 3, 1}, {1, 4, 9}}, 3, 4, {1, 0, 0, 30}},
    {"edge row 0", 5, 4, {{0, 2, 40}, {1, 1, 2}, {1, 3, 3}, {0, 0, 39}}, 0, 2, {0, 40, 0, 2, 0, 3}},
    {"edge column 0", 5, 4, {{2, 0, 40}, {1, 1, 6}, {3, 0, 7}}, 2, 0, {0, 6, 40, 0, 7, 0}},
    {"tie: the lower row wins", 5, 4, {{2, 1, 60}, {1, 3, 60}}, 1, 3, {0, 0, 0, 0, 60, 0, 0, 0, 0}},
    {"tie in a row: the lower column wins",
     5,
     4,
     {{1, 2, 40}, {1, 0, 40}},
     1,
     0,
     {0, 0, 40, 0, 0, 0}},
    {"no hits: row 0, column 0", 5, 4, {}, 0, 0, {0, 0, 0, 0}},
    {"1 x 1 grid", 1, 1, {{0, 0, 12}}, 0, 0, {12}},
    {"1 x 1 grid without hits", 1, 1, {}, 0, 0, {0}},
    {"2 x 2 grid", 2, 2, {{1, 1, 9}, {0, 0, 3}}, 1, 1, {3, 0, 0, 9}},
    {"2 columns x 8 rows", 2, 8, {{5, 1, 70}, {6, 0, 4}, {3, 1, 50}}, 5, 1, {0, 0, 0, 70, 4, 0}},
  };
}

} // namespace

TEST(ShowerClustering, WindowAroundTheFirstLargestBlock)
{
  for (const WindowCase& c : WindowCases()) {
    Layer layer(TestLayer(c.ncols, c.nrows));
    EXPECT_EQ(layer.Decode(c.hits), int(c.hits.size())) << c.what;
    layer.Process();
    ASSERT_EQ(layer->GetNclust(), 1) << c.what;
    const TOxCVShowerCluster* cl = layer->GetClust(0);
    float sum = 0;
    for (float v : c.eblk)
      sum += v;
    EXPECT_EQ(cl->GetE(), sum) << c.what;
    EXPECT_EQ(cl->GetX(), BlockX(c.rowmax)) << c.what;
    EXPECT_EQ(cl->GetY(), BlockY(c.colmax)) << c.what;
    EXPECT_EQ(cl->GetMult(), int(c.eblk.size())) << c.what;
    EXPECT_EQ(layer->GetE(0), sum) << c.what;
    EXPECT_EQ(layer->GetX(0), BlockX(c.rowmax)) << c.what;
    EXPECT_EQ(layer->GetY(0), BlockY(c.colmax)) << c.what;
    EXPECT_EQ(layer->GetMult(0), int(c.eblk.size())) << c.what;
    const int nclblk = std::min(3, c.nrows) * std::min(3, c.ncols);
    EXPECT_EQ(layer->GetNclublk(), nclblk) << c.what;
    for (int k = 0; k < nclblk; ++k)
      EXPECT_EQ(layer->GetEblk(k), k < int(c.eblk.size()) ? c.eblk[k] : 0.f) << c.what << " " << k;
    // the window's blocks, in the same order, are marked taken
    int taken = 0;
    for (int r = 0; r < c.nrows; ++r)
      for (int col = 0; col < c.ncols; ++col)
        taken += layer->GetBlock(r, col)->GetStat();
    EXPECT_EQ(taken, int(c.eblk.size())) << c.what;
    EXPECT_EQ(cl->GetBlocks()[0]->GetRow(), std::max(c.rowmax - 1, 0)) << c.what;
    EXPECT_EQ(cl->GetBlocks()[0]->GetCol(), std::max(c.colmax - 1, 0)) << c.what;
  }
}

// Pedestal 10 everywhere, gains 1 except block (1, 2) with gain 2 and block
// (0, 1) with gain -1; channels beyond the module and other slots are not
// the layer's.
TEST(ShowerDecoding, AmplitudesSumsAndForeignChannels)
{
  LayerSpec spec = TestLayer(3, 3);
  spec.ped.assign(9, 10);
  spec.gain.assign(9, 1);
  spec.gain[2 * 3 + 1] = 2;  // (row 1, column 2)
  spec.gain[1 * 3 + 0] = -1; // (row 0, column 1)
  Layer layer(spec);
  const int n = layer.Decode({{1, 2, 40}, {0, 1, 30}, {2, 2, 4}, {0, 0, 10}},
                             {{5, 2, 9, 999}, {5, 2, 127, 999}, {5, 3, 0, 999}, {6, 2, 0, 999}});
  EXPECT_EQ(n, 4);
  EXPECT_EQ(layer->GetNhits(), 4);
  const int b12 = 7, b01 = 3, b22 = 8, b00 = 0;
  EXPECT_EQ(layer->GetBlockA(b12), 40.f);
  EXPECT_EQ(layer->GetBlockA_p(b12), 30.f);
  EXPECT_EQ(layer->GetBlockA_c(b12), 60.f);
  EXPECT_EQ(layer->GetBlockA_p(b01), 20.f);
  EXPECT_EQ(layer->GetBlockA_c(b01), -20.f);
  EXPECT_EQ(layer->GetBlockA_p(b22), -6.f);
  EXPECT_EQ(layer->GetBlockA_c(b00), 0.f);
  // positive pedestal-subtracted: 30 + 20; positive calibrated: 60
  EXPECT_EQ(layer->GetAsum_p(), 50.f);
  EXPECT_EQ(layer->GetAsum_c(), 60.f);
  EXPECT_EQ(layer->GetBlockA(1), 0.f); // no data: 0, not minus the pedestal

  layer.Process();
  // window rows 0-2, columns 1-2 around (1, 2): negative values count as 0
  EXPECT_EQ(layer->GetE(0), 60.f);
  EXPECT_EQ(layer->GetMult(0), 6);

  // processing twice in one event changes nothing; the next Decode clears
  layer.Process();
  EXPECT_EQ(layer->GetNclust(), 1);
  EXPECT_EQ(layer.Decode({}), 0);
  EXPECT_EQ(layer->GetNclust(), 0);
  EXPECT_EQ(layer->GetE(0), 0.f);
  EXPECT_EQ(layer->GetAsum_c(), 0.f);
  EXPECT_EQ(layer->GetBlock(1, 2)->GetStat(), 0);
}

// A steady event loop reuses its clusters instead of making new ones.
TEST(ShowerClustering, ClustersAreReusedAcrossEvents)
{
  Layer layer(TestLayer(3, 3));
  layer.Decode({{1, 1, 5}});
  layer.Process();
  const TOxCVShowerCluster* first = layer->GetClust(0);
  for (int i = 0; i < 5; ++i) {
    layer.Decode({{i % 3, 2, unsigned(10 + i)}});
    layer.Process();
    EXPECT_EQ(layer->GetClust(0), first);
    EXPECT_EQ(layer->GetE(0), float(10 + i));
  }
}

// Above debug level 3 Decode prints raw and pedestal-subtracted amplitudes,
// three blocks a line, running down the table's rows: 10 blocks make 4
// lines holding blocks (1 5 9), (2 6 10), (3 7), (4 8).
TEST(ShowerDecoding, DebugTablePrintsEveryBlockOnce)
{
  LayerSpec spec = TestLayer(5, 2);
  spec.ped.assign(10, 1);
  Layer layer(spec);
  layer->SetDebug(4);
  std::vector<BlockHit> hits;
  for (int i = 0; i < 10; ++i)
    hits.push_back({i % 2, i / 2, unsigned(10 * (i + 1))});
  testing::internal::CaptureStdout();
  layer.Decode(hits);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string expect = "\nShower Detector CV.ts.sh.:\n";
  for (int k = 0; k < 3; ++k)
    expect += "  Block  ADC  ADC_p  ";
  expect += "\n";
  for (const std::vector<int>& line :
       std::vector<std::vector<int>>{{1, 5, 9}, {2, 6, 10}, {3, 7}, {4, 8}}) {
    for (int block : line) {
      char entry[64];
      std::snprintf(entry, sizeof entry, "  %3d  %5.0f  %5.0f  ", block, 10.0 * block,
                    10.0 * block - 1);
      expect += entry;
    }
    expect += "\n";
  }
  EXPECT_EQ(out, expect);
}
