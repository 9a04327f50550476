// Apparatus, detectors, sub-detectors and the spectrometer base.

#include "CaptureMessages.h"
#include "TempDir.h"

#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxSpectrometer.h"
#include "TOxSubDetector.h"
#include "TOxTrack.h"
#include "TOxTrackingDetector.h"

#include "TClonesArray.h"
#include "TList.h"
#include "TMath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The test bodies, LoggingDetector::Init and its destructor share this one list. Nothing empties
// it between tests, and detectors destroyed in other tests append to it too, so a test that
// compares it must clear it first.
std::vector<std::string> gLog; // what the test detectors did, in order

// A detector with no hardware or database behind it. Init and destruction leave a trace in gLog,
// Init returns a status chosen at construction, and CoarseTrack makes the same two tracks on each
// call.
class LoggingDetector : public TOxTrackingDetector {
public:
  LoggingDetector(const char* name, Int_t initStatus = kOK)
    : TOxTrackingDetector(name, "logging detector"), fInitStatus0(initStatus)
  {
  }
  ~LoggingDetector() override { gLog.push_back(std::string("delete ") + GetName()); }
  EStatus Init(const TDatime&) override
  {
    // This override does not call the base Init, so the prefix is built here. It comes before the
    // status is returned, so a detector told to fail still has its prefix.
    MakePrefix();
    gLog.push_back(std::string("init ") + GetName());
    // The chosen status waits in fInitStatus0 and reaches fInitStatus only now, so a failure
    // appears at Init and not at construction.
    return fInitStatus = static_cast<EStatus>(fInitStatus0);
  }
  Int_t CoarseTrack(TClonesArray& tracks) override
  {
    // The first track gets chi2 4 and the second 9, with the same second argument 2. The first is
    // therefore the better one, and the golden track test expects it.
    AddTrack(tracks, 0.1, 0.2, 0.01, 0.02)->SetChi2(4, 2);
    AddTrack(tracks, 0.3, 0.4, 0.03, 0.04)->SetChi2(9, 2);
    return 0;
  }

private:
  Int_t fInitStatus0;
};

// A sub-detector that uses its name as its title. The parent may be a detector or another Plane,
// which lets the prefix test nest two levels.
class Plane : public TOxSubDetector {
public:
  Plane(const char* name, TOxDetectorBase* parent) : TOxSubDetector(name, name, parent) {}
};

} // namespace

TEST(Apparatus, OwnsDetectorsAndAcceptsTheSameOneTwice)
{
  gLog.clear();
  {
    // The inner block makes the apparatus die before the log is compared, so its deletions are
    // already recorded.
    TOxApparatus app("CV", "test");
    auto* a = new LoggingDetector("a");
    EXPECT_EQ(app.AddDetector(a), 0);
    EXPECT_EQ(app.AddDetector(a), 0); // already there: nothing happens
    EXPECT_EQ(app.GetNumDets(), 1);
    EXPECT_EQ(a->GetApparatus(), &app);

    // This one lives on the stack, so the apparatus must not keep it after refusing it: deleting
    // it would be undefined behaviour.
    LoggingDetector clash("a");
    CaptureMessages messages;
    EXPECT_EQ(app.AddDetector(&clash), -1); // refused: stays the caller's
    EXPECT_NE(messages.Text(kError).find("already exists"), std::string::npos);
    EXPECT_EQ(app.AddDetector(nullptr), -1);
    EXPECT_EQ(app.GetNumDets(), 1);
    // From here only the destructors at the end of the block can write to the log.
    gLog.clear();
  }
  // the refused detector goes out of scope first, then the apparatus deletes its own
  EXPECT_EQ(gLog, (std::vector<std::string>{"delete a", "delete a"}));
}

TEST(Apparatus, InitialisesDetectorsInOrderAndStopsAtTheFirstFailure)
{
  gLog.clear();
  TOxApparatus app("CV", "test");
  app.AddDetector(new LoggingDetector("a"));
  app.AddDetector(new LoggingDetector("b", TOxAnalysisObject::kFileError));
  app.AddDetector(new LoggingDetector("c"));
  CaptureMessages messages;
  EXPECT_EQ(app.Init(TDatime()), TOxAnalysisObject::kFileError);
  EXPECT_EQ(app.Status(), TOxAnalysisObject::kFileError);
  // "c" is missing because the failure of "b" ends the loop. A log with "init c" would mean that
  // Init went on after an error.
  EXPECT_EQ(gLog, (std::vector<std::string>{"init a", "init b"}));
  EXPECT_NE(messages.Text(kError).find("\"b\""), std::string::npos);
  EXPECT_STREQ(app.GetDetector("b")->GetPrefix(), "CV.b.");
}

