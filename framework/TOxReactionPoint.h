#ifndef Ox_TOxReactionPoint_h
#define Ox_TOxReactionPoint_h

/// Physics module finding the reaction point of a spectrometer's golden
/// track: the point of the beam line nearest to the track's straight line
/// at the target.  Spectrometer and beam are found by name at Init.

#include "TOxPhysicsModule.h"
#include "TOxVertexModule.h"
#include "TString.h"

class TOxBeam;
class TOxSpectrometer;

class TOxReactionPoint : public TOxPhysicsModule, public TOxVertexModule {
public:
  TOxReactionPoint(const char* name, const char* description, const char* spectro,
                   const char* beam);
  TOxReactionPoint() = default;
  virtual ~TOxReactionPoint();

  void Clear(Option_t* opt = "") override;
  Int_t Process(const TOxEvData& evdata) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

protected:
  TString fSpectroName;                // spectrometer's name
  TString fBeamName;                   // beam's name
  TOxSpectrometer* fSpectro = nullptr; //! found at Init, not owned
  TOxBeam* fBeam = nullptr;            //! found at Init, not owned

  ClassDefOverride(TOxReactionPoint, 1)
};

#endif
