/// The per-event tracking of a projection: the tree search of its pattern
/// tree against the event's hit pattern, road building from the found
/// patterns and the road fits.

#include "Projection.h"

#include "Hitpattern.h"
#include "LinkTable.h"
#include "Road.h"
#include "WirePlane.h"

#include "TBits.h"
#include "TClonesArray.h"

#include <algorithm>
#include <cassert>
#include <tuple>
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
void Projection::MatchPool::Recycle()
{
  for (Node_t& record : fRecords) {
    Hset_t& hits = record.second.hits;
    while (!hits.empty())
      fSpareHits.push_back(hits.extract(hits.begin()));
  }
  fRecords.Clear();
}

Node_t& Projection::MatchPool::Take(const NodeDescriptor& nd)
{
  // a record taken back has given its hits' tree nodes to fSpareHits
  Node_t& record =
    fRecords.Take(std::piecewise_construct, std::forward_as_tuple(nd), std::forward_as_tuple());
  record.first = nd;
  HitSet& set = record.second;
  assert(set.hits.empty());
  set.plane_pattern = set.nplanes = set.used = 0;
  return record;
}

void Projection::MatchPool::AppendHit(Hset_t& hits, Hit* hit)
{
  // the bins' hits come mostly in the set's order, so the end is the best hint
  if (fSpareHits.empty()) {
    hits.insert(hits.end(), hit);
    return;
  }
  Hset_t::node_type& spare = fSpareHits.back();
  spare.value() = hit;
  hits.insert(hits.end(), std::move(spare));
  // a hit already in the set (both its positions in one bin) leaves the node spare
  if (spare.empty())
    fSpareHits.pop_back();
}

//---------------------------------------------------------------------------
Projection::ComparePattern::ComparePattern(const Hitpattern* hitpat,
                                           const std::vector<ULong64_t>* combos, MatchPool* pool,
                                           std::vector<Node_t*>* found, UInt_t maxmatches)
  : fHitpattern(hitpat), fPlaneCombos(combos ? combos->data() : nullptr), fPool(pool),
    fFound(found), fNtest(0), fMaxMatches(maxmatches)
{
  assert(fHitpattern && fPlaneCombos && fPool && fFound && fFound->empty());
  assert(combos->size() * 64 >= (1U << fHitpattern->GetNplanes()));
}

// The node test is the link table's: a node whose planes with hits are not
// an allowed combination cuts off its whole subtree, and deepest-level
// matches are handed here. The search is aborted as soon as more than the
// allowed number of matches exist, so that the limit bounds the work of a
// noisy event.
template <UInt_t N>
void Projection::ComparePattern::SearchLinks(const LinkTable& tree)
{
  auto record = [this](const NodeDescriptor& nd, std::pair<UInt_t, UInt_t> match) {
    return Record(nd, match);
  };
  tree.Search<N>(*fHitpattern, fPlaneCombos, record, fNtest);
}

NodeVisitor::ETreeOp Projection::ComparePattern::Record(const NodeDescriptor& nd,
                                                        std::pair<UInt_t, UInt_t> match)
{
  // the record stays in the pool, so its hits are never copied
  Node_t& record = fPool->Take(nd);
  HitSet& set = record.second;
  for (UInt_t i = 0; i < fHitpattern->GetNplanes(); ++i) {
    for (Hit* hit : fHitpattern->GetHits(i, nd[i]))
      fPool->AppendHit(set.hits, hit);
  }
  set.plane_pattern = match.first;
  set.nplanes = match.second;
  assert(HitSet::GetMatchValue(set.hits) == match.first);
  fFound->push_back(&record);
  return fFound->size() > fMaxMatches ? NodeVisitor::kError : NodeVisitor::kSkipChildNodes;
}

