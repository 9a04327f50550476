/*
 * Traces a track measured behind the magnet back through a wedge-shaped dipole field to the beam,
 * and gets momentum, vertex, target coordinates and path length from the bend. ReadDatabase comes
 * first: it loads the geometry and sets fRadius2Momentum, the factor from bending radius to
 * momentum, and a negative factor switches ApplyOptics off. ApplyOptics then works upstream:
 * CrossFaces gives the exit point and a first vertex, SolveBend finds entry and radius through
 * CalxA and CalR, and TargetRay gives the target values. For calibration, Fitter fills the shared
 * sSwapInfo and FunToMin replays its rows through ApplyOptics.
 */
#include "TOxOpticsAnalytical.h"

#include "TOxSpectrometer.h"

#include "TError.h"
#include "TMath.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

ClassImp(TOxOpticsAnalytical);

// Static storage starts pOptics at null, which FunToMin tests before it reads a row. MaxIndex
// starts at 0, not -1, so without that test an all-zero row would count as data.
SwapInfo sSwapInfo;

namespace {

using TOpticsDir = TOxOptics::TOpticsDir;
using TOpticsPos = TOxOptics::TOpticsPos;

// Longest calibration line that fits the table reader's 255-byte buffer.
constexpr std::size_t kMaxCalibLine = 254;

// Entry x with an imaginary part above this is not a real root (m).
constexpr Double_t kImaginaryLimit = 1e-10;

Double_t Argument(const TComplex& x)
{
  return std::atan2(x.Im(), x.Re()); // 0 for 0, +-pi/2 on the imaginary axis
}

} // namespace

TOxOpticsAnalytical::TOxOpticsAnalytical(const char* name, const char* desc, TOxSpectrometer* pspec,
                                         const char* strBeamDetectorName)
  : TOxOptics(name, desc, pspec, strBeamDetectorName)
{
  SetDebug(0);
}

TOxOpticsAnalytical::~TOxOpticsAnalytical()
{
  // The test matters with several models: another one may have become current through a later
  // Fitter call, and its pointer must survive this destructor.
  if (sSwapInfo.pOptics == this)
    sSwapInfo.pOptics = nullptr; // FunToMin must not reach a deleted model
}

//--------------------------------------------------------------------------
// Database

Int_t TOxOpticsAnalytical::ReadDatabase(const TDatime& date)
{
  Int_t status = kOK;
  FILE* file = ReadFramesAndOpenFile(date, status);
  if (!file)
    return status;
  // Stays at or below 0 when no constant is given, which sends SetMomentumScale to the central
  // momentum instead.
  Double_t K = -1;
  status = ReadMagnet(file, date, K);
  // Closed before the status is looked at, so a failed read does not leak the file.
  fclose(file);
  if (status != kOK)
    return status;
  return SetMomentumScale(K);
}

