#ifndef Ox_TOxDetectorBase_h
#define Ox_TOxDetectorBase_h

/// Base of detectors and sub-detectors: the detector map of its read-out
/// (owned), the number of elements and the geometry in the frame of its
/// apparatus.

#include "TOxAnalysisObject.h"
#include "TVector3.h"

class TOxDetMap;
class TOxEvData;
struct DBRequest;

class TOxDetectorBase : public TOxAnalysisObject {
public:
  TOxDetectorBase(const char* name, const char* description);
  TOxDetectorBase();
  virtual ~TOxDetectorBase();

  virtual Int_t Decode(const TOxEvData& evdata);
  /// Reads "<prefix>position" (3 values, m) and "<prefix>size" (3 values, m).
  virtual Int_t ReadGeometry(FILE* file, const TDatime& date, Bool_t required = kFALSE);

  TOxDetMap* GetDetMap() const { return fDetMap; }
  Int_t GetNelem() const { return fNelem; }
  const TVector3& GetOrigin() const { return fOrigin; }
  const Float_t* GetSize() const { return fDetSize; }
  Double_t GetXSize() const { return fDetSize[0]; }
  Double_t GetYSize() const { return fDetSize[1]; }
  Double_t GetZSize() const { return fDetSize[2]; }
  const TVector3& GetXax() const { return fXax; }
  const TVector3& GetYax() const { return fYax; }
  const TVector3& GetZax() const { return fZax; }

protected:
  /// Reads the read-out rows "detmap" (crate slot lo hi) together with the
  /// further keys of `more` (a table ending with a null name, or null) and
  /// fills the detector map from them.  kOK, or the error status after the
  /// reason has been reported.
  Int_t ReadDetMapRows(const TDatime& date, const DBRequest* more, const char* method);

  TOxDetMap* fDetMap = nullptr;    // read-out modules, owned
  Int_t fNelem = 0;                // number of elements (wires, bars, blocks)
  TVector3 fOrigin;                // position of the detector (m)
  Float_t fDetSize[3] = {0, 0, 0}; // full sizes in x, y, z (m)
  TVector3 fXax{1, 0, 0};          // detector x axis
  TVector3 fYax{0, 1, 0};          // detector y axis
  TVector3 fZax{0, 0, 1};          // detector z axis, normal to its plane

  ClassDef(TOxDetectorBase, 1)
};

#endif
