#ifndef Ox_TOxRawFormat_h
#define Ox_TOxRawFormat_h

/// Layout of Corvane raw-data files: record framing, record tags and the
/// packing of channel words.  Shared by the writer, the reader, the event
/// decoder (TOxEvData) and the fuzz harness; plain C++ so that the harness
/// builds without ROOT.  The layout is described in doc/rawdata.md.
///
/// A file is a sequence of 32-bit little-endian words grouped in records:
///   word 0        length L: number of words that follow (tag and payload)
///   word 1        tag: kTagMagic | version << 8 | kind
///   words 2..L    payload of the kind
/// Event payload: event type, event number, then banks, one per read-out
/// controller (crate): bank length B (words that follow it: the crate word
/// and B-1 data words), crate number, data words.

#include <cstddef>
#include <cstdint>

namespace OxRaw {

// ---- record framing -------------------------------------------------------

constexpr uint32_t kTagMagic = 0xC0A10000u; // upper 16 bits of every tag
constexpr uint32_t kMagicMask = 0xFFFF0000u;
constexpr uint32_t kVersion = 1;               // bits 15..8 of the tag
constexpr uint32_t kMaxRecordWords = 1u << 24; // longest accepted record (L)

enum ERecordKind : uint32_t {
  kRunStartRecord = 1,
  kEventRecord = 2,
  kRunEndRecord = 3,
  kScalerRecord = 4 // scaler read: the layout of an event, banks of 32-bit counts
};

constexpr uint32_t MakeTag(ERecordKind kind)
{
  return kTagMagic | (kVersion << 8) | kind;
}

/// Kind of a tag word, 0 when the word is not a tag of this format version.
constexpr uint32_t TagKind(uint32_t tag)
{
  if ((tag & kMagicMask) != kTagMagic || ((tag >> 8) & 0xFFu) != kVersion)
    return 0;
  uint32_t kind = tag & 0xFFu;
  return (kind >= kRunStartRecord && kind <= kScalerRecord) ? kind : 0;
}

// Word positions inside a record, counted from its length word.
constexpr size_t kLengthPos = 0;
constexpr size_t kTagPos = 1;
constexpr size_t kPayloadPos = 2;
// run start: run number, run date (UNIX time, s), optional run type
constexpr size_t kRunNumberPos = 2;
constexpr size_t kRunDatePos = 3;
constexpr size_t kRunTypePos = 4;
// run end: number of events written
constexpr size_t kEventCountPos = 2;
// event: type, number, then the first bank
constexpr size_t kEvTypePos = 2;
constexpr size_t kEvNumPos = 3;
constexpr size_t kFirstBankPos = 4;

/// Fewest payload words (after the tag) a record of the kind must carry.
constexpr uint32_t MinPayload(uint32_t kind)
{
  return kind == kRunStartRecord                           ? 2
         : (kind == kEventRecord || kind == kScalerRecord) ? 2
         : kind == kRunEndRecord                           ? 1
                                                           : 0;
}

// ---- data words -------------------------------------------------------------

constexpr int kNumCrates = 32;            // crates 0..31
constexpr int kNumSlots = 27;             // slots 0..26; slot fields 27..31 mark other words
constexpr int kNumChannels = 128;         // channel field 0..127
constexpr uint32_t kValueMask = 0xFFFFFu; // 20-bit hit value

constexpr uint32_t WordSlot(uint32_t w)
{
  return w >> 27;
}
constexpr uint32_t WordChannel(uint32_t w)
{
  return (w >> 20) & 0x7Fu;
}
constexpr uint32_t WordValue(uint32_t w)
{
  return w & kValueMask;
}
constexpr bool IsHitWord(uint32_t w)
{
  return WordSlot(w) < uint32_t(kNumSlots);
}

/// The data word of one hit; arguments must be in range (see IsValidHit).
constexpr uint32_t HitWord(uint32_t slot, uint32_t chan, uint32_t value)
{
  return (slot << 27) | (chan << 20) | value;
}

constexpr bool IsValidHit(int crate, int slot, int chan, uint32_t value)
{
  return crate >= 0 && crate < kNumCrates && slot >= 0 && slot < kNumSlots && chan >= 0 &&
         chan < kNumChannels && value <= kValueMask;
}

// ---- event record validation --------------------------------------------------

enum EFormatError : int {
  kOK = 0,
  kNoRecord = -1,       // null buffer or no words
  kShortRecord = -2,    // fewer words than the header of its kind
  kLengthMismatch = -3, // length word disagrees with the words given
  kBadTag = -4,         // tag word is not a tag of this format
  kNotEvent = -5,       // a valid record of another kind
  kBadBankLength = -6,  // a bank runs past the record end or is empty
  kBadCrate = -7,       // crate number outside 0..31
  kDuplicateCrate = -8, // two banks of one crate in an event
  kTooLong = -9         // record longer than kMaxRecordWords
};

inline const char* ErrorText(int code)
{
  switch (code) {
  case kOK:
    return "no error";
  case kNoRecord:
    return "no record words";
  case kShortRecord:
    return "record shorter than its header";
  case kLengthMismatch:
    return "record length word disagrees with the record size";
  case kBadTag:
    return "bad record tag";
  case kNotEvent:
    return "record is not an event";
  case kBadBankLength:
    return "read-out bank length inconsistent with the event length";
  case kBadCrate:
    return "crate number outside 0..31";
  case kDuplicateCrate:
    return "two banks of the same crate";
  case kTooLong:
    return "record longer than the maximum record length";
  default:
    return "unknown error";
  }
}

/// Event records and scaler records share one layout (type, number, banks).
constexpr bool HasBanks(uint32_t kind)
{
  return kind == kEventRecord || kind == kScalerRecord;
}

/// Checks the framing of one event or scaler record of exactly n words
/// (length word included).  On failure *where (if given) is the word
/// position at fault.
inline int CheckEvent(const uint32_t* rec, size_t n, size_t* where = nullptr)
{
  auto fail = [where](int code, size_t pos) {
    if (where)
      *where = pos;
    return code;
  };
  if (!rec || n == 0)
    return fail(kNoRecord, 0);
  if (rec[kLengthPos] >= kMaxRecordWords)
    return fail(kTooLong, kLengthPos);
  if (size_t(rec[kLengthPos]) + 1 != n)
    return fail(kLengthMismatch, kLengthPos);
  if (n < kFirstBankPos)
    return fail(kShortRecord, kLengthPos);
  uint32_t kind = TagKind(rec[kTagPos]);
  if (kind == 0)
    return fail(kBadTag, kTagPos);
  if (!HasBanks(kind))
    return fail(kNotEvent, kTagPos);
  uint32_t seen = 0; // bit c set once crate c had its bank
  size_t pos = kFirstBankPos;
  while (pos < n) {
    uint32_t blen = rec[pos];
    if (blen == 0 || blen > n - pos - 1)
      return fail(kBadBankLength, pos);
    uint32_t crate = rec[pos + 1];
    if (crate >= uint32_t(kNumCrates))
      return fail(kBadCrate, pos + 1);
    if (seen & (1u << crate))
      return fail(kDuplicateCrate, pos + 1);
    seen |= 1u << crate;
    pos += size_t(blen) + 1;
  }
  return kOK;
}

// ---- byte order -------------------------------------------------------------

/// Converts between file (little-endian) and host byte order; the same
/// operation in both directions.
inline uint32_t FileToHost(uint32_t w)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap32(w);
#else
  return w;
#endif
}

} // namespace OxRaw

#endif
