#ifndef Ox_TOxSpectrometer_h
#define Ox_TOxSpectrometer_h

/// A magnetic spectrometer arm: an apparatus whose tracking detectors fill
/// its track array (owned), with the central momentum and angles of the
/// arm from the run database and the rotations between the hall and the
/// transport frame.
///
/// Frames: hall z along the beam, y up, x to the beam's left.  The transport
/// frame has z along the central ray (at angle theta from the beam toward
/// +x for theta > 0, tilted up by phi), x pointing down, y = z cross x.

#include "TOxApparatus.h"
#include "TOxTrackingModule.h"
#include "TOxVertexModule.h"

#include "TRotation.h"
#include "TVectorD.h"

class TClonesArray;
class TOxTrack;

class TOxSpectrometer : public TOxApparatus, public TOxTrackingModule, public TOxVertexModule {
public:
  TOxSpectrometer(const char* name, const char* description);
  TOxSpectrometer();
  virtual ~TOxSpectrometer();

  virtual Int_t CoarseTrack();
  virtual Int_t Track();
  virtual Int_t CalcPID();
  virtual Int_t FindVertices(TClonesArray& tracks);
  virtual Int_t TrackCalc();
  virtual Int_t AddPidParticle(const char* shortname, const char* name, Double_t mass,
                               Int_t charge = 0);
  virtual void DefinePidParticles();
  const TVector3& GetVertex() const override;
  Bool_t HasVertex() const override;
  virtual void TrackToLab(TOxTrack& track, TVector3& pvect) const;
  virtual void TransportToLab(Double_t p, Double_t theta, Double_t phi, TVector3& pvect) const;
  /// Target ray in the transport frame from a hall vertex and momentum:
  /// (x (m), theta, y (m), phi, 0, dp).
  virtual void LabToTransport(const TVector3& vertex, const TVector3& pvect, TVectorD& ray) const;

  EStatus Init(const TDatime& date) override;
  void Clear(Option_t* opt = "") override;
  Int_t CoarseReconstruct() override;
  Int_t Reconstruct() override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  /// Reads "<prefix>theta" and "<prefix>pcentral" (required), "<prefix>phi"
  /// and "<prefix>colldist" (optional) from the run database.
  Int_t ReadRunDatabase(const TDatime& date) override;

  TClonesArray* GetTracks() const { return fTracks; }
  Int_t GetNTracks() const;
  TOxTrack* GetGoldenTrack() const { return fGoldenTrack; }
  Double_t GetPcentral() const { return fPcentral; }
  Double_t GetThetaGeo() const { return fThetaGeo; }
  Double_t GetPhiGeo() const { return fPhiGeo; }
  Double_t GetCollDist() const { return fCollDist; }
  const TRotation& GetToLabRot() const { return fToLabRot; }
  const TRotation& GetToTraRot() const { return fToTraRot; }
  void SetCentralAngles(Double_t theta, Double_t phi);
  void SetPcentral(Double_t p) { fPcentral = p; }

protected:
  // Sizes of run-database values beyond those of any real spectrometer
  static constexpr Double_t kMaxPcentral = 1000; // GeV
  static constexpr Double_t kMaxCollDist = 100;  // m
  static constexpr Double_t kMaxAngleDeg = 360;  // central angles (deg)
  void ListInit();

  TClonesArray* fTracks;            // tracks of the event, owned
  TList* fTrackingDetectors;        // not owning
  TList* fNonTrackingDetectors;     // not owning
  TOxTrack* fGoldenTrack = nullptr; //! best track of the event, not owned
  Double_t fPcentral = 1.0;         // central momentum (GeV)
  Double_t fThetaGeo = 0;           // central-ray angle from the beam (rad)
  Double_t fPhiGeo = 0;             // central-ray elevation (rad)
  Double_t fCollDist = 1.0;         // distance target to collimator (m)
  TRotation fToLabRot;              // transport to hall
  TRotation fToTraRot;              // hall to transport

  ClassDefOverride(TOxSpectrometer, 1)
};

#endif
