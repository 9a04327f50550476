#include "DecoderDataWords.h"

#include "TError.h"
#include "TMath.h"
#include "TOxRawWriter.h"
#include "TTree.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>

namespace Evgen {

namespace {
// Read-out places of the built-in map (db/sample/decdata.map).
constexpr int kBitCrate = 3, kBitSlot = 5, kBitChan0 = 63; // bit n in channel 63 + n
constexpr int kDLCrate = 24, kDLSlot = 0;                  // db_DL.dat: bit n in channel n
struct Channel {
  int crate, slot, chan;
};
constexpr Channel kCtimeL{4, 21, 48}, kCtimeR{2, 16, 32}, kRf1{2, 16, 50}, kRf2{2, 16, 51};
constexpr Channel kPulser{3, 3, 7}, kEdtpL{3, 9, 81}, kEdtpR{2, 12, 48};
constexpr Channel kSynch[] = {{1, 25, 16}, {2, 24, 48}, {3, 22, 0}, {4, 17, 48}, {14, 1, 5}};
constexpr int kStampCrates[DecoderDataWords::kNrocStamps] = {1, 2, 3, 4, 14};
constexpr uint32_t kRocHeader = 0xfabc0004, kRocStampSkip = 4;        // crates 1..4
constexpr uint32_t kRoc14Header = 0xfadcb0b4;                         // its stamp right after it
constexpr uint32_t kTimestampHeader = 0xfca56000, kTimestampSkip = 2; // crate 14
constexpr int kRoc12 = 12, kRoc16 = 16;

// Words that are not channel hits carry a slot field of 27..31 (doc/rawdata.md):
// headers 31, time stamps 30, event-number and spare words 29, the other
// controllers' data 27; the low 27 bits hold the value.
constexpr uint32_t kStampMark = 30u << 27, kInfoMark = 29u << 27, kFillerMark = 27u << 27;
constexpr uint32_t kLowBits = (1u << 27) - 1;

// Triggers of a coincidence event (both singles and the coincidence, as the
// left arm's trigger bits say); the others fire by chance in the same window.
constexpr int kCoincidenceBits[] = {1, 3, 5};
constexpr int kOtherBits[] = {2, 4, 6, 7, 8};
// A bit fires for a TDC value strictly between these counts.
constexpr uint32_t kBitWindowLow = 200, kBitWindowHigh = 1500;
constexpr double kBitPeak = 750, kBitSigma = 40; // counts

constexpr double kCtimeOffset = 1000, kCtimeCount = 0.5e-9;   // counts, s per count
constexpr double kCtimeRJitter = 1e-9;                        // s, the right arm's own
constexpr double kRfPeriod = 1e-9 / 0.499, kRfCount = 50e-12; // 499 MHz, 50 ps TDC
constexpr uint32_t kRfOffset = 1500, kRfCopyDelay = 400;      // counts; the second copy's cable
constexpr double kSynchPeak = 1500, kSynchSigma = 200;        // ADC counts
constexpr double kStampRate = 1e5, kRocClockRate = 1e6;       // Hz

uint32_t StampWord(double runTime, double rate, uint32_t ahead)
{
  return kStampMark | ((uint32_t(std::floor(runTime * rate)) + ahead) & kLowBits);
}

void AddHit(TOxRawEvent& raw, const Channel& c, uint32_t value)
{
  raw.AddHit(c.crate, c.slot, c.chan, value);
}
} // namespace

std::vector<DecoderChannel> DecoderDataWords::Channels()
{
  std::vector<DecoderChannel> out = {
    {"synchadc1", kSynch[0].crate, kSynch[0].slot, kSynch[0].chan},
    {"synchadc2", kSynch[1].crate, kSynch[1].slot, kSynch[1].chan},
    {"synchadc3", kSynch[2].crate, kSynch[2].slot, kSynch[2].chan},
    {"synchadc4", kSynch[3].crate, kSynch[3].slot, kSynch[3].chan},
    {"synchadc14", kSynch[4].crate, kSynch[4].slot, kSynch[4].chan},
    {"ctimel", kCtimeL.crate, kCtimeL.slot, kCtimeL.chan},
    {"ctimer", kCtimeR.crate, kCtimeR.slot, kCtimeR.chan},
    {"pulser1", kPulser.crate, kPulser.slot, kPulser.chan},
    {"rftime1", kRf1.crate, kRf1.slot, kRf1.chan},
    {"rftime2", kRf2.crate, kRf2.slot, kRf2.chan},
    {"edtpl", kEdtpL.crate, kEdtpL.slot, kEdtpL.chan},
    {"edtpr", kEdtpR.crate, kEdtpR.slot, kEdtpR.chan}};
  for (int bit = 1; bit <= kNbits; ++bit)
    out.push_back({"bit" + std::to_string(bit), kBitCrate, kBitSlot, kBitChan0 + bit});
  return out;
}

DecoderDataWords::DecoderDataWords(const DecoderDataSettings& settings, unsigned seed)
  : fSet(settings), fRng(seed * 2654435761u + 13u ? seed * 2654435761u + 13u : 1u)
{
}

bool DecoderDataWords::Init() const
{
  for (double p : {fSet.otherTriggerProb, fSet.edgeProb, fSet.strayProb, fSet.pulserProb})
    if (!(p >= 0 && p <= 1)) {
      ::Error("DecoderDataWords::Init",
              "Decoder-data probabilities must lie in [0, 1] "
              "(have %g, %g, %g, %g).",
              fSet.otherTriggerProb, fSet.edgeProb, fSet.strayProb, fSet.pulserProb);
      return false;
    }
  if (!(fSet.roc12Words >= 0 && fSet.roc16Words >= 0)) {
    ::Error("DecoderDataWords::Init",
            "Event lengths of controllers 12 and 16 must not be "
            "negative (have %g, %g).",
            fSet.roc12Words, fSet.roc16Words);
    return false;
  }
  return true;
}

void DecoderDataWords::DefineBranches(TTree& tree)
{
  tree.Branch("dec_trigbits", &fTrigBits, "dec_trigbits/i");
  tree.Branch("dec_stray_bit", &fStrayBit);
  tree.Branch("dec_ctimel", &fCtimeL, "dec_ctimel/i");
  tree.Branch("dec_ctimer", &fCtimeR, "dec_ctimer/i");
  tree.Branch("dec_rftime1", &fRf1, "dec_rftime1/i");
  tree.Branch("dec_rftime2", &fRf2, "dec_rftime2/i");
  tree.Branch("dec_synchadc", &fSynch, "dec_synchadc/i");
  tree.Branch("dec_pulser1", &fPulser, "dec_pulser1/i");
  tree.Branch("dec_edtpl", &fEdtpL, "dec_edtpl/i");
  tree.Branch("dec_edtpr", &fEdtpR, "dec_edtpr/i");
  tree.Branch("dec_timestamp", &fTimestamp, "dec_timestamp/i");
  tree.Branch("dec_timeroc", fTimeRoc, "dec_timeroc[5]/i");
  tree.Branch("dec_lenroc12", &fLenRoc12, "dec_lenroc12/i");
  tree.Branch("dec_lenroc16", &fLenRoc16, "dec_lenroc16/i");
}

void DecoderDataWords::AddTriggerBits(TOxRawEvent& raw)
{
  fTrigBits = 0;
  for (int bit : kCoincidenceBits)
    fTrigBits |= 1u << bit;
  int quiet[std::size(kOtherBits)];
  unsigned nquiet = 0;
  for (int bit : kOtherBits) {
    if (fRng.Rndm() < fSet.otherTriggerProb) {
      fTrigBits |= 1u << bit;
      raw.AddHit(kDLCrate, kDLSlot, bit, 300); // the left arm's decoder sees it too
    } else {
      quiet[nquiet++] = bit;
    }
  }
  for (int bit = 1; bit <= kNbits; ++bit) {
    if (!(fTrigBits & (1u << bit)))
      continue;
    uint32_t value = 0;
    if (fRng.Rndm() < fSet.edgeProb)
      value = fRng.Rndm() < 0.5 ? kBitWindowLow + 1 : kBitWindowHigh - 1;
    else
      value = uint32_t(std::clamp(std::lround(fRng.Gaus(kBitPeak, kBitSigma)),
                                  long(kBitWindowLow + 1), long(kBitWindowHigh - 1)));
    raw.AddHit(kBitCrate, kBitSlot, kBitChan0 + bit, value);
  }
  // a hit outside the window, on a bit that did not fire: the edges themselves or beyond
  fStrayBit = -1;
  if (nquiet > 0 && fRng.Rndm() < fSet.strayProb) {
    fStrayBit = quiet[fRng.Integer(nquiet)];
    const uint32_t choices[4] = {kBitWindowLow, kBitWindowHigh,
                                 uint32_t(fRng.Integer(kBitWindowLow)),
                                 kBitWindowHigh + 1 + uint32_t(fRng.Integer(2000))};
    raw.AddHit(kBitCrate, kBitSlot, kBitChan0 + fStrayBit, choices[fRng.Integer(4)]);
    ++fStrays;
  }
}

void DecoderDataWords::AddHeaderBlocks(int evnum, double runTime, TOxRawEvent& raw)
{
  const uint32_t eventWord = kInfoMark | (uint32_t(evnum) & kLowBits);
  for (int k = 0; k < kNrocStamps; ++k) {
    const int crate = kStampCrates[k];
    // each controller's clock runs a few ticks ahead of the run start, by its crate number
    fTimeRoc[k] = StampWord(runTime, kRocClockRate, uint32_t(crate));
    if (crate == 14) {
      fTimestamp = StampWord(runTime, kStampRate, 0);
      raw.AddWord(crate, kTimestampHeader);
      for (uint32_t i = 1; i < kTimestampSkip; ++i)
        raw.AddWord(crate, eventWord);
      raw.AddWord(crate, fTimestamp);
      raw.AddWord(crate, kRoc14Header);
    } else {
      raw.AddWord(crate, kRocHeader);
      raw.AddWord(crate, eventWord);
      for (uint32_t i = 2; i < kRocStampSkip; ++i)
        raw.AddWord(crate, kInfoMark);
    }
    raw.AddWord(crate, fTimeRoc[k]);
  }
}

void DecoderDataWords::AddFillerBank(int crate, double meanWords, uint32_t& length,
                                     TOxRawEvent& raw)
{
  length = uint32_t(fRng.Poisson(meanWords));
  raw.AddCrate(crate);
  for (uint32_t i = 0; i < length; ++i)
    raw.AddWord(crate, kFillerMark | (i & kLowBits));
}

void DecoderDataWords::AddEvent(int evnum, double runTime, double ctime, TOxRawEvent& raw)
{
  ++fEvents;
  AddTriggerBits(raw);
  fCtimeL = uint32_t(std::lround(kCtimeOffset + ctime / kCtimeCount));
  fCtimeR =
    uint32_t(std::lround(kCtimeOffset + (ctime + fRng.Gaus(0, kCtimeRJitter)) / kCtimeCount));
  AddHit(raw, kCtimeL, fCtimeL);
  AddHit(raw, kCtimeR, fCtimeR);
  fRf1 = kRfOffset + uint32_t(fRng.Uniform(0, kRfPeriod) / kRfCount);
  fRf2 = fRf1 + kRfCopyDelay;
  AddHit(raw, kRf1, fRf1);
  AddHit(raw, kRf2, fRf2);
  // one pulse into every controller's synchronisation ADC: equal values say they are in step
  fSynch = uint32_t(std::clamp(std::lround(fRng.Gaus(kSynchPeak, kSynchSigma)), 1L, 4095L));
  for (const Channel& c : kSynch)
    AddHit(raw, c, fSynch);
  fPulser = fEdtpL = fEdtpR = 0;
  if (fRng.Rndm() < fSet.pulserProb) {
    fPulser = uint32_t(std::lround(fRng.Gaus(1000, 2)));
    fEdtpL = uint32_t(std::lround(fRng.Gaus(900, 2)));
    fEdtpR = uint32_t(std::lround(fRng.Gaus(950, 2)));
    AddHit(raw, kPulser, fPulser);
    AddHit(raw, kEdtpL, fEdtpL);
    AddHit(raw, kEdtpR, fEdtpR);
    ++fPulsers;
  }
  AddHeaderBlocks(evnum, runTime, raw);
  AddFillerBank(kRoc12, fSet.roc12Words, fLenRoc12, raw);
  AddFillerBank(kRoc16, fSet.roc16Words, fLenRoc16, raw);
}

void DecoderDataWords::PrintSummary(std::ostream& out) const
{
  out << "  decoder data: " << fEvents << " events, " << fStrays
      << " with a trigger-bit hit outside the window, " << fPulsers << " pulser events\n";
}

} // namespace Evgen
