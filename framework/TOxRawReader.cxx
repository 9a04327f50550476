#include "TOxRawReader.h"

#include "TError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

using namespace OxRaw;

TOxRawReader::~TOxRawReader()
{
  Close();
}

void TOxRawReader::ResetState()
{
  fWinStart = fPos = fRecordPos = 0;
  fWinBytes = fRecordLength = 0;
  fAtEnd = fStrayReported = fReadError = false;
  fDamagedKind = 0;
  fHasRunStart = fHasRunEnd = fWarnedNoRunStart = fHaveLastEvent = false;
  fRunNumber = fRunDate = fRunEndCount = fLastEventNumber = 0;
  fRunType = -1;
  fNrecords = fNevents = fNscalers = fNproblems = 0;
  fProblem.clear();
}

bool TOxRawReader::Open(const char* path)
{
  Close();
  ResetState();
  fName = path ? path : "";
  errno = 0;
  std::FILE* f = std::fopen(fName.c_str(), "rb");
  if (!f) {
    Report(true, "file \"" + fName + "\": cannot open raw-data file: " + std::strerror(errno));
    return false;
  }
  fFile = f;
  fOwnsFile = true;
  return true;
}

bool TOxRawReader::Open(std::FILE* stream, const char* name)
{
  Close();
  ResetState();
  fName = name ? name : "(stream)";
  if (!stream) {
    Report(true, "file \"" + fName + "\": no stream to read");
    return false;
  }
  fFile = stream;
  fOwnsFile = false;
  return true;
}

void TOxRawReader::Close()
{
  if (fFile && fOwnsFile)
    std::fclose(fFile);
  fFile = nullptr;
  fOwnsFile = false;
  fRecordLength = 0;
}

// The window is left uninitialised: only bytes read from the file are used.
void TOxRawReader::GrowWindow(size_t nwords)
{
  if (nwords <= fWinCapacity)
    return;
  std::unique_ptr<uint32_t[]> larger(new uint32_t[nwords]);
  if (fWinBytes)
    std::memcpy(larger.get(), fWin.get(), fWinBytes);
  fWin = std::move(larger);
  fWinCapacity = nwords;
}

// Makes words fPos .. fPos+nwords-1 available in the window as far as the
// file has them; returns how many of them are.  Words before fPos are
// dropped only when the window is full and they are at least as many as the
// words kept: a search that steps word by word past headers claiming long
// records then moves each word a bounded number of times, and every byte of
// the file is read once.
size_t TOxRawReader::Ensure(size_t nwords)
{
  size_t rel = size_t(fPos - fWinStart);
  size_t have = WordsInWindow() > rel ? WordsInWindow() - rel : 0;
  if (have >= nwords || fAtEnd || !fFile)
    return std::min(nwords, have);
  if (rel + nwords > fWinCapacity && rel >= have) {
    if (fWin) // no window yet before the first read
      std::memmove(fWin.get(), fWin.get() + rel, have * 4 + fWinBytes % 4);
    fWinBytes -= rel * 4;
    fWinStart = fPos;
    rel = 0;
  }
  while (!fAtEnd && WordsInWindow() < rel + nwords) {
    // grow by doubling as data arrive, so that a corrupt length word costs
    // no more memory than the file really has
    if (fWinBytes + 4 > fWinCapacity * 4)
      GrowWindow(std::min(std::max(2 * fWinCapacity, fChunkWords), rel + nwords) + 1);
    size_t oldWords = WordsInWindow();
    size_t got = std::fread(reinterpret_cast<char*>(fWin.get()) + fWinBytes, 1,
                            fWinCapacity * 4 - fWinBytes, fFile);
    if (got == 0) {
      fAtEnd = true;
      if (std::ferror(fFile)) {
        fReadError = true;
        Report(true, Place() + ": read error: " + std::strerror(errno));
      }
    }
    fWinBytes += got;
    if (FileToHost(1u) != 1u) // big-endian host
      for (size_t i = oldWords; i < WordsInWindow(); ++i)
        fWin[i] = FileToHost(fWin[i]);
  }
  have = WordsInWindow() - rel;
  return std::min(nwords, have);
}

static std::string NumWords(uint64_t n)
{
  return std::to_string(n) + (n == 1 ? " word" : " words");
}

static bool IsHeader(uint32_t length, uint32_t tag)
{
  uint32_t kind = TagKind(tag);
  return kind != 0 && length >= 1 + MinPayload(kind) && length < kMaxRecordWords;
}

bool TOxRawReader::HeaderAt()
{
  return Ensure(2) == 2 && IsHeader(Word(kLengthPos), Word(kTagPos));
}

// A length word is trusted when the record it delimits is followed by the
// end of the file or by another valid header.
bool TOxRawReader::FollowedByRecordOrEnd(size_t length)
{
  size_t avail = Ensure(length + 2);
  if (avail == length)
    return true; // at most a stray partial word follows; reported on its own
  return avail == length + 2 && IsHeader(Word(length), Word(length + 1));
}

// Searches from the word after fPos for the next valid record header;
// returns the number of words passed.  At the end of the file a trailing
// partial word counts as passed.
uint64_t TOxRawReader::Resync()
{
  uint64_t start = fPos;
  ++fPos;
  while (!HeaderAt()) {
    if (Ensure(2) < 2) {
      fPos += Ensure(2);
      fStrayReported = true; // the stray bytes are part of what was skipped
      break;
    }
    ++fPos;
  }
  return fPos - start;
}

std::string TOxRawReader::Place() const
{
  return "file \"" + fName + "\", byte offset " + std::to_string(fPos * 4);
}