Int_t TOxOpticsAnalytical::ReadMagnet(FILE* file, const TDatime& date, Double_t& K)
{
  Double_t angle = 0; // degrees
  // The third field numbers the rows, and LoadDB's result is matched against it: 2 leads to
  // tags[1], MagneticFieldTopCrossing. The three required keys must therefore stay in rows 1 to 3,
  // and a new row needs the limits below adapted. Values go straight into the members, so a failed
  // read can leave some of them changed.
  const TagDef tags[] = {{"MagneticFieldFrontShift", &fMagDL, 1},
                         {"MagneticFieldTopCrossing", &fMagS, 2},
                         {"MagneticFieldRearSlopeAngle", &angle, 3},
                         {"CurveRadiusOfCentralMomentum", &fRCentral, 4},
                         {"K", &K, 5}, // GeV/m per unit of current
                         {nullptr, nullptr}};
  const Int_t err = LoadDB(file, date, tags, "");
  if (err >= 1 && err <= 3) {
    Error(Here("ReadDatabase"),
          "Required tag %s missing in the run databse. \nCorvane initialization failed.",
          tags[err - 1].name);
    return kInitError;
  }
  if (err < 0 || err > 5)
    return kInitError;
  // the database returns the first missing row: without the radius the
  // constant K, when present, was still read
  if (err == 4)
    fRCentral = -1;
  if (err == 5)
    K = -1;
  // Values that no magnet has.  K <= 0 and a radius <= 0 keep their meaning
  // ("use the central momentum", "compute the radius") when finite.
  const TString name = TString::Format("db_%s.dat", GetDBFileName());
  const char* here = "ReadDatabase";
  if (!IsUsableTag(here, "MagneticFieldFrontShift", name, fMagDL, kMaxDistance) ||
      !IsUsableTag(here, "MagneticFieldTopCrossing", name, fMagS, kMaxDistance) ||
      !IsUsableTag(here, "MagneticFieldRearSlopeAngle", name, angle, kMaxSlopeAngleDeg) ||
      !IsUsableTag(here, "CurveRadiusOfCentralMomentum", name, fRCentral,
                   fRCentral > 0 ? kMaxDistance : kBig) ||
      !IsUsableTag(here, "K", name, K, K > 0 ? kMaxK : kBig))
    return kInitError;
  // Converted only after the range check, whose limit is in degrees; CrossFaces needs radians.
  fMagTheta = angle * TMath::DegToRad();
  return kOK;
}

// K times the current takes precedence, and the central momentum is the fallback. With neither,
// the model is switched off but the result is still kOK, whereas a central track without solution
// is an initialisation error.
Int_t TOxOpticsAnalytical::SetMomentumScale(Double_t K)
{
  const Double_t current = GetCurrent();
  if (K > 0 && current > 0) {
    Info(Here("ReadDatabase"), "The momentum is calculated to P= %f(constant K) * %f(Current) * R",
         K, current);
    fRadius2Momentum = K * current;
    return kOK;
  }
  if (GetPcentral() > 0) {
    Info(Here("ReadDatabase"), "The momentum is calculated by comparing with central momentum");
    if (!(SetRCentral() > 0)) {
      fRadius2Momentum = -1;
      Error(Here("ReadDatabase"),
            "The track along the tracking axis has no solution in the "
            "magnet geometry of db_%s.dat; optics calculation is off.",
            GetDBFileName());
      return kInitError;
    }
    // SetRCentral has just left fRCentral positive, so the division is defined. A central momentum
    // of 2 GeV on a 4 m radius gives 0.5 GeV/m.
    fRadius2Momentum = GetPcentral() / fRCentral;
    return kOK;
  }
  const char* spec = GetSpectrometer()->GetName();
  Warning(Here("ReadDatabase"),
          "There is no way that I can converting bending radius to momentum. Optics calculation "
          "will be deactived. To active optics, at least oneof the following number in "
          "db_run.data should be positive:  %s.current,%s.pcentral",
          spec, spec);
  fRadius2Momentum = -1;
  return kOK;
}

Double_t TOxOpticsAnalytical::SetRCentral()
{
  if (fRCentral > 0)
    return fRCentral;
  Info(Here("SetRCentral"), "The CurveRadiusOfCentralMomentum do not have a valid value. So it "
                            "will be calculated according to definition.");
  const Double_t pcentral = GetPcentral();
  if (!(pcentral > 0)) {
    Error(Here("SetRCentral"), "No positive central momentum (%g GeV) to scale the radius.",
          pcentral);
    return fRCentral = -1;
  }
  // with a unit radius as scale the momentum of the central track is its
  // radius times the central momentum
  const Double_t saved = fRadius2Momentum;
  // The provisional scale must be positive, because ApplyOptics would otherwise return 0 with P
  // untouched and no radius could be read from it.
  fRCentral = 1;
  fRadius2Momentum = pcentral / fRCentral;
  // The beam goes through the transport origin along transport y, hence across the bend plane,
  // which puts the vertex at x = z = 0. ApplyOptics expects hall coordinates, so both vectors are
  // transformed first.
  TOpticsPos beamPos(TOpticsDir::kTCS, this, 0, 0, 0);
  TOpticsDir beamDir(TOpticsDir::kTCS, this, 0, 1, 0);
  beamPos.TransCoordSys(TOpticsDir::kHCS);
  beamDir.TransCoordSys(TOpticsDir::kHCS);
  TVector3 P(0, 0, 0), Vertex(0, 0, 0);
  Double_t tx = 0, ty = 0, tth = 0, tph = 0, pathl = 0;
  const Int_t status = ApplyOptics(0, 0, 0, 0, beamPos.GetVector(), beamDir.GetVector(), P, Vertex,
                                   tx, ty, tth, tph, pathl);
  // Restored whether or not the track was solved; the final scale is set by SetMomentumScale.
  fRadius2Momentum = saved;
  fRCentral = status == 0 ? P.Mag() / pcentral : -1;
  if (!(fRCentral > 0) || !std::isfinite(fRCentral))
    fRCentral = -1;
  return fRCentral;
}

