// libFuzzer harness of the tree-search chamber's event path: the bytes are
// turned into the data words of one physics event (one bank per crate the
// first bytes choose), decoded with TOxEvData::LoadEvent and handed to the
// test chamber (tests/data/rindle) for Clear, Decode and CoarseTrack, as
// the event loop does.  The chamber must never crash, read outside its
// data or report counts it cannot have.

#include "MWDC.h"
#include "WirePlane.h"

#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawFormat.h"
#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Require(bool ok, const char* what)
{
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct Chamber {
  Chamber()
  {
    gErrorIgnoreLevel = kFatal; // reference-time and hit-limit warnings are expected
    OxDB::SetDBDir(CORVANE_FUZZ_CHAMBER_DB);
    mwdc = std::make_unique<Rindle::MWDC>("mwdc", "fuzzed chamber", &app);
    Require(mwdc->Init(TDatime(2024, 3, 15, 12, 0, 0)) == TOxAnalysisObject::kOK, "chamber Init");
  }
  TOxApparatus app{"CV", "fuzz apparatus"};
  std::unique_ptr<Rindle::MWDC> mwdc;
  TClonesArray tracks{"TOxTrack", 10};
  TOxEvData event;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Chamber chamber;
  if (size < 2)
    return 0;
  // byte 0: number of banks (1-4); then per bank a crate byte, a word
  // count byte and that many 4-byte data words, as far as the input goes
  std::vector<uint32_t> record = {0, OxRaw::MakeTag(OxRaw::kEventRecord), 1, 1};
  const unsigned nbanks = 1 + data[0] % 4;
  size_t pos = 1;
  uint32_t used = 0;
  for (unsigned b = 0; b < nbanks && pos + 2 <= size; ++b) {
    const uint32_t crate = data[pos] % OxRaw::kNumCrates;
    size_t nwords = data[pos + 1];
    pos += 2;
    if (used & (1u << crate))
      continue;
    used |= 1u << crate;
    nwords = std::min(nwords, (size - pos) / 4);
    record.push_back(uint32_t(nwords) + 1);
    record.push_back(crate);
    for (size_t w = 0; w < nwords; ++w, pos += 4) {
      uint32_t word;
      std::memcpy(&word, data + pos, 4);
      record.push_back(word);
    }
  }
  record[0] = uint32_t(record.size() - 1);
  Require(chamber.event.LoadEvent(record.data(), record.size()) == 0,
          "LoadEvent of a framed event");
  Rindle::MWDC& mwdc = *chamber.mwdc;
  chamber.tracks.Clear();
  mwdc.Clear();
  Require(mwdc.Decode(chamber.event) == 0, "the chamber's Decode returns 0");
  const Int_t st = mwdc.CoarseTrack(chamber.tracks);
  Require(st == 0 || st == -1, "CoarseTrack result");
  for (const Rindle::WirePlane* plane : mwdc.GetListOfPlanes())
    Require(plane->GetNhits() >= 0 && plane->GetNhits() <= Int_t(size), "hit count");
  return 0;
}
