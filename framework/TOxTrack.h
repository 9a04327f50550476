#ifndef Ox_TOxTrack_h
#define Ox_TOxTrack_h

/// One track of a spectrometer, kept in the spectrometer's track array.
/// Tracking sets its position and slopes in the tracking frame, the optics
/// its target quantities, vertex and momentum.

#include "TObject.h"
#include "TVector3.h"

class TOxTrackingDetector;

/// Identifies a track for the detector that made it; detectors derive
/// their own.  Not used by the framework itself.
class TOxTrackID : public TObject {
public:
  TOxTrackID() = default;
  virtual ~TOxTrackID() = default;
  ClassDefOverride(TOxTrackID, 1)
};

class TOxTrack : public TObject {
public:
  static const Double_t kBig;

  TOxTrack() = default;
  TOxTrack(Double_t x, Double_t y, Double_t theta, Double_t phi,
           TOxTrackingDetector* creator = nullptr, TOxTrackID* id = nullptr);
  virtual ~TOxTrack() = default;

  void Clear(Option_t* opt = "") override;

  // tracking frame at z = 0: position (m) and slopes dx/dz, dy/dz
  Double_t GetX() const { return fX; }
  Double_t GetY() const { return fY; }
  Double_t GetTheta() const { return fTheta; }
  Double_t GetPhi() const { return fPhi; }
  /// The track's position at a z of the tracking frame (m).
  Double_t GetX(Double_t z) const { return fX + z * fTheta; }
  Double_t GetY(Double_t z) const { return fY + z * fPhi; }
  void Set(Double_t x, Double_t y, Double_t theta, Double_t phi);
  // the same in the coordinates of the detector that found the track
  Double_t GetDX() const { return fDX; }
  Double_t GetDY() const { return fDY; }
  Double_t GetDTheta() const { return fDTheta; }
  Double_t GetDPhi() const { return fDPhi; }
  void SetD(Double_t x, Double_t y, Double_t theta, Double_t phi);
  // target quantities in the transport frame: position (m), slopes
  Double_t GetTX() const { return fTX; }
  Double_t GetTY() const { return fTY; }
  Double_t GetTTheta() const { return fTTheta; }
  Double_t GetTPhi() const { return fTPhi; }
  void SetTarget(Double_t x, Double_t y, Double_t theta, Double_t phi);
  Double_t GetPathLen() const { return fPathl; }
  void SetPathLen(Double_t pathl) { fPathl = pathl; }
  const TVector3& GetVertex() const { return fVertex; }
  void SetVertex(const TVector3& v) { fVertex = v; }
  Double_t GetVertexX() const { return fVertex.X(); }
  Double_t GetVertexY() const { return fVertex.Y(); }
  Double_t GetVertexZ() const { return fVertex.Z(); }
  const TVector3& GetPvect() const { return fPvect; }
  void SetPvect(const TVector3& p) { fPvect = p; }
  Double_t GetLabPx() const { return fPvect.X(); }
  Double_t GetLabPy() const { return fPvect.Y(); }
  Double_t GetLabPz() const { return fPvect.Z(); }
  Double_t GetP() const { return fP; }
  void SetMomentum(Double_t p) { fP = p; }
  Double_t GetDp() const { return fDp; }
  void SetDp(Double_t dp) { fDp = dp; }
  Double_t GetChi2() const { return fChi2; }
  Int_t GetNDoF() const { return fNDoF; }
  void SetChi2(Double_t chi2, Int_t ndof)
  {
    fChi2 = chi2;
    fNDoF = ndof;
  }

  TOxTrackingDetector* GetCreator() const { return fCreator; }
  TOxTrackID* GetID() const { return fID; }

  void Print(Option_t* opt = "") const override;

protected:
  Double_t fX = kBig, fY = kBig, fTheta = kBig, fPhi = kBig;     // tracking frame (m, slopes)
  Double_t fDX = kBig, fDY = kBig, fDTheta = kBig, fDPhi = kBig; // detector frame (m, slopes)
  Double_t fTX = kBig, fTY = kBig, fTTheta = kBig, fTPhi = kBig; // target, transport frame
  Double_t fDp = kBig;                     // relative momentum deviation from the central momentum
  Double_t fP = kBig;                      // momentum (GeV)
  Double_t fPathl = kBig;                  // path length from the vertex to the tracking frame (m)
  TVector3 fPvect;                         // momentum vector in the hall (GeV)
  TVector3 fVertex;                        // reaction point in the hall (m)
  Double_t fChi2 = kBig;                   // chi-square of the track fit
  Int_t fNDoF = 0;                         // its degrees of freedom
  TOxTrackingDetector* fCreator = nullptr; //! detector that made the track, not owned
  TOxTrackID* fID = nullptr;               //! its identifier, not owned

  ClassDefOverride(TOxTrack, 1)
};

#endif