std::string TOxRawReader::EventLabel(size_t avail) const
{
  if (avail >= kEvNumPos + 1 && HasBanks(TagKind(Word(kTagPos))))
    return "event number " + std::to_string(Word(kEvNumPos));
  if (fHaveLastEvent)
    return "after event number " + std::to_string(fLastEventNumber);
  return "before the first event";
}

void TOxRawReader::Report(bool error, const std::string& what)
{
  if (error) {
    ++fNproblems;
    fProblem = what;
  }
  if (fQuiet)
    return;
  if (error)
    ::Error("TOxRawReader::ReadNext", "%s", what.c_str());
  else
    ::Warning("TOxRawReader::ReadNext", "%s", what.c_str());
}

TOxRawReader::EResult TOxRawReader::ReadNext()
{
  fRecordLength = 0;
  if (!fFile)
    return kEOF;
  size_t avail = Ensure(2);
  if (avail < 2) {
    size_t left = fWinBytes - size_t(fPos - fWinStart) * 4;
    if (left == 0 || (avail == 0 && fStrayReported))
      return kEOF;
    fStrayReported = true;
    fDamagedKind = 0;
    Report(true, Place() + ": file ends inside a record header (" + std::to_string(left) +
                   " bytes left), " + EventLabel(0) + "; truncated file");
    fPos += avail;
    return kTruncated;
  }
  if (!HeaderAt())
    return ReadHeaderProblem();
  uint32_t kind = TagKind(Word(kTagPos));
  size_t len = size_t(Word(kLengthPos)) + 1;
  avail = Ensure(len);
  if (avail < len)
    return SkipTruncated(len, avail);
  if (HasBanks(kind)) {
    size_t where = 0;
    int status = CheckEvent(&fWin[fPos - fWinStart], len, &where);
    if (status != kOK)
      return SkipBadEvent(len, status, where);
  }
  return Accept(kind, len);
}

TOxRawReader::EResult TOxRawReader::ReadHeaderProblem()
{
  fDamagedKind = 0;
  std::string where = Place();
  std::string label = EventLabel(0);
  uint32_t lengthWord = Word(kLengthPos), tagWord = Word(kTagPos);
  uint64_t skipped = Resync();
  char words[64];
  std::snprintf(words, sizeof(words), "0x%08x 0x%08x", lengthWord, tagWord);
  Report(true, where + ", " + label + ": no valid record header (words " + words + "); skipped " +
                 NumWords(skipped) + " to " +
                 (HeaderAt() ? "the next record" : "the end of the file"));
  return kCorrupt;
}

TOxRawReader::EResult TOxRawReader::SkipTruncated(size_t len, size_t avail)
{
  fDamagedKind = TagKind(Word(kTagPos));
  std::string where = Place();
  std::string what = where + ", record " + std::to_string(fNrecords + 1) + " (" +
                     EventLabel(avail) + "): truncated, record of " + std::to_string(len) +
                     " words but the file ends after " + std::to_string(avail);
  uint64_t skipped = Resync();
  if (HeaderAt())
    what += "; resumed at the next record header " + NumWords(skipped) + " on";
  Report(true, what);
  return kTruncated;
}

TOxRawReader::EResult TOxRawReader::SkipBadEvent(size_t len, int status, size_t where)
{
  fDamagedKind = kEventRecord;
  std::string what = Place() + ", record " + std::to_string(fNrecords + 1) + " (" +
                     EventLabel(len) + "): corrupt event, " + ErrorText(status) + " at word " +
                     std::to_string(where);
  if (FollowedByRecordOrEnd(len)) {
    fPos += len;
    what += "; event skipped";
  } else {
    uint64_t skipped = Resync();
    what += "; length word not trusted, skipped " + NumWords(skipped);
  }
  Report(true, what);
  return kCorrupt;
}

TOxRawReader::EResult TOxRawReader::Accept(uint32_t kind, size_t len)
{
  fRecordPos = fPos;
  fRecordLength = len;
  fPos += len;
  ++fNrecords;
  const uint32_t* rec = GetRecord();
  switch (kind) {
  case kRunStartRecord:
    fHasRunStart = true;
    fRunNumber = rec[kRunNumberPos];
    fRunDate = rec[kRunDatePos];
    fRunType = len > kRunTypePos ? int64_t(rec[kRunTypePos]) : -1;
    return kRunStart;
  case kRunEndRecord:
    fHasRunEnd = true;
    fRunEndCount = rec[kEventCountPos];
    if (fRunEndCount != fNevents)
      Report(false, "file \"" + fName + "\": run end counts " + std::to_string(fRunEndCount) +
                      " events, " + std::to_string(fNevents) + " read");
    return kRunEnd;
  case kScalerRecord:
    ++fNscalers;
    return kScaler;
  default:
    if (!fHasRunStart && !fWarnedNoRunStart) {
      fWarnedNoRunStart = true;
      Report(false, "file \"" + fName +
                      "\": event before any run-start record; run number "
                      "and date unknown");
    }
    ++fNevents;
    fHaveLastEvent = true;
    fLastEventNumber = rec[kEvNumPos];
    return kEvent;
  }
}

const uint32_t* TOxRawReader::GetRecord() const
{
  return fRecordLength ? &fWin[fRecordPos - fWinStart] : nullptr;
}

uint32_t TOxRawReader::GetEventType() const
{
  const uint32_t* rec = GetRecord();
  return rec && HasBanks(TagKind(rec[kTagPos])) ? rec[kEvTypePos] : 0;
}

uint32_t TOxRawReader::GetEventNumber() const
{
  const uint32_t* rec = GetRecord();
  return rec && HasBanks(TagKind(rec[kTagPos])) ? rec[kEvNumPos] : 0;
}
