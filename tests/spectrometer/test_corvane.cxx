// TOxCorvane: mounting and owning the optics, initialisation with and
// without it, FindVertices over the track array and the golden track, and
// the class dictionary as scripts use it.

#include "CorvaneSetup.h"
#include "ForwardTracer.h"
#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxBeam.h"

#include "TInterpreter.h"
#include "TRef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const char* const kRemount =
  "The Optics has already been mounted. Deleting the old one and mounting new.";

TOxOpticsAnalytical* NewOptics(TOxCorvane& spec, const char* name = "optics")
{
  return new TOxOpticsAnalytical(name, "analytical optics", &spec);
}

} // namespace

TEST(Corvane, MountingTakesOwnership)
{
  TOxCorvane spec("CV", "arm");
  EXPECT_EQ(spec.GetOptics(), nullptr);
  TOxOpticsAnalytical* first = NewOptics(spec);
  // A TRef gives null once its object has been deleted, which lets the test observe the deletion
  // without touching freed memory.
  TRef firstRef(first);
  CaptureMessages messages;
  EXPECT_TRUE(spec.MountOptics(first));
  EXPECT_TRUE(messages.All().empty());
  EXPECT_EQ(spec.GetOptics(), first);

  // the same model again: kept, not deleted
  EXPECT_TRUE(spec.MountOptics(first));
  EXPECT_EQ(firstRef.GetObject(), first);
  EXPECT_TRUE(messages.All().empty());

  // a second one: one warning, the first deleted
  TOxOpticsAnalytical* second = NewOptics(spec, "second");
  TRef secondRef(second);
  EXPECT_TRUE(spec.MountOptics(second));
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text, kRemount);
  EXPECT_NE(messages.OfLevel(kWarning)[0].location.find("MountOptics"), std::string::npos);
  EXPECT_EQ(firstRef.GetObject(), nullptr);
  EXPECT_EQ(spec.GetOptics(), second);

  // none: the mounted one is deleted
  messages.Clear();
  // Mounting null is the way to take the optics away. It returns false and still warns, because
  // the mounted model is deleted.
  EXPECT_FALSE(spec.MountOptics(nullptr));
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_EQ(secondRef.GetObject(), nullptr);
  EXPECT_EQ(spec.GetOptics(), nullptr);
}

TEST(Corvane, DestructionDeletesTheOptics)
{
  TRef ref;
  {
    TOxCorvane spec("CV", "arm");
    TOxOpticsAnalytical* optics = NewOptics(spec);
    ref = optics;
    spec.MountOptics(optics);
  }
  EXPECT_EQ(ref.GetObject(), nullptr);
}

TEST(Corvane, InitWithAndWithoutOptics)
{
  TestDatabase db;
  {
    CorvaneSetup setup;
    EXPECT_EQ(setup.Init(), TOxAnalysisObject::kOK);
    EXPECT_TRUE(setup.optics->IsOK());
    // again, also for another date
    EXPECT_EQ(setup.spec->Init(TDatime(2025, 1, 1, 0, 0, 0)), TOxAnalysisObject::kOK);
  }
  TOxCorvane spec("CV", "arm");
  CaptureMessages messages;
  EXPECT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kOK);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text, "\t No Optics Module found");
  EXPECT_NE(messages.OfLevel(kWarning)[0].location.find("Init"), std::string::npos);
  // after the optics was taken away
  spec.MountOptics(NewOptics(spec));
  // Mounting and then removing a model must leave the arm as if it never had one. The removal
  // itself warns, so the messages are cleared before those of Init are counted.
  spec.MountOptics(nullptr);
  messages.Clear();
  EXPECT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kOK);
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 1u);
}

