/// Subsets of a fixed size in lexicographic order.

#include "UniqueCombo.h"
#include <cassert>

namespace Rindle {

UniqueCombo::UniqueCombo(int N, int k) : fN(N), fGood(true)
{
  assert(0<k && k<=N);
  for (int i = 0; i < k; ++i)
    fCurrent.push_back(i);
}

// Element pos can grow up to pos + N - k; when it cannot, the elements
// before it advance and it restarts just after its predecessor.
bool UniqueCombo::recursive_plus(int pos)
{
  const int k = int(fCurrent.size());
  if (fCurrent[pos] < pos + fN - k) {
    ++fCurrent[pos];
    return true;
  }
  if (pos > 0 && recursive_plus(pos - 1)) {
    fCurrent[pos] = fCurrent[pos - 1] + 1;
    return true;
  }
  return false;
}

} // namespace Rindle
