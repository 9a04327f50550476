// libFuzzer harness of the raw-data path: arbitrary bytes are read as a
// raw-data file by TOxRawReader (twice, with a tiny and a large read chunk,
// which must give identical outcomes), every event is decoded with
// TOxEvData::LoadEvent and every accessor is queried, in range and out of
// it, against invariants computed from the record words.  The bytes are
// also handed to LoadEvent directly as one event record.

#include "TOxEvData.h"
#include "TOxRawFormat.h"
#include "TOxRawReader.h"

#include <bitset>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Require(bool ok, const char* what)
{
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Hit words per crate, counted from the record words themselves.
std::vector<uint64_t> CountHitWords(const uint32_t* rec, size_t n)
{
  std::vector<uint64_t> count(OxRaw::kNumCrates, 0);
  for (size_t pos = OxRaw::kFirstBankPos; pos < n; pos += size_t(rec[pos]) + 1) {
    uint32_t crate = rec[pos + 1];
    for (size_t i = pos + 2; i < pos + 1 + rec[pos]; ++i)
      count[crate] += OxRaw::IsHitWord(rec[i]);
  }
  return count;
}

uint64_t QueryModule(const TOxEvData& ev, int crate, int slot, uint64_t& nhits)
{
  uint64_t sum = 0;
  int nchan = ev.GetNumChan(crate, slot);
  Require(nchan >= 0 && nchan <= OxRaw::kNumChannels, "GetNumChan range");
  std::bitset<OxRaw::kNumChannels> seen;
  for (int k = -1; k <= nchan; ++k) {
    int ch = ev.GetNextChan(crate, slot, k);
    if (k < 0 || k == nchan) {
      Require(ch == -1, "GetNextChan out of range");
      continue;
    }
    Require(ch >= 0 && ch < OxRaw::kNumChannels && !seen[ch], "GetNextChan channel");
    seen[ch] = true;
    int n = ev.GetNumHits(crate, slot, ch);
    Require(n > 0, "listed channel without hits");
    nhits += uint64_t(n);
    for (int h = -1; h <= n; ++h) {
      uint32_t v = ev.GetData(crate, slot, ch, h);
      Require(h >= 0 && h < n ? v <= OxRaw::kValueMask : v == 0, "GetData value");
      sum = sum * 31 + v;
    }
  }
  for (int ch : {-1, OxRaw::kNumChannels, INT_MAX, INT_MIN})
    Require(ev.GetNumHits(crate, slot, ch) == 0 && ev.GetData(crate, slot, ch, 0) == 0,
            "bad channel answers nothing");
  return sum;
}

// Queries every accessor; returns a checksum of the answers.
uint64_t QueryAll(const TOxEvData& ev, const uint32_t* rec, size_t n, bool loaded)
{
  uint64_t sum = uint64_t(ev.GetEvType()) * 7 + uint64_t(ev.GetEvNum()) + ev.IsPhysicsTrigger();
  int len = ev.GetEvLength();
  Require(loaded ? size_t(len) == n : len == 0, "GetEvLength");
  for (int i = -2; i <= len + 1; ++i) {
    uint32_t w = ev.GetRawData(i);
    Require(i >= 0 && i < len ? w == rec[i] : w == 0, "GetRawData(i)");
    sum = sum * 31 + w;
  }
  // a scaler record's banks hold full 32-bit counts, never channel hits
  const bool scaler = loaded && OxRaw::TagKind(rec[OxRaw::kTagPos]) == OxRaw::kScalerRecord;
  std::vector<uint64_t> expected =
    loaded && !scaler ? CountHitWords(rec, n) : std::vector<uint64_t>(OxRaw::kNumCrates, 0);
  for (int crate = -1; crate <= OxRaw::kNumCrates; ++crate) {
    int roclen = ev.GetRocLength(crate);
    Require(roclen >= 0 && roclen <= len, "GetRocLength");
    for (int i = -2; i <= roclen + 3; ++i) {
      uint32_t w = ev.GetRawData(crate, i);
      Require(ev.HasRawData(crate, i) || w == 0, "GetRawData(crate, i) past the event");
      sum = sum * 31 + w;
    }
    uint64_t nhits = 0;
    bool valid = crate >= 0 && crate < OxRaw::kNumCrates;
    // every slot of a crate with a bank; the corners elsewhere
    bool bank = valid && ev.HasRawData(crate, 0);
    for (int slot = -1; slot <= OxRaw::kNumSlots; ++slot)
      if (bank || slot <= 0 || slot >= OxRaw::kNumSlots - 1)
        sum += QueryModule(ev, crate, slot, nhits);
    Require(nhits == (valid ? expected[crate] : 0), "hits per crate");
  }
  return sum;
}

struct Outcome {
  std::vector<int> results;
  std::vector<uint64_t> checks;
  std::vector<std::string> problems;
};

Outcome ReadFile(const uint8_t* data, size_t size, size_t chunk, TOxEvData& ev)
{
  Outcome out;
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f)
    return out;
  TOxRawReader reader;
  reader.SetQuiet(true);
  reader.SetChunkWords(chunk);
  Require(reader.Open(f, "fuzz-input"), "Open(stream)");
  // each call consumes at least one word, so size/4 + a few calls suffice
  for (size_t guard = 0; guard < size / 4 + 8; ++guard) {
    TOxRawReader::EResult r = reader.ReadNext();
    out.results.push_back(r);
    if (r == TOxRawReader::kEOF)
      break;
    if (r == TOxRawReader::kCorrupt || r == TOxRawReader::kTruncated) {
      out.problems.push_back(reader.GetProblem());
      continue;
    }
    const uint32_t* rec = reader.GetRecord();
    size_t n = reader.GetRecordLength();
    Require(rec && n >= 3 && n == size_t(rec[0]) + 1, "current record");
    if (r == TOxRawReader::kEvent) {
      Require(ev.LoadEvent(rec, n) == 0, "reader accepted an event LoadEvent refuses");
      out.checks.push_back(QueryAll(ev, rec, n, true));
    }
  }
  Require(out.results.back() == TOxRawReader::kEOF, "reader ends with kEOF");
  Require(reader.ReadNext() == TOxRawReader::kEOF, "kEOF stays");
  std::fclose(f);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static TOxEvData* ev = new TOxEvData; // lives for the whole run, like the event loop's

  // the bytes as one event record
  std::vector<uint32_t> words(size / 4);
  if (!words.empty())
    std::memcpy(words.data(), data, words.size() * 4);
  bool loaded = ev->LoadEvent(words.data(), words.size()) == 0;
  Require(loaded || std::strlen(ev->GetLoadError()) > 0, "failed LoadEvent explains itself");
  QueryAll(*ev, words.data(), words.size(), loaded);
  ev->Clear();
  QueryAll(*ev, nullptr, 0, false);

  // the bytes as a file, read with two window sizes
  if (size == 0)
    return 0;
  Outcome small = ReadFile(data, size, 3, *ev);
  Outcome large = ReadFile(data, size, 1 << 12, *ev);
  Require(small.results == large.results, "results independent of the read chunk");
  Require(small.checks == large.checks, "events independent of the read chunk");
  Require(small.problems == large.problems, "problems independent of the read chunk");
  return 0;
}