//--------------------------------------------------------------------------
// The model step

Int_t TOxOpticsAnalytical::ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta,
                                       Double_t trackPhi, TVector3 beamPos, TVector3 beamDir,
                                       TVector3& P, TVector3& Vertex, Double_t& TargetX,
                                       Double_t& TargetY, Double_t& TargetTheta,
                                       Double_t& TargetPhi, Double_t& PathLen)
{
  // With the model off the target values are zeroed and the call counts as successful, but P and
  // Vertex keep what the caller passed in.
  if (fRadius2Momentum < 0) {
    TargetX = TargetY = TargetTheta = TargetPhi = PathLen = 0;
    return 0;
  }
  const Double_t MagFrontZ = GetCollDist() + fMagDL;
  TOpticsDir BackTrackDirection(TOpticsDir::kTRCS, this, trackTheta, trackPhi, 1);
  TOpticsPos BackTrackOrigin(TOpticsDir::kTRCS, this, trackX, trackY, 0);
  TOpticsPos BeamPos(TOpticsDir::kHCS, this, beamPos);
  TOpticsDir BeamDir(TOpticsDir::kHCS, this, beamDir);
  BackTrackDirection.TransCoordSys(TOpticsDir::kTCS);
  BackTrackOrigin.TransCoordSys(TOpticsDir::kTCS);
  BeamPos.TransCoordSys(TOpticsDir::kTCS);
  BeamDir.TransCoordSys(TOpticsDir::kTCS);

  TVector3 ExitPoint, FirstVertex;
  // The Z test comes first because TanF below divides by this component.
  if (BackTrackDirection.Z() == 0 ||
      !CrossFaces(BackTrackOrigin, BackTrackDirection, trackPhi, BeamPos, BeamDir, MagFrontZ,
                  ExitPoint, FirstVertex))
    return kNoSolution;
  const Double_t TanF = -BackTrackDirection.X() / BackTrackDirection.Z();
  Double_t xA = 0, R = 0, ArcLen2D = 0;
  if (!SolveBend(ExitPoint, FirstVertex, TanF, MagFrontZ, xA, R, ArcLen2D))
    return kNoSolution;

  // Going back along the arc, y changes by slope times arc length: 2 m of arc at trackPhi 0.01
  // puts the entry 0.02 m below the exit.
  const TVector3 EnterPoint(xA, ExitPoint.Y() - ArcLen2D * trackPhi, MagFrontZ);
  TVector3 SecondVertex;
  // The first vertex came from a plane through the middle of the wedge. This one uses the plane
  // through the entry point just found; the bend itself is not solved again.
  if (!CrossSurfaceLine(EnterPoint, TVector3(0, 1, -trackPhi), BeamPos, BeamDir, SecondVertex))
    return kNoSolution;
  const TVector3 TargDir = EnterPoint - SecondVertex;
  if (!TargetRay(SecondVertex, TargDir, TargetX, TargetY, TargetTheta, TargetPhi))
    return kNoSolution;

  // trackPhi is dy/ds against the length s in the bend plane: the arc's
  // length and the momentum have the same out-of-plane factor; the straight
  // pieces are three-dimensional distances already
  const Double_t outOfPlane = std::sqrt(1 + trackPhi * trackPhi);
  const Double_t toVertex = TargDir.Mag();
  TOpticsDir momentum(TOpticsDir::kTCS, this, TargDir);
  // Dividing by toVertex reduces the vector to unit length before it is scaled. TargetRay has
  // already refused a zero z component, so the length is not zero. R = 4 m at 0.5 GeV/m with
  // trackPhi 0 gives 2 GeV.
  momentum *= R * fRadius2Momentum * outOfPlane / toVertex;
  TOpticsPos vertex(TOpticsDir::kTCS, this, SecondVertex);
  P = momentum.TransCoordSys(TOpticsDir::kHCS);
  Vertex = vertex.TransCoordSys(TOpticsDir::kHCS);
  const Double_t toTracking = std::sqrt(TMath::Sq(BackTrackOrigin.X() - ExitPoint.X()) +
                                        TMath::Sq(BackTrackOrigin.Y() - ExitPoint.Y()) +
                                        TMath::Sq(BackTrackOrigin.Z() - ExitPoint.Z()));
  PathLen = toVertex + outOfPlane * ArcLen2D + toTracking;
  return 0;
}

