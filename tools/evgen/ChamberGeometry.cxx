/*
 * Builds the chamber's wire planes from one database file and refuses descriptions that do not fit
 * together. Read works in a fixed order: the chamber-wide keys give the projection angles and the
 * crate map, each plane then takes its angle and its modules' resolution from them, and the
 * reference channels are numbered last, over the finished planes. Values are turned into metres,
 * seconds and radians on the way in. The first failure ends the reading with false. The lookups by
 * position, wire and name work on the stored result.
 */
#include "ChamberGeometry.h"

#include "DatabaseFile.h"

#include "TError.h"
#include "TMath.h"
#include "TOxDetMap.h"
#include "TOxString.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace Evgen {

namespace {
const char* const kHere = "ChamberGeometry::Read";
const char* const kProjNames[3] = {"u", "v", "x"};
const double kNominalAngle[3] = {-60, 60, 0}; // deg, the chamber's defaults
// Marks a value the database did not give; it lies far outside real angles and times, so an
// explicit 0 still counts as given.
const double kNotSet = 1e38;                  // the framework's kBig
} // namespace

// Projects the plane origin onto the measuring axis: origin (0.1, 0.2) at 60 degrees gives 0.1 *
// 0.5 + 0.2 * 0.866 = 0.223 m.
double WirePlaneGeometry::CoordOffset() const
{
  return origin.X() * TMath::Cos(angle) + origin.Y() * TMath::Sin(angle);
}

int WirePlaneGeometry::NearestWire(double pos) const
{
  // With wire 0 at -0.5 m and a spacing of 0.01 m, -0.476 gives 2.4 and so wire 2, while -0.506
  // gives -0.6, rounds to -1 and is off the plane. The spacing must not be 0, which CheckPlane
  // ensures for the planes that Read accepts.
  const double w = TMath::Nint((pos - wireStart - CoordOffset()) / spacing);
  return (w >= 0 && w < nwires) ? int(w) : -1;
}

const TdcModule* WirePlaneGeometry::ModuleOf(int wire) const
{
  // The result points into this plane's own vector, so it must not be kept once the modules change
  // or the plane is gone.
  for (const auto& m : modules)
    if (m.HasWire(wire))
      return &m;
  return nullptr;
}

int ChamberGeometry::FindPlane(const std::string& name) const
{
  for (size_t i = 0; i < fPlanes.size(); ++i)
    if (fPlanes[i].name == name)
      return int(i);
  return -1;
}

const ChamberGeometry::CrateSlot* ChamberGeometry::FindCrateSlot(int crate, int slot) const
{
  for (const auto& cs : fCrateMap)
    if (cs.crate == crate && cs.slot == slot)
      return &cs;
  return nullptr;
}

