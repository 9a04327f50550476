#ifndef Ox_TOxRawWriter_h
#define Ox_TOxRawWriter_h

/// Writer of Corvane raw-data files (format in doc/rawdata.md), and
/// TOxRawEvent, the builder of one event record that it writes.  Used by
/// the tests, the event generator and the benchmarks; plain C++ (no
/// dictionary).  The writer owns its open file and closes it, writing the
/// run-end record, in Close() or on destruction.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TOxRawFormat.h"

/// One event being built: type, number and, per crate, its data words in
/// the order they were added.  Crates appear in the record in the order of
/// their first word.  Reusable: Reset keeps the storage.
class TOxRawEvent {
public:
  explicit TOxRawEvent(uint32_t type = 1, uint32_t number = 0);

  void Reset(uint32_t type, uint32_t number);
  /// Appends the channel word of one hit to the crate's bank.  False (and
  /// an error message) when crate, slot, channel or value is out of range
  /// (crate 0..31, slot 0..26, channel 0..127, value below 2^20).
  bool AddHit(int crate, int slot, int chan, uint32_t value);
  /// Appends any word (header, time stamp, ...) to the crate's bank; a word
  /// whose slot field is 0..26 is read back as a hit.  False for a bad crate.
  bool AddWord(int crate, uint32_t word);
  /// Makes the crate's bank exist even without words.
  bool AddCrate(int crate);

  uint32_t GetType() const { return fType; }
  uint32_t GetNumber() const { return fNumber; }
  /// Words of the whole event record, length word included.
  size_t GetRecordLength() const;
  /// Writes the record into out (replacing its content).
  void Serialize(std::vector<uint32_t>& out, OxRaw::ERecordKind kind = OxRaw::kEventRecord) const;
  std::vector<uint32_t> GetRecord() const;

private:
  std::vector<uint32_t>& Bank(int crate);

  uint32_t fType;                            // event type
  uint32_t fNumber;                          // event number
  std::vector<std::vector<uint32_t>> fBanks; // data words per crate (kNumCrates)
  std::vector<int> fCrateOrder;              // crates in order of first use
  uint32_t fUsedCrates = 0;                  // bit c: crate c has a bank
};

class TOxRawWriter {
public:
  TOxRawWriter() = default;
  ~TOxRawWriter();
  TOxRawWriter(const TOxRawWriter&) = delete;
  TOxRawWriter& operator=(const TOxRawWriter&) = delete;

  /// Creates (truncates) the file.  False with an error message on failure.
  bool Open(const char* path);
  bool IsOpen() const { return fFile != nullptr; }
  /// Run start: run number, run date (UNIX time, s) and, when non-negative,
  /// the run type.
  bool WriteRunStart(uint32_t run, uint32_t date, int64_t runType = -1);
  bool WriteEvent(const TOxRawEvent& event);
  /// Writes the event as a scaler record: its banks carry full 32-bit
  /// counts (added with AddWord); not counted in the run end.
  bool WriteScaler(const TOxRawEvent& event);
  /// Writes the words as they stand (tests use it for damaged files).
  bool WriteWords(const uint32_t* words, size_t n);
  /// Writes the run-end record with the number of events written and
  /// closes the file; true when everything reached the file.
  bool Close();

  uint64_t GetNumEvents() const { return fNevents; }
  uint64_t GetNumScalers() const { return fNscalers; }
  uint64_t GetBytesWritten() const { return fNwords * 4; }

private:
  bool Fail(const char* method, const char* what);

  std::FILE* fFile = nullptr; // owned
  std::string fPath;
  uint64_t fNevents = 0;           // event records written
  uint64_t fNscalers = 0;          // scaler records written
  uint64_t fNwords = 0;            // words written
  std::vector<uint32_t> fScratch;  // record being written
  std::vector<char> fStreamBuffer; // stdio buffer of fFile
};

#endif
