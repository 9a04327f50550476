// Database of the optics: the run database (offsets, current), the optics
// database of the base (beam, tracking-frame placement) and of the
// analytical model (magnet, momentum scale), with missing files and keys.

#include "CorvaneSetup.h"
#include "ForwardTracer.h"
#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxBeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dir = TOxOptics::TOpticsDir;

// The captured text may hold several messages from one Init, so the tests look for a part of it
// and do not compare the whole.
bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

/// The arm initialised from the fixtures, then its optics initialised
/// again from an edited copy.
class OpticsDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    TestDatabase db;
    ASSERT_EQ(setup.Init(), TOxAnalysisObject::kOK);
  }
  // The edited database exists only during this call, so the edits of one call do not reach the
  // next. The model is the same object throughout, which means a later Init also has to replace
  // what an earlier one stored. Clearing the messages first leaves just those of this Init to
  // check.
  TOxAnalysisObject::EStatus InitOptics(const std::vector<DBEdit>& edits)
  {
    TestDatabase db(edits);
    messages.Clear();
    return setup.optics->Init(TestDate());
  }
  /// Momentum of the track along the tracking axis from the beam along
  /// transport y: the sector's central ray, radius 2 m.
  double CentralMomentum()
  {
    const HallPlacement hall = fixture::Hall();
    // All zeros is the track along the tracking axis. Its bending radius is 2 m whatever the
    // momentum scale, so the momentum returned shows directly which scale Init chose.
    TOxTrack track(0, 0, 0, 0);
    setup.optics->ApplyOptics(&track, hall.PosToHall({0, 0, 0}), hall.DirToHall({0, 1, 0}));
    return track.GetP();
  }
  CorvaneSetup setup;
  // Declared after setup, so it is destroyed first, and it already captures during SetUp.
  // InitOptics clears what was collected there.
  CaptureMessages messages;
};

} // namespace

TEST_F(OpticsDatabaseTest, MissingRequiredRunKeys)
{
  for (const char* key : {"off_x", "off_y", "off_z"}) {
    // Run database keys carry the prefix of the spectrometer, unlike the keys of the optics
    // database, and the error has to name the full key.
    const std::string full = std::string("CV.") + key;
    EXPECT_EQ(InitOptics({DropKey("db_run.dat", full)}), TOxAnalysisObject::kInitError) << key;
    EXPECT_TRUE(Contains(messages.Text(kError),
                         "ReadRunDatabase()[CV.optics]: Required tag " + full +
                           " missing in the run database.\nSpectrometer initialization failed."))
      << messages.Text(kError);
  }
}

TEST_F(OpticsDatabaseTest, CurrentIsOptional)
{
  ASSERT_EQ(
    InitOptics({DropKey("db_run.dat", "CV.current"), SetKey("db_run.dat", "CV.off_x", "0.5")}),
    TOxAnalysisObject::kOK);
  // -1 stands for a current that was not given. It also makes K * current negative, which rules
  // that product out as momentum scale although K is still in the file.
  EXPECT_EQ(setup.optics->GetCurrent(), -1);
  EXPECT_TRUE(messages.OfLevel(kError).empty());
  // the offsets are still set
  TOxOptics::TOpticsPos origin(Dir::kTCS, setup.optics, 0, 0, 0);
  // The transport origin expressed in the hall system is the offset itself, so x has to come out
  // as the 0.5 set above.
  origin.TransCoordSys(Dir::kHCS);
  EXPECT_NEAR(origin.X(), 0.5, 1e-15);
  // and the momentum scale falls back on the central momentum
  EXPECT_TRUE(Contains(messages.Text(kInfo),
                       "The momentum is calculated by comparing with central momentum"));
  // The scale is now the central momentum over the stored radius: 1 GeV / 2 m * 2 m = 1 GeV.
  EXPECT_NEAR(CentralMomentum(), fixture::kPcentral, 1e-9);
}

TEST_F(OpticsDatabaseTest, MissingFiles)
{
  EXPECT_EQ(InitOptics({RemoveFile("db_run.dat")}), TOxAnalysisObject::kFileError);
  EXPECT_EQ(InitOptics({RemoveFile("db_CV.optics.dat")}), TOxAnalysisObject::kFileError);
  // Only the messages of the second Init are left here, so the name found belongs to the missing
  // optics file.
  EXPECT_TRUE(Contains(messages.Text(kError), "db_CV.optics.dat"));
}