bool ChamberGeometry::ReadChamber(DatabaseFile& file, const std::string& prefix,
                                  std::vector<std::string>& names)
{
  std::string planeconfig;
  std::vector<std::vector<Int_t>> cratemap;
  double angle[3] = {kNotSet, kNotSet, kNotSet};
  const std::string pu = std::string(kProjNames[0]) + ".angle",
                    pv = std::string(kProjNames[1]) + ".angle",
                    px = std::string(kProjNames[2]) + ".angle";
  // clang-format off
  const DBRequest request[] = {
    {"planeconfig", &planeconfig, kString, 0, kFALSE, 0, "wire plane names"},
    {"cratemap",    &cratemap,    kIntM,   6, kFALSE, 0, "crate map"},
    {pu.c_str(), &angle[0], kDouble, 0, kTRUE, 0, "u projection angle (deg)"},
    {pv.c_str(), &angle[1], kDouble, 0, kTRUE, 0, "v projection angle (deg)"},
    {px.c_str(), &angle[2], kDouble, 0, kTRUE, 0, "x projection angle (deg)"},
    {nullptr, nullptr}};
  // clang-format on
  if (file.Load(request, prefix, kHere) != 0)
    return false;
  // An angle still at the marker was not in the database and takes its default, so a given 0 stays
  // 0. The result is in radians: -60 becomes -1.047.
  for (int i = 0; i < 3; ++i)
    fAngle[i] = (angle[i] < kNotSet ? angle[i] : kNominalAngle[i]) * TMath::DegToRad();
  // crate, first slot, last slot, model, resolution (ps), channels; later rows win
  for (const auto& row : cratemap)
    for (int slot = row[1]; slot <= row[2]; ++slot) {
      // A row becomes one entry per slot: 3, 5, 7, 1877, 500, 128 fills slots 5, 6 and 7 of crate
      // 3 with 128 channels at 500 ps = 5e-10 s. The fields are not in row order: row[5] is the
      // channel count and row[4] the resolution.
      const CrateSlot cs{row[0], slot, row[3], row[5], row[4] * 1e-12};
      auto old = std::find_if(fCrateMap.begin(), fCrateMap.end(), [&cs](const CrateSlot& c) {
        return c.crate == cs.crate && c.slot == cs.slot;
      });
      // Replacing keeps one entry per crate and slot; with a plain append FindCrateSlot would
      // return the older row, as it stops at the first match.
      if (old != fCrateMap.end())
        *old = cs;
      else
        fCrateMap.push_back(cs);
    }
  names = vsplit(planeconfig);
  if (names.empty()) {
    ::Error(kHere, "%s: no planes in \"%splaneconfig\".", file.GetPath().c_str(), prefix.c_str());
    return false;
  }
  return true;
}

// Only the first letter counts, in either case: "X2" gives type 2. An empty or unknown string
// leaves type as it was. The number also indexes fAngle, so kProjNames and kNominalAngle must keep
// the same order.
static bool TypeOf(const std::string& letter, int& type)
{
  for (int i = 0; i < 3; ++i)
    if (!letter.empty() && std::tolower(letter[0]) == kProjNames[i][0]) {
      type = i;
      return true;
    }
  return false;
}

