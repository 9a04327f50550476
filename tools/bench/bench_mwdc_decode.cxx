/// bench_mwdc_decode: cost of decoding one event in the tree-search chamber
/// of the sample database (12 planes, 20 reference channels): reference
/// times, wire-plane hits, and the three hit patterns, against the number
/// of hits per plane.  Prints medians of 5 repetitions; the raw events are
/// loaded outside the timing.
/// Usage: bench_mwdc_decode [events per repetition, default 500]

#include "MWDC.h"
#include "WirePlane.h"

#include "TError.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"
#include "TRandom3.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Rindle;

namespace {

typedef std::chrono::steady_clock Clock;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Channel of a wire, from the plane's detector map.
bool ChannelOf(const WirePlane& wp, UInt_t wire, const TOxDetMap::Module*& mod, UInt_t& chan)
{
  for (UInt_t i = 0; i < wp.GetDetMap()->GetSize(); ++i) {
    const TOxDetMap::Module* m = wp.GetDetMap()->GetModule(i);
    if (wire < m->first || wire >= m->first + m->GetNchan())
      continue;
    mod = m;
    chan = m->reverse ? m->hi - (wire - m->first) : m->lo + (wire - m->first);
    return true;
  }
  return false;
}

// One event: every reference channel at 200 ns, nhits hits on random wires
// of every plane with drift times of about 0 to 250 ns.
std::vector<uint32_t> MakeEvent(const MWDC& chamber, UInt_t nhits, TRandom3& rng, uint32_t evnum)
{
  TOxRawEvent ev(1, evnum);
  const TOxDetMap* refs = chamber.GetRefMap();
  for (UInt_t i = 0; i < refs->GetSize(); ++i) {
    const TOxDetMap::Module* r = refs->GetModule(i);
    ev.AddHit(r->crate, r->slot, r->lo, uint32_t(200e-9 / r->resolution));
  }
  // a TDC reads its channels out in ascending order
  struct Word {
    UInt_t crate, slot, chan;
    uint32_t value;
    bool operator<(const Word& o) const
    {
      return crate != o.crate ? crate < o.crate : slot != o.slot ? slot < o.slot : chan < o.chan;
    }
  };
  std::vector<Word> words;
  for (const WirePlane* wp : chamber.GetListOfPlanes()) {
    for (UInt_t h = 0; h < nhits; ++h) {
      const TOxDetMap::Module* m = nullptr;
      UInt_t chan = 0;
      if (!ChannelOf(*wp, rng.Integer(wp->GetNelem()), m, chan))
        continue;
      const double time = rng.Uniform(0, 250e-9);
      words.push_back(
        {m->crate, m->slot, chan, uint32_t((200e-9 + 800e-9 - time) / m->resolution)});
    }
  }
  std::stable_sort(words.begin(), words.end());
  for (const Word& w : words)
    ev.AddHit(w.crate, w.slot, w.chan, w.value);
  return ev.GetRecord();
}

// Mean time per event (us) of Clear and of Decode, medians over repetitions.
struct Cost {
  double clear, decode;
};

Cost TimeDecode(MWDC& chamber, const std::vector<std::vector<uint32_t>>& events, int reps)
{
  TOxEvData evdata;
  std::vector<double> clear, decode;
  for (int rep = 0; rep < reps; ++rep) {
    double tclear = 0, tdecode = 0;
    for (const auto& record : events) {
      evdata.LoadEvent(record.data(), record.size());
      const auto t0 = Clock::now();
      chamber.Clear();
      const auto t1 = Clock::now();
      chamber.Decode(evdata);
      const auto t2 = Clock::now();
      tclear += std::chrono::duration<double, std::micro>(t1 - t0).count();
      tdecode += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    clear.push_back(tclear / events.size());
    decode.push_back(tdecode / events.size());
  }
  return {Median(clear), Median(decode)};
}

} // namespace

int main(int argc, char** argv)
{
  const int nevents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  OxDB::SetDBDir(CORVANE_SAMPLE_DB);
  TOxApparatus arm("CV", "Corvane arm");
  MWDC chamber("mwdc", "tree-search chamber", &arm);
  gErrorIgnoreLevel = kWarning;
  std::printf("initialising the chamber of %s (generates three pattern trees)...\n",
              CORVANE_SAMPLE_DB);
  std::fflush(stdout);
  if (chamber.Init(TDatime(2024, 3, 15, 12, 0, 0)) != TOxAnalysisObject::kOK)
    return 1;
  std::printf("\nDecode per event, %zu planes, median of 5 x %d events\n",
              chamber.GetListOfPlanes().size(), nevents);
  std::printf("%10s %10s %12s %14s %10s %16s\n", "hits/plane", "Clear/us", "planes/us",
              "patterns/us", "total/us", "target total/us");
  TRandom3 rng(2024);
  for (UInt_t nhits : {1, 5, 20, 50}) {
    std::vector<std::vector<uint32_t>> events;
    for (int i = 0; i < nevents; ++i)
      events.push_back(MakeEvent(chamber, nhits, rng, i + 1));
    // Decode with and without the hit patterns (the tracking option)
    chamber.SetBit(MWDC::kDoCoarse);
    const Cost full = TimeDecode(chamber, events, 5);
    chamber.ResetBit(MWDC::kDoCoarse);
    const Cost planes = TimeDecode(chamber, events, 5);
    chamber.SetBit(MWDC::kDoCoarse);
    std::printf("%10u %10.2f %12.2f %14.2f %10.2f %16s\n", nhits, full.clear, planes.decode,
                full.decode - planes.decode, full.clear + full.decode, nhits == 5 ? "< 20" : "");
  }
  return 0;
}