TEST(Corvane, InitFailures)
{
  {
    // no apparatus file: the optics is not initialised
    TestDatabase db({RemoveFile("db_CV.dat")});
    CorvaneSetup setup;
    // The arm's own file comes first; when it cannot be read, Init ends there and the optics keeps
    // the status kNotinit.
    EXPECT_EQ(setup.Init(), TOxAnalysisObject::kFileError);
    EXPECT_EQ(setup.optics->Status(), TOxAnalysisObject::kNotinit);
  }
  {
    // the optics' failure comes back unchanged
    TestDatabase db({DropKey("db_CV.optics.dat", "MagneticFieldTopCrossing")});
    CorvaneSetup setup;
    EXPECT_EQ(setup.Init(), TOxAnalysisObject::kInitError);
    // db2 starts from the fixtures again, without the edit of db, and takes over as the database
    // directory. The same arm is initialised a second time, so the new error must replace the
    // earlier kInitError.
    TestDatabase db2({RemoveFile("db_CV.optics.dat")});
    EXPECT_EQ(setup.Init(), TOxAnalysisObject::kFileError);
  }
}

TEST(Corvane, FindVerticesFillsEveryTrackAndPicksTheGoldenOne)
{
  TestDatabase db;
  CorvaneSetup setup("optics", "B");
  TOxBeam beam("B", "beam on the hall axis");
  ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
  const HallPlacement hall = fixture::Hall();
  // The expected values come from the forward tracer. With pitch 0 the total momentum equals the
  // bend-plane momentum of 1.02 GeV; the field gives 0.00125 * 400 = 0.5 GeV/m, so the bending
  // radius is 1.02 / 0.5 = 2.04 m. The second particle has 0.97 / 0.5 = 1.94 m.
  const Trajectory a = Trace(fixture::Magnet(), fixture::Tracking(),
                             {hall.PosToTransport({0, 0, 0.01}), 0.01, 0, 1.02});
  const Trajectory b = Trace(fixture::Magnet(), fixture::Tracking(),
                             {hall.PosToTransport({0, 0, -0.02}), -0.02, 0, 0.97});
  TOxTrack* first = setup.AddTrack(a.x, a.y, a.theta, a.phi);
  TOxTrack* second = setup.AddTrack(b.x, b.y, b.theta, b.phi);
  EXPECT_EQ(setup.spec->FindVertices(*setup.spec->GetTracks()), 0);
  EXPECT_NEAR(first->GetP(), 1.02, 1e-9);
  EXPECT_NEAR(second->GetP(), 0.97, 1e-9);
  EXPECT_NEAR(second->GetPathLen(), b.pathLength, 1e-9);
  EXPECT_EQ(setup.spec->GetGoldenTrack(), first);
  EXPECT_EQ(setup.spec->GetTrack(), first);
  const TOxTrackInfo* info = setup.spec->GetTrackInfo();
  // Compared exactly, unlike the tolerances above: the summary takes over the golden track's
  // numbers without computing them anew.
  EXPECT_EQ(info->fP, first->GetP());
  EXPECT_EQ(info->fDp, first->GetDp());
  EXPECT_EQ(info->fPathl, first->GetPathLen());
  EXPECT_EQ(info->fTX, first->GetTX());
  EXPECT_EQ(info->fTTheta, first->GetTTheta());
  EXPECT_EQ(setup.spec->TrackCalc(), 0);
}

TEST(Corvane, EmptyArrayLeavesTheTrackSummaryAlone)
{
  TestDatabase db;
  CorvaneSetup setup("optics", "B");
  TOxBeam beam("B", "beam");
  ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
  TOxTrack* track = setup.AddTrack(0, 0, 0, 0);
  setup.spec->FindVertices(*setup.spec->GetTracks());
  const Double_t p = setup.spec->GetTrackInfo()->fP;
  ASSERT_EQ(p, track->GetP());
  setup.spec->GetTracks()->Clear("C"); // no Clear of the arm: the summary stays
  EXPECT_EQ(setup.spec->FindVertices(*setup.spec->GetTracks()), 0);
  // The empty array resets the golden track, while fP and GetTrack keep the values of the previous
  // event. Clear("C") keeps the array's memory, and only the address of the old track is compared
  // below.
  EXPECT_EQ(setup.spec->GetGoldenTrack(), nullptr);
  EXPECT_EQ(setup.spec->GetTrackInfo()->fP, p);
  EXPECT_EQ(setup.spec->GetTrack(), track);
}

