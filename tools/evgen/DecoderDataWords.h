#ifndef Evgen_DecoderDataWords_h
#define Evgen_DecoderDataWords_h

/// The miscellaneous words the decoder-data apparatus CVDecData reads with
/// its built-in channel map (db/sample/decdata.map): trigger-bit TDCs of the
/// triggers that fired, the coincidence-time TDCs ctimel and ctimer, the two
/// RF-time copies, the synchronisation ADCs of the five read-out
/// controllers, the pulser and EDTM TDCs, the 100 kHz time stamp and the
/// controllers' own time stamps behind their header words, and the banks of
/// read-out controllers 12 and 16 with realistic event lengths.  Every value
/// written is kept as truth.  Owned by the event generator; draws from a
/// random stream of its own, so switching it on leaves every other word of
/// a run unchanged.

#include "TRandom3.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class TOxRawEvent;
class TTree;

namespace Evgen {

struct DecoderDataSettings {
  bool enabled = false;           // write the words at all (--decdata)
  double otherTriggerProb = 0.05; // per event and trigger 2, 4, 6, 7, 8: it fired as well
  double edgeProb = 0.1;          // a fired bit's TDC at the window's edge count 201 or 1499
  double strayProb = 0.1;         // per event: a bit that did not fire has a hit outside the window
  double pulserProb = 0.02;       // per event: the pulser and the EDTM pulser fired
  double roc12Words = 150;        // mean event length (words) of read-out controller 12
  double roc16Words = 400;        // and of 16
};

/// A channel the words are written into, under its name in the map.
struct DecoderChannel {
  std::string name;
  int crate, slot, chan;
};

class DecoderDataWords {
public:
  static constexpr int kNbits = 8;      // trigger bits 1..8 of the built-in map
  static constexpr int kNrocStamps = 5; // time stamps of controllers 1, 2, 3, 4, 14

  DecoderDataWords(const DecoderDataSettings& settings, unsigned seed);

  /// False (reported) for a probability outside [0, 1] or a negative length.
  bool Init() const;
  /// Appends this event's words.  runTime is the time since the run start
  /// (s) of the scaler clock; ctime the event's coincidence time (s).
  void AddEvent(int evnum, double runTime, double ctime, TOxRawEvent& raw);
  void DefineBranches(TTree& tree);
  void PrintSummary(std::ostream& out) const;
  /// Every channel (crate, slot, channel) the words may be written into.
  static std::vector<DecoderChannel> Channels();

  /// The bit pattern of the triggers that fired (bit n for trigger n).
  uint32_t GetTriggerBits() const { return fTrigBits; }

private:
  void AddTriggerBits(TOxRawEvent& raw);
  void AddHeaderBlocks(int evnum, double runTime, TOxRawEvent& raw);
  void AddFillerBank(int crate, double meanWords, uint32_t& length, TOxRawEvent& raw);

  DecoderDataSettings fSet;
  TRandom3 fRng;
  long fEvents = 0, fStrays = 0, fPulsers = 0;
  // truth of the event: the values written
  uint32_t fTrigBits = 0; // fired triggers, bit n for trigger n
  int fStrayBit = -1;     // bit with a hit outside the TDC window, -1 none
  uint32_t fCtimeL = 0, fCtimeR = 0, fRf1 = 0, fRf2 = 0, fSynch = 0;
  uint32_t fPulser = 0, fEdtpL = 0, fEdtpR = 0; // 0 when the pulser did not fire
  uint32_t fTimestamp = 0;                      // data word behind the 100 kHz time-stamp header
  uint32_t fTimeRoc[kNrocStamps] = {0, 0, 0, 0, 0}; // data words behind the controllers' headers
  uint32_t fLenRoc12 = 0, fLenRoc16 = 0;            // bank data words
};

} // namespace Evgen

#endif
