/*
 * Traces a measured track back through a dipole modelled as one tilted plane, giving vertex,
 * target coordinates, momentum and path length. ReadDatabase fills the bend plane and the two
 * coefficient sets that ApplyOptics reads for each track. ApplyOptics finds the vertex twice: a
 * pass along the unbent track yields a ray direction and so the deflection angle, then a pass with
 * the slope corrected by that angle yields the final vertex and target values. Points and
 * directions carry a frame tag and change frame in place, so the order of the conversions matters.
 */
#include "TOxOpticsTulm.h"

#include "TMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ClassImp(TOxOpticsTulm);

namespace {

using TOpticsDir = TOxOptics::TOpticsDir;
using TOpticsPos = TOxOptics::TOpticsPos;

const Double_t kMomentumPresets[6] = {0.3, 0, 0, 0, 0, 0};
const Double_t kVertexPresets[5] = {1, 0, 0, 0, 0};

// A divisor below this (relative to the scale of what it divides) is
// rounding noise of a zero: the rotation of an arm at 90 degrees leaves
// 6e-17 where the geometry has 0.  NaN counts as degenerate too.
const Double_t kDegenerate = 1e-12;

Bool_t Degenerate(Double_t divisor, Double_t scale = 1)
{
  // The negated comparison is what makes NaN count as degenerate, because NaN > x is false. A zero
  // divisor with a zero scale is caught as well, since 0 > 0 is false.
  return !(std::fabs(divisor) > kDegenerate * scale);
}

} // namespace

TOxOpticsTulm::TOxOpticsTulm(const char* name, const char* desc, TOxSpectrometer* pspec,
                             TString strBeamDetectorName)
  : TOxOptics(name, desc, pspec, strBeamDetectorName.Data())
{
  // Both arrays are longer than their presets; zeroing them first gives the unused tail a defined
  // value for the coefficient getters.
  std::fill(std::begin(fC), std::end(fC), 0.0);
  std::fill(std::begin(fCv), std::end(fCv), 0.0);
  std::copy(std::begin(kMomentumPresets), std::end(kMomentumPresets), fC);
  std::copy(std::begin(kVertexPresets), std::end(kVertexPresets), fCv);
  SetDebug(0);
}

Int_t TOxOpticsTulm::ReadDatabase(const TDatime& date)
{
  Int_t status = kOK;
  FILE* file = ReadFramesAndOpenFile(date, status);
  if (!file)
    return status;
  // Presets are restored before each load, so a key absent from this database does not keep the
  // value of an earlier read.
  std::copy(std::begin(kMomentumPresets), std::end(kMomentumPresets), fC);
  std::copy(std::begin(kVertexPresets), std::end(kVertexPresets), fCv);
  Double_t bendz = 0, bendy = 0, bendx = 0, tilt = 0, rotY = 0; // m, deg
  const TagDef tags[] = {{"effbendz", &bendz},   {"effbendy", &bendy},
                         {"effbendx", &bendx},   {"effbendplanetheta", &tilt},
                         {"trans_rot_y", &rotY}, {"ciDef", &fC[0]},
                         {"ciDefXbend", &fC[1]}, {"cThetaTarg", &fC[2]},
                         {"cY", &fC[3]},         {"cPhi", &fC[4]},
                         {"ca", &fC[5]},         {"cV", &fCv[0]},
                         {"cVX", &fCv[1]},       {"cVXp", &fCv[2]},
                         {"cVY", &fCv[3]},       {"cVYp", &fCv[4]},
                         {nullptr, nullptr}};
  const Int_t err = LoadDB(file, date, tags, "");
  fclose(file);
  // A result from 1 to 16 is a one-based position in tags, for example 6 gives tags[5], "ciDef".
  // The bounds must follow the table's length when a key is added.
  if (err >= 1 && err <= 16)
    Error(Here("ReadDatabase"),
          "Required tag %s missing in the run databse. \nCorvane initialization failed.",
          tags[err - 1].name);
  if (err != 0)
    return kInitError;
  // The geometry was loaded into locals, so a failed load leaves the previous bend plane in place.
  // Both angles are in degrees and converted once: 40 + 5 gives 0.785 rad.
  fBendPlaneCenter.SetXYZ(bendx, bendy, bendz);
  fBendTheta = (tilt + rotY) * TMath::DegToRad();
  WarnIfFramesDiffer();
  return kOK;
}