// The magnet keys are required; the tracking-frame keys are not
// (test_optics_model_frames.cxx).
TEST_F(OpticsDatabaseTest, MissingRequiredOpticsKeys)
{
  for (const char* key :
       {"MagneticFieldFrontShift", "MagneticFieldTopCrossing", "MagneticFieldRearSlopeAngle"}) {
    EXPECT_EQ(InitOptics({DropKey("db_CV.optics.dat", key)}), TOxAnalysisObject::kInitError) << key;
    EXPECT_TRUE(Contains(messages.Text(kError),
                         std::string("ReadDatabase[CV.optics]: Required tag ") + key +
                           " missing in the run databse. \nCorvane initialization failed."))
      << messages.Text(kError);
  }
}

TEST_F(OpticsDatabaseTest, UnreadableValueFailsWithTheDatabaseMessage)
{
  // K may be absent, but a K that is present and cannot be read is an error. It does not fall back
  // on the central momentum.
  EXPECT_EQ(InitOptics({SetKey("db_CV.optics.dat", "K", "fast")}), TOxAnalysisObject::kInitError);
  EXPECT_TRUE(Contains(messages.Text(kError), "\"K\"")) << messages.Text(kError);
}

TEST_F(OpticsDatabaseTest, ThreeWaysToTheMomentumScale)
{
  struct Case {
    const char* name;
    std::vector<DBEdit> edits;
    const char* info;
    // -1 means that no radius was given and none was worked out, as K * current does not need one.
    double radius; // after Init (m)
    double p;      // of the central ray (R = 2 m), GeV
  };
  // K * current wins when it is positive: 0.00125 * 440 * 2 = 1.1 GeV, and the stored radius plays
  // no part. Otherwise the central momentum is divided by the radius, so a stored 2.5 m gives 1 /
  // 2.5 * 2 = 0.8 GeV for the 2 m ray. If the radius is missing too, Init finds it from the
  // central track, which gives 2 m and 1 GeV.
  const std::vector<Case> cases = {
    {"K times current",
     {SetKey("db_run.dat", "CV.current", "440")},
     "The momentum is calculated to P= 0.001250(constant K) * 440.000000(Current) * R",
     2.0,
     0.00125 * 440 * 2.0},
    {"K without radius",
     {DropKey("db_CV.optics.dat", "CurveRadiusOfCentralMomentum")},
     "The momentum is calculated to P= 0.001250(constant K) * 400.000000(Current) * R",
     -1,
     0.00125 * 400 * 2.0},
    {"central momentum and stored radius",
     {DropKey("db_CV.optics.dat", "K"),
      SetKey("db_CV.optics.dat", "CurveRadiusOfCentralMomentum", "2.5")},
     "The momentum is calculated by comparing with central momentum",
     2.5,
     1.0 / 2.5 * 2.0},
    {"non-positive K",
     {SetKey("db_CV.optics.dat", "K", "0")},
     "The momentum is calculated by comparing with central momentum",
     2.0,
     1.0},
    {"central momentum and found radius",
     {DropKey("db_CV.optics.dat", "K"),
      DropKey("db_CV.optics.dat", "CurveRadiusOfCentralMomentum")},
     "The momentum is calculated by comparing with central momentum",
     2.0,
     1.0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(InitOptics(c.edits), TOxAnalysisObject::kOK) << c.name;
    EXPECT_TRUE(Contains(messages.Text(kInfo), c.info)) << c.name << "\n" << messages.Text(kInfo);
    // The cases share one model, so the expected -1 also shows that the radius of the case before
    // it is not carried over.
    EXPECT_NEAR(setup.optics->GetCurveRadiusOfCentralMomentum(), c.radius, 1e-9) << c.name;
    EXPECT_NEAR(CentralMomentum(), c.p, 1e-9) << c.name;
  }
}

TEST_F(OpticsDatabaseTest, NoMomentumScaleSwitchesTheModelOff)
{
  // This has to come before InitOptics, which initialises the optics alone and so does not read
  // the central momentum of the spectrometer again.
  setup.spec->SetPcentral(-1); // neither K * current nor the central momentum is positive
  ASSERT_EQ(InitOptics({DropKey("db_CV.optics.dat", "K")}), TOxAnalysisObject::kOK);
  EXPECT_TRUE(Contains(messages.Text(kWarning),
                       "There is no way that I can converting bending radius to momentum. Optics "
                       "calculation will be deactived. To active optics, at least oneof the "
                       "following number in db_run.data should be positive:  "
                       "CV.current,CV.pcentral"))
    << messages.Text(kWarning);
  // The inputs differ from zero, so the zeros expected below cannot be copies of them.
  TOxTrack track(0.01, 0.02, 0.03, 0.04);
  // A model that is switched off still reports success. It fills the track with zeros, so a caller
  // cannot tell from the status that nothing was calculated.
  EXPECT_EQ(setup.optics->ApplyOptics(&track, TVector3(), TVector3(0, 0, 1)), 0);
  EXPECT_EQ(track.GetTX(), 0);
  EXPECT_EQ(track.GetTY(), 0);
  EXPECT_EQ(track.GetTTheta(), 0);
  EXPECT_EQ(track.GetTPhi(), 0);
  EXPECT_EQ(track.GetPathLen(), 0);
  EXPECT_EQ(track.GetPvect(), TVector3(0, 0, 0));
  EXPECT_EQ(track.GetVertex(), TVector3(0, 0, 0));
  EXPECT_EQ(track.GetP(), 0);
  // The deviation follows from the zero momentum: 0 / pcentral - 1 = -1.
  EXPECT_EQ(track.GetDp(), -1);
}

TEST_F(OpticsDatabaseTest, BeamApparatusByNameOrFromTheDatabase)
{
  // The optics finds a beam apparatus by its name, so both objects must stay alive for the whole
  // loop. "Bx" and "Bz" in the table match neither of them.
  TOxBeam beam("B", "beam"), other("B2", "second beam");
  struct Case {
    const char* name;
    const char* given; // beam name of the optics before Init
    std::vector<DBEdit> edits;
    bool beamFound;
    const char* warning;
  };
  // A name given beforehand that cannot be found is replaced by the one in the database without a
  // warning. Having no name at all is quiet as well; Init warns only when the name from the
  // database is absent.
  const std::vector<Case> cases = {
    {"given and present",
     "B",
     {SetKey("db_CV.optics.dat", "BeamDetectorName", "B2")},
     true,
     nullptr},
    {"given but absent, from the database",
     "Bx",
     {SetKey("db_CV.optics.dat", "BeamDetectorName", "B2")},
     true,
     nullptr},
    {"not given, none in the database", "", {}, false, nullptr},
    {"database names an absent one",
     "",
     {SetKey("db_CV.optics.dat", "BeamDetectorName", "Bz")},
     false,
     "\tbeam detector with following name can not be found: Bz"},
  };
  for (const auto& c : cases) {
    // Overwrites the name left by the previous case. The result is not checked, because some cases
    // give an absent name on purpose.
    setup.optics->SetBeamName(c.given);
    ASSERT_EQ(InitOptics(c.edits), TOxAnalysisObject::kOK) << c.name;
    if (c.warning)
      EXPECT_TRUE(Contains(messages.Text(kWarning), c.warning)) << c.name;
    else
      EXPECT_TRUE(messages.OfLevel(kWarning).empty()) << c.name << messages.Text(kWarning);
    // without a beam apparatus every track warns
    messages.Clear();
    TOxTrack track(0, 0, 0, 0);
    // Without beam arguments the model has to ask its beam apparatus, so a warning here tells that
    // Init found none.
    setup.optics->ApplyOptics(&track);
    EXPECT_EQ(messages.OfLevel(kWarning).empty(), c.beamFound) << c.name;
  }
}

// Values that read well but that no spectrometer or magnet has: each is
// refused at Init with the object's own database error naming the key and
// the file; the sentinels (K <= 0, a radius <= 0) keep their meaning.
TEST_F(OpticsDatabaseTest, ImpossibleValuesAreRefusedAtInit)
{
  struct Case {
    std::string file, key, value, message;
  };
  // Two checks are covered. Text that is not a finite number is refused while the file is read,
  // with its line number; a finite value out of range is refused afterwards, with the tag and the
  // value. Reading comes first, so K = -inf fails although a negative K is otherwise accepted.
  const std::string optics = "db_CV.optics.dat", run = "db_run.dat";
  const std::string failed = " \nCorvane initialization failed.";
  // The line numbers are those of the keys in the fixture files, so a line inserted above such a
  // key changes the expected text. Values appear in the short form of %g: 1e5 is shown as 100000,
  // but 1e6 as 1e+06. The rear slope angle is tested at 90 itself, because the limit is exclusive.
  const std::vector<Case> cases = {
    {optics, "K", "nan", "db_CV.optics.dat, line 16: key \"K\": \"nan\" is not a finite number"},
    {optics, "K", "1e30",
     "Tag K = 1e+30 in db_CV.optics.dat is not finite or not below 1000 in size." + failed},
    {optics, "K", "-inf", "key \"K\": \"-inf\" is not a finite number"},
    {optics, "MagneticFieldFrontShift", "inf",
     "key \"MagneticFieldFrontShift\": \"inf\" is not a finite"},
    {optics, "MagneticFieldFrontShift", "-500",
     "Tag MagneticFieldFrontShift = -500 in db_CV.optics.dat"},
    {optics, "MagneticFieldTopCrossing", "1e9", "Tag MagneticFieldTopCrossing = 1e+09"},
    {optics, "CurveRadiusOfCentralMomentum", "nan",
     "key \"CurveRadiusOfCentralMomentum\": \"nan\""},
    {optics, "CurveRadiusOfCentralMomentum", "1e6", "Tag CurveRadiusOfCentralMomentum = 1e+06"},
    {optics, "MagneticFieldRearSlopeAngle", "90",
     "Tag MagneticFieldRearSlopeAngle = 90 in db_CV.optics.dat is not finite or not below 90"},
    {optics, "trans_rot_y", "nan", "key \"trans_rot_y\": \"nan\" is not a finite number"},
    {optics, "trans_rot_z", "1e5", "Tag trans_rot_z = 100000 in db_CV.optics.dat"},
    {optics, "trans_rot_x", "-400", "Tag trans_rot_x = -400 in db_CV.optics.dat"},
    {run, "CV.off_y", "1e3", "ReadRunDatabase()[CV.optics]: Tag CV.off_y = 1000 in db_run.dat"},
    {run, "CV.current", "inf",
     "db_run.dat, line 9: key \"CV.current\": \"inf\" is not a finite number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InitOptics({SetKey(c.file, c.key, c.value)}), TOxAnalysisObject::kInitError)
      << c.key << " = " << c.value;
    EXPECT_TRUE(Contains(messages.Text(kError), c.message)) << messages.Text(kError);
  }
  // the sentinels still switch to the other ways of finding the scale
  for (const auto& sentinel :
       {SetKey(optics, "K", "-1e30"), SetKey(optics, "CurveRadiusOfCentralMomentum", "-5")}) {
    EXPECT_EQ(InitOptics({sentinel}), TOxAnalysisObject::kOK) << sentinel.key;
    EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
  }
}

TEST_F(OpticsDatabaseTest, ImpossibleRunValuesOfTheSpectrometerAreRefused)
{
  struct Case {
    std::string key, value, message;
  };
  // The limits belong to the spectrometer, so the messages differ from those of the optics. The
  // central momentum has to stay below 1000 GeV, which refuses 2000.
  const std::vector<Case> cases = {
    {"CV.pcentral", "nan",
     "db_run.dat, line 4: key \"CV.pcentral\": \"nan\" is not a finite number"},
    {"CV.pcentral", "2000",
     "Run database value CV.pcentral = 2000 in db_run.dat is not finite or not below 1000 GeV"},
    {"CV.pcentral", "5e4", "Run database value CV.pcentral = 50000 in db_run.dat"},
    {"CV.colldist", "nan", "key \"CV.colldist\": \"nan\" is not a finite number"},
    {"CV.colldist", "-1e9", "Run database value CV.colldist = -1e+09 in db_run.dat"},
    {"CV.theta", "720", "Run database value CV.theta = 720 in db_run.dat"},
  };
  for (const auto& c : cases) {
    // InitOptics would initialise the optics alone, so the edited database is set up here and has
    // to last until the Init of the spectrometer below has returned.
    TestDatabase db({SetKey("db_run.dat", c.key, c.value)});
    messages.Clear();
    EXPECT_EQ(setup.spec->Init(TestDate()), TOxAnalysisObject::kInitError)
      << c.key << " = " << c.value;
    EXPECT_TRUE(Contains(messages.Text(kError), c.message)) << messages.Text(kError);
  }
}
