/*
 * Runs the reconstruction of one spectrometer arm in stages and converts between its transport
 * frame and the hall frame. Init sorts the detectors into tracking and non-tracking lists; the
 * stages CoarseTrack, CoarseReconstruct, Track and Reconstruct then walk these lists, all passing
 * on the same fTracks array. Reconstruct ends by finding vertices and choosing the golden track
 * that physics modules read. The run database supplies the central momentum and angles, and
 * SetCentralAngles turns the angles into the two rotations behind the frame conversions.
 */
#include "TOxSpectrometer.h"

#include <cmath>

#include "TOxNonTrackingDetector.h"
#include "TOxTrack.h"
#include "TOxTrackingDetector.h"
#include "TOxVarList.h"

#include "TClonesArray.h"
#include "TList.h"
#include "TMath.h"

ClassImp(TOxSpectrometer);

TOxSpectrometer::TOxSpectrometer(const char* name, const char* description)
  : TOxApparatus(name, description), fTracks(new TClonesArray("TOxTrack", 10)),
    fTrackingDetectors(new TList), fNonTrackingDetectors(new TList)
{
  // Gives both rotations a defined value until ReadRunDatabase supplies the real angles.
  SetCentralAngles(0, 0);
}

TOxSpectrometer::TOxSpectrometer()
  : fTracks(new TClonesArray("TOxTrack", 10)), fTrackingDetectors(new TList),
    fNonTrackingDetectors(new TList)
{
}

TOxSpectrometer::~TOxSpectrometer()
{
  RemoveVariables(); // the track variables point into fTracks
  delete fTracks;
  // A TList does not own its entries by default, so the detectors outlive these two lists.
  delete fTrackingDetectors;
  delete fNonTrackingDetectors;
}

Int_t TOxSpectrometer::GetNTracks() const
{
  // GetLast is -1 for an empty array, which gives 0 tracks. The result is a true count only while
  // the slots are filled without gaps.
  return fTracks->GetLast() + 1;
}

// Takes radians. theta turns the axis in the horizontal plane and phi lifts it out of that plane.
void TOxSpectrometer::SetCentralAngles(Double_t theta, Double_t phi)
{
  fThetaGeo = theta;
  fPhiGeo = phi;
  // transport axes in hall coordinates
  const TVector3 z(TMath::Sin(theta) * TMath::Cos(phi), TMath::Sin(phi),
                   TMath::Cos(theta) * TMath::Cos(phi));
  const TVector3 horizontal(TMath::Cos(theta), 0, -TMath::Sin(theta));
  // For theta = phi = 0, z is (0,0,1) and horizontal is (1,0,0), so x becomes (0,-1,0) and y
  // becomes (1,0,0).
  const TVector3 x = horizontal.Cross(z).Unit(); // points down for phi = 0
  const TVector3 y = z.Cross(x);
  // RotateAxes multiplies onto the present rotation, so without this reset a second call would add
  // to the first.
  fToLabRot = TRotation();
  fToLabRot.RotateAxes(x, y, z);
  fToTraRot = fToLabRot.Inverse();
}

void TOxSpectrometer::ListInit()
{
  // Emptying the lists first keeps a repeated Init from entering a detector twice, which would run
  // it twice per stage.
  fTrackingDetectors->Clear();
  fNonTrackingDetectors->Clear();
  for (TObject* obj : *fDetectors) {
    // A detector of neither kind lands in no list and is passed over by the four stages.
    if (auto* t = dynamic_cast<TOxTrackingDetector*>(obj))
      fTrackingDetectors->Add(t);
    else if (auto* n = dynamic_cast<TOxNonTrackingDetector*>(obj))
      fNonTrackingDetectors->Add(n);
  }
}

TOxAnalysisObject::EStatus TOxSpectrometer::Init(const TDatime& date)
{
  // The lists are built only here, so a detector added after Init takes no part in the stages
  // until the next Init.
  ListInit();
  return TOxApparatus::Init(date);
}

