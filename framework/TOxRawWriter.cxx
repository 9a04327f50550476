/*
 * Builds event records in memory and streams them, framed as length word, tag and payload, to a
 * raw-data file. An event collects data words in per-crate banks; serializing it lays these out
 * one after another in a scratch vector that the writer reuses from record to record. Run-start,
 * event, scaler and run-end records all pass through WriteWords, which needs an open file,
 * converts to file byte order and counts the words written. Closing appends the run-end record
 * with the event count, so it has to come after the last event.
 */
#include "TOxRawWriter.h"

#include "TError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

using namespace OxRaw;

// ---- TOxRawEvent --------------------------------------------------------------

TOxRawEvent::TOxRawEvent(uint32_t type, uint32_t number)
  : fType(type), fNumber(number), fBanks(kNumCrates)
{
}

void TOxRawEvent::Reset(uint32_t type, uint32_t number)
{
  fType = type;
  fNumber = number;
  // Only banks in use are cleared, so this loop must run before fCrateOrder is emptied; clear()
  // keeps each bank's capacity for the next event.
  for (int crate : fCrateOrder)
    fBanks[crate].clear();
  fCrateOrder.clear();
  fUsedCrates = 0;
}

// The crate must already be checked to be 0..31: neither the shift nor the index is guarded here.
// Recording a crate once, on first use, gives one bank per crate, as CheckEvent demands.
std::vector<uint32_t>& TOxRawEvent::Bank(int crate)
{
  if (!(fUsedCrates & (1u << crate))) {
    fUsedCrates |= 1u << crate;
    fCrateOrder.push_back(crate);
  }
  return fBanks[crate];
}

bool TOxRawEvent::AddCrate(int crate)
{
  if (crate < 0 || crate >= kNumCrates) {
    ::Error("TOxRawEvent::AddCrate", "Crate %d outside 0..%d in event %u", crate, kNumCrates - 1,
            fNumber);
    return false;
  }
  Bank(crate);
  return true;
}

bool TOxRawEvent::AddWord(int crate, uint32_t word)
{
  if (!AddCrate(crate))
    return false;
  Bank(crate).push_back(word);
  return true;
}

bool TOxRawEvent::AddHit(int crate, int slot, int chan, uint32_t value)
{
  if (!IsValidHit(crate, slot, chan, value)) {
    ::Error("TOxRawEvent::AddHit",
            "Hit crate/slot/chan = %d/%d/%d value %u out of range in event %u (limits "
            "0..%d/0..%d/0..%d, value < %u)",
            crate, slot, chan, value, fNumber, kNumCrates - 1, kNumSlots - 1, kNumChannels - 1,
            kValueMask + 1);
    return false;
  }
  // Slot 2, channel 5, value 100 packs to 0x10500064.
  Bank(crate).push_back(HitWord(slot, chan, value));
  return true;
}

size_t TOxRawEvent::GetRecordLength() const
{
  size_t n = kFirstBankPos;
  // Each bank adds its length word and crate word to its data: banks of 3 and 0 data words give 4
  // + 5 + 2 = 11.
  for (int crate : fCrateOrder)
    n += 2 + fBanks[crate].size();
  return n;
}

void TOxRawEvent::Serialize(std::vector<uint32_t>& out, ERecordKind kind) const
{
  size_t n = GetRecordLength();
  out.resize(n);
  // The length word does not count itself, so a record of 11 words stores 10.
  out[kLengthPos] = uint32_t(n - 1);
  out[kTagPos] = MakeTag(kind);
  out[kEvTypePos] = fType;
  out[kEvNumPos] = fNumber;
  size_t pos = kFirstBankPos;
  for (int crate : fCrateOrder) {
    const auto& bank = fBanks[crate];
    // The bank length includes the crate word, so a bank without data stores 1, never the 0 that
    // CheckEvent rejects.
    out[pos++] = uint32_t(bank.size() + 1);
    out[pos++] = uint32_t(crate);
    std::copy(bank.begin(), bank.end(), out.begin() + pos);
    pos += bank.size();
  }
}

