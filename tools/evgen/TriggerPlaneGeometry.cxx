/*
 * Reads a sectioned text file into the geometry, calibration and readout channels of two
 * scintillator planes. Read loads all lines into memory; Section then places a cursor after a
 * header, and Numbers moves it on one data line at a time. In ReadPlane the channel maps come
 * first because they fix the number of bars, which the calibration blocks and per-bar tables are
 * checked against. An error is reported through Fail, whose false return ends the read.
 */
#include "TriggerPlaneGeometry.h"

#include "DatabaseFile.h"

#include "TError.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace Evgen {

namespace {
const char* kHere = "TriggerPlaneGeometry::Read";

/// A header line as the reconstruction compares it: no spaces, lower case.
std::string Normalized(std::string text)
{
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}
} // namespace

bool TriggerPlaneGeometry::Fail(const std::string& header, size_t line,
                                const std::string& what) const
{
  ::Error(kHere, "%s, section %s, line %zu: %s", fPath.c_str(), header.c_str(), line + 1,
          what.c_str());
  return false;
}

// Searches from the top each time, so sections may stand in any order. The first match wins, and
// line is left on the line after the header.
bool TriggerPlaneGeometry::Section(const std::string& header, size_t& line) const
{
  const std::string wanted = Normalized(header);
  for (line = 0; line < fLines.size(); ++line)
    if (Normalized(fLines[line]) == wanted) {
      ++line;
      return true;
    }
  return false;
}

// the next data line (comments and empty lines skipped) with n numbers
bool TriggerPlaneGeometry::Numbers(size_t& line, const std::string& header, size_t n,
                                   std::vector<double>& out) const
{
  // Only a '#' in the first column marks a comment, and a line of blanks counts as data. A section
  // header is not skipped either: it fails as a number, so a short section cannot run on into the
  // next one.
  while (line < fLines.size() && (fLines[line].empty() || fLines[line][0] == '#'))
    ++line;
  if (line >= fLines.size())
    return Fail(header, line, "unexpected end of file");
  std::istringstream in(fLines[line]);
  // Exactly one line is consumed, and whatever follows the first n numbers is ignored. All n
  // values must therefore stand on the same line.
  out.assign(n, 0);
  for (auto& v : out)
    if (!(in >> v))
      return Fail(header, line, "expected " + std::to_string(n) + " numbers");
  ++line;
  return true;
}

bool TriggerPlaneGeometry::Read(const std::string& dir)
{
  fPath = DatabaseFile::PathOf(dir, "CV.tp");
  std::ifstream in(fPath);
  if (!in) {
    ::Error(kHere, "Cannot open %s.", fPath.c_str());
    return false;
  }
  fLines.clear();
  for (std::string l; std::getline(in, l);)
    fLines.push_back(l);
  size_t line = 0;
  std::vector<double> v;
  if (!Section("[CV.tp.geometry]", line))
    return Fail("[CV.tp.geometry]", 0, "section missing");
  if (!Numbers(line, "[CV.tp.geometry]", 3, v))
    return false;
  fOrigin.SetXYZ(v[0], v[1], v[2]);
  // The names form the section headers in ReadPlane, so they are set before it runs; their case
  // does not matter.
  fPlanes[0].name = "de";
  fPlanes[1].name = "e";
  return ReadPlane(fPlanes[0]) && ReadPlane(fPlanes[1]);
}