bool ChamberGeometry::ReadPlane(DatabaseFile& file, const std::string& prefix,
                                WirePlaneGeometry& plane)
{
  const std::string where = file.GetPath() + ", plane \"" + plane.name + "\"";
  double position[3] = {0, 0, 0}, size[3] = {0, 0, 0};
  std::vector<Int_t> detmap;
  std::vector<Double_t> ttdParam;
  std::vector<Float_t> offsets;
  std::string type, converter;
  // These three keys are optional, so their defaults are set before the load: a window open on
  // both sides and no hit limit.
  plane.minTime = -kNotSet;
  plane.maxTime = kNotSet;
  plane.maxHits = UINT_MAX;
  // clang-format off
  const DBRequest request[] = {
    {"position",      position,          kDouble,  3, kFALSE, 0,  "plane position (m)"},
    {"size",          size,              kDouble,  3, kFALSE, 0,  "plane size (m)"},
    {"detmap",        &detmap,           kIntV,    0, kFALSE, 0,  "detector map"},
    {"nwires",        &plane.nwires,     kInt,     0, kFALSE, 0,  "number of wires"},
    {"type",          &type,             kString,  0, kTRUE,  0,  "plane type"},
    {"wire.pos",      &plane.wireStart,  kDouble,  0, kFALSE, 0,  "wire 0 position (m)"},
    {"wire.spacing",  &plane.spacing,    kDouble,  0, kFALSE, -1, "wire spacing (m)"},
    {"ttd.converter", &converter,        kString,  0, kFALSE, -1, "drift converter"},
    {"ttd.param",     &ttdParam,         kDoubleV, 0, kFALSE, -1, "drift converter parameters"},
    {"xp.res",        &plane.resolution, kDouble,  0, kFALSE, -1, "resolution (m)"},
    {"tdc.offsets",   &offsets,          kFloatV,  0, kFALSE, 0,  "TDC offsets (ns)"},
    {"drift.min",     &plane.minTime,    kDouble,  0, kTRUE,  -1, "drift-time minimum (ns)"},
    {"drift.max",     &plane.maxTime,    kDouble,  0, kTRUE,  -1, "drift-time maximum (ns)"},
    {"maxhits",       &plane.maxHits,    kUInt,    0, kTRUE,  -1, "hit limit"},
    {nullptr, nullptr}};
  // clang-format on
  if (file.Load(request, prefix + plane.name + ".", kHere) != 0)
    return false;
  plane.origin.SetXYZ(position[0], position[1], position[2]);
  // Without a type key the plane name decides, so a plane "v2" measures the v projection.
  if (!TypeOf(type.empty() ? plane.name : type, plane.type)) {
    ::Error(kHere, "%s: unsupported plane type \"%s\".", where.c_str(), type.c_str());
    return false;
  }
  plane.angle = fAngle[plane.type];
  // ChamberHits::DriftTime turns a distance into a time by dividing by a velocity, which inverts a
  // linear converter and no other.
  if (converter != "LinearTTD" && converter != "Rindle::LinearTTD") {
    ::Error(kHere, "%s: drift converter \"%s\" is not one the generator can invert (LinearTTD).",
            where.c_str(), converter.c_str());
    return false;
  }
  // The velocity is a divisor later, so 0 is refused as well as a negative value. Further
  // parameters are not used here.
  if (ttdParam.empty() || ttdParam[0] <= 0) {
    ::Error(kHere, "%s: \"ttd.param\" needs a positive drift velocity (m/s).", where.c_str());
    return false;
  }
  plane.driftVelocity = ttdParam[0];
  for (float o : offsets)
    plane.offsets.push_back(o * 1e-9);
  // An open limit must keep its exact marker value: scaled to -1e29 it would pass for a real limit
  // when the noise window is chosen.
  if (plane.minTime > -kNotSet)
    plane.minTime *= 1e-9;
  if (plane.maxTime < kNotSet)
    plane.maxTime *= 1e-9;
  // The detector map comes first because CheckPlane counts the channels of the modules it adds.
  return ReadDetMap(detmap, where, plane) && CheckPlane(where, plane);
}

bool ChamberGeometry::ReadDetMap(const std::vector<int>& rows, const std::string& where,
                                 WirePlaneGeometry& plane)
{
  TOxDetMap map;
  if (map.FillDetMap(rows, TOxDetMap::kFillTreeSearch, kHere) < 1) {
    ::Error(kHere, "%s: empty or invalid \"detmap\".", where.c_str());
    return false;
  }
  for (UInt_t i = 0; i < map.GetSize(); ++i) {
    const TOxDetMap::Module* m = map.GetModule(i);
    // The detector map row names only crate and slot; the resolution, model and channel count come
    // from the crate map, which must therefore be read before the planes.
    const CrateSlot* cs = FindCrateSlot(m->crate, m->slot);
    if (!cs) {
      ::Error(kHere, "%s: module cr/sl = %u/%u is not in the crate map.", where.c_str(), m->crate,
              m->slot);
      return false;
    }
    // Channels count from 0, so with 128 channels hi = 127 passes and 128 is refused. A refchan of
    // -1, meaning none, passes.
    if (int(m->hi) >= cs->nchan || m->refchan >= cs->nchan) {
      ::Error(kHere, "%s: module cr/sl/lo/hi = %u/%u/%u/%u (refchan %d) beyond its %d channels.",
              where.c_str(), m->crate, m->slot, m->lo, m->hi, m->refchan, cs->nchan);
      return false;
    }
    TdcModule t;
    t.crate = m->crate;
    t.slot = m->slot;
    t.lo = m->lo;
    t.hi = m->hi;
    t.first = m->first;
    t.reversed = m->IsReversed();
    t.refChan = m->refchan;
    t.resolution = cs->resolution;
    t.model = cs->model;
    plane.modules.push_back(t);
  }
  return true;
}

