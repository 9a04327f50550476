/*
 * Carries a measured track back to the target: vectors tagged with a frame step between
 * neighbouring frames, and the optics object that supplies the rotations and origins fills the
 * track from a model step. ReadRunDatabase sets the transport origin and the current, ReadDatabase
 * the beam reference and the rotations, so both must have run before ApplyOptics gives meaningful
 * numbers. The tagged vectors keep a reference to their optics and read its frames at each step,
 * so a new database reading also affects vectors that already exist. A model overrides the long
 * ApplyOptics; the two short ones choose the beam, check the result and write the track.
 */
#include "TOxOptics.h"

#include "TOxBeam.h"
#include "TOxDB.h"
#include "TOxSpectrometer.h"
#include "TOxTrack.h"

#include "TClass.h"
#include "TError.h"
#include "TList.h"
#include "TMath.h"
#include "TString.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

ClassImp(TOxOptics);
ClassImp(TOxOptics::TOpticsDir);
ClassImp(TOxOptics::TOpticsPos);

// Stops the program on a broken invariant with ROOT's assertion message
// (expression, line, file); the abort also holds when an error handler
// that returns from Fatal is installed.
#define OX_OPTICS_ASSERT(e)                                                                        \
  do {                                                                                             \
    if (!(e)) {                                                                                    \
      ::Fatal("", kAssertMsg, #e, __LINE__, __FILE__);                                             \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

namespace {

using ECoordSys = TOxOptics::TOpticsDir::ECoordSys;

const char* const kUnexpectedFrame =
  "\tUnexpected coordinate type encountered. Coordinate Transform request ignored.";

// The crossing of a line with a plane, along = NSurf . DLine.
TVector3 PlaneCrossing(const TVector3& OSurf, const TVector3& NSurf, const TVector3& OLine,
                       const TVector3& DLine, Double_t along)
{
  // Solves NSurf . (OLine + s * DLine - OSurf) = 0 for s. Neither vector has to be of unit length,
  // since a longer one changes numerator and denominator, or s and DLine, in opposite ways. For
  // the plane z = 2 with normal (0,0,1) and a line from (1,0,0) along (0.1,0,1), along is 1, s is
  // 2 and the crossing is (1.2,0,2).
  const Double_t s = (NSurf.X() * (OSurf.X() - OLine.X()) + NSurf.Y() * (OSurf.Y() - OLine.Y()) +
                      NSurf.Z() * (OSurf.Z() - OLine.Z())) /
                     along;
  return TVector3(OLine.X() + s * DLine.X(), OLine.Y() + s * DLine.Y(), OLine.Z() + s * DLine.Z());
}

// True for an empty list; a single NaN or infinity makes it false.
Bool_t AllFinite(std::initializer_list<Double_t> values)
{
  for (Double_t v : values)
    if (!std::isfinite(v))
      return kFALSE;
  return kTRUE;
}

} // namespace

//==========================================================================
// TOpticsDir

TOxOptics::TOpticsDir::TOpticsDir(ECoordSys coordsys, TOxOptics* optics, Double_t x, Double_t y,
                                  Double_t z)
  : TVector3(x, y, z), fCoordSys(coordsys), fOptics(ReferenceTo(optics))
{
}

TOxOptics::TOpticsDir::TOpticsDir(ECoordSys coordsys, TOxOptics* optics, const TVector3& v)
  : TVector3(v), fCoordSys(coordsys), fOptics(ReferenceTo(optics))
{
}

// Copies the optics' own reference instead of building one from the pointer. A null optics gives
// an empty reference, which GetOptics later returns as null.
TRef TOxOptics::TOpticsDir::ReferenceTo(TOxOptics* optics)
{
  return optics ? optics->fSelfRef : TRef();
}

// Tag and optics stay, so the caller must supply components that are already in this vector's
// current frame.
TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::operator=(const TVector3& v)
{
  SetXYZ(v.X(), v.Y(), v.Z());
  return *this;
}

// Components of different frames must not be mixed, so both tag and optics are compared before
// anything changes. The optics are compared as resolved pointers: two vectors without optics count
// as equal here.
TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::operator+=(const TOpticsDir& p)
{
  OX_OPTICS_ASSERT(fCoordSys==p.fCoordSys);
  OX_OPTICS_ASSERT(GetOptics()==p.GetOptics());
  TVector3::operator+=(p);
  return *this;
}

TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::operator-=(const TOpticsDir& p)
{
  OX_OPTICS_ASSERT(fCoordSys==p.fCoordSys);
  OX_OPTICS_ASSERT(GetOptics()==p.GetOptics());
  TVector3::operator-=(p);
  return *this;
}

// An untagged operand has no frame to compare, so it is taken to be in this vector's frame without
// a check.
TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::operator+=(const TVector3& v)
{
  TVector3::operator+=(v);
  return *this;
}

TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::operator-=(const TVector3& v)
{
  TVector3::operator-=(v);
  return *this;
}

TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::SetAll(ECoordSys coordsys, TOxOptics* optics,
                                                     Double_t x, Double_t y, Double_t z)
{
  fCoordSys = coordsys;
  fOptics = ReferenceTo(optics);
  SetXYZ(x, y, z);
  return *this;
}

// The reference is resolved at each call, so a vector that outlives its optics gets null here
// instead of a dangling pointer, and its next rotation is refused with an error.
TOxOptics* TOxOptics::TOpticsDir::GetOptics() const
{
  return static_cast<TOxOptics*>(fOptics.GetObject());
}

Bool_t TOxOptics::TOpticsDir::RotateOneStep(ECoordSys coordsys, const char* location,
                                            const TOxOptics* optics)
{
  if (fCoordSys == coordsys)
    return kFALSE;
  // The enum's order gives the direction, and the current tag alone decides what kind of step it
  // is: hall-transport and transport-tracking are rotations, tracking-focal plane is a hook. From
  // kTCS toward kHCS, up is false and rotation is true, so fTCS2HCS is applied and the tag goes
  // from 2 to 1.
  const Bool_t up = fCoordSys < coordsys;
  const Bool_t hook = up ? fCoordSys == kTRCS : fCoordSys == kFCS;
  const Bool_t rotation =
    up ? (fCoordSys == kHCS || fCoordSys == kTCS) : (fCoordSys == kTCS || fCoordSys == kTRCS);
  // Reached for a step that would leave the hall downward, start at kNA or go above kFCS. A vector
  // in kTCS sent to kNA therefore first becomes a hall vector and is refused only on the second
  // step.
  if (!hook && !rotation) {
    ::Warning(location, "%s", kUnexpectedFrame);
    return kFALSE;
  }
  // Only the rotations read matrices from the optics; the hooks work on the vector itself and are
  // allowed without one.
  if (rotation && !optics) {
    ::Error(location,
            "\tNo optics object attached to the vector (frame %d). Coordinate "
            "Transform request ignored.",
            fCoordSys);
    return kFALSE;
  }
  if (up) {
    if (hook)
      TRCS2FCS();
    else
      Rotate(fCoordSys == kHCS ? optics->fHCS2TCS : optics->fTCS2TRCS);
    // The tag moves after the components, because the choice of matrix above depends on the old
    // tag. It also moves after a hook, whatever that hook did: with the base hooks the components
    // stay as they were while the tag changes.
    fCoordSys = static_cast<ECoordSys>(fCoordSys + 1);
  } else {
    if (hook)
      FCS2TRCS();
    else
      Rotate(fCoordSys == kTCS ? optics->fTCS2HCS : optics->fTRCS2TCS);
    fCoordSys = static_cast<ECoordSys>(fCoordSys - 1);
  }
  return kTRUE;
}

void TOxOptics::TOpticsDir::Rotate(const TRotation& m)
{
  // TVector3::Transform would build a temporary TObject for every step
  const Double_t x = X(), y = Y(), z = Z();
  SetXYZ(m.XX() * x + m.XY() * y + m.XZ() * z, m.YX() * x + m.YY() * y + m.YZ() * z,
         m.ZX() * x + m.ZY() * y + m.ZZ() * z);
}

// Recursion ends because each accepted step brings the tag one number closer to the target and a
// refused step returns false. After a refusal the vector stays in the last frame reached, so a
// caller that must be sure of the frame has to look at GetCoordSys.
TOxOptics::TOpticsDir& TOxOptics::TOpticsDir::TransCoordSys(ECoordSys coordsys, Bool_t dorecurent)
{
  if (fCoordSys == coordsys)
    return *this;
  if (RotateOneStep(coordsys, "TOpticsDir::TransCoordSys", GetOptics()) && dorecurent)
    TransCoordSys(coordsys, dorecurent);
  return *this;
}

void TOxOptics::TOpticsDir::TRCS2FCS()
{
  ::Warning("TRCS2FCS", "\tFunction TRCS2FCS has not been implemented. Please Reload "
                        "TOxOptics::TOpticsDir::TRCS2FCS()");
}

void TOxOptics::TOpticsDir::FCS2TRCS()
{
  ::Warning("FCS2TRCS", "\tFunction FCS2TRCS has not been implemented. Please Reload "
                        "TOxOptics::TOpticsDir::FCS2TRCS()");
}

const char* TOxOptics::TOpticsDir::GetTitle() const
{
  return "direction vector with coordinate info attached   ";
}

void TOxOptics::TOpticsDir::Print(Option_t*) const
{
  Printf("%s %s (x,y,z)=(%f,%f,%f) (rho,theta,phi)=(%f,%f,%f) fCoordSys=%d", GetName(), GetTitle(),
         X(), Y(), Z(), Mag(), Theta() * TMath::RadToDeg(), Phi() * TMath::RadToDeg(), fCoordSys);
}

//==========================================================================
// TOpticsPos

TOxOptics::TOpticsPos::TOpticsPos(ECoordSys coordsys, TOxOptics* optics, Double_t x, Double_t y,
                                  Double_t z)
  : TOpticsDir(coordsys, optics, x, y, z)
{
}

TOxOptics::TOpticsPos::TOpticsPos(ECoordSys coordsys, TOxOptics* optics, const TVector3& v)
  : TOpticsDir(coordsys, optics, v)
{
}

// Takes over tag, optics and components unchanged. From then on the same three numbers also move
// with the frame origins, not by rotation alone.
TOxOptics::TOpticsPos::TOpticsPos(const TOpticsDir& other) : TOpticsDir(other) {}

const char* TOxOptics::TOpticsPos::GetTitle() const
{
  return "position vector with coordinate info attached";
}

TOxOptics::TOpticsPos& TOxOptics::TOpticsPos::operator=(const TOpticsDir& other)
{
  TOpticsDir::operator=(other);
  return *this;
}

// The operand is added as plain components in the current frame. This overload exists beside the
// direction's so that the result keeps the type TOpticsPos and later steps still apply the
// origins.
TOxOptics::TOpticsPos& TOxOptics::TOpticsPos::operator+=(const TVector3& v)
{
  TVector3::operator+=(v);
  return *this;
}

TOxOptics::TOpticsPos& TOxOptics::TOpticsPos::operator-=(const TVector3& v)
{
  TVector3::operator-=(v);
  return *this;
}

// Each origin is stored in the lower frame of its pair, and that fixes the order: going up it is
// subtracted before the rotation, going down it is added after it. In the other order the offset
// would be applied along the wrong axes. With an offset of (0,0,1) in the hall, the hall point
// (0,0,1) becomes the transport origin whatever the rotation, and goes back to (0,0,1).
TOxOptics::TOpticsPos& TOxOptics::TOpticsPos::TransCoordSys(ECoordSys coordsys, Bool_t dorecurent)
{
  const char* here = "TOpticsPos::TransCoordSys";
  if (fCoordSys == coordsys)
    return *this;
  const TOxOptics* optics = GetOptics();
  // the origin of the frame above the lower one of the two, in the lower one
  const Bool_t up = fCoordSys < coordsys;
  // Going down, the present frame is already the upper one of the pair. For kFCS no origin is set,
  // so a position passes the hooks without any shift from here.
  const ECoordSys upper = up ? static_cast<ECoordSys>(fCoordSys + 1) : fCoordSys;
  const TVector3* origin = nullptr;
  if (optics && upper == kTCS)
    origin = &optics->fTCSOffSetInHCS;
  else if (optics && upper == kTRCS)
    origin = &optics->fTRCSOffSetInTCS;

  if (up && origin)
    TVector3::operator-=(*origin);
  if (!RotateOneStep(coordsys, here, optics)) {
    if (up && origin)
      TVector3::operator+=(*origin);
    return *this;
  }
  if (!up && origin)
    TVector3::operator+=(*origin);
  if (dorecurent)
    TransCoordSys(coordsys, dorecurent);
  return *this;
}

//==========================================================================
// free operators

TOxOptics::TOpticsDir operator+(const TOxOptics::TOpticsDir& a, const TOxOptics::TOpticsDir& b)
{
  // Checks first, then strips the tag from b: GetVector returns a plain TVector3, which selects
  // the unchecked overload below. Passing b itself would call this operator again without end.
  OX_OPTICS_ASSERT(a.GetOptics()==b.GetOptics());
  OX_OPTICS_ASSERT(a.GetCoordSys()==b.GetCoordSys());
  return a + b.GetVector();
}

TOxOptics::TOpticsDir operator-(const TOxOptics::TOpticsDir& a, const TOxOptics::TOpticsDir& b)
{
  OX_OPTICS_ASSERT(a.GetOptics()==b.GetOptics());
  OX_OPTICS_ASSERT(a.GetCoordSys()==b.GetCoordSys());
  return a - b.GetVector();
}

TOxOptics::TOpticsDir operator+(const TOxOptics::TOpticsDir& a, const TVector3& b)
{
  TOxOptics::TOpticsDir sum(a);
  sum += b;
  return sum;
}

TOxOptics::TOpticsDir operator-(const TOxOptics::TOpticsDir& a, const TVector3& b)
{
  TOxOptics::TOpticsDir difference(a);
  difference -= b;
  return difference;
}

// The scalar product depends on both operands being in the same frame, hence the same checks as
// for the sum.
Double_t operator*(const TOxOptics::TOpticsDir& a, const TOxOptics::TOpticsDir& b)
{
  OX_OPTICS_ASSERT(a.GetOptics()==b.GetOptics());
  OX_OPTICS_ASSERT(a.GetCoordSys()==b.GetCoordSys());
  return a.Dot(b);
}

Double_t operator*(const TOxOptics::TOpticsDir& a, const TVector3& b)
{
  return a.Dot(b);
}

TOxOptics::TOpticsDir operator*(const TOxOptics::TOpticsDir& a, Double_t s)
{
  TOxOptics::TOpticsDir scaled(a);
  scaled *= s;
  return scaled;
}

TOxOptics::TOpticsDir operator*(Double_t s, const TOxOptics::TOpticsDir& a)
{
  return a * s;
}

//==========================================================================
// TOxOptics

TOxOptics::TOxOptics(const char* name, const char* desc, TOxSpectrometer* pspec,
                     const char* strBeamDetectorName)
  : TOxAnalysisObject(name, desc), fSpec(pspec), fDefBeamName(strBeamDetectorName), fSelfRef(this)
{
  // The models ask the spectrometer for its momentum, distance and rotations, so an optics without
  // one is stopped at construction rather than at its first use.
  OX_OPTICS_ASSERT(fSpec.IsValid());
  SetDebug(0);
}

// Two separate conditions are tested: IsValid tells that a reference was once set, while GetObject
// returns null when the object behind it has since been deleted. Callers can therefore use the
// result without a null check.
TOxSpectrometer* TOxOptics::GetSpectrometer() const
{
  OX_OPTICS_ASSERT(fSpec.IsValid());
  auto* spec = static_cast<TOxSpectrometer*>(fSpec.GetObject());
  OX_OPTICS_ASSERT(spec!=nullptr); // the spectrometer was deleted before its optics
  return spec;
}

// Before the spectrometer's own Init its prefix may still be empty; its name with a dot then
// stands in, so that the run-database keys come out the same.
TString TOxOptics::GetSpectrometerPrefix() const
{
  const TOxSpectrometer* spec = GetSpectrometer();
  TString prefix = spec->GetPrefix();
  if (prefix.IsNull())
    prefix.Form("%s.", spec->GetName());
  return prefix;
}

Double_t TOxOptics::GetPcentral() const
{
  return GetSpectrometer()->GetPcentral();
}

Double_t TOxOptics::GetCollDist() const
{
  return GetSpectrometer()->GetCollDist();
}

// Reads the reference directly instead of through GetSpectrometer, which would stop the program
// when the spectrometer is gone.
void TOxOptics::MakePrefix()
{
  const TObject* spec = fSpec.GetObject();
  TOxAnalysisObject::MakePrefix(spec ? spec->GetName() : nullptr);
}

Int_t TOxOptics::ReadRunDatabase(const TDatime& date)
{
  Int_t status = TOxAnalysisObject::ReadRunDatabase(date);
  if (status != kOK)
    return status;
  FILE* file = OpenRunDBFile(date);
  if (!file) {
    Error(Here("ReadRunDatabase()"), "No run database (db_run.dat) for %s.", date.AsString());
    return kFileError;
  }
  Double_t offx = 0, offy = 0, offz = 0, current = -1;
  // The third entry of each row is the code LoadDB returns when that key is missing, and it must
  // stay equal to the row's position counted from 1, because the error message below looks the
  // name up as tags[err - 1]. Code 2, for instance, gives tags[1], which is off_y.
  const TagDef tags[] = {{"off_x", &offx, 1},
                         {"off_y", &offy, 2},
                         {"off_z", &offz, 3},
                         {"current", &current, 4},
                         {nullptr, nullptr}};
  const TString prefix = GetSpectrometerPrefix();
  const Int_t err = LoadDB(file, date, tags, prefix.Data());
  fclose(file);
  // Code 4, a missing current, is accepted as well as complete success. The members are set only
  // after the values have passed, so a refused value leaves the earlier offsets and current in
  // place.
  if (err == 0 || err == 4) {
    const char* here = "ReadRunDatabase()";
    const TString off = prefix + "off_";
    if (!IsUsableTag(here, off + "x", "db_run.dat", offx, kMaxDistance) ||
        !IsUsableTag(here, off + "y", "db_run.dat", offy, kMaxDistance) ||
        !IsUsableTag(here, off + "z", "db_run.dat", offz, kMaxDistance) ||
        (err == 0 && !IsUsableTag(here, prefix + "current", "db_run.dat", current, kBig)))
      return kInitError;
    // the current is optional: without it the models fall back on the
    // central momentum
    fCurrent = err == 0 ? current : -1;
    fTCSOffSetInHCS.SetXYZ(offx, offy, offz);
    return kOK;
  }
  if (err > 0)
    Error(Here("ReadRunDatabase()"),
          "Required tag %s%s missing in the run database.\nSpectrometer initialization failed.",
          prefix.Data(), tags[err - 1].name);
  return kInitError;
}

Int_t TOxOptics::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file) {
    Error(Here("ReadDatabase"), "No optics database (db_%s.dat) for %s.", GetDBFileName(),
          date.AsString());
    return kFileError;
  }
  // The name is settled before the placement is read from the same open file. Both early and
  // normal returns close the file here; the helpers leave it open.
  if (!ReadBeamName(file, date)) {
    fclose(file);
    return kInitError;
  }
  const Int_t status = ReadTrackingPlacement(file, date);
  fclose(file);
  if (status != kOK)
    return status;
  return TOxAnalysisObject::ReadDatabase(date);
}

// The base reading is called with its class name on purpose: a virtual call would enter the
// model's own ReadDatabase, which calls this helper, and recurse without end. The file is opened
// anew because the base has closed its own.
FILE* TOxOptics::ReadFramesAndOpenFile(const TDatime& date, Int_t& status)
{
  // A model goes on whatever the base found, except when the base refused
  // a value: a model run on a refused frame gives numbers that look right
  // and are not.
  const Int_t base = TOxOptics::ReadDatabase(date);
  if (base == kInitError) {
    status = kInitError;
    return nullptr;
  }
  status = kOK;
  FILE* file = OpenFile(date);
  if (!file) {
    if (base != kFileError) // else the base has said so
      Error(Here("ReadDatabase"), "No optics database (db_%s.dat) for %s.", GetDBFileName(),
            date.AsString());
    status = kFileError;
  }
  return file;
}

// A name set earlier, by the constructor or SetBeamName, wins as long as a beam apparatus of that
// name exists; otherwise the database key replaces it, and a missing key empties it. Only a
// refused value gives false: a name that leads nowhere is a warning, and ApplyOptics then falls
// back on the hall's centre line.
Bool_t TOxOptics::ReadBeamName(FILE* file, const TDatime& date)
{
  const TOxAnalysisObject* found =
    fDefBeamName.IsNull() ? nullptr : FindModuleNoCheck(fDefBeamName, "TOxBeam");
  if (!dynamic_cast<const TOxBeam*>(found)) {
    TString name;
    const Int_t err = LoadDBvalue(file, date, "BeamDetectorName", name);
    if (err < 0)
      return kFALSE; // the database layer has reported file, line and key
    fDefBeamName = err == 0 ? name : TString();
  }
  if (fDefBeamName.IsNull()) {
    fBeam = nullptr;
    return kTRUE;
  }
  fBeam = FindModuleNoCheck(fDefBeamName, "TOxBeam");
  if (!fBeam.IsValid())
    Warning(Here("ReadDatabase"), "\tbeam detector with following name can not be found: %s",
            fDefBeamName.Data());
  return kTRUE;
}

Bool_t TOxOptics::IsUsableTag(const char* method, const char* tag, const char* file, Double_t value,
                              Double_t limit) const
{
  // The limit itself is excluded: an offset of 99.9 m or -99.9 m passes, while 100 m is refused,
  // as is a rotation of exactly 360 degrees.
  if (std::isfinite(value) && std::fabs(value) < limit)
    return kTRUE;
  Error(Here(method),
        "Tag %s = %g in %s is not finite or not below %g in size. "
        "\nCorvane initialization failed.",
        tag, value, file, limit);
  return kFALSE;
}

Int_t TOxOptics::ReadTrackingPlacement(FILE* file, const TDatime& date)
{
  // The placement keys are optional (a missing one is 0).  A missing key is
  // still worth a word: it quietly moves the tracking frame toward the
  // transport origin.  The rows start as NaN, which the database layer never
  // stores, so a NaN after the reading marks a key the file lacks.
  const Double_t kUnread = std::numeric_limits<Double_t>::quiet_NaN();
  Double_t rotx = kUnread, roty = kUnread, rotz = kUnread, x = kUnread, y = kUnread, z = kUnread;
  const TagDef tags[] = {{"trans_rot_x", &rotx}, {"trans_rot_y", &roty}, {"trans_rot_z", &rotz},
                         {"trans_x", &x},        {"trans_y", &y},        {"trans_z", &z},
                         {nullptr, nullptr}};
  if (LoadDB(file, date, tags, "") != 0)
    return kInitError; // a value the database layer refused, reported there
  TString missing;
  for (const TagDef* tag = tags; tag->name; ++tag) {
    // The row points at the local variable, so setting the value to 0 here also changes rotx, x
    // and the others used below. Without that, the NaN would fail the range check and turn an
    // optional key into a failed initialisation.
    Double_t& value = *static_cast<Double_t*>(tag->var);
    if (!std::isnan(value))
      continue;
    value = 0;
    missing += missing.IsNull() ? "" : ", ";
    missing += tag->name;
  }
  if (!missing.IsNull())
    Warning(Here("ReadDatabase"), "\tTracking-frame tags %s missing in %s: each is taken as 0.",
            missing.Data(), OxDB::GetFileName(file));

  const TString filename = TString::Format("db_%s.dat", GetDBFileName());
  for (const auto& rot : {std::make_pair("trans_rot_x", rotx), std::make_pair("trans_rot_y", roty),
                          std::make_pair("trans_rot_z", rotz)})
    if (!IsUsableTag("ReadDatabase", rot.first, filename, rot.second, kMaxAngleDeg))
      return kInitError;
  for (const auto& pos :
       {std::make_pair("trans_x", x), std::make_pair("trans_y", y), std::make_pair("trans_z", z)})
    if (!IsUsableTag("ReadDatabase", pos.first, filename, pos.second, kMaxDistance))
      return kInitError;

  // No frame member is touched until all six values have passed. The spectrometer's rotations are
  // copied, so a change made there later reaches this object only with another database reading.
  fTRCSOffSetInTCS.SetXYZ(x, y, z);
  const TOxSpectrometer* spec = GetSpectrometer();
  fHCS2TCS = spec->GetToTraRot();
  fTCS2HCS = spec->GetToLabRot();
  // each Rotate multiplies from the left: the matrix is Rz * Ry * Rx
  TRotation toTransport;
  // The database angles describe the turn from tracking to transport, so this matrix is fTRCS2TCS
  // and its inverse serves the opposite step. With trans_rot_y = 90 and the other angles 0, the
  // tracking direction (0,0,1) becomes (1,0,0) in transport.
  toTransport.RotateX(rotx * TMath::DegToRad());
  toTransport.RotateY(roty * TMath::DegToRad());
  toTransport.RotateZ(rotz * TMath::DegToRad());
  fTRCS2TCS = toTransport;
  fTCS2TRCS = toTransport.Inverse();
  return kOK;
}

Int_t TOxOptics::ApplyOptics(TOxTrack* track)
{
  // The cast relies on fBeam being filled only through look-ups for the class TOxBeam. A beam
  // apparatus deleted in the meantime resolves to null and is treated like no beam at all.
  const auto* beam = static_cast<const TOxBeam*>(fBeam.GetObject());
  if (beam)
    return ApplyOptics(track, beam->GetBeamPos(), beam->GetBeamDir());
  Warning(Here("ApplyOptics"),
          "\t No beam detector setting. Assuming a beam on exact center line of the hall.");
  return ApplyOptics(track, TVector3(0, 0, 0), TVector3(0, 0, 1));
}

Int_t TOxOptics::ApplyOptics(TOxTrack* track, const TVector3& beampos, const TVector3& beamdir)
{
  if (!track) {
    Warning(Here("ApplyOptics"), "\tEmpty track input");
    return kNoTrack;
  }
  // The model writes into locals, so nothing reaches the track until its status and values have
  // been checked.
  TVector3 P(0, 0, 0), Vertex(0, 0, 0);
  Double_t TargetX = 0, TargetY = 0, TargetTheta = 0, TargetPhi = 0, PathLen = 0;
  const Int_t status =
    ApplyOptics(track->GetX(), track->GetY(), track->GetTheta(), track->GetPhi(), beampos, beamdir,
                P, Vertex, TargetX, TargetY, TargetTheta, TargetPhi, PathLen);
  if (status != 0)
    return status;
  const Double_t pcentral = GetPcentral();
  // a model result that is not finite, or no central momentum to relate
  // the momentum to, is no result: the track keeps what tracking gave it
  if (!AllFinite({P.X(), P.Y(), P.Z(), Vertex.X(), Vertex.Y(), Vertex.Z(), TargetX, TargetY,
                  TargetTheta, TargetPhi, PathLen}) ||
      pcentral == 0)
    return kNoSolution;
  track->SetTarget(TargetX, TargetY, TargetTheta, TargetPhi);
  track->SetPathLen(PathLen);
  track->SetVertex(Vertex);
  track->SetPvect(P);
  track->SetMomentum(P.Mag());
  // Relative deviation from the central momentum: 2.02 GeV with a central 2 GeV gives 0.01.
  track->SetDp(P.Mag() / pcentral - 1);
  return 0;
}

Int_t TOxOptics::ApplyOptics(Double_t, Double_t, Double_t, Double_t, TVector3, TVector3,
                             TVector3& P, TVector3& Vertex, Double_t& TargetX, Double_t& TargetY,
                             Double_t& TargetTheta, Double_t& TargetPhi, Double_t& PathLen)
{
  // The momentum is a direction and is only rotated, whereas the origin is a position and also
  // takes the offset; Vertex thus comes out as fTCSOffSetInHCS.
  TOpticsDir momentum(TOpticsDir::kTCS, this, 0, 0, GetPcentral());
  TOpticsPos origin(TOpticsDir::kTCS, this, 0, 0, 0);
  P = momentum.TransCoordSys(TOpticsDir::kHCS).GetVector();
  Vertex = origin.TransCoordSys(TOpticsDir::kHCS).GetVector();
  TargetX = TargetY = TargetTheta = TargetPhi = 0;
  PathLen = 2 * GetCollDist();
  return 0;
}

TOxAnalysisObject* TOxOptics::FindModuleNoCheck(const char* name, const char* classname)
{
  if (!name || !*name) {
    Error(Here("FindModuleNoCheck()"), "No module name given.");
    return nullptr;
  }
  // names need not be unique across kinds of objects: the framework's
  // look-up takes the first one of the wanted kind
  return LookupModule(name, classname);
}

// The name is kept even when nothing is found, so the next database reading tries it again before
// it turns to the file.
Bool_t TOxOptics::SetBeamName(const char* name)
{
  fDefBeamName = name;
  fBeam = FindModuleNoCheck(name, "TOxBeam");
  return fBeam.IsValid();
}

// Solves both line equations by determinants; D is zero when the directions are parallel or one of
// them is null. For a line from (0,0) along (1,1) and one from (2,0) along (0,1), D is 1 and the
// crossing is (2,2).
TVector2 TOxOptics::CrossingLineLine2D(TVector2 o1, TVector2 d1, TVector2 o2, TVector2 d2)
{
  const Double_t D = d1.X() * d2.Y() - d1.Y() * d2.X();
  if (D == 0) {
    Warning(Here("Crossing"), "the two input line have crossing.");
    return TVector2(0, 0);
  }
  const Double_t x =
    (o2.X() * d1.X() * d2.Y() - o1.X() * d1.Y() * d2.X() + (o1.Y() - o2.Y()) * d1.X() * d2.X()) / D;
  const Double_t y =
    (o1.Y() * d1.X() * d2.Y() - o2.Y() * d1.Y() * d2.X() + (o2.X() - o1.X()) * d1.Y() * d2.Y()) / D;
  return TVector2(x, y);
}

TVector3 TOxOptics::CrossingSurfLine3D(TVector3 OSurf, TVector3 NSurf, TVector3 OLine,
                                       TVector3 DLine)
{
  return PlaneCrossing(OSurf, NSurf, OLine, DLine, NSurf.Dot(DLine));
}

Bool_t TOxOptics::CrossSurfaceLine(const TVector3& OSurf, const TVector3& NSurf,
                                   const TVector3& OLine, const TVector3& DLine, TVector3& crossing)
{
  // Only a product of exactly zero, or one that is not finite, is refused; a nearly parallel line
  // still yields a crossing. A caller must test the result before using crossing, which keeps its
  // old content on false.
  const Double_t along = NSurf.Dot(DLine);
  if (along == 0 || !std::isfinite(along))
    return kFALSE;
  crossing = PlaneCrossing(OSurf, NSurf, OLine, DLine, along);
  return kTRUE;
}
