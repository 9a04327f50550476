/// bench_rindle: cost of the tree-search template engine. Prints two tables:
/// tree generation (time, memory) for several plane counts and depths, and the
/// cost of one tree walk per projection on random hit patterns.
/// Usage: bench_rindle [full]  (full: depths 10 to 15; default 10 to 12 and the
/// 6-plane depth-14 reference)

#include "Hit.h"
#include "Hitpattern.h"
#include "PatternGenerator.h"
#include "PatternTree.h"
#include "TClonesArray.h"
#include "TRandom3.h"
#include "TString.h"
#include "StandalonePlane.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Rindle;

namespace {

typedef std::chrono::steady_clock Clock;

// Takes its argument by value, so sorting leaves the caller's samples in their order. Index size/2
// is the middle of an odd count (the second of 3, the third of 5) and the upper middle of an even
// one. The vector must not be empty.
double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The second number in statm is the resident page count, so it is scaled by the page size: 2560
// pages of 4096 bytes give 10 MiB. If the file can't be opened, both counts stay 0 and so does the
// result.
double ResidentMiB()
{
  std::ifstream statm("/proc/self/statm");
  size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

std::vector<Double_t> EvenPlanes(UInt_t n)
{
  // pairs of planes 2 cm apart, pairs spread over 0.5 m, as in a chamber
  std::vector<Double_t> z;
  // The divisor is the index of the last pair, with 1 as the floor so that n of 1 or 2 does not
  // divide by zero. For n = 6 it is 2, giving z = 0, 0.02, 0.25, 0.27, 0.5, 0.52. An odd n leaves
  // its last plane unpaired: n = 3 gives 0, 0.02, 0.5.
  for (UInt_t i = 0; i < n; ++i)
    z.push_back((i / 2) * 0.5 / ((n - 1) / 2 ? (n - 1) / 2 : 1) + (i % 2) * 0.02);
  std::sort(z.begin(), z.end());
  return z;
}

// The generator is kept beside the tree because its statistics are read after generation. An empty
// tree pointer means that generation failed.
struct Generated {
  std::unique_ptr<PatternGenerator> gen;
  std::unique_ptr<PatternTree> tree;
  double seconds = 0, mib = 0;
};

// the generator reports on standard output; silenced while timing
Generated GenerateQuietly(UInt_t depth, const std::vector<Double_t>& z, Double_t slope)
{
  std::ostringstream sink;
  // Only text sent through std::cout lands in the sink; printf output would still appear. The old
  // buffer has to be put back before sink goes out of scope, or std::cout would be left pointing
  // at a destroyed buffer.
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  Generated g;
  double before = ResidentMiB();
  auto t0 = Clock::now();
  g.gen = std::make_unique<PatternGenerator>();
  g.tree.reset(g.gen->Generate(TreeParam_t(depth, 1.0, slope, z)));
  g.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // This is growth of the whole process, so it also counts what the generator still holds. It can
  // come out near zero or negative when pages freed by an earlier repetition are reused, which is
  // why the table prints it apart from the tree's own byte count.
  g.mib = ResidentMiB() - before;
  std::cout.rdbuf(saved);
  return g;
}

void GenerationTable(bool full)
{
  std::printf("Tree generation (maxslope 1 = geometric limit, width 1 m, median of 3)\n");
  std::printf("%7s %6s %10s %10s %10s %10s %10s\n", "planes", "depth", "patterns", "links",
              "time/s", "tree/MiB", "rss/MiB");
  struct Config {
    UInt_t planes, depth;
  };
  std::vector<Config> configs;
  for (UInt_t n : {3, 4, 6, 8})
    for (UInt_t d = 10; d <= (full ? 15u : 12u); ++d)
      configs.push_back({n, d});
  // The full scan already reaches depth 14 for 6 planes, so adding the reference there would
  // repeat a row. The default run has 4 x 3 + 1 = 13 configurations, the full one 4 x 6 = 24.
  if (!full)
    configs.push_back({6, 14});
  for (const Config& c : configs) {
    std::vector<double> times, mem;
    UInt_t npat = 0, nlnk = 0, nbytes = 0;
    for (int rep = 0; rep < 3; ++rep) {
      Generated g = GenerateQuietly(c.depth, EvenPlanes(c.planes), 1.0);
      if (!g.tree) {
        std::printf("%7u %6u   generation failed\n", c.planes, c.depth);
        // One failure ends the whole table, not just this row; main still goes on to the walk
        // table.
        return;
      }
      times.push_back(g.seconds);
      mem.push_back(g.mib);
      // Every repetition generates from the same parameters, so the counts of the last one stand
      // for all three.
      npat = g.gen->GetStatistics().nPatterns;
      nlnk = g.gen->GetStatistics().nLinks;
      nbytes = g.gen->GetStatistics().nBytes;
    }
    std::printf("%7u %6u %10u %10u %10.4f %10.2f %10.1f\n", c.planes, c.depth, npat, nlnk,
                Median(times), nbytes / double(1 << 20), Median(mem));
  }
}

/// The projection's matching visitor in miniature: skips subtrees whose plane
/// combination misses more than one plane, counts deepest-level matches.
class Matcher : public NodeVisitor {
public:
  Matcher(const Hitpattern& hp, UInt_t nplanes) : fHp(hp), fNplanes(nplanes) {}
  ETreeOp operator()(const NodeDescriptor& nd) override
  {
    // Counts each node the walk presents, including those rejected just below, so the nodes column
    // measures visits rather than accepted nodes.
    ++fNtest;
    // Adding 1 on the left avoids subtracting from an unsigned plane count. With 6 planes, 4
    // matched gives 5 < 6 and the subtree is dropped, while 5 matched passes.
    if (fHp.ContainsPattern(nd).second + 1 < fNplanes)
      return kSkipChildNodes;
    // Depth counts from 0, so with 11 levels a node at depth 9 recurses (10 < 11) and one at depth
    // 10 is counted as a match.
    if (nd.depth + 1U < fHp.GetNlevels())
      return kRecurse;
    ++fNmatch;
    return kSkipChildNodes;
  }
  ULong64_t fNtest = 0, fNmatch = 0;

private:
  const Hitpattern& fHp;
  UInt_t fNplanes;
};

void WalkTable()
{
  const UInt_t nplanes = 6, depth = 11;
  const Double_t width = 1.0;
  Generated g = GenerateQuietly(depth, EvenPlanes(nplanes), 1.0);
  Hitpattern hp(*g.tree);
  std::vector<std::unique_ptr<RindleTest::StandalonePlane>> planes;
  for (UInt_t i = 0; i < nplanes; ++i) {
    // The planes take their z from the same EvenPlanes call as the tree, so hits and patterns
    // share one geometry.
    planes.push_back(std::make_unique<RindleTest::StandalonePlane>(Form("p%u", i), i,
                                                                   EvenPlanes(nplanes)[i], 200e-6));
    planes.back()->SetDriftVelocity(50e3);
  }
  std::printf(
    "\nTree walk per projection (%u planes, depth %u, random hits, median of 5 x 200 events)\n",
    nplanes, depth);
  std::printf("%14s %12s %12s %12s %12s\n", "hits/plane", "walk/us", "fill/us", "nodes", "matches");
  TRandom3 rng(12345);
  for (UInt_t nhits : {1, 5, 20, 50}) {
    std::vector<double> walk, fill;
    double nodes = 0, matches = 0;
    for (int rep = 0; rep < 5; ++rep) {
      double walk_sum = 0, fill_sum = 0;
      for (int ev = 0; ev < 200; ++ev) {
        // Making and sorting the hits stays outside both timed spans. The random positions cover
        // the full width, -0.5 to 0.5 m.
        for (auto& p : planes) {
          p->Clear();
          for (UInt_t h = 0; h < nhits; ++h)
            p->AddHit(h, rng.Uniform(-width / 2, width / 2), rng.Uniform(0, 200e-9));
          p->GetHits()->Sort();
        }
        auto t0 = Clock::now();
        // Clearing is charged to the fill time, since each event needs it: without it the hits of
        // earlier events would pile up in the pattern and inflate the matches.
        hp.Clear();
        for (auto& p : planes)
          hp.ScanHits(p.get(), nullptr);
        auto t1 = Clock::now();
        // A new matcher per event starts its counters at zero, so they can simply be added to the
        // running sums.
        Matcher m(hp, nplanes);
        TreeWalk(g.tree->GetNlevels())(g.tree->GetRoot(), m);
        auto t2 = Clock::now();
        fill_sum += std::chrono::duration<double, std::micro>(t1 - t0).count();
        walk_sum += std::chrono::duration<double, std::micro>(t2 - t1).count();
        nodes += m.fNtest;
        matches += m.fNmatch;
      }
      walk.push_back(walk_sum / 200);
      fill.push_back(fill_sum / 200);
    }
    // The times are medians of per-event means, but nodes and matches are plain means over all 5 x
    // 200 = 1000 events.
    std::printf("%14u %12.2f %12.2f %12.0f %12.1f\n", nhits, Median(walk), Median(fill),
                nodes / 1000, matches / 1000);
  }
}

} // namespace

int main(int argc, char** argv)
{
  bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
  GenerationTable(full);
  WalkTable();
  return 0;
}
