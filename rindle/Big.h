#ifndef Rindle_Big_h
#define Rindle_Big_h

/// The not-set value of the tree-search package's records that are not
/// framework objects (hits, fit coordinates, roads, converters).

#include "RtypesCore.h"

namespace Rindle {

constexpr Double_t kBig = 1e38;

} // namespace Rindle

#endif