// Sorted once into the order of the found-pattern set, MostPlanes. The sort
// compares through a key: plane count and hit count, then the bins of the
// first four planes packed plane 0 first, so that their integer order is
// the bins' lexicographic one; only patterns of more planes that agree in
// those four compare their records.
void Projection::ComparePattern::Finish(std::vector<Node_t*>& matches)
{
  assert(matches.empty());
  std::vector<SortKey>& keys = fPool->fSortKeys;
  keys.clear();
  for (UInt_t k = 0; k < fFound->size(); ++k) {
    const Node_t& record = *(*fFound)[k];
    const UInt_t nbins = record.first.link->GetPattern()->GetNbits();
    ULong64_t bins = 0;
    for (UInt_t i = 0; i < 4; ++i)
      bins = bins << 16 | (i < nbins ? record.first[i] : 0U);
    keys.push_back({record.second.nplanes, UInt_t(record.second.hits.size()), bins, k, nbins > 4});
  }
  const MostPlanes less;
  std::sort(keys.begin(), keys.end(), [this, &less](const SortKey& a, const SortKey& b) {
    if (a.nplanes != b.nplanes)
      return a.nplanes > b.nplanes;
    if (a.nhits != b.nhits)
      return a.nhits > b.nhits;
    if (a.bins != b.bins)
      return a.bins < b.bins;
    return (a.more || b.more) && less(*(*fFound)[a.index], *(*fFound)[b.index]);
  });
  matches.reserve(keys.size());
  for (const SortKey& key : keys) {
    matches.push_back((*fFound)[key.index]);
    // two records of one pattern would be a fault of the search
    assert(matches.size() < 2 || less(*matches[matches.size() - 2], *matches.back()));
  }
  fFound->clear();
}

//---------------------------------------------------------------------------
Int_t Projection::Track()
{
  // a second search of one event starts afresh: the first one's roads refer
  // to the records taken back here, and the fit coordinates in the planes
  // to roads that are rebuilt in place
  ClearRoads();
  fPatternsFound.clear();
  fMatchPool.Recycle();
  for (WirePlane* wp : fPlanes)
    wp->ClearFitCoords();
  timeval start, stageStart;
  gettimeofday(&start, nullptr);
  stageStart = start;

  SearchTree();
  t_rindle = MicrosecondsSince(stageStart);
  n_pat = fPatternsFound.size();
  if (n_pat == 0)
    return 0;
  if (n_pat > fMaxPat)
    return -1;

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

// The search for the plane count fixed at compile time where there is one.
// Every initialised projection has a link table (InitLevel2 fails without).
void Projection::SearchTree()
{
  ComparePattern compare(fHitpattern.get(), &fPlaneComboWords, &fMatchPool, &fMatchesInWalk,
                         fMaxPat);
  assert(fLinkTable);
  switch (fHitpattern->GetNplanes()) {
  case 3:
    compare.SearchLinks<3>(*fLinkTable);
    break;
  case 4:
    compare.SearchLinks<4>(*fLinkTable);
    break;
  case 5:
    compare.SearchLinks<5>(*fLinkTable);
    break;
  case 6:
    compare.SearchLinks<6>(*fLinkTable);
    break;
  default:
    compare.SearchLinks<0>(*fLinkTable);
    break;
  }
  compare.Finish(fPatternsFound);
  n_test = compare.GetNtest();
}

// Every found pattern ends up in exactly one road; the first pattern a road
// rejects seeds the next one. The patterns are walked in set order through a
// list of the unclaimed ones, which each finished road shortens: all those
// between a seed and the next seed joined the seed's road.
Int_t Projection::MakeRoads()
{
  std::vector<Node_t*>& unclaimed = fUnclaimed;
  unclaimed.assign(fPatternsFound.begin(), fPatternsFound.end());
  while (!unclaimed.empty()) {
    Node_t& nd1 = *unclaimed.front();
    assert(!nd1.second.used);
    // the pool's roads of earlier events were cleared, keeping their storage
    Road* rd = static_cast<Road*>(fRoads->ConstructedAt(GetNroads()));
    rd->Init(nd1, this);
    // the list stays as it is while the road takes its patterns
    Node_t* const* patterns = unclaimed.data();
    const size_t npatterns = unclaimed.size();
    size_t next = npatterns;
    for (size_t k = 1; k < npatterns; ++k) {
      if (!rd->Add(*patterns[k]) && next == npatterns)
        next = k;
    }
    rd->Finish();
    if (TestBit(kEventDisplay)) {
      assert(fRoads->GetLast() == fRoadCorners->GetLast()+1);
      new ((*fRoadCorners)[fRoads->GetLast()]) Road::Corners(rd);
    }
    auto used = [](const Node_t* nd) { return nd->second.used != 0; };
    unclaimed.erase(std::remove_if(unclaimed.begin() + next, unclaimed.end(), used),
                    unclaimed.end());
    unclaimed.erase(unclaimed.begin(), unclaimed.begin() + next);
  }
  return 0;
}

Bool_t Projection::FitRoads()
{
  Bool_t changed = kFALSE;
  const UInt_t nroads = GetNroads();
  for (UInt_t i = 0; i < nroads; ++i) {
    Road* rd = static_cast<Road*>(fRoads->UncheckedAt(i));
    assert(rd);
    if (!rd->IsGood())
      continue;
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
