#ifndef Ox_TOxRawReader_h
#define Ox_TOxRawReader_h

/// Sequential reader of Corvane raw-data files (format in doc/rawdata.md),
/// used by TOxRun for its data file.  It owns the file it opened (a stream
/// given to it stays the caller's) and a read window of at most one record
/// plus one read chunk.
///
/// Every record is checked before it is handed out: tag, length (at most
/// OxRaw::kMaxRecordWords), and for events the bank framing.  A damaged
/// record is reported (file, record and event number, byte offset) and
/// skipped: when its length word is trustworthy (a valid record or the end
/// of the file follows it) exactly that record, otherwise the reader
/// searches forward word by word for the next valid record header.  The
/// file goes on after every problem; nothing is read past its end, and every
/// byte is read once, so the cost stays linear in the file size whatever
/// lengths damaged headers claim.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "TOxRawFormat.h"

class TOxRawReader {
public:
  enum EResult { kEvent, kRunStart, kRunEnd, kEOF, kCorrupt, kTruncated, kScaler };

  TOxRawReader() = default;
  ~TOxRawReader();
  TOxRawReader(const TOxRawReader&) = delete;
  TOxRawReader& operator=(const TOxRawReader&) = delete;

  /// Opens the file; false with a reported problem when it cannot.
  bool Open(const char* path);
  /// Reads from a stream that stays the caller's; name is used in messages.
  bool Open(std::FILE* stream, const char* name);
  void Close();
  bool IsOpen() const { return fFile != nullptr; }

  /// Steps to the next record.  kCorrupt and kTruncated mean a damaged
  /// piece was skipped (GetProblem tells which); call again to go on.
  EResult ReadNext();

  // The current record, valid after kEvent, kRunStart or kRunEnd until the
  // next ReadNext.  Words in host order, the length word included.
  const uint32_t* GetRecord() const;
  size_t GetRecordLength() const { return fRecordLength; }
  uint32_t GetEventType() const;
  uint32_t GetEventNumber() const;
  /// Byte offset in the file of the current record.
  uint64_t GetRecordOffset() const { return fRecordPos * 4; }
  /// Event number of the last good event record handed out (0 before the
  /// first; GetNumEvents tells which).
  uint32_t GetLastEventNumber() const { return fLastEventNumber; }

  // From the run-start record (latest one read) and the run-end record.
  bool HasRunStart() const { return fHasRunStart; }
  uint32_t GetRunNumber() const { return fRunNumber; }
  uint32_t GetRunDate() const { return fRunDate; } // UNIX time (s)
  int64_t GetRunType() const { return fRunType; }  // -1 when not given
  bool HasRunEnd() const { return fHasRunEnd; }
  uint32_t GetRunEndCount() const { return fRunEndCount; }

  uint64_t GetNumEvents() const { return fNevents; }   // event records handed out
  uint64_t GetNumScalers() const { return fNscalers; } // scaler records handed out
  uint64_t GetNumProblems() const { return fNproblems; }
  /// Description of the last problem (empty before the first one).
  const std::string& GetProblem() const { return fProblem; }
  /// Record kind (OxRaw::ERecordKind) the damaged piece of the last kCorrupt
  /// or kTruncated claimed to be, 0 when its header was not readable.
  uint32_t GetDamagedKind() const { return fDamagedKind; }
  /// The file could not be read (an I/O error, not damaged contents): the
  /// kEOF that follows is not the end of the data.
  bool HasReadError() const { return fReadError; }
  const std::string& GetFileName() const { return fName; }

  /// Problems are printed through ROOT's Error unless quiet.
  void SetQuiet(bool quiet) { fQuiet = quiet; }
  /// Words read from the file at a time (tests and the fuzzer use small ones).
  void SetChunkWords(size_t n) { fChunkWords = n ? n : 1; }

private:
  void ResetState();
  size_t Ensure(size_t nwords);
  void GrowWindow(size_t nwords);
  size_t WordsInWindow() const { return fWinBytes / 4; }
  uint32_t Word(size_t i) const { return fWin[fPos - fWinStart + i]; }
  bool HeaderAt();
  bool FollowedByRecordOrEnd(size_t length);
  uint64_t Resync();
  EResult ReadHeaderProblem();
  EResult SkipTruncated(size_t len, size_t avail);
  EResult SkipBadEvent(size_t len, int status, size_t where);
  EResult Accept(uint32_t kind, size_t len);
  void Report(bool error, const std::string& what);
  std::string Place() const;
  std::string EventLabel(size_t avail) const;

  std::FILE* fFile = nullptr;
  bool fOwnsFile = false;
  std::string fName; // file name for messages
  bool fQuiet = false;
  size_t fChunkWords = 1 << 16;

  std::unique_ptr<uint32_t[]> fWin; // read window (fWinCapacity words)
  size_t fWinCapacity = 0;
  uint64_t fWinStart = 0;      // file word index of fWin[0]
  size_t fWinBytes = 0;        // valid bytes in fWin
  bool fAtEnd = false;         // the stream has no more bytes
  bool fStrayReported = false; // a trailing partial word was reported
  bool fReadError = false;     // reading the stream failed
  uint64_t fPos = 0;           // file word index of the next record

  uint64_t fRecordPos = 0;  // file word index of the current record
  size_t fRecordLength = 0; // 0: no current record

  bool fHasRunStart = false;
  uint32_t fRunNumber = 0;
  uint32_t fRunDate = 0;
  int64_t fRunType = -1;
  bool fHasRunEnd = false;
  uint32_t fRunEndCount = 0;
  bool fWarnedNoRunStart = false;

  uint64_t fNrecords = 0; // valid records read
  uint64_t fNevents = 0;
  uint64_t fNscalers = 0;
  uint64_t fNproblems = 0;
  bool fHaveLastEvent = false;
  uint32_t fLastEventNumber = 0; // of the last good event, for messages
  std::string fProblem;
  uint32_t fDamagedKind = 0; // kind claimed by the last damaged record
};

#endif