void TOxOpticsTulm::WarnIfFramesDiffer()
{
  if (fTRCSOffSetInTCS.Mag2() == 0 && fTRCS2TCS.IsIdentity())
    return;
  Warning(Here("ReadDatabase"),
          "\tThe tracking frame is not the transport frame (offset (%g,%g,%g) m, rotated: %s). "
          "This model takes the bend point's transport coordinates as tracking coordinates and "
          "is only right when the two frames are the same.",
          fTRCSOffSetInTCS.X(), fTRCSOffSetInTCS.Y(), fTRCSOffSetInTCS.Z(),
          fTRCS2TCS.IsIdentity() ? "no" : "yes");
}

Int_t TOxOpticsTulm::ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta,
                                 Double_t trackPhi, TVector3 beamPos, TVector3 beamDir, TVector3& P,
                                 TVector3& Vertex, Double_t& TargetX, Double_t& TargetY,
                                 Double_t& TargetTheta, Double_t& TargetPhi, Double_t& PathLen)
{
  const Double_t x0 = trackX, y0 = trackY, xp = trackTheta, yp = trackPhi;

  // the beam, moved along itself to the tracking frame's plane y = 0
  TOpticsDir beamdir(TOpticsDir::kHCS, this, beamDir);
  TOpticsPos beampos(TOpticsDir::kHCS, this, beamPos);
  beamdir.TransCoordSys(TOpticsDir::kTRCS);
  beampos.TransCoordSys(TOpticsDir::kTRCS);
  // The beam direction need not have unit length, so its y component is judged against its
  // magnitude.
  if (Degenerate(beamdir.Y(), beamdir.Mag()))
    return kNoSolution;
  const Double_t dxdy = beamdir.X() / beamdir.Y(), dzdy = beamdir.Z() / beamdir.Y();
  beampos.SetXYZ(beampos.X() - dxdy * beampos.Y(), 0, beampos.Z() - dzdy * beampos.Y());

  TOpticsPos bendtarget(TOpticsDir::kTCS, this, fBendPlaneCenter);
  bendtarget.TransCoordSys(TOpticsDir::kTRCS);
  const Double_t bendx0 = bendtarget.X(), bendz0 = bendtarget.Z();
  const Double_t tanBendTheta = std::tan(fBendTheta);

  const TOpticsPos vAtDet(TOpticsDir::kTRCS, this, x0, y0, 0);

  // crossing of the straight detector track with the bend plane
  const Double_t alongBend = 1 - tanBendTheta * xp;
  if (Degenerate(alongBend))
    return kNoSolution;
  // Solves x = x0 + xp z together with the plane z = (x - bendx0) tan + bendz0. With x0 = 0.5, xp
  // = 0.2, tan = 1, bendx0 = 0 and bendz0 = -2, z is -1.5 / 0.8 = -1.875 and x is 0.125, which
  // lies on the plane.
  const Double_t bendzint = ((x0 - bendx0) * tanBendTheta + bendz0) / alongBend;
  const Double_t bendxint = x0 + xp * bendzint;
  const Double_t bendyint = y0 + yp * bendzint;
  TOpticsPos bendpoint(TOpticsDir::kTRCS, this, bendxint, bendyint, bendzint);
  // Copied now because bendpoint is later overwritten with transport coordinates, while the path
  // length needs the tracking ones.
  const TOpticsPos vAtBend(bendpoint);

  // first vertex: the beam point at the height of the straight track
  const Double_t alongBeam = 1 - dzdy * yp;
  if (Degenerate(alongBeam))
    return kNoSolution;
  // The track height y0 + yp z is set equal to y at the beam's z = beampos.Z() + dzdy y, and
  // solved for y.
  Double_t y = (beampos.Z() * yp + y0) / alongBeam;
  TOpticsPos vertex(TOpticsDir::kTRCS, this, beampos.X() + dxdy * y, y, beampos.Z() + dzdy * y);
  vertex.TransCoordSys(TOpticsDir::kHCS);
  vertex.SetZ(y);
  vertex.TransCoordSys(TOpticsDir::kTRCS);

  TOpticsDir pdir(bendpoint - vertex);
  pdir = pdir.Unit();
  vertex.TransCoordSys(TOpticsDir::kTCS);
  pdir.TransCoordSys(TOpticsDir::kTCS);
  // This first-pass direction is kept because pdir is reused for the second ray; the returned
  // momentum vector points along this one.
  const TOpticsDir pdirold(pdir);

  // the transport coordinates are kept under the tracking tag on purpose
  bendpoint.TransCoordSys(TOpticsDir::kTCS);
  bendpoint.SetAll(TOpticsDir::kTRCS, this, bendpoint.X(), bendpoint.Y(), bendpoint.Z());

  TOpticsDir backangle(TOpticsDir::kTRCS, this, TVector3(xp, yp, 1).Unit());
  backangle.TransCoordSys(TOpticsDir::kTCS);
  // Rounding can push the product of two unit vectors just past 1, outside the arccosine's domain.
  // A NaN product comes out of std::min as 1, so it ends as zero deflection and kNoSolution.
  const Double_t cosDeflection = std::max(-1.0, std::min(1.0, pdir * backangle));
  const Double_t deflection = TMath::ACos(cosDeflection);
  if (Degenerate(cosDeflection) || Degenerate(deflection))
    return kNoSolution;

  // second vertex: the beam point at the height of the bent track
  const Double_t ypb = yp / cosDeflection;
  const Double_t alongBeamBent = 1 - dzdy * ypb;
  if (Degenerate(alongBeamBent))
    return kNoSolution;
  y = ((beampos.Z() - bendzint) * ypb + bendyint) / alongBeamBent;
  vertex.SetAll(TOpticsDir::kTRCS, this, beampos.X() + dxdy * y, y, beampos.Z() + dzdy * y);
  vertex.TransCoordSys(TOpticsDir::kHCS);
  // The correction applies to the hall z, hence the conversions on either side. With the presets
  // 1, 0, 0, 0, 0 it changes nothing.
  vertex.SetZ(fCv[0] * vertex.Z() + fCv[1] * x0 + fCv[2] * xp + fCv[3] * y0 + fCv[4] * yp);
  vertex.TransCoordSys(TOpticsDir::kTRCS);
  const TOpticsPos vAtBeam(vertex);

  // the target ray where it crosses the transport plane z = 0
  pdir = bendpoint - vertex; // takes the tracking tag back
  pdir = pdir.Unit();
  vertex.TransCoordSys(TOpticsDir::kTCS);
  pdir.TransCoordSys(TOpticsDir::kTCS);
  if (Degenerate(pdir.Z()))
    return kNoSolution;
  // Outputs are written only from here on, after the last kNoSolution exit, so a refused track
  // leaves the caller's values untouched.
  TargetTheta = pdir.X() / pdir.Z();
  TargetPhi = pdir.Y() / pdir.Z();
  // Slides the vertex along the ray to z = 0: x = 0.1 at z = 0.5 with slope 0.02 gives 0.09.
  TargetX = vertex.X() - TargetTheta * vertex.Z();
  TargetY = vertex.Y() - TargetPhi * vertex.Z();

  // With the preset coefficients only the first term remains, so a deflection of 0.1 rad gives p =
  // 0.3 / 0.1 = 3.
  const Double_t p = (fC[0] + fC[1] * bendxint) / deflection + fC[2] * std::atan(TargetTheta) +
                     fC[3] * y0 + fC[4] * yp + fC[5];

  pdir = pdirold;
  pdir.TransCoordSys(TOpticsDir::kHCS);
  vertex.TransCoordSys(TOpticsDir::kHCS);
  Vertex = vertex.GetVector();
  P = pdir.GetVector() * p;

  // Two straight segments, beam to bend plane and bend plane to detector, measured between copies
  // that all hold tracking-frame coordinates.
  PathLen = (vAtBend - vAtBeam).Mag() + (vAtDet - vAtBend).Mag();
  return 0;
}
