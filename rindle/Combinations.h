#ifndef Rindle_Combinations_h
#define Rindle_Combinations_h

/// Small algorithms that road building and 3D matching share: enumeration of
/// one-element-per-list combinations by index, the greedy choice of disjoint
/// candidate sets, saturating products of counts, container clean-up, and
/// the outer-plane test of two plane patterns. Owns nothing.

#include "Rtypes.h"
#include <cassert>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Rindle {

/// Deletes every non-null element, then empties the container.
template <typename Container>
void DeleteContainer(Container& container)
{
  for (auto* element : container)
    delete element;
  container.clear();
}

/// DeleteContainer on every inner container, then empties the outer one.
template <typename Container>
void DeleteContainerOfContainers(Container& container)
{
  for (auto& inner : container)
    DeleteContainer(inner);
  container.clear();
}

/// Selects combination number n of one element per list, counting in a mixed
/// radix with the last list varying fastest: for sizes 2 and 3, n = 0..5 give
/// (0,0) (0,1) (0,2) (1,0) (1,1) (1,2). A list of one element never divides n.
template <typename T>
void NthCombination(UInt_t n, const std::vector<std::vector<T>>& vec, std::vector<T>& selected)
{
  assert(!vec.empty());
  selected.resize(vec.size());
  for (size_t k = vec.size(); k-- > 0;) {
    const std::vector<T>& list = vec[k];
    const UInt_t npt = list.size();
    assert(npt);
    UInt_t index = 0;
    if (npt > 1) {
      index = n % npt;
      n /= npt;
    }
    selected[k] = list[index];
  }
}

/// Product of the sizes of the non-empty lists (any range of containers);
/// saturates at the largest UInt_t instead of wrapping, so that a huge count
/// never looks small.
template <typename Lists>
UInt_t SaturatedProduct(const Lists& lists)
{
  const UInt_t top = std::numeric_limits<UInt_t>::max();
  UInt_t product = 1;
  for (const auto& list : lists) {
    if (list.empty())
      continue;
    if (product > top / list.size())
      return top;
    product *= list.size();
  }
  return product;
}

/// Chooses, in ascending key order (insertion order for equal keys), every
/// candidate set whose elements are all still available, removing them from
/// the available ones; stops when a copy of check, applied to each element
/// that would remain, turns out false.
template <typename T, typename Check>
void OptimalN(const std::set<T>& all, const std::multimap<Double_t, std::set<T>>& candidates,
              std::vector<std::set<T>>& result, Check check)
{
  result.clear();
  std::set<T> available(all);
  for (const auto& entry : candidates) {
    const std::set<T>& candidate = entry.second;
    bool free = true;
    for (const T& element : candidate) {
      if (!available.count(element)) {
        free = false;
        break;
      }
    }
    if (!free)
      continue;
    result.push_back(candidate);
    for (const T& element : candidate)
      available.erase(element);
    Check remainder(check);
    for (const T& element : available)
      remainder(element);
    if (!remainder)
      break;
  }
}

/// Whether two plane patterns have the same first and the same last plane
/// among the lowest n planes; false when either pattern is empty.
inline Bool_t OuterBitsSet(UInt_t a, UInt_t b, UInt_t n)
{
  if (a == 0 || b == 0)
    return kFALSE;
  const UInt_t both = a | b;
  UInt_t low = 0;
  while (!(both & (1U << low)))
    ++low;
  if (!((a & b) & (1U << low)))
    return kFALSE;
  for (UInt_t bit = n < 32 ? n : 32; bit-- > 0;) {
    if (both & (1U << bit))
      return ((a & b) & (1U << bit)) != 0;
  }
  return kFALSE;
}

} // namespace Rindle

#endif
