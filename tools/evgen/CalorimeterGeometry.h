#ifndef Evgen_CalorimeterGeometry_h
#define Evgen_CalorimeterGeometry_h

/// One block layer of the calorimeter as the generator sees it: grid,
/// ADC modules with the block of each channel, position and calibration,
/// read from the layer's positional database file (doc/calorimeter.md).
/// The generator reads the file its own way (value lines in order, comment
/// lines dropped), independent of the reconstruction's reader; it takes
/// files without dated or configuration blocks only.

#include "TVector3.h"

#include <string>
#include <vector>

namespace Evgen {

struct AdcModule {
  int crate = 0, slot = 0, lo = 0, hi = 0;
  std::vector<int> blocks; // per channel lo..hi: block index (from 0)
};

struct CalorimeterLayer {
  std::string name;         // "ps" or "sh"
  std::string dbname;       // "CV.ts.ps"
  int ncols = 0, nrows = 0; // columns along y, rows along x
  std::vector<AdcModule> modules;
  TVector3 origin;          // tracking frame (m)
  double depth = 0;         // |z size| (m)
  double angle = 0;         // tilt about z (rad)
  double x0 = 0, y0 = 0;    // centre of block (0, 0) relative to the origin (m)
  double dx = 0, dy = 0;    // block spacing (m)
  std::vector<double> ped;  // per block index (ADC counts)
  std::vector<double> gain; // per block index (MeV per count)

  int NumBlocks() const { return ncols * nrows; }
  int Index(int row, int col) const { return col * nrows + row; }
  /// Reads dir/db_<dbname>.dat; false after an error naming file and line.
  bool Read(const std::string& dir, const std::string& layerName, const std::string& dbName);
};

} // namespace Evgen

#endif