TEST(Corvane, WithoutOpticsOnlyTheGoldenTrack)
{
  TOxCorvane spec("CV", "arm");
  TClonesArray& tracks = *spec.GetTracks();
  auto* track = new (tracks[0]) TOxTrack(0.01, 0.02, 0.03, 0.04);
  EXPECT_EQ(spec.FindVertices(tracks), 0);
  EXPECT_EQ(spec.GetGoldenTrack(), track);
  // kBig marks a quantity that was not reconstructed. Without optics the target values stay there
  // and the measured x of 0.01 is untouched. The summary is still taken from the golden track,
  // hence kBig there as well.
  EXPECT_EQ(track->GetP(), TOxTrack::kBig);
  EXPECT_EQ(track->GetTX(), TOxTrack::kBig);
  EXPECT_EQ(track->GetX(), 0.01);
  EXPECT_EQ(spec.GetTrackInfo()->fP, TOxTrack::kBig);
}

TEST(Corvane, NullEntriesAreSkipped)
{
  TestDatabase db;
  CorvaneSetup setup("optics", "B");
  TOxBeam beam("B", "beam");
  ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
  TClonesArray& tracks = *setup.spec->GetTracks();
  new (tracks[2]) TOxTrack(0, 0, 0, 0); // slots 0 and 1 stay empty
  CaptureMessages messages;
  EXPECT_EQ(setup.spec->FindVertices(tracks), 0);
  // One warning for each of the empty slots 0 and 1; the loop goes on past them, so the track in
  // slot 2 is still reconstructed.
  EXPECT_EQ(messages.OfLevel(kWarning).size(), 2u);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text, "\tEmpty track input");
  // Slot 0 decides the golden track: it is empty, so there is none although slot 2 holds a track.
  EXPECT_EQ(setup.spec->GetGoldenTrack(), nullptr);
  EXPECT_NE(static_cast<TOxTrack*>(tracks.At(2))->GetP(), TOxTrack::kBig);
}

TEST(Corvane, ModelWithoutSuccessfulInitIsNotApplied)
{
  TestDatabase db({DropKey("db_CV.optics.dat", "MagneticFieldTopCrossing")});
  CorvaneSetup setup("optics", "B");
  TOxBeam beam("B", "beam");
  TClonesArray& tracks = *setup.spec->GetTracks();
  CaptureMessages messages;
  // never initialised, then initialised with a failure: neither is applied
  for (const bool init : {false, true}) {
    // The first pass leaves the model as constructed, the second puts it through an Init that
    // fails on the dropped key. The clearing afterwards keeps Init's own messages out of the
    // count.
    if (init) {
      ASSERT_EQ(setup.Init(), TOxAnalysisObject::kInitError);
    }
    messages.Clear();
    // Three events give one warning in each pass: it is not repeated per event, but it is given
    // again after the failed Init.
    for (int event = 0; event < 3; ++event) {
      tracks.Clear("C");
      TOxTrack* track = setup.AddTrack(0, 0, 0, 0);
      EXPECT_EQ(setup.spec->FindVertices(tracks), 0);
      EXPECT_EQ(track->GetP(), TOxTrack::kBig);
      EXPECT_EQ(track->GetTTheta(), TOxTrack::kBig);
      EXPECT_EQ(setup.spec->GetGoldenTrack(), track);
    }
    ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u) << messages.Text(kWarning);
    EXPECT_NE(messages.OfLevel(kWarning)[0].text.find("\"optics\""), std::string::npos);
    EXPECT_NE(messages.OfLevel(kWarning)[0].location.find("FindVertices"), std::string::npos);
  }
}

