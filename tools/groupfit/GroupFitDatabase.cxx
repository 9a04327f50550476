#include "GroupFitDatabase.h"

#include "ChamberGeometry.h"
#include "ChamberHits.h"

#include "TDatime.h"
#include "TMath.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace GroupFit {

namespace {

constexpr double kReferenceNsPerCount = 0.05; // the group-fit planes' fixed reference scale (ns)
constexpr double kSlopeLimit = 0.3;           // accepted track slopes in the tracking frame

std::string Fixed(double value, int digits)
{
  std::ostringstream out;
  out << std::fixed << std::setprecision(digits) << value;
  std::string text = out.str();
  return text == "-" + std::string(text.size() - 1, '0') ? text.substr(1) : text;
}

// Wire angle of a group-fit plane measuring along the tree-search axis
// (cos alpha, sin alpha): x sin|a| - cos(a) sign(a) y equals that
// coordinate for a = sign(-alpha) (90 deg - |alpha|), and 90 deg for x.
double WireAngleDeg(double axisAngle)
{
  const double alpha = axisAngle * TMath::RadToDeg();
  if (std::fabs(alpha) < 1e-9)
    return 90;
  return (alpha < 0 ? 1 : -1) * (90 - std::fabs(alpha));
}

/// A run of consecutive wires of one tree-search plane read by TDCs of one
/// resolution: one group-fit plane (a group-fit plane has one TDC resolution).
struct PlanePiece {
  std::string name;
  const Evgen::WirePlaneGeometry* plane;
  int firstWire = 0, lastWire = -1;
  double resolution = 0;                        // s per count
  std::vector<const Evgen::TdcModule*> modules; // in wire order
};

std::vector<PlanePiece> SplitByResolution(const Evgen::WirePlaneGeometry& plane)
{
  std::vector<const Evgen::TdcModule*> modules;
  for (const auto& m : plane.modules)
    modules.push_back(&m);
  std::sort(
    modules.begin(), modules.end(),
    [](const Evgen::TdcModule* a, const Evgen::TdcModule* b) { return a->first < b->first; });
  std::vector<PlanePiece> pieces;
  for (const auto* m : modules) {
    if (pieces.empty() || pieces.back().resolution != m->resolution) {
      pieces.push_back({plane.name, &plane, m->first, m->first - 1, m->resolution, {}});
    }
    pieces.back().modules.push_back(m);
    pieces.back().lastWire = m->first + m->hi - m->lo;
  }
  if (pieces.size() > 1)
    for (size_t i = 0; i < pieces.size(); ++i)
      pieces[i].name += char('a' + i);
  return pieces;
}

void WritePlaneList(std::ostream& out, const std::string& base,
                    const std::vector<PlanePiece>& pieces)
{
  out << "[" << base << "global]\n";
  for (const auto& p : pieces)
    out << p.name << "\n"
        << "wires " << p.firstWire << " to " << p.lastWire << " of plane " << p.plane->name << "\n";
  out << "[" << base << "global.done]\n\n";
}

void WriteCrateMap(std::ostream& out, const std::string& section, const PlanePiece& p,
                   const std::vector<Evgen::ReferenceChannel>& refs)
{
  out << "[" << section << ".cratemap]\n";
  std::map<int, int> local; // chamber reference index -> plane reference index
  for (const auto* m : p.modules)
    if (m->refIndex >= 0 && !local.count(m->refIndex)) {
      const int index = int(local.size());
      local[m->refIndex] = index;
      const auto& r = refs[m->refIndex];
      out << r.crate << " " << r.slot << " " << r.chan << " " << r.chan << " " << m->model
          << " -1\n";
    }
  out << "-1 0 0 0 0 0\n";
  for (const auto* m : p.modules) {
    const int refindex = m->refIndex >= 0 ? local[m->refIndex] : -1;
    // a reversed module is written from its high channel down
    const int from = m->reversed ? m->hi : m->lo, to = m->reversed ? m->lo : m->hi;
    out << m->crate << " " << m->slot << " " << from << " " << to << " " << m->model << " "
        << refindex << "\n";
  }
  out << "-1 0 0 0 0 0\n";
}

void WriteGeometry(std::ostream& out, const std::string& section, const PlanePiece& p,
                   const std::string& table)
{
  const auto& g = *p.plane;
  const double halfx = 0.31, halfy = 0.277; // half sizes of the generated planes (m)
  const bool xplane = std::fabs(g.angle) < 1e-9;
  out << "[" << section << ".geom]\n"
      << "plane.z = " << Fixed(g.Z(), 4) << "\n"
      << "wire.1xp = " << Fixed(g.wireStart + p.firstWire * g.spacing, 5) << "\n"
      << "wire.spacing = " << Fixed(g.spacing, 4) << "\n"
      << "wire.angle = " << WireAngleDeg(g.angle) << "\n"
      << "tdc.res = " << -p.resolution * 1e9 << "\n"
      << "xp.res = " << g.resolution << "\n"
      << "drift.min = " << g.minTime * 1e9 << "\n"
      << "drift.max = " << g.maxTime * 1e9 << "\n"
      << "drift.v = " << g.driftVelocity * 1e-9 << "\n"
      << "geo.maxx = " << Fixed(g.origin.X() + halfx, 4) << "\n"
      << "geo.minx = " << Fixed(g.origin.X() - halfx, 4) << "\n"
      << "geo.maxy = " << Fixed(g.origin.Y() + halfy, 4) << "\n"
      << "geo.miny = " << Fixed(g.origin.Y() - halfy, 4) << "\n"
      << "geo.minth = " << -kSlopeLimit << "\n"
      << "geo.maxth = " << kSlopeLimit << "\n"
      << "geo.minph = " << -kSlopeLimit << "\n"
      << "geo.maxph = " << kSlopeLimit << "\n"
      << "geo.xcorr = " << Fixed(g.origin.X(), 4) << "\n"
      << "geo.ycorr = " << Fixed(g.origin.Y(), 4) << "\n"
      << "geo.thetacorr = 0\n"
      << "geo.phicorr = 0\n"
      << "reconstructwith = 1\n";
  if (xplane && !table.empty())
    out << "conv.tablename = " << table << "\n";
}

// The tree-search decoding is t = R ref + offset - R (raw + 1/2) with the
// reference value ref near T/R (T the reference time); the group-fit one
// is t = -R raw - offset' + 0.05 ref.  They agree at the nominal reference
// value for offset' = -offset + R/2 + (0.05 - R) T/R (R and times in ns).
void WriteOffsets(std::ostream& out, const std::string& section, const PlanePiece& p)
{
  const double R = p.resolution * 1e9;
  const double nominal = TMath::Nint(Evgen::ChamberTiming().refTime / p.resolution);
  out << "[" << section << ".offsets]\n";
  for (int w = p.firstWire; w <= p.lastWire; ++w) {
    const double offset = -p.plane->offsets[w] * 1e9 + R / 2 + (kReferenceNsPerCount - R) * nominal;
    out << w - p.firstWire << " " << Fixed(offset, 3) << "\n";
  }
  out << "-1 0\n\n";
}

} // namespace

