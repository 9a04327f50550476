#ifndef Ox_TOxTrackingModule_h
#define Ox_TOxTrackingModule_h

/// Mix-in of modules that provide a current track: a summary record of it
/// and a pointer to it (not owned; valid for the current event).

#include "Rtypes.h"

class TOxTrack;

/// Summary of the current track that physics modules read.
class TOxTrackInfo {
public:
  TOxTrackInfo() = default;
  virtual ~TOxTrackInfo() = default;
  TOxTrackInfo& operator=(const TOxTrack& track);
  void Clear();

  Double_t fPathl = 1e38;                                        // path length (m)
  Double_t fDp = 1e38;                                           // relative momentum deviation
  Double_t fP = 1e38;                                            // momentum (GeV)
  Double_t fTX = 1e38, fTY = 1e38, fTTheta = 1e38, fTPhi = 1e38; // target, transport frame

  ClassDef(TOxTrackInfo, 1)
};

class TOxTrackingModule {
public:
  TOxTrackingModule() = default;
  virtual ~TOxTrackingModule() = default;

  TOxTrackInfo* GetTrackInfo() { return &fTrkIfo; }
  TOxTrack* GetTrack() const { return fTrk; }

protected:
  TOxTrackInfo fTrkIfo;     // summary of the current track
  TOxTrack* fTrk = nullptr; //! the current track, not owned

  ClassDef(TOxTrackingModule, 1)
};

#endif
