// Block and cluster records of the calorimeter, and the layer's own
// cluster list (AddCluster, RemoveCluster and their limits).

#include "ShowerFixture.h"

#include "TOxCVShower.h"
#include "TOxCVShowerBlock.h"
#include "TOxCVShowerCluster.h"

#include "TOxApparatus.h"

#include "TClonesArray.h"

using namespace ShowerTest;

// Assigning from a pointer copies position, calibration, energy and indices but leaves the
// target's status, here 1, alone. A null pointer changes nothing.
TEST(ShowerBlock, AssignmentFromAPointerKeepsTheStatus)
{
  TOxCVShowerBlock a(0.5, -0.25, 100, 0.5, 2, 3), b;
  a.SetE(7);
  b.SetStat(1);
  b = &a;
  EXPECT_EQ(b.GetX(), 0.5f);
  EXPECT_EQ(b.GetY(), -0.25f);
  EXPECT_EQ(b.GetPed(), 100.f);
  EXPECT_EQ(b.GetGain(), 0.5f);
  EXPECT_EQ(b.GetE(), 7.f);
  EXPECT_EQ(b.GetRow(), 2);
  EXPECT_EQ(b.GetCol(), 3);
  EXPECT_EQ(b.GetStat(), 1);
  b = static_cast<const TOxCVShowerBlock*>(nullptr);
  EXPECT_EQ(b.GetX(), 0.5f);
  b.ClearEvent();
  EXPECT_EQ(b.GetE(), 0.f);
  EXPECT_EQ(b.GetStat(), 0);
  EXPECT_EQ(TOxCVShowerBlock::kBig, 1e15);
}

// A default cluster has big values and no room for blocks, while one made with a size starts at 0
// and can be filled.
TEST(ShowerCluster, ConstructorsSetTheirDefaults)
{
  TOxCVShowerCluster none;
  EXPECT_EQ(none.GetX(), TOxCVShowerCluster::kBig);
  EXPECT_EQ(none.GetE(), 1e15f);
  EXPECT_EQ(none.GetMult(), 0);
  EXPECT_EQ(none.GetBlocks(), nullptr);
  TOxCVShowerBlock block(0.25, 0.5, 0, 1, 0, 0);
  // A refused block must keep status 0, since status 1 marks a block that a cluster has taken, as
  // the last check shows.
  EXPECT_FALSE(none.AddBlock(&block)); // no room at all
  EXPECT_EQ(block.GetStat(), 0);

  TOxCVShowerCluster empty(4);
  EXPECT_EQ(empty.GetX(), 0.f);
  EXPECT_EQ(empty.GetE(), 0.f);
  EXPECT_EQ(empty.GetNMaxBlocks(), 4);
  EXPECT_EQ(empty.GetSize(), 0);

  block.SetE(3);
  // Constructing with a block acts like adding it: the cluster takes its position and energy,
  // stores the pointer itself and marks the block.
  TOxCVShowerCluster one(9, &block);
  EXPECT_EQ(one.GetMult(), 1);
  EXPECT_EQ(one.GetX(), 0.25f);
  EXPECT_EQ(one.GetY(), 0.5f);
  EXPECT_EQ(one.GetE(), 3.f);
  EXPECT_EQ(one.GetBlocks()[0], &block);
  EXPECT_EQ(block.GetStat(), 1);
}

// Energy-weighted mean: blocks (E 1 at x 0), (E 3 at x 1) give x 0.75,
// then (E 4 at x -1) gives (4 x -1 + 4 x 0.75) / 8 = -0.125; blocks without
// energy take the plain mean of their positions.
TEST(ShowerCluster, AddBlockMovesToTheEnergyWeightedMean)
{
  TOxCVShowerBlock b0(0, 2, 0, 1, 0, 0), b1(1, 4, 0, 1, 1, 0), b2(-1, 0, 0, 1, 2, 0);
  b0.SetE(1);
  b1.SetE(3);
  b2.SetE(4);
  TOxCVShowerCluster c(3);
  ASSERT_TRUE(c.AddBlock(&b0));
  ASSERT_TRUE(c.AddBlock(&b1));
  EXPECT_EQ(c.GetX(), 0.75f);
  EXPECT_EQ(c.GetY(), 3.5f);
  EXPECT_EQ(c.GetE(), 4.f);
  // For y the same rule gives (1 x 2 + 3 x 4) / 4 = 3.5 after two blocks, then (4 x 0 + 4 x 3.5) /
  // 8 = 1.75.
  ASSERT_TRUE(c.AddBlock(&b2));
  EXPECT_EQ(c.GetX(), -0.125f);
  EXPECT_EQ(c.GetY(), 1.75f);
  EXPECT_EQ(c.GetE(), 8.f);
  EXPECT_EQ(c.GetMult(), 3);
  TOxCVShowerBlock extra(5, 5, 0, 1, 3, 0);
  EXPECT_FALSE(c.AddBlock(&extra)); // full
  EXPECT_FALSE(c.AddBlock(nullptr));
  EXPECT_EQ(c.GetMult(), 3);
  EXPECT_EQ(extra.GetStat(), 0);

  // With a total energy of 0 the weighted mean would divide by zero. The plain mean has to count
  // the blocks already held: x goes 0, 0.5, then (2 x 0.5 + 5) / 3 = 2, where halving at each step
  // would give 2.75.
  TOxCVShowerBlock z0(0, 0, 0, 1, 0, 0), z1(1, 2, 0, 1, 0, 1), z2(5, 1, 0, 1, 0, 2);
  TOxCVShowerCluster zero(3);
  for (auto* b : {&z0, &z1, &z2})
    ASSERT_TRUE(zero.AddBlock(b));
  EXPECT_EQ(zero.GetX(), 2.f);
  EXPECT_EQ(zero.GetY(), 1.f);
  EXPECT_EQ(zero.GetE(), 0.f);

  // ClearEvent empties the block list but keeps the array, so its first entry can still be read as
  // null. DeleteArrays gives up the array too, and after it no block can be added. The blocks are
  // local objects of the test and do not belong to the cluster.
  zero.ClearEvent();
  EXPECT_EQ(zero.GetMult(), 0);
  EXPECT_EQ(zero.GetX(), 0.f);
  EXPECT_EQ(zero.GetBlocks()[0], nullptr);
  zero.DeleteArrays();
  EXPECT_EQ(zero.GetBlocks(), nullptr);
  EXPECT_FALSE(zero.AddBlock(&z0));
}