TEST(Apparatus, PerEventClearKeepsTheDetectorsNamesAndTitles)
{
  // LoggingDetector has no Clear of its own: the analysis objects' per-event
  // reset must not empty what TNamed::Clear would.
  TOxApparatus app("CV", "test apparatus");
  auto* a = new LoggingDetector("a");
  app.AddDetector(a);
  app.Clear();
  EXPECT_STREQ(app.GetName(), "CV");
  EXPECT_STREQ(app.GetTitle(), "test apparatus");
  EXPECT_STREQ(a->GetName(), "a");
  EXPECT_STREQ(a->GetTitle(), "logging detector");
  EXPECT_EQ(app.GetDetector("a"), a);
}

TEST(SubDetector, PrefixAndDatabaseFollowTheParent)
{
  TOxApparatus app("CV", "test");
  auto* mwdc = new LoggingDetector("mwdc");
  app.AddDetector(mwdc);
  app.Init(TDatime());
  // The planes are declared after app and so destroyed before it, which keeps their parent mwdc
  // alive for as long as they exist.
  Plane u1("u1", mwdc);
  u1.MakePrefix();
  EXPECT_STREQ(u1.GetPrefix(), "CV.mwdc.u1.");
  // The plane adds its name to the prefix but not to the file name: a sub-detector reads from the
  // file of its main detector, with longer keys.
  EXPECT_STREQ(u1.GetDBFileName(), "CV.mwdc");
  EXPECT_EQ(u1.GetMainDetector(), mwdc);
  EXPECT_EQ(u1.GetApparatus(), &app);
  Plane sub("wire", &u1);
  sub.MakePrefix();
  EXPECT_STREQ(sub.GetPrefix(), "CV.mwdc.u1.wire.");
  EXPECT_EQ(sub.GetMainDetector(), mwdc);
}

TEST(TrackingDetector, TrackInterceptWithTiltedPlane)
{
  LoggingDetector det("det");
  TClonesArray tracks("TOxTrack", 2);
  // the plane 1 m downstream, its axes turned by 30 degrees about z
  TOxTrack* track = det.AddTrack(tracks, 0.1, -0.2, 0.1, 0.05);
  ASSERT_NE(track, nullptr);
  det.DefineAxes(30 * TMath::DegToRad());
  // Derived only to reach the protected fOrigin; the inherited constructors keep it otherwise a
  // LoggingDetector.
  struct Geometry : LoggingDetector {
    using LoggingDetector::LoggingDetector;
    void Place(const TVector3& o) { fOrigin = o; }
  } plane("plane");
  plane.DefineAxes(30 * TMath::DegToRad());
  plane.Place(TVector3(0, 0, 1));
  Double_t pathl = 0, x = 0, y = 0;
  ASSERT_TRUE(plane.CalcTrackIntercept(track, pathl, x, y));
  // by hand: at z = 1 the track is at (0.2, -0.15); rotated frame x' = x cos + y sin
  const Double_t c = std::cos(TMath::Pi() / 6), s = std::sin(TMath::Pi() / 6);
  // With cos 30 = 0.8660 and sin 30 = 0.5 this is 0.1732 - 0.075 = 0.0982, and y is -0.1 - 0.1299
  // = -0.2299.
  EXPECT_NEAR(x, 0.2 * c - 0.15 * s, 1e-12);
  EXPECT_NEAR(y, -0.2 * s - 0.15 * c, 1e-12);
  // The path runs from the track's point at z = 0 to the plane, so it is sqrt(0.01 + 0.0025 + 1) =
  // 1.0062, longer than the 1 m in z.
  EXPECT_NEAR(pathl, std::sqrt(0.1 * 0.1 + 0.05 * 0.05 + 1), 1e-12);
}

TEST(TrackingDetector, TrackParallelToPlaneLeavesTheInterceptUntouched)
{
  LoggingDetector det("det");
  TClonesArray tracks("TOxTrack", 2);
  // direction (1, 0, 1); the plane's normal (1, 0, -1) is perpendicular to it
  TOxTrack* track = det.AddTrack(tracks, 0.1, -0.2, 1.0, 0.0);
  struct Tilted : LoggingDetector {
    using LoggingDetector::LoggingDetector;
    void Tilt()
    {
      fXax.SetXYZ(0, 1, 0);
      fYax.SetXYZ(1, 0, 1);
      fZax = fXax.Cross(fYax);
    }
  } plane("plane");
  plane.Tilt();
  // Three different presets, so that an output written or swapped by the failing call would be
  // noticed.
  Double_t pathl = 7, x = 8, y = 9;
  EXPECT_FALSE(plane.CalcTrackIntercept(track, pathl, x, y));
  EXPECT_EQ(pathl, 7);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 9);
  EXPECT_FALSE(plane.CalcTrackIntercept(nullptr, pathl, x, y));
  EXPECT_EQ(x, 8);
}