Int_t TOxSpectrometer::ReadRunDatabase(const TDatime& date)
{
  Int_t status = TOxApparatus::ReadRunDatabase(date);
  if (status != kOK)
    return status;
  FILE* file = OpenRunDBFile(date);
  if (!file) {
    Error(Here("ReadRunDatabase"), "No run database (db_run.dat) for %s.", date.AsString());
    return kFileError;
  }
  // These are the values kept when an optional key is absent: phi falls back to 0, but colldist to
  // the distance already set.
  Double_t theta = 0, phi = 0, pcentral = 0, colldist = fCollDist;
  // clang-format off
  const DBRequest request[] = {
    {"theta",    &theta,    kDouble, 0, kFALSE, 0, "central angle (deg)"},
    {"pcentral", &pcentral, kDouble, 0, kFALSE, 0, "central momentum (GeV)"},
    {"phi",      &phi,      kDouble, 0, kTRUE,  0, "central elevation (deg)"},
    {"colldist", &colldist, kDouble, 0, kTRUE,  0, "collimator distance (m)"},
    {nullptr, nullptr}
  };
  // clang-format on
  const Int_t err = LoadDB(file, date, request, GetPrefix()); // reports what is missing
  // The file is closed before the status is tested, so the error return does not leave it open.
  fclose(file);
  if (err != 0)
    return kInitError;
  // Written as a negation so that NaN, which fails every comparison, is rejected as well; the
  // limit test below does the same.
  if (!(pcentral > 0)) {
    Error(Here("ReadRunDatabase"), "Central momentum %s%s = %g must be positive.", GetPrefix(),
          "pcentral", pcentral);
    return kInitError;
  }
  // values no spectrometer has, which would make every track's numbers wrong
  const struct {
    const char* key;
    Double_t value, limit;
    const char* unit;
  } checks[] = {{"pcentral", pcentral, kMaxPcentral, "GeV"},
                {"colldist", colldist, kMaxCollDist, "m"},
                {"theta", theta, kMaxAngleDeg, "deg"},
                {"phi", phi, kMaxAngleDeg, "deg"}};
  for (const auto& c : checks) {
    if (!(std::fabs(c.value) < c.limit)) {
      Error(Here("ReadRunDatabase"),
            "Run database value %s%s = %g in db_run.dat is not finite or "
            "not below %g %s in size. Fix database.",
            GetPrefix(), c.key, c.value, c.limit, c.unit);
      return kInitError;
    }
  }
  // Nothing is stored until every value has passed, so a bad database never leaves a mix of old
  // and new settings.
  fPcentral = pcentral;
  fCollDist = colldist;
  SetCentralAngles(theta * TMath::DegToRad(), phi * TMath::DegToRad());
  return kOK;
}