Bool_t TOxOpticsAnalytical::CrossFaces(const TVector3& origin, const TVector3& direction,
                                       Double_t trackPhi, const TVector3& beamPos,
                                       const TVector3& beamDir, Double_t MagFrontZ,
                                       TVector3& ExitPoint, TVector3& FirstVertex)
{
  const TVector3 corner(-fMagS, 0, MagFrontZ); // on the line where the faces cross
  // Points on the rear face satisfy z - MagFrontZ = tan(fMagTheta) * (x + fMagS). At x = 0 with
  // fMagS = 2 m and 45 degrees the field is 2 m deep.
  const TVector3 rearNormal(-std::tan(fMagTheta), 0, 1);
  const TVector3 halfNormal(-std::tan(fMagTheta / 2), 0, 1);
  TVector3 CentralPlaneCrossing;
  // the vertex guess is the beam's crossing with the track's bend plane
  // through the middle of the wedge
  return CrossSurfaceLine(corner, rearNormal, origin, direction, ExitPoint) &&
         CrossSurfaceLine(corner, halfNormal, origin, direction, CentralPlaneCrossing) &&
         CrossSurfaceLine(CentralPlaneCrossing, TVector3(0, 1, -trackPhi), beamPos, beamDir,
                          FirstVertex);
}

Bool_t TOxOpticsAnalytical::SolveBend(const TVector3& ExitPoint, const TVector3& FirstVertex,
                                      Double_t TanF, Double_t MagFrontZ, Double_t& xA, Double_t& R,
                                      Double_t& ArcLen2D) const
{
  // bend plane (x-z) relative to the centre of the front face
  const Double_t xx = FirstVertex.X(), zz = FirstVertex.Z() - MagFrontZ;
  const Double_t xB = ExitPoint.X(), zB = ExitPoint.Z() - MagFrontZ;
  xA = CalxA(xB, zB, TanF, xx, zz);
  if (IsBig(xA))
    return kFALSE;
  R = CalR(xA, xB, zB, TanF, xx, zz);
  // Written as a negated comparison so that NaN fails too. A track that does not bend makes the
  // divisor in CalR zero, and it is refused here.
  if (!(R > 0) || !std::isfinite(R))
    return kFALSE;
  const Double_t halfChord = std::hypot(xB - xA, zB) / (2 * R);
  if (halfChord > 1)
    return kFALSE; // no arc of this radius joins the two points
  // The chord is 2R sin(half the turning angle). R = 2 m with a chord of 2 m gives asin(0.5) =
  // 0.524 and an arc of 2.09 m. As asin ends at pi/2, the arc is at most a half circle.
  ArcLen2D = 2 * R * std::asin(halfChord);
  return kTRUE;
}