namespace {

// A layer initialised with room for three clusters, few enough for a test to fill it.
class LayerClusters : public ::testing::Test {
protected:
  void SetUp() override
  {
    LayerSpec spec;
    spec.maxNClust = 3;
    fDir.WriteDB("CV.ts.sh", LayerText(spec));
    ASSERT_EQ(fLayer.Init(RunDate()), TOxAnalysisObject::kOK);
  }
  // Makes a cluster whose values all follow from e, so that each can be recognised after the list
  // has shifted. The caller owns it until AddCluster accepts it.
  static TOxCVShowerCluster* Cluster(float e)
  {
    auto* c = new TOxCVShowerCluster(9);
    c->SetE(e);
    c->SetX(e / 10);
    c->SetMult(int(e));
    return c;
  }
  DBDir fDir;
  TOxApparatus fCV{"CV", "Corvane arm"};
  TOxCVShower fLayer{"ts.sh", "shower", &fCV};
};

} // namespace

TEST_F(LayerClusters, AddAndRemoveWithinTheLimits)
{
  // The cast selects the overload taking a pointer, which stores the object itself; the one taking
  // a reference stores a copy.
  EXPECT_FALSE(fLayer.AddCluster(static_cast<TOxCVShowerCluster*>(nullptr)));
  TOxCVShowerCluster* first = Cluster(1);
  ASSERT_TRUE(fLayer.AddCluster(first));
  EXPECT_EQ(fLayer.GetClust(0), first); // the pointer itself is stored

  TOxCVShowerCluster source(5);
  source.SetE(2);
  source.SetX(0.2f);
  source.SetY(-0.5f);
  source.SetMult(2);
  ASSERT_TRUE(fLayer.AddCluster(source)); // a copy
  const TOxCVShowerCluster* copy = fLayer.GetClust(1);
  ASSERT_NE(copy, &source);
  // The copy keeps the source's capacity of 5.
  EXPECT_EQ(copy->GetNMaxBlocks(), 5);
  EXPECT_EQ(copy->GetE(), 2.f);
  EXPECT_EQ(copy->GetY(), -0.5f);
  EXPECT_EQ(copy->GetMult(), 2);

  ASSERT_TRUE(fLayer.AddCluster(Cluster(3)));
  TOxCVShowerCluster* refused = Cluster(4);
  EXPECT_FALSE(fLayer.AddCluster(refused)); // full: stays ours
  EXPECT_FALSE(fLayer.AddCluster(source));
  delete refused;
  EXPECT_EQ(fLayer.GetNclust(), 3);

  EXPECT_FALSE(fLayer.RemoveCluster(-1));
  EXPECT_FALSE(fLayer.RemoveCluster(3));
  // Removing the first cluster moves the later ones down, so energies 2 and 3 are now at 0 and 1,
  // and index 2 gives null.
  ASSERT_TRUE(fLayer.RemoveCluster(0));
  ASSERT_EQ(fLayer.GetNclust(), 2);
  EXPECT_EQ(fLayer.GetClust(0)->GetE(), 2.f);
  EXPECT_EQ(fLayer.GetClust(1)->GetE(), 3.f);
  EXPECT_EQ(fLayer.GetClust(2), nullptr);

  TClonesArray tracks("TObject");
  // FineProcess brings the layer's output values in line with the shortened list. Index 2 is
  // within the limit but unused and reads 0, while index 3 is beyond the limit of three and reads
  // big.
  fLayer.FineProcess(tracks);
  EXPECT_EQ(fLayer.GetE(0), 2.f);
  EXPECT_EQ(fLayer.GetMult(1), 3);
  EXPECT_EQ(fLayer.GetE(2), 0.f);
  EXPECT_TRUE(TOxAnalysisObject::IsBig(fLayer.GetE(3)));
}

// The simulated hit replaces the cluster already in the list, so the count is 1 and not 2. The
// output values are set at once, without FineProcess.
TEST_F(LayerClusters, LoadMCHitAtHoldsOneClusterWithoutBlocks)
{
  fLayer.AddCluster(Cluster(1));
  fLayer.LoadMCHitAt(0.25, -0.5, 812.5);
  ASSERT_EQ(fLayer.GetNclust(), 1);
  EXPECT_EQ(fLayer.GetClust(0)->GetE(), 812.5f);
  EXPECT_EQ(fLayer.GetClust(0)->GetMult(), 0);
  EXPECT_EQ(fLayer.GetE(0), 812.5f);
  EXPECT_EQ(fLayer.GetX(0), 0.25f);
  EXPECT_EQ(fLayer.GetY(0), -0.5f);
  EXPECT_EQ(fLayer.GetMult(0), 0);
}