std::string MakeDatabase(const DatabaseOptions& options)
{
  Evgen::ChamberGeometry geometry;
  if (!geometry.Read(options.sourceDir, TDatime(2024, 3, 15, 12, 0, 0)))
    return "";
  std::vector<PlanePiece> pieces;
  for (const auto& plane : geometry.GetPlanes())
    for (auto& piece : SplitByResolution(plane))
      pieces.push_back(std::move(piece));
  const std::string base = options.prefix.substr(0, options.prefix.find('.') + 1);
  std::ostringstream out;
  out << "# Group-fit chamber reading the generated Corvane chamber's raw data: one plane per\n"
         "# tree-search plane, a plane read by TDCs of two resolutions split into one plane per\n"
         "# run of wires.  Written by corvane-groupfit-db from db_CV.mwdc.dat; do not edit.\n"
         "# Lengths in m, times in ns, angles in deg.\n\n";
  WritePlaneList(out, base, pieces);
  for (const auto& p : pieces) {
    const std::string section = options.prefix + p.name;
    WriteCrateMap(out, section, p, geometry.GetReferences());
    WriteGeometry(out, section, p, options.tableName);
    WriteOffsets(out, section, p);
  }
  return out.str();
}

std::string MakeDriftTable(double velocity, double extent, double step)
{
  const int n = int(std::lround(extent / step)) + 1;
  std::ostringstream out;
  out << velocity << " " << n << " " << n << "\n";
  for (int i = 0; i < n; ++i)
    out << (i ? " " : "") << Fixed(i * step, 6);
  out << "\n";
  for (int j = 0; j < n; ++j) {
    out << Fixed(j * step, 6);
    for (int i = 0; i < n; ++i)
      out << " " << Fixed(std::hypot(i * step, j * step) / velocity, 4);
    out << "\n";
  }
  return out.str();
}

} // namespace GroupFit