Bool_t TOxOpticsAnalytical::TargetRay(const TVector3& vertex, const TVector3& direction,
                                      Double_t& TargetX, Double_t& TargetY, Double_t& TargetTheta,
                                      Double_t& TargetPhi)
{
  // the straight line at the target where it crosses the transport plane z = 0
  if (direction.Z() == 0)
    return kFALSE;
  // A vertex at x = 0.1, z = 0.5 with slope 0.02 gives TargetX = 0.1 - 0.5 * 0.02 = 0.09.
  TargetTheta = direction.X() / direction.Z();
  TargetPhi = direction.Y() / direction.Z();
  TargetX = vertex.X() - vertex.Z() * TargetTheta;
  TargetY = vertex.Y() - vertex.Z() * TargetPhi;
  return kTRUE;
}

//--------------------------------------------------------------------------
// The bend in the x-z plane

Double_t TOxOpticsAnalytical::CalxA(Double_t xB, Double_t zB, Double_t TanF, Double_t xx,
                                    Double_t zz) const
{
  // The tangent condition at entry and exit is a quartic in the entry x
  // with the spurious root xx + TanF*zz (entry parallel to exit); this is
  // the remaining monic cubic u^3 + b u^2 + c u + d.
  const Double_t T = TanF;
  // Example: T = 1, exit (-0.293, 0.707) and vertex (0, -1) give b = -1.828, c = -2.828, d = 0, so
  // the roots are -1, 0 and 2.828. The formula below picks 0, and CalR then yields a radius of 1
  // m.
  const Double_t b = T * zz - 2 * T * zB - xx - 2 * xB;
  const Double_t c = xB * xB + 2 * T * xB * zB - 2 * T * xB * zz + 2 * xB * xx - zB * zB +
                     2 * T * zB * xx + 2 * zB * zz;
  const Double_t d = T * xB * xB * zz - xB * xB * xx - 2 * T * xB * zB * xx - 2 * xB * zB * zz -
                     T * zB * zB * zz + zB * zB * xx;
  const Double_t D0 = 3 * c - b * b;
  const Double_t D1 = -2 * b * b * b + 9 * b * c - 27 * d;
  // With three distinct real roots the value under the square root is negative, so K is complex
  // although the wanted root is real. This is why the calculation cannot stay in Double_t.
  const TComplex K = Power(Complex(D1, 0) + CSqrt(4 * D0 * D0 * D0 + D1 * D1), 1.0 / 3);
  // K vanishes when D0 is 0 and D1 is not positive, and the root formula divides by it.
  if (K.Rho() == 0 || !std::isfinite(K.Rho()))
    return kBig;
  // always the same one of the three roots, the one on the physical branch
  const TComplex i3 = Complex(0, 1) * CSqrt(3.0);
  const TComplex u =
    -b / 3 + (1 - i3) * D0 / (3 * Power(2, 2.0 / 3) * K) - (1 + i3) * K / (6 * Power(2, 1.0 / 3));
  // Rounding leaves a tiny imaginary part on a real root, hence a limit instead of a test for
  // zero. The negated form also rejects NaN.
  if (!(std::fabs(u.Im()) <= kImaginaryLimit) || !std::isfinite(u.Re()))
    return kBig;
  return u.Re();
}

Double_t TOxOpticsAnalytical::CalR(Double_t xA, Double_t xB, Double_t zB, Double_t TanF,
                                   Double_t xx, Double_t zz) const
{
  return std::sqrt(1 + TanF * TanF) * std::fabs((xA - xB) * (xA - xx) + zB * zz) /
         std::fabs(xA - xx - TanF * zz);
}

TComplex TOxOpticsAnalytical::CSqrt(Double_t x)
{
  return CSqrt(Complex(x, 0));
}

TComplex TOxOpticsAnalytical::CSqrt(TComplex x)
{
  return Power(x, 0.5);
}

Double_t TOxOpticsAnalytical::Power(Double_t x, Double_t y)
{
  return std::pow(x, y);
}

TComplex TOxOpticsAnalytical::Power(TComplex x, Double_t y)
{
  // The principal branch decides which root CalxA returns: the cube root of -8 comes out as 2 at
  // pi/3, about 1 + 1.732i, not as -2. Another choice of argument would select another root.
  return TComplex(std::pow(x.Rho(), y), y * Argument(x), kTRUE);
}

