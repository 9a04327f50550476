// TOxOpticsNoFeild: its construction warning and debug level, its database
// message, and the start values it leaves in every track.

#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxCorvane.h"
#include "TOxOpticsNoFeild.h"
#include "TOxTrack.h"

#include "TClonesArray.h"

#include <gtest/gtest.h>

#include <memory>

// Follows the field-off model from construction through Init to its use on a track. Construction
// must give one warning and set the debug level; Init must read the optics file and report it
// once; applying the model must reset the target quantities and keep the measured ones. Init's
// status separates a bad value from an absent file.
TEST(FieldOffOptics, ConstructionWarnsAndSetsDebugLevelTwo)
{
  TOxCorvane spec("CV", "arm");
  // Has to exist before the model is built, because the warning comes from its constructor.
  CaptureMessages messages;
  auto* optics = new TOxOpticsNoFeild("optics", "field-off optics", &spec);
  spec.MountOptics(optics);
  ASSERT_EQ(messages.OfLevel(kWarning).size(), 1u);
  EXPECT_EQ(messages.OfLevel(kWarning)[0].text,
            "\tThis class is compliled with DEBUG_LEVEL=4.\n\tChange DEBUG_LEVEL to <=1 to gain "
            "full speed.");
  EXPECT_NE(messages.OfLevel(kWarning)[0].location.find("Constructor"), std::string::npos);
  EXPECT_EQ(optics->GetDebug(), 2);
}

TEST(FieldOffOptics, DatabaseMessageAndTheStartValues)
{
  TestDatabase db;
  TOxCorvane spec("CV", "arm");
  auto* optics = new TOxOpticsNoFeild("optics", "field-off optics", &spec);
  spec.MountOptics(optics);
  CaptureMessages messages;
  ASSERT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kOK);
  ASSERT_EQ(messages.OfLevel(kInfo).size(), 1u) << messages.Text(kInfo);
  EXPECT_EQ(messages.OfLevel(kInfo)[0].text, "\tDB File open OK");
  EXPECT_NE(messages.OfLevel(kInfo)[0].location.find("ReadDatabase[CV.optics]"), std::string::npos);

  TClonesArray& tracks = *spec.GetTracks();
  // Four different nonzero values make it visible which quantities the model resets. Placement new
  // builds the track in the array's own slot, so the test must not delete it.
  auto* track = new (tracks[0]) TOxTrack(0.01, 0.02, 0.03, 0.04);
  EXPECT_EQ(optics->ApplyOptics(track, TVector3(0.1, 0.2, 0.3), TVector3(0, 0, 1)), 0);
  // The second route to the model, through the arm; the checks below see the state after both
  // calls.
  spec.FindVertices(tracks);
  EXPECT_EQ(track->GetTX(), 0);
  EXPECT_EQ(track->GetTY(), 0);
  EXPECT_EQ(track->GetTTheta(), 0);
  EXPECT_EQ(track->GetTPhi(), 0);
  EXPECT_EQ(track->GetPathLen(), 0);
  EXPECT_EQ(track->GetVertex(), TVector3(0, 0, 0));
  EXPECT_EQ(track->GetPvect(), TVector3(0, 0, 0));
  EXPECT_EQ(track->GetP(), 0);
  // Fits the zero momentum: a relative deviation (p - p0)/p0 is -1 at p = 0.
  EXPECT_EQ(track->GetDp(), -1);
  EXPECT_EQ(track->GetX(), 0.01); // the measured track stays
}

TEST(FieldOffOptics, NeedsOnlyItsFile)
{
  {
    // the frames are not used: a database without them is fine, and no
    // failure is reported on the way
    TestDatabase db({DropKey("db_CV.optics.dat", "trans_x")});
    TOxCorvane spec("CV", "arm");
    spec.MountOptics(new TOxOpticsNoFeild("optics", "field-off optics", &spec));
    CaptureMessages messages;
    EXPECT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kOK);
    EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
  }
  {
    // a frame value the base refuses is a broken file for this model too
    TestDatabase db({SetKey("db_CV.optics.dat", "trans_x", "1e3")});
    // The value 1e3 is over the frame offsets' limit of 100.
    TOxCorvane spec("CV", "arm");
    spec.MountOptics(new TOxOpticsNoFeild("optics", "field-off optics", &spec));
    CaptureMessages messages;
    EXPECT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kInitError);
    // The message that the file opened well must not appear when the base has refused a value.
    EXPECT_TRUE(messages.OfLevel(kInfo).empty()) << messages.Text(kInfo);
  }
  // An absent file gives kFileError rather than kInitError, with exactly one error message.
  TestDatabase db({RemoveFile("db_CV.optics.dat")});
  TOxCorvane spec("CV", "arm");
  spec.MountOptics(new TOxOpticsNoFeild("optics", "field-off optics", &spec));
  CaptureMessages messages;
  EXPECT_EQ(spec.Init(TestDate()), TOxAnalysisObject::kFileError);
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u) << messages.Text(kError);
}
