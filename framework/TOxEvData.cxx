/*
 * Turns one raw event record into hit values that can be read by crate, slot, channel and hit
 * number. LoadEvent empties the old event, has the record checked, copies it and lets ReadBanks
 * locate the crates' banks. Unless the record is a scaler read, the hits are then counted, given
 * ranges in fHitValues and stored, strictly in that order. These steps share the module pool
 * fModules and fModuleIndex, which leads from a crate and slot to a pool entry.
 */
#include "TOxEvData.h"

#include <string>

using namespace OxRaw;

TOxEvData::TOxEvData() : fRunNum(0), fEvType(0), fEvNum(0), fIsScaler(kFALSE), fNmodules(0)
{
  fRoc.fill(Roc{-1, 0});
  fModuleIndex.fill(-1);
  fModuleKeys.reserve(kNumModules);
}

TOxEvData::~TOxEvData() = default;

void TOxEvData::Clear(Option_t*)
{
  ResetEvent();
  fLoadError.clear();
}

const char* TOxEvData::ErrorText(Int_t code)
{
  return OxRaw::ErrorText(code);
}

// Undoes exactly what the previous event set, so the cost follows the
// size of that event and not the size of the crate/slot/channel space.
void TOxEvData::ResetEvent()
{
  for (Int_t i = 0; i < fNmodules; ++i) {
    ModuleHits& m = fModules[i];
    // fOrder and fModuleKeys are the only record of what the event touched, so they are used here
    // before being emptied. A count left above zero would keep CountHits from entering that
    // channel in fOrder in the next event.
    for (Int_t k = 0; k < m.fNchan; ++k)
      m.fChan[m.fOrder[k]].fNhits = 0;
    m.fNchan = 0;
    fModuleIndex[fModuleKeys[i]] = -1;
  }
  fNmodules = 0;
  fModuleKeys.clear();
  fRoc.fill(Roc{-1, 0});
  fBuffer.clear();
  fHitValues.clear();
  fEvType = fEvNum = 0;
  fIsScaler = kFALSE;
}

Int_t TOxEvData::LoadEvent(const UInt_t* buffer, size_t nwords)
{
  static_assert(sizeof(UInt_t) == sizeof(uint32_t), "raw words are 32 bits");
  ResetEvent();
  fLoadError.clear();
  size_t where = 0;
  Int_t status = CheckEvent(buffer, nwords, &where);
  if (status != kOK) {
    fLoadError = std::string(OxRaw::ErrorText(status)) + " at word " + std::to_string(where) +
                 " of a " + std::to_string(nwords) + "-word event record";
    return status;
  }
  // Copied only after the check has passed, so a refused record leaves the event empty.
  fBuffer.assign(buffer, buffer + nwords);
  fEvType = Int_t(fBuffer[kEvTypePos]);
  fEvNum = Int_t(fBuffer[kEvNumPos]);
  fIsScaler = TagKind(fBuffer[kTagPos]) == kScalerRecord;
  ReadBanks();
  return kOK;
}

// CheckEvent has verified the bank framing, so the walks below need no
// further bounds tests on the buffer.
void TOxEvData::ReadBanks()
{
  const Int_t n = Int_t(fBuffer.size());
  // The length word counts the crate word but not itself: with 5 at position 10, the crate is at
  // 11, the four data words at 12 to 15 and the next bank at 16.
  for (Int_t pos = kFirstBankPos; pos < n; pos += Int_t(fBuffer[pos]) + 1) {
    Int_t crate = Int_t(fBuffer[pos + 1]);
    fRoc[crate] = Roc{pos + 2, Int_t(fBuffer[pos]) - 1};
  }
  if (fIsScaler)
    return; // full 32-bit counts, not channel words
  // Two passes over the hits: count per channel, then store each channel's
  // values contiguously, so that GetData is a plain index.
  for (Int_t crate = 0; crate < kNumCrates; ++crate)
    if (fRoc[crate].fOffset >= 0)
      CountHits(fRoc[crate], crate);
  AssignValueSlots();
  for (Int_t crate = 0; crate < kNumCrates; ++crate)
    if (fRoc[crate].fOffset >= 0)
      StoreHits(fRoc[crate], crate);
}

