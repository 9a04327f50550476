/*
 * Reads a calorimeter layer from a text file in which position alone gives a number its meaning.
 * ReadValueLines reduces the file to split, numbered value lines; Numbers hands them out in order,
 * and CalorimeterLayer::Read asks for one item after another. The order of those requests is the
 * file format, so moving or dropping one shifts everything after it. The first failure prints a
 * message and makes Read return false, with the layer perhaps partly filled.
 */
#include "CalorimeterGeometry.h"

#include "DatabaseFile.h"

#include "TError.h"
#include "TMath.h"

#include <fstream>
#include <sstream>

namespace Evgen {

namespace {

const char* const kHere = "CalorimeterLayer::Read";

/// The value lines of a file: comments (from '#') and blank lines dropped.
struct ValueLines {
  std::vector<std::vector<std::string>> words;
  std::vector<int> lineNumbers;
  size_t next = 0;
};

bool ReadValueLines(const std::string& path, ValueLines& out)
{
  std::ifstream in(path);
  if (!in) {
    ::Error(kHere, "Cannot open %s.", path.c_str());
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream s(line);
    std::vector<std::string> words;
    for (std::string w; s >> w;)
      words.push_back(w);
    if (words.empty())
      continue;
    if (words[0][0] == '[') {
      ::Error(kHere, "%s, line %d: the generator reads undated calorimeter files only.",
              path.c_str(), n);
      return false;
    }
    out.words.push_back(words);
    out.lineNumbers.push_back(n);
  }
  return true;
}

// Cursor over the value lines: a call to Line uses up one whole line, and fLine remembers its
// number for messages.
class Numbers {
public:
  Numbers(ValueLines& lines, const std::string& path) : fLines(lines), fPath(path) {}
  /// The next value line with at least n numbers.
  bool Line(std::vector<double>& values, size_t n, const char* what)
  {
    values.clear();
    if (fLines.next >= fLines.words.size())
      return Fail(what, "the end of the file");
    const auto& words = fLines.words[fLines.next];
    fLine = fLines.lineNumbers[fLines.next++];
    for (const auto& w : words) {
      char* end = nullptr;
      const double v = std::strtod(w.c_str(), &end);
      // The first word that is not wholly a number ends the list, so "12 7 cols rows" gives 12 and
      // 7.
      if (*end)
        break;
      values.push_back(v);
    }
    return values.size() >= n || Fail(what, "too few numbers");
  }
  /// n numbers over as many value lines as needed.
  bool Stream(std::vector<double>& values, size_t n, const char* what)
  {
    values.clear();
    std::vector<double> line;
    while (values.size() < n) {
      if (!Line(line, 1, what))
        return false;
      values.insert(values.end(), line.begin(), line.end());
    }
    // Surplus numbers on the last line are dropped, not kept for the next item: 10 wanted from
    // lines of 4 takes three lines and discards two numbers.
    values.resize(n);
    return true;
  }
  bool Fail(const char* what, const char* problem)
  {
    ::Error(kHere, "%s, line %d: expected %s, found %s.", fPath.c_str(), fLine, what, problem);
    return false;
  }

private:
  ValueLines& fLines;
  std::string fPath;
  int fLine = 0;
};

} // namespace

bool CalorimeterLayer::Read(const std::string& dir, const std::string& layerName,
                            const std::string& dbName)
{
  name = layerName;
  dbname = dbName;
  const std::string path = DatabaseFile::PathOf(dir, dbName);
  ValueLines lines;
  if (!ReadValueLines(path, lines))
    return false;
  Numbers in(lines, path);
  std::vector<double> v;
  if (!in.Line(v, 2, "columns and rows"))
    return false;
  ncols = int(v[0]);
  nrows = int(v[1]);
  if (ncols < 1 || nrows < 1)
    return in.Fail("columns and rows", "fewer than one");
  modules.clear();
  for (;;) {
    if (!in.Line(v, 1, "a module"))
      return false;
    // A negative first number closes the module list.
    if (v[0] < 0)
      break;
    // With last >= first a module has at least one channel, which the size_t count below relies
    // on.
    if (v.size() < 4 || v[3] < v[2])
      return in.Fail("crate slot first last", "a bad module");
    modules.push_back({int(v[0]), int(v[1]), int(v[2]), int(v[3]), {}});
  }
  // The block lines follow the whole module list, one per module in the same order. The file
  // counts blocks from 1, the generator from 0.
  for (auto& m : modules) {
    if (!in.Line(v, size_t(m.hi - m.lo + 1), "the block numbers of a module"))
      return false;
    for (int k = 0; k <= m.hi - m.lo; ++k) {
      if (v[k] < 1 || v[k] > NumBlocks())
        return in.Fail("block numbers", "one outside the grid");
      m.blocks.push_back(int(v[k]) - 1);
    }
  }
  if (!in.Line(v, 3, "the origin"))
    return false;
  origin.SetXYZ(v[0], v[1], v[2]);
  if (!in.Line(v, 3, "the size"))
    return false;
  depth = TMath::Abs(v[2]);
  if (!in.Line(v, 1, "the angle"))
    return false;
  angle = v[0] * TMath::DegToRad();
  if (!in.Line(v, 2, "the centre of block (0, 0)"))
    return false;
  x0 = v[0];
  y0 = v[1];
  if (!in.Line(v, 2, "the block spacing"))
    return false;
  dx = v[0];
  dy = v[1];
  // Threshold and cluster count are read only to step over them; && keeps the reads in file order.
  return in.Line(v, 1, "the threshold") && in.Line(v, 1, "the cluster count") &&
         in.Stream(ped, NumBlocks(), "the pedestals") && in.Stream(gain, NumBlocks(), "the gains");
}

} // namespace Evgen
