#ifndef Evgen_TriggerPlaneGeometry_h
#define Evgen_TriggerPlaneGeometry_h

/// The trigger plane as the generator needs it, read from the same database
/// file the reconstruction reads (dir/db_CV.tp.dat): per plane the bars with
/// their place, light transport and the calibration of both ends, the
/// reference channel and where every channel is cabled.  Covers the file
/// layout of the sample database (map blocks, calibration blocks, per-bar
/// pedestal, gain and offset tables); see doc/scint.md.

#include "TVector3.h"

#include <string>
#include <vector>

namespace Evgen {

/// Where one channel is cabled.
struct ScintChannel {
  int crate = -1, slot = -1, chan = -1;
};

/// Calibration of one photomultiplier.
struct ScintEnd {
  double gain = 1, res = 1, toff = 0, walk = 0, walkExp = -0.5, wrap = 0;
  int ped = 0;
  ScintChannel tdc, adc;
};

struct ScintBarGeometry {
  double x = 0, y = 0, z = 0;    // centre, relative to the trigger plane's origin (m)
  double wx = 0, wy = 0, wz = 0; // full widths (m)
  double c = 3e8, att = 0;       // light speed (m/s), attenuation length (m)
  ScintEnd left, right;          // left end at +y/2 (it sees the earlier light of y > 0)
};

struct ScintPlaneGeometry {
  std::string name;  // "e" or "de"
  ScintChannel ref;  // the reference TDC channel
  double refRes = 1; // its resolution (s)
  std::vector<ScintBarGeometry> bars;
};

class TriggerPlaneGeometry {
public:
  /// Reads dir/db_CV.tp.dat; false after an error naming file, section and line.
  bool Read(const std::string& dir);

  const TVector3& GetOrigin() const { return fOrigin; }
  const ScintPlaneGeometry& GetDE() const { return fPlanes[0]; }
  const ScintPlaneGeometry& GetE() const { return fPlanes[1]; }
  const ScintPlaneGeometry& GetPlane(int i) const { return fPlanes[i]; }

private:
  bool ReadPlane(ScintPlaneGeometry& plane);
  bool Section(const std::string& header, size_t& line) const;
  bool Numbers(size_t& line, const std::string& header, size_t n, std::vector<double>& out) const;
  bool Fail(const std::string& header, size_t line, const std::string& what) const;

  std::string fPath;
  std::vector<std::string> fLines; // the file, one entry a line
  TVector3 fOrigin;
  ScintPlaneGeometry fPlanes[2]; // dE, E
};

} // namespace Evgen

#endif
