// The tracking-frame keys as every optics model reads them through the
// base: a missing key is 0 with one warning that lists the missing keys
// and names the file, and the model goes on; a frame value the base
// refuses (not finite, too large) fails the model's Init.

#include "TestDatabase.h"
#include "CaptureMessages.h"

#include "TOxCorvane.h"
#include "TOxOpticsAnalytical.h"
#include "TOxOpticsNoFeild.h"
#include "TOxOpticsTulm.h"
#include "TOxOpticsZPN.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Dir = TOxOptics::TOpticsDir;
using Pos = TOxOptics::TOpticsPos;

const std::string kOptics = "db_CV.optics.dat";
// the fixture's placement of the tracking frame (m)
const double kTransX = -0.7679491924311228, kTransZ = 3.0660254037844386;

bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

struct Model {
  const char* name;
  std::function<TOxOptics*(TOxCorvane*)> make;
  std::string section; // appended to the optics file
};

const std::vector<Model>& Models()
{
  static const std::vector<Model> models = {
    {"analytical", [](TOxCorvane* s) { return new TOxOpticsAnalytical("optics", "", s); }, ""},
    {"ZPN", [](TOxCorvane* s) { return new TOxOpticsZPN("optics", "", s); },
     "[matrix]\nT 1 0 0 0.5\n"},
    {"Tulm", [](TOxCorvane* s) { return new TOxOpticsTulm("optics", "", s); }, ""},
    {"field-off", [](TOxCorvane* s) { return new TOxOpticsNoFeild("optics", "", s); }, ""},
  };
  return models;
}

struct Outcome {
  TOxAnalysisObject::EStatus status;
  std::vector<CaptureMessages::Message> frameWarnings;
  std::string errors;
  TVector3 trackingOrigin; // in the transport frame (m)
  TVector3 trackingPoint;  // tracking (0.1, 0.2, 0.3) in the transport frame (m)
  std::string file;        // the optics file as the framework opens it
};

Outcome InitModel(const Model& model, const std::vector<DBEdit>& edits)
{
  TestDatabase db(edits);
  if (!model.section.empty())
    std::ofstream(db.Dir() + "/" + kOptics, std::ios::app) << "\n" << model.section;
  CaptureMessages messages;
  TOxCorvane spec("CV", "arm");
  TOxOptics* optics = model.make(&spec);
  spec.MountOptics(optics);
  messages.Clear();
  Outcome out;
  out.status = spec.Init(TestDate());
  for (const auto& w : messages.OfLevel(kWarning))
    if (Contains(w.text, "Tracking-frame"))
      out.frameWarnings.push_back(w);
  out.errors = messages.Text(kError);
  Pos origin(Dir::kTRCS, optics, 0, 0, 0), point(Dir::kTRCS, optics, 0.1, 0.2, 0.3);
  out.trackingOrigin = origin.TransCoordSys(Dir::kTCS).GetVector();
  out.trackingPoint = point.TransCoordSys(Dir::kTCS).GetVector();
  out.file = db.Dir() + "/" + kOptics;
  return out;
}

void ExpectNear(const TVector3& got, const TVector3& want)
{
  EXPECT_NEAR((got - want).Mag(), 0, 1e-12)
    << "got (" << got.X() << ", " << got.Y() << ", " << got.Z() << ")";
}

} // namespace

TEST(ModelFrames, MissingKeysAreZeroWithOneWarningAndTheModelGoesOn)
{
  const std::vector<std::string> all = {"trans_rot_x", "trans_rot_y", "trans_rot_z",
                                        "trans_x",     "trans_y",     "trans_z"};
  struct Case {
    const char* name;
    std::vector<std::string> dropped;
    const char* listed;     // as the warning lists them
    TVector3 origin, point; // expected, transport frame
  };
  // with trans_rot_y = -30 deg: tracking x is transport (cos30, 0, sin30)
  // and tracking z is (-sin30, 0, cos30)
  const double c = std::sqrt(3.0) / 2, s = 0.5;
  const TVector3 rotated(0.1 * c - 0.3 * s, 0.2, 0.1 * s + 0.3 * c);
  const std::vector<Case> cases = {
    {"one key",
     {"trans_y"},
     "trans_y",
     {kTransX, 0, kTransZ},
     TVector3(kTransX, 0, kTransZ) + rotated},
    {"a rotation and an offset",
     {"trans_rot_y", "trans_x"},
     "trans_rot_y, trans_x",
     {0, 0, kTransZ},
     TVector3(0.1, 0.2, kTransZ + 0.3)},
    {"all six",
     all,
     "trans_rot_x, trans_rot_y, trans_rot_z, trans_x, trans_y, trans_z",
     {0, 0, 0},
     {0.1, 0.2, 0.3}},
  };
  for (const Model& model : Models()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(model.name) + ": " + k.name);
      std::vector<DBEdit> edits;
      for (const std::string& key : k.dropped)
        edits.push_back(DropKey(kOptics, key));
      const Outcome out = InitModel(model, edits);
      EXPECT_EQ(out.status, TOxAnalysisObject::kOK);
      // no failure is reported for a model that then succeeds
      EXPECT_TRUE(out.errors.empty()) << out.errors;
      ASSERT_EQ(out.frameWarnings.size(), 1u);
      EXPECT_EQ(out.frameWarnings[0].text, std::string("\tTracking-frame tags ") + k.listed +
                                             " missing in " + out.file + ": each is taken as 0.");
      EXPECT_TRUE(Contains(out.frameWarnings[0].location, "ReadDatabase[CV.optics]"));
      ExpectNear(out.trackingOrigin, k.origin);
      ExpectNear(out.trackingPoint, k.point);
    }
    SCOPED_TRACE(model.name);
    const Outcome full = InitModel(model, {});
    EXPECT_EQ(full.status, TOxAnalysisObject::kOK) << full.errors;
    EXPECT_TRUE(full.frameWarnings.empty());
  }
}

TEST(ModelFrames, RefusedFrameValuesFailEveryModel)
{
  struct Case {
    const char* key;
    const char* value;
    const char* error; // part of the expected error
  };
  const std::vector<Case> cases = {
    {"trans_rot_x", "nan", "key \"trans_rot_x\": \"nan\" is not a finite number"},
    {"trans_x", "inf", "key \"trans_x\": \"inf\" is not a finite number"},
    {"trans_y", "-inf", "key \"trans_y\": \"-inf\" is not a finite number"},
    {"trans_z", "1e309", "key \"trans_z\": \"1e309\" is out of range for Double_t"},
    {"trans_y", "1.7976931348623157e308",
     "Tag trans_y = 1.79769e+308 in db_CV.optics.dat is not finite or not below 100 in size."},
    {"trans_x", "-100", "Tag trans_x = -100 in db_CV.optics.dat is not finite or not below 100"},
    {"trans_rot_z", "360",
     "Tag trans_rot_z = 360 in db_CV.optics.dat is not finite or not below 360"},
  };
  for (const Model& model : Models()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(model.name) + ": " + k.key + " = " + k.value);
      const Outcome out = InitModel(model, {SetKey(kOptics, k.key, k.value)});
      EXPECT_EQ(out.status, TOxAnalysisObject::kInitError);
      EXPECT_TRUE(Contains(out.errors, k.error)) << out.errors;
    }
  }
}