TComplex TOxOpticsAnalytical::Complex(Double_t re, Double_t im)
{
  return TComplex(re, im);
}

//--------------------------------------------------------------------------
// Calibration fit

Int_t TOxOpticsAnalytical::Fitter(const char* sInputFileName)
{
  // Set before the file is opened, so that a failed read leaves an empty table and not the rows of
  // an earlier call.
  sSwapInfo.pOptics = this;
  sSwapInfo.MaxIndex = -1;
  std::ifstream in(sInputFileName ? sInputFileName : "");
  if (!in) {
    Fatal("Fitter", "InFile Open Failed!");
    return 0; // only reached under an error handler that does not abort
  }
  std::string line;
  Int_t rows = 0;
  for (Long64_t lineNo = 1; std::getline(in, line); ++lineNo) {
    if (rows == SwapInfo::kMaxRows) {
      Warning("Fitter",
              "%s: the table holds %d rows; line %lld and the lines after it are "
              "ignored.",
              sInputFileName, SwapInfo::kMaxRows, lineNo);
      break;
    }
    // Parsed into locals so that a partly readable line never reaches the table. A blank line or a
    // heading also fails the count of six and ends the reading, with the earlier rows kept; text
    // after the sixth number is ignored.
    Double_t x, y, theta, phi, p, vz;
    if (line.size() > kMaxCalibLine ||
        std::sscanf(line.c_str(), "%lg,%lg,%lg,%lg,%lg,%lg", &x, &y, &theta, &phi, &p, &vz) != 6) {
      Warning("Fitter",
              "%s, line %lld: not six values \"x,y,theta,phi,p,vz\" in at most %zu "
              "characters; the table ends before it.",
              sInputFileName, lineNo, kMaxCalibLine);
      break;
    }
    sSwapInfo.x[rows] = x;
    sSwapInfo.y[rows] = y;
    sSwapInfo.theta[rows] = theta;
    sSwapInfo.phi[rows] = phi;
    sSwapInfo.p[rows] = p;
    sSwapInfo.vz[rows] = vz;
    ++rows;
  }
  // Last index, not a count: three rows give 2 and none gives -1, which makes the loop in FunToMin
  // run zero times.
  sSwapInfo.MaxIndex = rows - 1;
  return rows;
}

Double_t FunToMin(Double_t MagDL, Double_t MagS, Double_t fRCentral)
{
  TOxOpticsAnalytical* optics = sSwapInfo.pOptics;
  if (!optics) {
    ::Error("FunToMin", "No calibration table: call TOxOpticsAnalytical::Fitter first.");
    return 0;
  }
  // The trial values stay on the model after the return, so the parameters of the last call remain
  // in force for later ApplyOptics calls.
  optics->SetMagneticFieldFrontShift(MagDL);
  optics->SetMagneticFieldTopCrossing(MagS);
  optics->SetCurveRadiusOfCentralMomentum(fRCentral);
  const TVector3 beamPos(0, 0, 0), beamDir(0, 0, 1);
  Double_t sum = 0;
  for (Int_t i = 0; i <= sSwapInfo.MaxIndex; ++i) {
    // a track without solution keeps P = 0 and counts with its full momentum
    TVector3 P(0, 0, 0), Vertex(0, 0, 0);
    Double_t tx = 0, ty = 0, tth = 0, tph = 0, pathl = 0;
    // The status can be ignored because P is assigned only once everything is solved. For p = 2
    // GeV a result of 1.9 adds 0.01 to the sum, while an unsolved track adds 4, which steers a
    // minimiser away from such geometries.
    optics->ApplyOptics(sSwapInfo.x[i], sSwapInfo.y[i], sSwapInfo.theta[i], sSwapInfo.phi[i],
                        beamPos, beamDir, P, Vertex, tx, ty, tth, tph, pathl);
    sum += TMath::Sq(P.Mag() - sSwapInfo.p[i]);
  }
  return sum;
}
