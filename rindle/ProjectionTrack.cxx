/// The per-event tracking of a projection: the tree search of its pattern
/// tree against the event's hit pattern, road building from the found
/// patterns and the road fits.

#include "Projection.h"

#include "Hitpattern.h"
#include "PatternTree.h"
#include "Road.h"

#include "TBits.h"
#include "TClonesArray.h"

#include <cassert>
#include <iterator>
#include <utility>
#include <sys/time.h>

namespace Rindle {

namespace {
// microseconds since start, from two readings of the time of day
Double_t MicrosecondsSince(const timeval& start)
{
  timeval now;
  gettimeofday(&now, nullptr);
  Long64_t sec = now.tv_sec - start.tv_sec;
  Long64_t usec = now.tv_usec - start.tv_usec;
  if (usec < 0) {
    --sec;
    usec += 1000000;
  }
  return Double_t(sec * 1000000 + usec);
}
} // namespace

//---------------------------------------------------------------------------
Projection::ComparePattern::ComparePattern(const Hitpattern* hitpat, const TBits* combos,
                                           NodeSet_t* matches, UInt_t maxmatches)
  : fHitpattern(hitpat), fPlaneCombos(combos), fMatches(matches), fNtest(0), fMaxMatches(maxmatches)
{
  assert(fHitpattern && fPlaneCombos && fMatches);
}

// A node whose planes with hits are not an allowed combination cuts off its
// whole subtree; deepest-level matches are recorded with their hits. The
// walk is aborted as soon as more than the allowed number of matches exist,
// so that the limit bounds the work of a noisy event.
NodeVisitor::ETreeOp Projection::ComparePattern::operator()(const NodeDescriptor& nd)
{
  ++fNtest;
  const std::pair<UInt_t, UInt_t> match = fHitpattern->ContainsPattern(nd);
  if (match.first >= fPlaneCombos->GetNbits() || !fPlaneCombos->TestBitNumber(match.first))
    return kSkipChildNodes;
  if (UInt_t(nd.depth) + 1 < fHitpattern->GetNlevels()) return kRecurse;

  Node_t node(nd, HitSet());
  HitSet& set = node.second;
  for (UInt_t i = 0; i < fHitpattern->GetNplanes(); ++i) {
    const std::vector<Hit*>& hits = fHitpattern->GetHits(i, nd[i]);
    set.hits.insert(hits.begin(), hits.end());
  }
  set.plane_pattern = match.first;
  set.nplanes = match.second;
  assert(HitSet::GetMatchValue(node.second.hits) == match.first);
  auto ins = fMatches->insert(std::move(node));
  assert(ins.second);
  return fMatches->size() > fMaxMatches ? kError : kSkipChildNodes;
}

//---------------------------------------------------------------------------
Int_t Projection::Track()
{
  fPatternsFound.clear();
  timeval start, stageStart;
  gettimeofday(&start, nullptr);
  stageStart = start;

  SearchTree();
  t_rindle = MicrosecondsSince(stageStart);
  n_pat = fPatternsFound.size();
  if (n_pat == 0) return 0;
  if (n_pat > fMaxPat) return -1;

  gettimeofday(&stageStart, nullptr);
  MakeRoads();
  n_roads = GetNroads();
  t_roads = MicrosecondsSince(stageStart);

  gettimeofday(&stageStart, nullptr);
  FitRoads();
  t_fit = MicrosecondsSince(stageStart);
  t_track = MicrosecondsSince(start);
  return fNgoodRoads;
}

void Projection::SearchTree()
{
  ComparePattern compare(fHitpattern.get(), fPlaneCombos.get(), &fPatternsFound, fMaxPat);
  Link* root = fPatternTree ? fPatternTree->GetRoot() : nullptr;
  if (root) {
    TreeWalk walk(fNlevels);
    walk(root, compare);
  }
  n_test = compare.GetNtest();
}

// Every found pattern ends up in exactly one road; the first pattern a road
// rejects seeds the next one.
Int_t Projection::MakeRoads()
{
  auto seed = fPatternsFound.begin();
  while (seed != fPatternsFound.end()) {
    Node_t& nd1 = const_cast<Node_t&>(*seed);
    assert(!nd1.second.used);
    Road* rd = new ((*fRoads)[GetNroads()]) Road(nd1, this);
    auto next = fPatternsFound.end();
    for (auto it = std::next(seed); it != fPatternsFound.end(); ++it) {
      if (it->second.used) continue;
      if (!rd->Add(*it) && next == fPatternsFound.end()) next = it;
    }
    rd->Finish();
    if (TestBit(kEventDisplay)) {
      assert(fRoads->GetLast() == fRoadCorners->GetLast()+1);
      new ((*fRoadCorners)[fRoads->GetLast()]) Road::Corners(rd);
    }
    seed = next;
  }
  return 0;
}

Bool_t Projection::FitRoads()
{
  Bool_t changed = kFALSE;
  for (UInt_t i = 0; i < GetNroads(); ++i) {
    Road* rd = static_cast<Road*>(fRoads->At(i));
    assert(rd);
    if (!rd->IsGood()) continue;
    if (rd->Fit()) {
      ++fNgoodRoads;
    } else {
      rd->Void();
      ++n_badfits;
      changed = kTRUE;
    }
  }
  return changed;
}

} // namespace Rindle
