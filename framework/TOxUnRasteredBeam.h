#ifndef Ox_TOxUnRasteredBeam_h
#define Ox_TOxUnRasteredBeam_h

/// Stand-in of the framework's unrastered beam: the beam line through the
/// positions of two beam-position monitors upstream of the target, read
/// per event from four channels (A x, A y, B x, B y; packed positions, see
/// TOxStandInWords.h), optionally averaged over the last events.

#include "TOxBeam.h"

#include <vector>

class TOxUnRasteredBeam : public TOxBeam {
public:
  /// runningSumDepth > 1 averages the monitor positions over that many
  /// events; 0 or 1 takes each event alone.
  TOxUnRasteredBeam(const char* name, const char* description, Int_t runningSumDepth = 0);
  TOxUnRasteredBeam() = default;
  virtual ~TOxUnRasteredBeam() = default;

  void Clear(Option_t* opt = "") override;
  Int_t Decode(const TOxEvData& evdata) override;
  /// Reads "<prefix>bpm" (crate, slot, first of the four channels) and
  /// "<prefix>bpma.z", "<prefix>bpmb.z" (the monitors' hall z, m).
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

protected:
  Int_t fDepth = 0;                  // events averaged
  Int_t fChannels[3] = {-1, -1, -1}; // crate, slot, first channel
  Double_t fZa = 0, fZb = 0;         // monitor positions along the beam (m)
  Double_t fBpm[4] = {0, 0, 0, 0};   // A x, A y, B x, B y of this event (m)
  Bool_t fOK = kFALSE;               // the monitors gave this event's beam
  std::vector<Double_t> fHistory;    //! last positions, 4 per event
  Int_t fNhistory = 0;               //! events in fHistory
  Int_t fNext = 0;                   //! slot of the next event in fHistory

  ClassDefOverride(TOxUnRasteredBeam, 1)
};

#endif
