#ifndef Rindle_ProjType_h
#define Rindle_ProjType_h

/// The projection types of the tree search: the three wire orientations u, v
/// and x, which index a chamber's projections and serve as loop variables.

#include "Rtypes.h"

namespace Rindle {

enum EProjType {
  kUndefinedType = -1,
  kUPlane = 0,
  kTypeBegin = kUPlane,
  kVPlane = 1,
  kXPlane = 2,
  kTypeEnd = 3
};

// 0 -> 1 -> 2 -> 3 and -1 -> 0; any other value (kTypeEnd included) becomes
// kUndefinedType, so a loop that runs past its end never wraps round.
inline EProjType& operator++(EProjType& type)
{
  switch (type) {
  case kUndefinedType:
    type = kUPlane;
    break;
  case kUPlane:
    type = kVPlane;
    break;
  case kVPlane:
    type = kXPlane;
    break;
  case kXPlane:
    type = kTypeEnd;
    break;
  default:
    type = kUndefinedType;
    break;
  }
  return type;
}

inline EProjType operator++(EProjType& type, int)
{
  EProjType old = type;
  ++type;
  return old;
}

} // namespace Rindle

#endif
