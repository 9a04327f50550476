// Reaction kinematics: energy-momentum conservation, the missing particle,
// the electron inside the left arm and hand-worked two-body cases.

#include "ArmFrame.h"
#include "Reaction.h"

#include "TMath.h"
#include "TRandom3.h"

#include <gtest/gtest.h>

using namespace Evgen;

namespace {

// The arm's central values, 20 deg and 0.90 GeV, are repeated as literals in the tests below and
// have to change together with them.
ReactionSettings Settings(EReaction type)
{
  ReactionSettings s;
  s.type = type;
  s.leftTheta = 20 * TMath::DegToRad();
  s.leftP = 0.90;
  return s;
}

} // namespace

class ReactionKinds : public ::testing::TestWithParam<EReaction> {};

TEST_P(ReactionKinds, ConservesEnergyAndMomentum)
{
  const Reaction reaction(Settings(GetParam()));
  const double mx = GetParam() == EReaction::kPi0 ? 0.1349768 : 0;
  // Inverse of the transport-to-hall rotation: it brings hall vectors into the left arm's frame,
  // where x/z and y/z are the slopes the acceptance limits.
  const TRotation toLeft = TransportToHall(20 * TMath::DegToRad(), 0).Inverse();
  TRandom3 rng(3);
  int good = 0;
  for (int i = 0; i < 2000; ++i) {
    ReactionEvent ev;
    // A refused event is skipped here but still shows up in the final count, which demands all
    // 2000.
    if (!reaction.Generate(rng, ev))
      continue;
    ++good;
    const TLorentzVector balance = ev.beam + ev.target - ev.electron - ev.proton - ev.missing;
    for (int k = 0; k < 4; ++k)
      ASSERT_NEAR(balance[k], 0, 1e-12);
    ASSERT_NEAR(ev.proton.M(), 0.938272, 1e-9);
    // The squared mass is compared because the elastic case leaves a vector of zero, where
    // rounding can make the square slightly negative and a root would magnify the error.
    ASSERT_NEAR(ev.missing.M2(), mx * mx, 1e-9);
    ASSERT_NEAR(ev.electron.M(), 0, 1e-6);
    ASSERT_NEAR(ev.beam.E(), 1.195, 1e-15);
    // electron inside the left arm's slopes (and bite, where it is free)
    const TVector3 e = toLeft * ev.electron.Vect();
    ASSERT_LE(std::abs(e.X() / e.Z()), 0.06 + 1e-12);
    ASSERT_LE(std::abs(e.Y() / e.Z()), 0.03 + 1e-12);
    // In elastic scattering the angle fixes the momentum: at 20 deg it is 1.110 GeV, about 23 %
    // above the 0.90 setting, so the bite cannot apply.
    if (GetParam() == EReaction::kPi0) {
      ASSERT_LE(std::abs(ev.electron.P() / 0.90 - 1), 0.045 + 1e-12);
    }
    ASSERT_LE(std::abs(ev.vertex.Z()), 0.05);
    // Q2 = 2 E E' (1 - cos theta) for a massless electron and a beam along z.
    ASSERT_NEAR(ev.Q2, 2 * 1.195 * ev.electron.E() * (1 - ev.electron.CosTheta()), 1e-12);
  }
  EXPECT_EQ(good, 2000); // the left arm's setting is above the pi0 threshold everywhere
}

INSTANTIATE_TEST_SUITE_P(Evgen, ReactionKinds,
                         ::testing::Values(EReaction::kPi0, EReaction::kElastic),
                         [](const ::testing::TestParamInfo<EReaction>& kind) {
                           // These strings become part of the test names, which may hold only
                           // letters, digits and underscores.
                           return kind.param == EReaction::kPi0 ? "pi0" : "elastic";
                         });

TEST(Reaction, ElasticElectronEnergyFollowsItsAngle)
{
  const Reaction reaction(Settings(EReaction::kElastic));
  ReactionEvent ev;
  const double th = 20 * TMath::DegToRad();
  ASSERT_TRUE(
    reaction.Solve(TVector3(), TVector3(std::sin(th), 0, std::cos(th)), TVector3(0, 0, 1), ev));
  // E' = E / (1 + 2E/M sin^2(theta/2)) = 1.109761 GeV at 20 deg
  EXPECT_NEAR(ev.electron.E(), 1.195 / (1 + 2 * 1.195 / 0.938272 * std::pow(std::sin(th / 2), 2)),
              1e-12);
  EXPECT_NEAR(ev.electron.E(), 1.10976, 1e-5);
  EXPECT_NEAR(ev.W, 0.938272, 1e-9);
  EXPECT_NEAR(ev.proton.E(), 1.195 - ev.electron.E() + 0.938272, 1e-12);
}

TEST(Reaction, ProtonAlongQInTheRestFrameStaysAlongQ)
{
  const Reaction reaction(Settings(EReaction::kPi0));
  const TVector3 e = 0.9 * (TransportToHall(20 * TMath::DegToRad(), 0) * TVector3(0, 0, 1));
  // Momentum transfer, beam minus electron. A boost along q adds nothing across it, so a proton
  // emitted along q in the rest frame stays on it.
  const TVector3 q = TVector3(0, 0, 1.195) - e;
  ReactionEvent ev;
  ASSERT_TRUE(reaction.Solve(TVector3(), e, q.Unit(), ev));
  EXPECT_NEAR(ev.proton.Vect().Angle(q), 0, 1e-9);
  // The electron here sits at the arm's central angle and momentum, so the solution has to equal
  // the central proton.
  EXPECT_NEAR((reaction.CentralProton() - ev.proton.Vect()).Mag(), 0, 1e-12);
  // backward in the rest frame: the slower proton, same direction
  ReactionEvent back;
  ASSERT_TRUE(reaction.Solve(TVector3(), e, -q.Unit(), back));
  EXPECT_LT(back.proton.P(), ev.proton.P());
  EXPECT_NEAR(back.missing.M(), 0.1349768, 1e-9);
}

TEST(Reaction, BelowThresholdIsRefused)
{
  ReactionSettings s = Settings(EReaction::kPi0);
  const Reaction reaction(s);
  ReactionEvent ev;
  // an electron keeping almost all the beam energy leaves W below M + m_pi0
  EXPECT_FALSE(reaction.Solve(TVector3(), TVector3(0.05, 0, 1.19), TVector3(0, 0, 1), ev));
  EReaction r;
  EXPECT_TRUE(ReactionFromName("elastic", r));
  EXPECT_EQ(r, EReaction::kElastic);
  EXPECT_FALSE(ReactionFromName("dis", r));
}
