#ifndef Corvane_tests_ShowerFixture_h
#define Corvane_tests_ShowerFixture_h

// Helpers of the calorimeter tests: layer database files written from a
// few numbers, a database directory holding them, and raw events built
// from (crate, slot, channel, value) hits.

#include "FileContents.h"
#include "TempDir.h"

#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"

#include "TDatime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace ShowerTest {

/// A date after the test fixtures' dated blocks (2024-01-01).
inline TDatime RunDate()
{
  return TDatime(2024, 3, 15, 12, 0, 0);
}

inline std::string FixturePath(const std::string& name)
{
  return std::string(CORVANE_TEST_DATA) + "/scint/shower/" + name;
}

/// A layer with pedestal 0 and gain 1 everywhere unless given, one ADC
/// module in crate 5 (slot `slot`) whose channel i is block i + 1.
struct LayerSpec {
  int ncols = 3, nrows = 3;
  int slot = 2;
  int maxNClust = 1;
  double origin[3] = {0, 0, 1.8};
  double x0 = 0, y0 = 0; // centre of row 0, column 0
  double dx = 0.125, dy = 0.25;
  std::vector<double> ped, gain; // empty: 0 and 1
};

inline std::string LayerText(const LayerSpec& s)
{
  const int n = s.ncols * s.nrows;
  std::ostringstream t;
  t << "# layer written by the test\n#\n"
    << s.ncols << " " << s.nrows << "\n# modules\n"
    << "5 " << s.slot << " 0 " << n - 1 << "\n-1 0 0 0\n# channel map\n";
  for (int i = 1; i <= n; ++i)
    t << i << (i == n ? "\n" : " ");
  t << "# origin\n"
    << s.origin[0] << " " << s.origin[1] << " " << s.origin[2] << "\n"
    << "# size\n0.5 0.5 0.3\n# angle\n0\n# row 0 column 0\n"
    << s.x0 << " " << s.y0 << "\n"
    << "# spacing\n"
    << s.dx << " " << s.dy << "\n# emin\n0\n# clusters\n"
    << s.maxNClust << "\n# calibration\n# pedestals\n";
  for (int i = 0; i < n; ++i)
    t << (s.ped.empty() ? 0.0 : s.ped[i]) << (i + 1 == n ? "\n" : " ");
  t << "# gains\n";
  for (int i = 0; i < n; ++i)
    t << (s.gain.empty() ? 1.0 : s.gain[i]) << (i + 1 == n ? "\n" : " ");
  return t.str();
}

/// A database directory for the test, made the framework's for its life.
class DBDir : public TempDir {
public:
  DBDir() : TempDir("shower") { OxDB::SetDBDir(Path().c_str()); }
  /// Writes db_<name>.dat.
  std::string WriteDB(const std::string& name, const std::string& text) const
  {
    return Write("db_" + name + ".dat", text);
  }
  /// Copies a fixture file of tests/data/scint/shower.
  void CopyFixture(const std::string& file) const { Write(file, FileText(FixturePath(file))); }
};

struct Hit {
  int crate, slot, chan;
  unsigned value;
};

/// A physics event (type 1) holding the hits, decoded.
inline std::unique_ptr<TOxEvData> MakeEvent(const std::vector<Hit>& hits, uint32_t number = 1)
{
  TOxRawEvent raw(1, number);
  for (const Hit& h : hits)
    EXPECT_TRUE(raw.AddHit(h.crate, h.slot, h.chan, h.value));
  const std::vector<uint32_t> words = raw.GetRecord();
  auto ev = std::make_unique<TOxEvData>();
  EXPECT_EQ(ev->LoadEvent(words.data(), words.size()), 0);
  return ev;
}

} // namespace ShowerTest

#endif