std::vector<uint32_t> TOxRawEvent::GetRecord() const
{
  std::vector<uint32_t> out;
  Serialize(out);
  return out;
}

// ---- TOxRawWriter ---------------------------------------------------------------

TOxRawWriter::~TOxRawWriter()
{
  if (fFile)
    Close();
}

bool TOxRawWriter::Fail(const char* method, const char* what)
{
  std::string where = std::string("TOxRawWriter::") + method;
  ::Error(where.c_str(), "%s \"%s\": %s", what, fPath.c_str(), std::strerror(errno));
  return false;
}

bool TOxRawWriter::Open(const char* path)
{
  if (fFile)
    Close();
  fPath = path ? path : "";
  fNevents = fNwords = 0;
  // Cleared so that Fail does not print an error left by an earlier call.
  errno = 0;
  fFile = std::fopen(fPath.c_str(), "wb");
  if (!fFile)
    return Fail("Open", "Cannot create raw-data file");
  fStreamBuffer.resize(1 << 20);
  // setvbuf must precede any other operation on the stream, and the buffer must stay in place
  // until fclose.
  std::setvbuf(fFile, fStreamBuffer.data(), _IOFBF, fStreamBuffer.size());
  return true;
}

bool TOxRawWriter::WriteWords(const uint32_t* words, size_t n)
{
  if (!fFile) {
    ::Error("TOxRawWriter::WriteWords", "No raw-data file open (last: \"%s\")", fPath.c_str());
    return false;
  }
  errno = 0;
  size_t written;
  if (FileToHost(1u) == 1u) {
    written = std::fwrite(words, sizeof(uint32_t), n, fFile);
  } else {
    // Swapped in a copy, since the words belong to the caller.
    std::vector<uint32_t> swapped(words, words + n);
    for (auto& w : swapped)
      w = FileToHost(w);
    written = std::fwrite(swapped.data(), sizeof(uint32_t), n, fFile);
  }
  // A partial write still counts the words that went through.
  fNwords += written;
  if (written != n)
    return Fail("WriteWords", "Write error on raw-data file");
  return true;
}

bool TOxRawWriter::WriteRunStart(uint32_t run, uint32_t date, int64_t runType)
{
  if (runType > int64_t(UINT32_MAX)) {
    ::Error("TOxRawWriter::WriteRunStart",
            "Run type %lld of run %u does not fit 32 bits (file \"%s\")",
            static_cast<long long>(runType), run, fPath.c_str());
    return false;
  }
  // The length is filled in once the optional run type is known: 3 without it, 4 with it.
  fScratch.assign({0u, MakeTag(kRunStartRecord), run, date});
  if (runType >= 0)
    fScratch.push_back(uint32_t(runType));
  fScratch[kLengthPos] = uint32_t(fScratch.size() - 1);
  return WriteWords(fScratch.data(), fScratch.size());
}

bool TOxRawWriter::WriteEvent(const TOxRawEvent& event)
{
  event.Serialize(fScratch);
  if (!WriteWords(fScratch.data(), fScratch.size()))
    return false;
  ++fNevents;
  return true;
}

bool TOxRawWriter::WriteScaler(const TOxRawEvent& event)
{
  event.Serialize(fScratch, kScalerRecord);
  if (!WriteWords(fScratch.data(), fScratch.size()))
    return false;
  ++fNscalers;
  return true;
}

bool TOxRawWriter::Close()
{
  if (!fFile)
    return false;
  // The run end holds a 32-bit count; longer runs are split in segments.
  uint32_t end[3] = {2u, MakeTag(kRunEndRecord), uint32_t(fNevents)};
  bool ok = WriteWords(end, 3);
  errno = 0;
  // fclose flushes what is still buffered, so a write error such as a full disk may show up only
  // here.
  if (std::fclose(fFile) != 0)
    ok = Fail("Close", "Error closing raw-data file");
  fFile = nullptr;
  return ok;
}