TOxEvData::ModuleHits& TOxEvData::UseModule(Int_t crate, Int_t slot)
{
  Int_t key = crate * kNumSlots + slot;
  Short_t& index = fModuleIndex[key];
  if (index < 0) {
    // Pool entries of earlier events are reused before the pool grows. Growing may move the pool,
    // so a reference from an earlier call must not be kept across this one.
    if (fNmodules == Int_t(fModules.size()))
      fModules.emplace_back(); // value-initialised: no channels, no hits
    index = Short_t(fNmodules++);
    fModuleKeys.push_back(Short_t(key));
  }
  return fModules[index];
}

void TOxEvData::CountHits(const Roc& roc, Int_t crate)
{
  const UInt_t* w = fBuffer.data() + roc.fOffset;
  for (Int_t i = 0; i < roc.fLength; ++i) {
    if (!IsHitWord(w[i]))
      continue;
    ModuleHits& m = UseModule(crate, Int_t(WordSlot(w[i])));
    UInt_t chan = WordChannel(w[i]);
    // Only a channel's first hit enters it in fOrder: hits on channels 5, 2, 5 give the order 5, 2
    // with counts 2 and 1.
    if (m.fChan[chan].fNhits++ == 0)
      m.fOrder[m.fNchan++] = UChar_t(chan);
  }
}

void TOxEvData::AssignValueSlots()
{
  UInt_t next = 0;
  for (Int_t i = 0; i < fNmodules; ++i) {
    ModuleHits& m = fModules[i];
    for (Int_t k = 0; k < m.fNchan; ++k) {
      ModuleHits::Channel& ch = m.fChan[m.fOrder[k]];
      // Each channel starts where the one before it ends: counts 2 and 1 give fFirst 0 and 2, and
      // three values in all.
      ch.fFirst = next;
      next += ch.fNhits;
      ch.fNhits = 0; // refilled by StoreHits
    }
  }
  fHitValues.resize(next);
}

void TOxEvData::StoreHits(const Roc& roc, Int_t crate)
{
  const UInt_t* w = fBuffer.data() + roc.fOffset;
  for (Int_t i = 0; i < roc.fLength; ++i) {
    if (!IsHitWord(w[i]))
      continue;
    // CountHits has walked the same words, so the module is already in the pool and its index is
    // not -1.
    ModuleHits& m = fModules[fModuleIndex[crate * kNumSlots + Int_t(WordSlot(w[i]))]];
    ModuleHits::Channel& ch = m.fChan[WordChannel(w[i])];
    // fNhits serves as the write position and ends at the count of the first pass, which keeps a
    // channel's values in read-out order.
    fHitValues[ch.fFirst + ch.fNhits++] = WordValue(w[i]);
  }
}

// ---- accessors ------------------------------------------------------------

UInt_t TOxEvData::GetRawData(Int_t i) const
{
  return (i >= 0 && i < GetEvLength()) ? fBuffer[i] : 0;
}

Int_t TOxEvData::GetRocLength(Int_t crate) const
{
  return (crate >= 0 && crate < kNumCrates) ? fRoc[crate].fLength : 0;
}

Bool_t TOxEvData::HasRawData(Int_t crate, Int_t i) const
{
  if (crate < 0 || crate >= kNumCrates || fRoc[crate].fOffset < 0 || i < 0)
    return false;
  // Comparing with the words left, instead of adding i to the offset, cannot overflow for a huge
  // i.
  return i < GetEvLength() - fRoc[crate].fOffset;
}

UInt_t TOxEvData::GetRawData(Int_t crate, Int_t i) const
{
  return HasRawData(crate, i) ? fBuffer[fRoc[crate].fOffset + i] : 0;
}
