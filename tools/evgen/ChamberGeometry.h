#ifndef Evgen_ChamberGeometry_h
#define Evgen_ChamberGeometry_h

/// Geometry and read-out of the tree-search drift chamber as its database
/// describes it (db_CV.mwdc.dat: plane list, crate map, per plane position,
/// wires, detector map, resolution, drift converter, TDC offsets, drift
/// window and hit limit; per projection its angle), read with the
/// framework's database reader and detector map so that generator and
/// reconstruction read one description.  Owned by the chamber-hit piece.
///
/// Positions are in the tracking frame (m); a plane measures the coordinate
/// along its projection axis (cos angle, sin angle), and wire w of a plane
/// sits at wire.pos + (origin . axis) + w * wire.spacing along it.

#include "TDatime.h"
#include "TVector3.h"

#include <string>
#include <vector>

namespace Evgen {

/// One detector-map row: a contiguous channel range of one TDC.
struct TdcModule {
  int crate = 0, slot = 0;
  int lo = 0, hi = 0;    // channel range, lo <= hi
  int first = 0;         // wire of channel lo (of hi when reversed)
  bool reversed = false; // wires rise as channels fall
  int refChan = -1;      // reference channel in the same crate and slot, -1 none
  int refIndex = -1;     // index into the chamber's reference channels, -1 none
  double resolution = 0; // TDC resolution (s per count), from the crate map
  int model = 0;         // module model, from the crate map

  bool HasWire(int wire) const { return wire >= first && wire <= first + hi - lo; }
  int ChannelOf(int wire) const { return reversed ? hi - (wire - first) : lo + (wire - first); }
};

/// A reference channel: one TDC channel per (crate, slot, channel) shared
/// by all modules that name it.
struct ReferenceChannel {
  int crate = 0, slot = 0, chan = 0;
  double resolution = 0; // s per count, that of the first module naming it
};

struct WirePlaneGeometry {
  std::string name;
  int type = 0;         // 0 u, 1 v, 2 x
  double angle = 0;     // projection axis angle (rad)
  TVector3 origin;      // plane origin, tracking frame (m)
  double wireStart = 0; // wire 0 along the axis, relative to the origin (m)
  double spacing = 0;   // wire spacing (m)
  int nwires = 0;
  double resolution = 0;    // position resolution (m)
  double driftVelocity = 0; // linear converter's velocity (m/s)
  double minTime = -1e38;   // drift-time window (s); +-1e38 = open
  double maxTime = 1e38;
  unsigned maxHits = ~0u;      // hit limit, ~0u = none
  std::vector<double> offsets; // TDC offset per wire (s)
  std::vector<TdcModule> modules;

  double Z() const { return origin.Z(); }
  double CoordOffset() const;
  double WirePos(int wire) const { return wireStart + CoordOffset() + wire * spacing; }
  /// Nearest wire to an axis coordinate, -1 when it lies beyond the plane's
  /// wires by more than half a spacing.
  int NearestWire(double pos) const;
  /// The module reading a wire, null when the map has none.
  const TdcModule* ModuleOf(int wire) const;
};

class ChamberGeometry {
public:
  /// Reads dir/db_<dbname>.dat with keys under prefix (e.g. "CV.mwdc.");
  /// false after an error naming file, key and plane.
  bool Read(const std::string& dir, const TDatime& date, const std::string& dbname = "CV.mwdc",
            const std::string& prefix = "CV.mwdc.");

  const std::vector<WirePlaneGeometry>& GetPlanes() const { return fPlanes; }
  const std::vector<ReferenceChannel>& GetReferences() const { return fRefs; }
  /// Index of the plane of that name, -1 when there is none.
  int FindPlane(const std::string& name) const;

private:
  struct CrateSlot {
    int crate, slot, model, nchan;
    double resolution;
  };

  bool ReadChamber(class DatabaseFile& file, const std::string& prefix,
                   std::vector<std::string>& names);
  bool ReadPlane(DatabaseFile& file, const std::string& prefix, WirePlaneGeometry& plane);
  bool ReadDetMap(const std::vector<int>& rows, const std::string& where, WirePlaneGeometry& plane);
  bool CheckPlane(const std::string& where, const WirePlaneGeometry& plane) const;
  bool AssignReferences(const std::string& where);
  const CrateSlot* FindCrateSlot(int crate, int slot) const;

  std::vector<WirePlaneGeometry> fPlanes; // in plane-list order
  std::vector<ReferenceChannel> fRefs;
  std::vector<CrateSlot> fCrateMap;
  double fAngle[3] = {0, 0, 0}; // projection angles u, v, x (rad)
};

} // namespace Evgen

#endif
