#ifndef Ox_TOxZPN_h
#define Ox_TOxZPN_h

/// Stand-in of the framework's ZPN spectrometer arm ("L" or "R"): its
/// tracks are not reconstructed from chamber hits but read, per event, from
/// the arm's track bank (hall momentum vector and vertex of each track, as
/// the event generator writes them; doc/framework-standins.md).  The
/// tracking frame is the arm's transport frame at the target, so the
/// tracking and target quantities coincide.  Creates and owns its
/// drift-chamber stand-in "vdc"; detectors added by the caller ("cer",
/// showers) are owned as for every apparatus.

#include "TOxSpectrometer.h"

#include <vector>

class TOxZPN : public TOxSpectrometer {
public:
  TOxZPN(const char* name, const char* description);
  TOxZPN();
  virtual ~TOxZPN();

  /// The detectors, then the arm's track bank.
  Int_t Decode(const TOxEvData& evdata) override;
  /// The tracks of the bank, after the tracking detectors' (none).
  Int_t CoarseTrack() override;
  Int_t FindVertices(TClonesArray& tracks) override;
  /// Reads "<prefix>bank" (crate and slot of the track bank) and
  /// "<prefix>maxtracks".
  Int_t ReadDatabase(const TDatime& date) override;

protected:
  Int_t fBank[2] = {-1, -1};         // crate, slot of the track bank
  Int_t fMaxTracks = 0;              // tracks taken from the bank at most
  Int_t fNbankTracks = 0;            // complete tracks of this event's bank
  std::vector<Double_t> fBankValues; //! per track the kTrackChannels values (GeV, m)

  ClassDefOverride(TOxZPN, 1)
};

#endif
