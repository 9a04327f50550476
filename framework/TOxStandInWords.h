#ifndef Ox_TOxStandInWords_h
#define Ox_TOxStandInWords_h

/// Fixed-point packing of the quantities that the stand-ins of the other
/// arms and of the beam line read from raw channel words (20-bit values):
/// value = round(quantity / unit) + 2^19, so a quantity of -2^19..2^19-1
/// units fits.  Shared by the event generator, which writes them, and the
/// framework's stand-in classes, which read them (doc/framework-standins.md).
/// Plain C++ so that the generator needs no dictionary.

#include <cmath>
#include <cstdint>

namespace OxStandIn {

constexpr uint32_t kZero = 1u << 19; // the value of a zero quantity
constexpr uint32_t kMaxValue = (1u << 20) - 1;
constexpr double kMomentumUnit = 1e-5; // GeV per count
constexpr double kPositionUnit = 1e-5; // m per count
constexpr double kSlopeUnit = 1e-6;    // dx/dz per count

/// The word value of a quantity, clamped into the 20-bit range.
inline uint32_t Pack(double quantity, double unit)
{
  const double counts = std::floor(quantity / unit + 0.5) + double(kZero);
  if (!(counts > 0))
    return 0;
  if (counts > double(kMaxValue))
    return kMaxValue;
  return uint32_t(counts);
}

inline double Unpack(uint32_t value, double unit)
{
  return (double(value) - double(kZero)) * unit;
}

// Channels of an arm's track bank (one slot): hit k of each channel belongs
// to track k.
enum ETrackChannel { kPx = 0, kPy, kPz, kVx, kVy, kVz, kTrackChannels };

} // namespace OxStandIn

#endif