bool ChamberGeometry::CheckPlane(const std::string& where, const WirePlaneGeometry& plane) const
{
  // Equal counts alone do not suffice: modules for wires 0-1 and 1-2 have 4 channels for 4 wires,
  // yet wire 3 has none. Together with the loop below they prove that each wire has exactly one
  // channel. The offset count matters because offsets are looked up by wire number without a range
  // check.
  int nchan = 0;
  for (const auto& m : plane.modules)
    nchan += m.hi - m.lo + 1;
  if (plane.nwires <= 0 || nchan != plane.nwires || int(plane.offsets.size()) != plane.nwires ||
      plane.spacing <= 0) {
    ::Error(kHere,
            "%s: %d wires, %d detector-map channels, %zu TDC offsets, spacing %g m "
            "do not agree.",
            where.c_str(), plane.nwires, nchan, plane.offsets.size(), plane.spacing);
    return false;
  }
  for (int w = 0; w < plane.nwires; ++w)
    if (!plane.ModuleOf(w)) {
      ::Error(kHere, "%s: wire %d has no channel in the detector map.", where.c_str(), w);
      return false;
    }
  return true;
}

// As the chamber does: one reference channel per distinct (crate, slot,
// refchan), in plane-list and map order; none may also be a wire's channel.
bool ChamberGeometry::AssignReferences(const std::string& where)
{
  for (auto& plane : fPlanes)
    for (auto& m : plane.modules) {
      // Modules without a reference keep refIndex -1, which the digitizing reads as reference time
      // 0.
      if (m.refChan < 0)
        continue;
      m.refIndex = -1;
      for (size_t i = 0; i < fRefs.size(); ++i)
        if (fRefs[i].crate == m.crate && fRefs[i].slot == m.slot && fRefs[i].chan == m.refChan)
          m.refIndex = int(i);
      // The first module to name a channel creates the entry and sets its resolution; later ones
      // share the index. Two planes that both name channel 96 of one slot thus get the same
      // reference time.
      if (m.refIndex < 0) {
        m.refIndex = int(fRefs.size());
        fRefs.push_back({m.crate, m.slot, m.refChan, m.resolution});
      }
    }
  // This waits until the list is complete, since a reference named by a later plane may fall into
  // an earlier plane's range. Both ends count: with data channels 0 to 95, reference 95 is refused
  // and 96 accepted.
  for (const auto& r : fRefs)
    for (const auto& plane : fPlanes)
      for (const auto& m : plane.modules)
        if (m.crate == r.crate && m.slot == r.slot && r.chan >= m.lo && r.chan <= m.hi) {
          ::Error(kHere, "%s: reference channel cr/sl/ch = %d/%d/%d is a data channel of plane %s.",
                  where.c_str(), r.crate, r.slot, r.chan, plane.name.c_str());
          return false;
        }
  return true;
}

bool ChamberGeometry::Read(const std::string& dir, const TDatime& date, const std::string& dbname,
                           const std::string& prefix)
{
  // Clearing first lets Read be called again on the same object. After a false return the lists
  // may hold part of a description, so they should not be used.
  fPlanes.clear();
  fRefs.clear();
  fCrateMap.clear();
  DatabaseFile file(dir, dbname, date, kHere);
  std::vector<std::string> names;
  if (!file.IsOpen() || !ReadChamber(file, prefix, names))
    return false;
  for (const auto& name : names) {
    // Two planes of one name would read the same keys, and FindPlane could reach only the first.
    if (FindPlane(name) >= 0) {
      ::Error(kHere, "%s: plane \"%s\" listed twice.", file.GetPath().c_str(), name.c_str());
      return false;
    }
    // A fresh object per name starts with empty module and offset lists, to which ReadPlane
    // appends; it is stored only once it has passed the checks.
    WirePlaneGeometry plane;
    plane.name = name;
    if (!ReadPlane(file, prefix, plane))
      return false;
    fPlanes.push_back(plane);
  }
  // Must follow the loop, because it writes refIndex into the stored planes.
  return AssignReferences(file.GetPath());
}

} // namespace Evgen
