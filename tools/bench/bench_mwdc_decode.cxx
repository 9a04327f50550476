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
    if (wire < m->first || wire >= m->first + m->GetNchan()) continue;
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
      if (!ChannelOf(*wp, rng.Integer(wp->GetNelem()), m, chan)) continue;
      const double time = rng.Uniform(0, 250e-9);
      words.push_back({m->crate, m->slot, chan, uint32_t((200e-9 + 800e-9 - time) / m->resolution)});
    }
  }
  std::stable_sort(words.begin(), words.end());
  for (const Word& w : words) ev.AddHit(w.crate, w.slot, w.chan, w.value);
  return ev.GetRecord();
}

// Median over repetitions of the mean time (us) of Clear + Decode.
double TimeDecode(MWDC& chamber, const std::vector<std::vector<uint32_t>>& events, int reps)
{
  TOxEvData evdata;
  std::vector<double> means;
  for (int rep = 0; rep < reps; ++rep) {
    double sum = 0;
    for (const auto& record : events) {
      evdata.LoadEvent(record.data(), record.size());
      const auto t0 = Clock::now();
      chamber.Clear();
      chamber.Decode(evdata);
      sum += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    means.push_back(sum / events.size());
  }
  return Median(means);
}

} // namespace

int main(int argc, char** argv)
{
  const int nevents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  OxDB::SetDBDir(CORVANE_SAMPLE_DB);
  TOxApparatus arm("CV", "Corvane arm");
  MWDC chamber("mwdc", "tree-search chamber", &arm);
  gErrorIgnoreLevel = kWarning;
  std::printf("initialising the chamber of %s (generates three pattern trees)...\n", CORVANE_SAMPLE_DB);
  std::fflush(stdout);
  if (chamber.Init(TDatime(2024, 3, 15, 12, 0, 0)) != TOxAnalysisObject::kOK) return 1;
  std::printf("\nDecode per event, %zu planes, median of 5 x %d events\n", chamber.GetListOfPlanes().size(), nevents);
  std::printf("%12s %16s %18s %12s\n", "hits/plane", "decode+pattern/us", "planes only/us", "target/us");
  TRandom3 rng(2024);
  for (UInt_t nhits : {1, 5, 20, 50}) {
    std::vector<std::vector<uint32_t>> events;
    for (int i = 0; i < nevents; ++i) events.push_back(MakeEvent(chamber, nhits, rng, i + 1));
    chamber.SetBit(MWDC::kDoCoarse);
    const double full = TimeDecode(chamber, events, 5);
    chamber.ResetBit(MWDC::kDoCoarse);
    const double planes = TimeDecode(chamber, events, 5);
    chamber.SetBit(MWDC::kDoCoarse);
    std::printf("%12u %16.2f %18.2f %12s\n", nhits, full, planes, nhits == 5 ? "< 20" : "");
  }
  return 0;
}
