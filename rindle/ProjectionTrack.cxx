/// The per-event tracking of a projection: the tree search of its pattern
/// tree against the event's hit pattern, road building from the found
/// patterns and the road fits.

#include "Projection.h"

#include "Hitpattern.h"
#include "PatternTree.h"
#include "Road.h"

#include "TBits.h"
#include "TClonesArray.h"

#include <algorithm>
#include <cassert>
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

// A tree node outside any set, holding an empty record of pattern nd.
NodeSet_t::node_type DetachedNode(const NodeDescriptor& nd)
{
  NodeSet_t scratch;
  scratch.emplace(nd, HitSet());
  return scratch.extract(scratch.begin());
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
// so that the limit bounds the work of a noisy event. This runs for every
// node of the walk: the rare recording is kept out of line.
NodeVisitor::ETreeOp Projection::ComparePattern::operator()(const NodeDescriptor& nd)
{
  ++fNtest;
  const std::pair<UInt_t, UInt_t> match = fHitpattern->ContainsPattern(nd);
  if (match.first >= fPlaneCombos->GetNbits() || !fPlaneCombos->TestBitNumber(match.first))
    return kSkipChildNodes;
  if (UInt_t(nd.depth) + 1 < fHitpattern->GetNlevels()) return kRecurse;
  return Record(nd, match);
}

NodeVisitor::ETreeOp Projection::ComparePattern::Record(const NodeDescriptor& nd,
                                                         std::pair<UInt_t, UInt_t> match)
{
  // HitSet has no move constructor: the record is built inside a detached
  // tree node and that node is handed over, so its hits are never copied.
  NodeSet_t::node_type node = DetachedNode(nd);
  HitSet& set = node.value().second;
  for (UInt_t i = 0; i < fHitpattern->GetNplanes(); ++i) {
    // the bins' hits come mostly in the set's order, so the end is the best hint
    for (Hit* hit : fHitpattern->GetHits(i, nd[i])) set.hits.insert(set.hits.end(), hit);
  }
  set.plane_pattern = match.first;
  set.nplanes = match.second;
  assert(HitSet::GetMatchValue(set.hits) == match.first);
  auto ins = fMatches->insert(std::move(node));
  assert(ins.inserted);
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
// rejects seeds the next one. The patterns are walked in set order through a
// list of the unclaimed ones, which each finished road shortens: all those
// between a seed and the next seed joined the seed's road.
Int_t Projection::MakeRoads()
{
  std::vector<Node_t*> unclaimed;
  unclaimed.reserve(fPatternsFound.size());
  for (const Node_t& nd : fPatternsFound) unclaimed.push_back(const_cast<Node_t*>(&nd));
  while (!unclaimed.empty()) {
    Node_t& nd1 = *unclaimed.front();
    assert(!nd1.second.used);
    Road* rd = new ((*fRoads)[GetNroads()]) Road(nd1, this);
    size_t next = unclaimed.size();
    for (size_t k = 1; k < unclaimed.size(); ++k) {
      if (!rd->Add(*unclaimed[k]) && next == unclaimed.size()) next = k;
    }
    rd->Finish();
    if (TestBit(kEventDisplay)) {
      assert(fRoads->GetLast() == fRoadCorners->GetLast()+1);
      new ((*fRoadCorners)[fRoads->GetLast()]) Road::Corners(rd);
    }
    auto used = [](const Node_t* nd) { return nd->second.used != 0; };
    unclaimed.erase(std::remove_if(unclaimed.begin() + next, unclaimed.end(), used), unclaimed.end());
    unclaimed.erase(unclaimed.begin(), unclaimed.begin() + next);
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