bool TriggerPlaneGeometry::ReadPlane(ScintPlaneGeometry& plane)
{
  const std::string key = "[CV.tp." + plane.name + ".";
  std::vector<double> v;
  size_t line = 0;
  // map blocks: reference, left TDC, right TDC, then left ADC, right ADC
  std::vector<std::vector<ScintChannel>> blocks;
  for (const char* section : {"cratemap.tdc]", "cratemap.adc]"}) {
    const std::string header = key + section;
    if (!Section(header, line))
      return Fail(header, 0, "section missing");
    const bool tdc = blocks.empty();
    const size_t fields = tdc ? 6 : 5;
    // The cursor carries on from block to block, so the blocks of a section must follow each other
    // in the file.
    for (int b = 0; b < (tdc ? 3 : 2); ++b) {
      std::vector<ScintChannel> channels;
      for (;;) {
        if (!Numbers(line, header, fields, v))
          return false;
        // Numbers has already demanded the full field count, so the end marker needs 6 numbers in
        // the TDC map and 5 in the ADC map, not just the -1.
        if (v[0] == -1)
          break;
        // A range may run downward: 5 to 3 gives channels 5, 4, 3. The order matters, since the
        // i-th channel of a block belongs to bar i. The end test comes after the push, so both
        // ends are included.
        const int lo = int(v[2]), hi = int(v[3]), step = hi >= lo ? 1 : -1;
        for (int c = lo;; c += step) {
          channels.push_back({int(v[0]), int(v[1]), c});
          if (c == hi)
            break;
        }
      }
      blocks.push_back(channels);
    }
  }
  if (blocks[0].size() != 1)
    return Fail(key + "cratemap.tdc]", 0, "the generator handles one reference channel");
  plane.ref = blocks[0][0];
  // The left TDC block sets the bar count; the other three must match because the same bar index
  // is used on all of them below.
  const size_t n = blocks[1].size();
  for (int b = 2; b < 5; ++b)
    if (blocks[b].size() != n)
      return Fail(key + "cratemap.adc]", 0, "channel counts differ");

  // calibration: one reference block, bar blocks covering all bars
  const std::string calib = key + "calib]";
  // The second call overwrites v, so refRes comes from the second line, and the two numbers of the
  // first are only checked for presence.
  if (!Section(calib, line) || !Numbers(line, calib, 2, v) || !Numbers(line, calib, 1, v))
    return Fail(calib, line, "reference block missing");
  plane.refRes = v[0];
  plane.bars.assign(n, ScintBarGeometry());
  for (size_t made = 0; made < n;) {
    std::vector<double> range, pos, width, light, left, right;
    if (!Numbers(line, calib, 2, range) || !Numbers(line, calib, 6, pos) ||
        !Numbers(line, calib, 3, width) || !Numbers(line, calib, 2, light) ||
        !Numbers(line, calib, 8, left) || !Numbers(line, calib, 8, right))
      return false;
    // Each block must start at the first bar not yet filled: after 0..3 the next begins at 4.
    // Refusing a reversed range means every accepted block fills at least one bar, so the loop
    // ends.
    if (size_t(range[0]) != made || range[1] < range[0])
      return Fail(calib, line, "the generator needs bar blocks in order without gaps");
    for (size_t i = made; i <= size_t(range[1]) && i < n; ++i, ++made) {
      ScintBarGeometry& bar = plane.bars[i];
      // Position within the block, as pos holds the first bar's centre and then the step per bar.
      // In a block 4..7, bar 5 has k = 1 and lies one step from bar 4. Widths, light values and
      // end constants are shared by the whole block.
      const double k = double(i - size_t(range[0]));
      bar.x = pos[0] + k * pos[3];
      bar.y = pos[1] + k * pos[4];
      bar.z = pos[2] + k * pos[5];
      bar.wx = width[0];
      bar.wy = width[1];
      bar.wz = width[2];
      bar.c = light[0];
      bar.att = light[1];
      for (auto [end, val] : {std::pair{&bar.left, &left}, std::pair{&bar.right, &right}}) {
        end->gain = (*val)[0];
        end->ped = int((*val)[1]);
        end->res = (*val)[2];
        end->toff = (*val)[3];
        end->walk = (*val)[4];
        end->wrap = (*val)[7];
      }
      bar.left.tdc = blocks[1][i];
      bar.right.tdc = blocks[2][i];
      bar.left.adc = blocks[3][i];
      bar.right.adc = blocks[4][i];
    }
  }
  // per-bar tables: the later of two sections wins, as in the reconstruction
  struct Table {
    const char* name;
    bool left;
    void (*set)(ScintEnd&, double);
  } tables[] = {
    {"left_pedestals", true, [](ScintEnd& e, double x) { e.ped = int(x); }},
    {"right_pedestals", false, [](ScintEnd& e, double x) { e.ped = int(x); }},
    {"left_gain", true, [](ScintEnd& e, double x) { e.gain = x; }},
    {"right_gain", false, [](ScintEnd& e, double x) { e.gain = x; }},
    {"left_toff", true, [](ScintEnd& e, double x) { e.toff = x; }},
    {"right_toff", false, [](ScintEnd& e, double x) { e.toff = x; }},
  };
  // Runs after the calibration blocks so that these values replace theirs; a plane without such a
  // section keeps the block values. The scan does not use Section, which would stop at the first
  // match.
  for (const auto& t : tables) {
    const std::string header = key + t.name + "]";
    const std::string wanted = Normalized(header);
    for (size_t l = 0; l < fLines.size(); ++l) {
      if (Normalized(fLines[l]) != wanted)
        continue;
      size_t at = l + 1;
      std::vector<double> range;
      if (!Numbers(at, header, 2, range))
        return false;
      const int first = int(range[0]), last = int(range[1]);
      // Checked before the values are read, because the range sets both how many numbers are
      // expected and which bars are written. The cursor has already moved past the range line,
      // hence at - 1 in the message.
      if (first < 0 || last < first || size_t(last) >= n)
        return Fail(header, at - 1, "range outside the bars");
      if (!Numbers(at, header, size_t(last - first + 1), v))
        return false;
      // Values count from the start of the range: with 2..5, bar 4 takes v[2].
      for (int b = first; b <= last; ++b)
        t.set(t.left ? plane.bars[b].left : plane.bars[b].right, v[b - first]);
    }
  }
  return true;
}

} // namespace Evgen
