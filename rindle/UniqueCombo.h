#ifndef Rindle_UniqueCombo_h
#define Rindle_UniqueCombo_h

/// Iterator over the k-element subsets of {0, ..., N-1} in lexicographic
/// order, e.g. the sets of missing planes of a projection.  A plain value.

#include <vector>

namespace Rindle {

class UniqueCombo {
public:
  UniqueCombo(int N, int k);

  const std::vector<int>& operator*() const { return fCurrent; }
  UniqueCombo& operator++()
  {
    fGood = recursive_plus(int(fCurrent.size()) - 1);
    return *this;
  }
  // the iterator still holds a valid subset
  explicit operator bool() const { return fGood; }

private:
  bool recursive_plus(int pos);

  int fN;                    // size of the set
  std::vector<int> fCurrent; // current subset, ascending
  bool fGood;                // fCurrent is a valid subset
};

} // namespace Rindle

#endif