Int_t TOxSpectrometer::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"tr.n",     "Number of tracks",                     "GetNTracks()"},
    {"tr.x",     "Track x in tracking frame (m)",        "fTracks.TOxTrack.fX"},
    {"tr.y",     "Track y in tracking frame (m)",        "fTracks.TOxTrack.fY"},
    {"tr.th",    "Track dx/dz in tracking frame",        "fTracks.TOxTrack.fTheta"},
    {"tr.ph",    "Track dy/dz in tracking frame",        "fTracks.TOxTrack.fPhi"},
    {"tr.d_x",   "Track x in detector frame (m)",        "fTracks.TOxTrack.fDX"},
    {"tr.d_y",   "Track y in detector frame (m)",        "fTracks.TOxTrack.fDY"},
    {"tr.d_th",  "Track dx/dz in detector frame",        "fTracks.TOxTrack.fDTheta"},
    {"tr.d_ph",  "Track dy/dz in detector frame",        "fTracks.TOxTrack.fDPhi"},
    {"tr.tg_x",  "Target x, transport frame (m)",        "fTracks.TOxTrack.fTX"},
    {"tr.tg_y",  "Target y, transport frame (m)",        "fTracks.TOxTrack.fTY"},
    {"tr.tg_th", "Target dx/dz, transport frame",        "fTracks.TOxTrack.fTTheta"},
    {"tr.tg_ph", "Target dy/dz, transport frame",        "fTracks.TOxTrack.fTPhi"},
    {"tr.tg_dp", "Target dp/p",                          "fTracks.TOxTrack.fDp"},
    {"tr.p",     "Track momentum (GeV)",                 "fTracks.TOxTrack.fP"},
    {"tr.px",    "Track momentum x, hall (GeV)",         "fTracks.TOxTrack.GetLabPx()"},
    {"tr.py",    "Track momentum y, hall (GeV)",         "fTracks.TOxTrack.GetLabPy()"},
    {"tr.pz",    "Track momentum z, hall (GeV)",         "fTracks.TOxTrack.GetLabPz()"},
    {"tr.vx",    "Vertex x, hall (m)",                   "fTracks.TOxTrack.GetVertexX()"},
    {"tr.vy",    "Vertex y, hall (m)",                   "fTracks.TOxTrack.GetVertexY()"},
    {"tr.vz",    "Vertex z, hall (m)",                   "fTracks.TOxTrack.GetVertexZ()"},
    {"tr.pathl", "Path length vertex to tracking frame (m)", "fTracks.TOxTrack.fPathl"},
    {"tr.chi2",  "Track fit chi-square",                 "fTracks.TOxTrack.fChi2"},
    {"tr.ndof",  "Track fit degrees of freedom",         "fTracks.TOxTrack.fNDoF"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxSpectrometer::Clear(Option_t* opt)
{
  TOxApparatus::Clear(opt);
  // Option "C" calls Clear on each track and keeps the allocated objects for reuse by the next
  // event.
  fTracks->Clear("C");
  // This pointer refers to a slot of fTracks, so it must not outlast the tracks just cleared.
  fGoldenTrack = nullptr;
  fTrk = nullptr;
  fVertexOK = kFALSE;
}

Int_t TOxSpectrometer::CoarseTrack()
{
  for (TObject* obj : *fTrackingDetectors)
    static_cast<TOxTrackingDetector*>(obj)->CoarseTrack(*fTracks);
  return 0;
}

Int_t TOxSpectrometer::CoarseReconstruct()
{
  for (TObject* obj : *fNonTrackingDetectors)
    static_cast<TOxNonTrackingDetector*>(obj)->CoarseProcess(*fTracks);
  return 0;
}

Int_t TOxSpectrometer::Track()
{
  for (TObject* obj : *fTrackingDetectors)
    static_cast<TOxTrackingDetector*>(obj)->FineTrack(*fTracks);
  return 0;
}

Int_t TOxSpectrometer::Reconstruct()
{
  // Fine processing comes before FindVertices, so detectors cannot rely on this event's golden
  // track here; TrackCalc and CalcPID can.
  for (TObject* obj : *fNonTrackingDetectors)
    static_cast<TOxNonTrackingDetector*>(obj)->FineProcess(*fTracks);
  FindVertices(*fTracks);
  TrackCalc();
  CalcPID();
  return 0;
}

Int_t TOxSpectrometer::CalcPID()
{
  return 0;
}

Int_t TOxSpectrometer::FindVertices(TClonesArray& tracks)
{
  for (TObject* obj : *fTrackingDetectors)
    static_cast<TOxTrackingDetector*>(obj)->FindVertices(tracks);
  // The golden track is simply the first one, or null without tracks. It is taken from fTracks
  // whatever array is passed in; Reconstruct passes fTracks itself.
  fGoldenTrack = GetNTracks() > 0 ? static_cast<TOxTrack*>(fTracks->At(0)) : nullptr;
  return 0;
}

Int_t TOxSpectrometer::TrackCalc()
{
  return 0;
}

Int_t TOxSpectrometer::AddPidParticle(const char*, const char*, Double_t, Int_t)
{
  return 0;
}

void TOxSpectrometer::DefinePidParticles() {}

const TVector3& TOxSpectrometer::GetVertex() const
{
  return fVertex;
}

Bool_t TOxSpectrometer::HasVertex() const
{
  return fVertexOK;
}

void TOxSpectrometer::TransportToLab(Double_t p, Double_t theta, Double_t phi,
                                     TVector3& pvect) const
{
  // theta and phi are slopes dx/dz and dy/dz, hence the division by the length. With p = 2.5,
  // theta = 0.75 and phi = 0 the length is 1.25 and the transport momentum is (1.5, 0, 2).
  TVector3 dir(theta, phi, 1);
  pvect = fToLabRot * (p / dir.Mag() * dir);
}

void TOxSpectrometer::TrackToLab(TOxTrack& track, TVector3& pvect) const
{
  TransportToLab(track.GetP(), track.GetTTheta(), track.GetTPhi(), pvect);
}

void TOxSpectrometer::LabToTransport(const TVector3& vertex, const TVector3& pvect,
                                     TVectorD& ray) const
{
  const TVector3 v = fToTraRot * vertex;
  const TVector3 p = fToTraRot * pvect;
  ray.ResizeTo(6);
  // A momentum at right angles to the transport z axis has no slopes, so all six elements are set
  // to kBig.
  if (p.Z() == 0) {
    ray = kBig;
    return;
  }
  const Double_t th = p.X() / p.Z(), ph = p.Y() / p.Z();
  // Follows the line back to the plane z = 0: x = 0.02 at z = 0.5 with slope 0.01 gives 0.015.
  ray(0) = v.X() - v.Z() * th;
  ray(1) = th;
  ray(2) = v.Y() - v.Z() * ph;
  ray(3) = ph;
  ray(4) = 0;
  // Relative offset from the central momentum, 0.01 for 2.02 GeV at 2 GeV. ReadRunDatabase must
  // have succeeded first, as it ensures a positive fPcentral.
  ray(5) = p.Mag() / fPcentral - 1;
}