class SpectrometerTest : public ::testing::Test {
protected:
  // Runs before each test body, so the db_run.dat that the body writes into its own temporary
  // directory is the one Init finds.
  void SetUp() override { OxDB::SetDBDir(fDB.Path().c_str()); }
  TempDir fDB;
};

TEST_F(SpectrometerTest, RunDatabaseSetsCentralRayAndRotations)
{
  fDB.Write("db_run.dat", "CV.theta = 30\nCV.pcentral = 0.55\nCV.colldist = 1.2\n");
  TOxSpectrometer cv("CV", "test");
  ASSERT_EQ(cv.Init(TDatime()), TOxAnalysisObject::kOK);
  EXPECT_DOUBLE_EQ(cv.GetPcentral(), 0.55);
  EXPECT_DOUBLE_EQ(cv.GetCollDist(), 1.2);
  // transport z along the central ray at 30 degrees toward +x, x down
  const TVector3 z = cv.GetToLabRot() * TVector3(0, 0, 1);
  const TVector3 x = cv.GetToLabRot() * TVector3(1, 0, 0);
  EXPECT_NEAR(z.X(), 0.5, 1e-12);
  EXPECT_NEAR(z.Z(), std::sqrt(3) / 2, 1e-12);
  EXPECT_NEAR(x.Y(), -1, 1e-12);
  // Going to the lab and back must give the starting vector, so the two matrices have to be
  // inverses of each other.
  const TVector3 back = cv.GetToTraRot() * z;
  EXPECT_NEAR(back.Z(), 1, 1e-12);
  // a transport momentum along the central ray lands on it in the hall
  TVector3 p;
  // With no transport slopes the whole momentum lies on the central ray, so its lab x is 0.55 *
  // sin 30 = 0.275.
  cv.TransportToLab(0.55, 0, 0, p);
  EXPECT_NEAR(p.X(), 0.275, 1e-12);
}

TEST_F(SpectrometerTest, MissingRunDatabaseKeys)
{
  struct Case {
    std::string text;
    TOxAnalysisObject::EStatus status;
    std::string message;
  };
  // A missing key must be named in the message with its prefix. A central momentum of 0 is present
  // but still refused, with the same status as a missing one.
  const std::vector<Case> cases = {
    {"CV.pcentral = 0.5\n", TOxAnalysisObject::kInitError, "\"CV.theta\""},
    {"CV.theta = 30\n", TOxAnalysisObject::kInitError, "\"CV.pcentral\""},
    {"CV.theta = 30\nCV.pcentral = 0\n", TOxAnalysisObject::kInitError, "must be positive"},
  };
  for (const auto& c : cases) {
    fDB.Write("db_run.dat", c.text);
    TOxSpectrometer cv("CV", "test");
    CaptureMessages messages;
    EXPECT_EQ(cv.Init(TDatime()), c.status) << c.text;
    EXPECT_NE(messages.Text(kError).find(c.message), std::string::npos)
      << c.text << messages.Text(kError);
  }
  // With the file gone the status changes from kInitError to kFileError, so callers can tell an
  // absent file from an incomplete one.
  gSystem->Unlink((fDB / "db_run.dat").c_str());
  TOxSpectrometer cv("CV", "test");
  CaptureMessages messages;
  EXPECT_EQ(cv.Init(TDatime()), TOxAnalysisObject::kFileError);
}

TEST_F(SpectrometerTest, TracksOfTheEventAndTheGoldenTrack)
{
  fDB.Write("db_run.dat", "CV.theta = -40\nCV.pcentral = 1.1\n");
  TOxSpectrometer cv("CV", "test");
  cv.AddDetector(new LoggingDetector("mwdc"));
  ASSERT_EQ(cv.Init(TDatime()), TOxAnalysisObject::kOK);
  // Several events in a row show that Clear drops the tracks of the event before; the count has to
  // be 2 each time and must not grow.
  for (int event = 0; event < 3; ++event) {
    cv.Clear();
    EXPECT_EQ(cv.GetNTracks(), 0);
    cv.CoarseTrack();
    cv.Reconstruct();
    ASSERT_EQ(cv.GetNTracks(), 2);
    EXPECT_EQ(cv.GetGoldenTrack(), cv.GetTracks()->At(0));
    EXPECT_DOUBLE_EQ(cv.GetGoldenTrack()->GetX(), 0.1);
  }
}