TEST(Corvane, DebugPortMountsItsTestModelOnce)
{
  TestDatabase db;
  // the test model reads its own file
  std::filesystem::copy_file(db.Dir() + "/db_CV.optics.dat", db.Dir() + "/db_CV.opticstest.dat");
  CorvaneSetup setup("optics", "B");
  // DebugPort deletes the model that setup.optics points to, so that pointer must not be used
  // after the call; the TRef and GetOptics() serve instead.
  TRef mounted(setup.optics);
  const HallPlacement hall = fixture::Hall();
  const Trajectory a = Trace(fixture::Magnet(), fixture::Tracking(),
                             {hall.PosToTransport({0, 0, 0.01}), 0.01, 0, 1.02});
  TOxTrack track(a.x, a.y, a.theta, a.phi);
  CaptureMessages messages;
  EXPECT_EQ(setup.spec->DebugPort(&track), 0);
  ASSERT_GE(messages.OfLevel(kInfo).size(), 1u);
  EXPECT_EQ(messages.OfLevel(kInfo)[0].text, "\tDebugPort called");
  EXPECT_NE(messages.OfLevel(kInfo)[0].location.find("DebugPort()"), std::string::npos);
  ASSERT_NE(setup.spec->GetOptics(), nullptr);
  // the mounted model was replaced by the initialised test model
  EXPECT_EQ(mounted.GetObject(), nullptr);
  TOxOptics* test = setup.spec->GetOptics();
  EXPECT_STREQ(test->GetName(), "opticstest");
  EXPECT_STREQ(test->GetTitle(), "Corvane Optics Child Class");
  EXPECT_TRUE(test->IsOK());
  EXPECT_TRUE(messages.Text(kWarning).find(kRemount) != std::string::npos);
  // the track went through it with the beam on the hall axis
  EXPECT_NEAR(track.GetP(), 1.02, 1e-9);
  EXPECT_NEAR(track.GetPathLen(), a.pathLength, 1e-9);

  // later calls, on this arm or another, mount nothing more
  messages.Clear();
  // A fresh track is needed: the first one already holds 1.02 and would pass even if the second
  // call did nothing.
  TOxTrack again(a.x, a.y, a.theta, a.phi);
  EXPECT_EQ(setup.spec->DebugPort(&again), 0);
  EXPECT_EQ(setup.spec->GetOptics(), test);
  EXPECT_TRUE(messages.OfLevel(kWarning).empty()) << messages.Text(kWarning);
  EXPECT_NEAR(again.GetP(), 1.02, 1e-9);
  // a null track is reported by the model, the port still answers 0
  EXPECT_EQ(setup.spec->DebugPort(nullptr), 0);

  // The single mounting counts for the whole process, not for each arm. This arm has no optics and
  // gets none, so DebugPort returns nonzero. A test calling DebugPort earlier in the same process
  // would use up the mounting this one relies on.
  TOxCorvane other("CV2", "arm without optics");
  messages.Clear();
  EXPECT_NE(other.DebugPort(&again), 0);
  EXPECT_EQ(other.GetOptics(), nullptr);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_NE(messages.OfLevel(kWarning)[0].location.find("DebugPort()"), std::string::npos);
}

TEST(Corvane, ScriptBuildsAndRunsTheArm)
{
  TestDatabase db;
  TOxBeam beam("B", "beam");
  // Calc returns the value of the last expression: the arm's address if Init returned 0, else 0,
  // so the null check below also covers a failed Init. The script runs in this process, where the
  // beam "B" already exists.
  const auto result = gInterpreter->Calc(R"(
    auto cv = new TOxCorvane("CV", "Corvane arm");
    cv->MountOptics(new TOxOpticsAnalytical("optics", "analytical optics", cv, "B"));
    cv->Init(TDatime(2024, 3, 1, 12, 0, 0)) == 0 ? (Long_t)cv : 0L;
  )");
  auto* spec = reinterpret_cast<TOxCorvane*>(result);
  ASSERT_NE(spec, nullptr);
  ASSERT_NE(spec->GetOptics(), nullptr);
  EXPECT_STREQ(spec->GetOptics()->ClassName(), "TOxOpticsAnalytical");
  TClonesArray& tracks = *spec->GetTracks();
  new (tracks[0]) TOxTrack(0, 0, 0, 0);
  spec->FindVertices(tracks);
  EXPECT_LT(static_cast<TOxTrack*>(tracks.At(0))->GetPathLen(), TOxTrack::kBig);
  // The script's new left the arm without an owner, so the test deletes it, and the mounted optics
  // goes with it.
  delete spec;
}
