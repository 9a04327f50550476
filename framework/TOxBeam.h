#ifndef Ox_TOxBeam_h
#define Ox_TOxBeam_h

/// A beam apparatus: the beam's position and direction at the target in
/// the hall frame for the current event.

#include "TOxApparatus.h"
#include "TVector3.h"

class TOxBeam : public TOxApparatus {
public:
  TOxBeam(const char* name, const char* description);
  TOxBeam() = default;
  virtual ~TOxBeam() = default;

  virtual const TVector3& GetBeamPos() const { return fPosition; }
  virtual const TVector3& GetBeamDir() const { return fDirection; }
  void SetBeam(const TVector3& position, const TVector3& direction);
  /// Beam energy (GeV), 0 when this beam does not know it.
  virtual Double_t GetEnergy() const { return fEnergy; }
  void SetEnergy(Double_t energy) { fEnergy = energy; }

protected:
  TVector3 fPosition;           // beam position at z = 0 (m)
  TVector3 fDirection{0, 0, 1}; // beam direction, not necessarily unit length
  Double_t fEnergy = 0;         // beam energy (GeV), 0 unknown

  ClassDef(TOxBeam, 1)
};

#endif
