/*
 * Carries an event from two scintillator planes to paired hits and then to track matches. Setup
 * builds the planes and Init readies them, reading the geometry and the acceptance windows that
 * the matching uses. Per event the order is Decode, CoarseProcess, FineProcess: Decode empties the
 * pools, the coarse step fills the paired and partial pools from the planes' bar hits, and the
 * fine step reads the paired pool to fill one projection per track. The matching steps append to
 * or index into these shared pools and do not clear them, so skipping Decode would mix events.
 */
#include "TOxTriggerPlane.h"

#include "SectionFile.h"
#include "TOxScintHit.h"
#include "TOxScintPlane.h"
#include "TOxTrack.h"
#include "TOxTrackProj.h"
#include "TOxTriggerPlaneHit.h"
#include "TOxVarList.h"

#include "TClonesArray.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

ClassImp(TOxTriggerPlane);

namespace {
// GetLast is the highest used index and -1 for an empty pool, so the sum is both the count and the
// next free slot. The pairing relies on the latter when it appends. A null pool counts as empty.
Int_t Entries(const TClonesArray* pool)
{
  return pool ? pool->GetLast() + 1 : 0;
}
} // namespace

TOxTriggerPlane::TOxTriggerPlane(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxNonTrackingDetector(name, description, apparatus)
{
  SetDebug(0);
  // With subnames false the planes are called plainly "e" and "de". The pools below are created
  // even if Setup makes this object a zombie, so EmptyPools can use them without null checks.
  Setup(name, "e", "de", description, false);
  fHits = new TClonesArray("TOxTriggerPlaneHit", 200);
  fPartialHits = new TClonesArray("TOxTriggerPlaneHit", 200);
  fTrackProj = new TClonesArray("TOxTrackProj", 5);
}

TOxTriggerPlane::~TOxTriggerPlane()
{
  delete fHits;
  delete fPartialHits;
  if (fTrackProj)
    fTrackProj->Clear();
  delete fTrackProj;
  delete fEplane;
  delete fdEplane;
  if (fVarsDefined)
    RemoveVariables();
}

// Builds both planes or marks the object a zombie. Names are checked before the old planes are
// deleted, so a bad name leaves existing planes in place. If the E plane fails, fdEplane stays
// null and PlanesReady is false; if the dE plane fails, both pointers are set and only the zombie
// state tells of it.
void TOxTriggerPlane::Setup(const char* name, const char* eplane_name, const char* deplane_name,
                            const char* description, bool subnames)
{
  if (IsZombie())
    return;
  for (const auto& [planeName, label] :
       {std::pair{eplane_name, "Eplane"}, std::pair{deplane_name, "dEplane"}}) {
    if (!planeName || !*planeName) {
      Error(Here("Setup()"),
            "Must construct %s detector with valid name! Object construction failed.", label);
      MakeZombie();
      return;
    }
  }
  // With name "tp" and plane "e" this gives "tp.e" when subnames is set, otherwise just "e".
  auto planeFullName = [&](const char* plane) {
    return subnames ? TString::Format("%s.%s", name, plane) : TString(plane);
  };
  // a repeated Setup replaces the planes
  delete fEplane;
  delete fdEplane;
  // Nulled at once, so that an early return below cannot leave a pointer to a deleted plane for
  // the destructor or the next Setup to delete again.
  fEplane = fdEplane = nullptr;
  TString title = description && *description ? TString(description) : TString();
  // Only the fallback title is set on the object here; both plane titles are built from whichever
  // title results.
  if (title.IsNull()) {
    title = "Corvane Trigger Plane";
    SetTitle(title);
  }
  fEplane = new TOxScintPlane(planeFullName(eplane_name), title + " E-plane subdetector", this);
  if (fEplane->IsZombie()) {
    Error(Here("Setup()"), "Fail to initiate %s", "Eplane");
    MakeZombie();
    return;
  }
  fdEplane = new TOxScintPlane(planeFullName(deplane_name), title + " dE-plane subdetector", this);
  if (fdEplane->IsZombie()) {
    Error(Here("Setup()"), "Fail to initiate %s", "dEplane");
    MakeZombie();
  }
}

Bool_t TOxTriggerPlane::PlanesReady() const
{
  return fEplane && fdEplane;
}

// Stops at the first failure, and a plane's failure becomes this detector's own status, since
// pairing needs both planes. The prefix is made before the base Init because FindSection builds
// the database section names from it.
TOxAnalysisObject::EStatus TOxTriggerPlane::Init(const TDatime& date)
{
  if (IsZombie() || !PlanesReady())
    return fInitStatus = kInitError;
  MakePrefix();
  const EStatus status = TOxAnalysisObject::Init(date);
  if (status != kOK)
    return fInitStatus = status;
  for (TOxScintPlane* plane : {fEplane, fdEplane}) {
    const EStatus planeStatus = plane->Init(date);
    if (planeStatus != kOK)
      return fInitStatus = planeStatus;
  }
  return fInitStatus;
}

char* TOxTriggerPlane::ReadNumberSignStartComment(FILE* fp, char* buf, int len)
{
  return SectionFile::SkipCommentLine(fp, buf, len);
}

// Takes the first n numbers of one data line. On a short line the values before the gap have
// already been written, so callers read into local arrays and copy to members only after kOK. The
// line is handed back so that a later range check can quote it.
Int_t TOxTriggerPlane::ReadNumbers(FILE* file, const TString& header, const char* format,
                                   Double_t* values, Int_t n, std::string& line)
{
  if (!SectionFile::ReadDataLine(file, line)) {
    Error(Here("ReadDatabase"), "Unexpected end of database file %s in section %s",
          OxDB::GetFileName(file), header.Data());
    return kInitError;
  }
  SectionFile::LineScanner scan(line);
  for (Int_t k = 0; k < n; ++k)
    if (!scan.Real(values[k])) {
      Error(Here("ReadDatabase"), format, header.Data(), SectionFile::WithoutLastChar(line).Data());
      return kInitError;
    }
  return kOK;
}

// Always returns kInitError, which lets a caller report and fail in one return statement.
Int_t TOxTriggerPlane::Impossible(FILE* file, const TString& header, const std::string& line,
                                  const char* reason)
{
  Error(Here("ReadDatabase"), SectionFile::kImpossibleFormat, reason, header.Data(),
        OxDB::GetFileName(file), SectionFile::WithoutLastChar(line).Data());
  return kInitError;
}

namespace {
bool Finite(const Double_t* v, Int_t n)
{
  return std::all_of(v, v + n, [](Double_t x) { return std::isfinite(x); });
}

/// A window may be infinite (no cut), never NaN or negative.
bool Window(const Double_t* v, Int_t n)
{
  // The comparison is false for NaN, so NaN is refused together with negatives, while 0 and
  // infinity pass.
  return std::all_of(v, v + n, [](Double_t x) { return x >= 0; });
}
} // namespace

// The geometry section must be read successfully before the acceptance section is tried. Both
// readers return instead of closing the file, so the single close below covers success and failure
// alike.
Int_t TOxTriggerPlane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file) {
    Warning(Here("ReadDatabase"), "\tTOxTriggerPlane(%s) ReadDatabase file open failed.",
            GetName());
    return kFileError;
  }
  const Int_t status = ReadPlaneGeometry(file) == kOK
                         ? ReadAcceptance(file) // searched on from there: it must follow
                         : kInitError;
  std::fclose(file);
  return status;
}

Bool_t TOxTriggerPlane::FindSection(FILE* file, const char* section, TString& header)
{
  TString key = GetPrefix();
  // Drops the prefix's last character, its trailing dot, because the format supplies the dot
  // before the section name. A prefix "R.tp." with section "geometry" gives "[r.tp.geometry]"
  // after lower-casing.
  key.Chop();
  header = TString::Format("[%s.%s]", key.Data(), section);
  header.ToLower();
  if (SectionFile::FindSection(file, header))
    return kTRUE;
  Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", header.Data());
  return kFALSE;
}

// Expects three data lines in fixed order: origin, x axis, y axis. Nothing is normalised here, so
// the axes keep the lengths given in the database.
Int_t TOxTriggerPlane::ReadPlaneGeometry(FILE* file)
{
  TString header;
  if (!FindSection(file, "geometry", header))
    return kInitError;
  std::string line;
  Double_t v[3];
  // each vector is set as soon as its line is read, so values before a failure stay
  if (ReadNumbers(file, header, "Error 4 reading %s (fOrigin): %s", v, 3, line) != kOK)
    return kInitError;
  if (!Finite(v, 3))
    return Impossible(file, header, line, "an origin that is not finite");
  fOrigin.SetXYZ(v[0], v[1], v[2]);
  if (ReadNumbers(file, header, "Error 4 reading %s (fXax): %s", v, 3, line) != kOK)
    return kInitError;
  if (!Finite(v, 3))
    return Impossible(file, header, line, "an x axis that is not finite");
  fXax.SetXYZ(v[0], v[1], v[2]);
  if (ReadNumbers(file, header, "Error 4 reading %s (fZax): %s", v, 3, line) != kOK)
    return kInitError;
  if (!Finite(v, 3))
    return Impossible(file, header, line, "a y axis that is not finite");
  fYax.SetXYZ(v[0], v[1], v[2]);
  // The z axis is derived, not read: x (1,0,0) and y (0,1,0) give z (0,0,1). Swapping the operands
  // would flip its sign.
  fZax = fXax.Cross(fYax);
  return kOK;
}

// Expects three data lines: the three position windows, the minimum and maximum time difference,
// and the two track half-widths. Each group is checked before it is stored, so a failure leaves
// that group and the later ones at their earlier values.
Int_t TOxTriggerPlane::ReadAcceptance(FILE* file)
{
  TString header;
  if (!FindSection(file, "hit_acceptance", header))
    return kInitError;
  const char* format = "Error 4 reading %s : %s";
  std::string line;
  Double_t pos[3], dt[2], track[2];
  if (ReadNumbers(file, header, format, pos, 3, line) != kOK)
    return kInitError;
  if (!Window(pos, 3))
    return Impossible(file, header, line, "a position window that is NaN or negative");
  fHitAcceptanceDx = pos[0];
  fHitAcceptanceDy = pos[1];
  fHitAcceptanceDz = pos[2];
  if (ReadNumbers(file, header, format, dt, 2, line) != kOK)
    return kInitError;
  // NaN needs its own test, because the order check below is false for NaN and would let it
  // through. Infinite limits are accepted, and so is a minimum equal to the maximum.
  if (std::isnan(dt[0]) || std::isnan(dt[1]))
    return Impossible(file, header, line, "a time window that is NaN");
  if (dt[0] > dt[1])
    return Impossible(file, header, line, "a time window whose minimum is above its maximum");
  fHitAcceptanceMinDt = dt[0];
  fHitAcceptanceMaxDt = dt[1];
  if (ReadNumbers(file, header, format, track, 2, line) != kOK)
    return kInitError;
  if (!Window(track, 2))
    return Impossible(file, header, line, "a track window that is NaN or negative");
  fTrackAcceptanceDx = track[0];
  fTrackAcceptanceDy = track[1];
  return kOK;
}

Int_t TOxTriggerPlane::DefineVariables(EMode mode)
{
  // A second define request is a no-op, so the variables are not registered twice. Any other mode
  // clears the flag and passes through, after which they can be defined again.
  if (mode == kDefine && fVarsDefined)
    return 0;
  fVarsDefined = (mode == kDefine);
  TOxAnalysisObject::DefineVariables(mode);
  // The third column names members, classes and accessors as text, looked up at run time. Renaming
  // one of them in the code without changing its string here would not be caught by the compiler.
  // The null entry ends the list.
  const RVarDef vars[] = {
    {"nhit", "Number of reconstructed hits on trigger plane", "GetNHits()"},
    {"hit_xpos", "X position of hit on dEplane", "fHits.TOxTriggerPlaneHit.GetHitXPos()"},
    {"hit_ypos", "Y position of hit on dEplane", "fHits.TOxTriggerPlaneHit.GetHitYPos()"},
    {"hit_tof", "TOF of hit on dEplane", "fHits.TOxTriggerPlaneHit.GetHitTOF()"},
    {"hit_Edep", "Energy dep in Eplane", "fHits.TOxTriggerPlaneHit.GetHitEdep()"},
    {"hit_dEdep", "Energy dep in dEplane", "fHits.TOxTriggerPlaneHit.GetHitdEdep()"},
    {"hit_Theta", "polar angle of track", "fHits.TOxTriggerPlaneHit.Theta()"},
    {"hit_Phi", "azimuth angle of track", "fHits.TOxTriggerPlaneHit.Phi()"},
    {"nparthit", "Number of partially reconstructed hits on trigger plane", "GetNPartialHits()"},
    {"parthit_whichplane", "1=dE,2=E,3=Both;other=Error",
     "fPartialHits.TOxTriggerPlaneHit.Status()"},
    {"parthit_xpos", "X position of hit", "fPartialHits.TOxTriggerPlaneHit.GetHitXPos()"},
    {"parthit_ypos", "Y position of hit", "fPartialHits.TOxTriggerPlaneHit.GetHitYPos()"},
    {"parthit_tof", "TOF of hit on dEplane", "fPartialHits.TOxTriggerPlaneHit.GetHitTOF()"},
    {"parthit_Edep", "Energy dep in hit", "fPartialHits.TOxTriggerPlaneHit.GetHitTotalEdep()"},
    {"trx", "x-position of track in trigger plane", "fTrackProj.TOxTrackProj.fX"},
    {"try", "y-position of track in trigger plane", "fTrackProj.TOxTrackProj.fY"},
    {"trpath", "TRCS pathlen of track to trigger plane", "fTrackProj.TOxTrackProj.fPathl"},
    {"trdx", "track deviation in x-position (m)", "fTrackProj.TOxTrackProj.fdX"},
    {"trHitIndex", "the index of TOxTriggerPlaneHit associated with track, -1 means no match",
     "fTrackProj.TOxTrackProj.fChannel"},
    {"MatchRatioE", "matched Hits / total Hits on E plane", "GetMatchRatioE()"},
    {"MatchRatiodE", "matched Hits / total Hits on dE plane", "GetMatchRatiodE()"},
    {"MatchRatioTrack", "matched Hits / num of tracks", "GetMatchRatioTrack()"},
    {nullptr, nullptr, nullptr}};
  return DefineVarsFromList(vars, mode, "");
}

void TOxTriggerPlane::EmptyPools()
{
  // The "C" option makes the pool call Clear on each element, which lets a hit drop what it refers
  // to before its slot is constructed anew.
  fHits->Clear("C");
  fPartialHits->Clear("C");
  fTrackProj->Clear("C");
}

// Returns the sum of both planes' results, for example 3 and 2 give 5, or -1 if either plane
// returned -1. Both are decoded before the check, so a failure in E does not leave dE with the
// previous event.
Int_t TOxTriggerPlane::Decode(const TOxEvData& evdata)
{
  EmptyPools();
  if (!IsOK() || !PlanesReady()) {
    // the planes are not decoded: none of the previous event's hits may stay
    for (TOxScintPlane* plane : {fEplane, fdEplane})
      if (plane)
        plane->ClearEvent();
    return -1;
  }
  const Int_t e = fEplane->Decode(evdata);
  const Int_t de = fdEplane->Decode(evdata);
  if (e == -1 || de == -1)
    return -1;
  return e + de;
}

void TOxTriggerPlane::SetApparatus(TOxApparatus* a)
{
  TOxDetector::SetApparatus(a);
}

// Without a good Init the planes hold no event of their own (or one of a
// set-up that failed): nothing is paired or matched, the event is empty.
Int_t TOxTriggerPlane::CoarseProcess(TClonesArray& tracks)
{
  // The ratios are set to 1 here, the same values an event with an empty plane gets, so nothing
  // carries over from the previous event.
  if (!IsOK() || !PlanesReady()) {
    EmptyPools();
    fMatchRatioE = fMatchRatiodE = 1.0;
    return 0;
  }
  // The planes must process first, since the pairing reads the positions and times of their bar
  // hits.
  fEplane->CoarseProcess(tracks);
  fdEplane->CoarseProcess(tracks);
  const Int_t state = CoarseMatchingHits();
  assert(state == kOK && "state==kOK");
  return 0;
}

Int_t TOxTriggerPlane::FineProcess(TClonesArray& tracks)
{
  if (!IsOK() || !PlanesReady()) {
    EmptyPools();
    fMatchRatioTrack = tracks.GetLast() >= 0 ? 0.0 : 1.0; // no track is matched
    return 0;
  }
  fEplane->FineProcess(tracks);
  fdEplane->FineProcess(tracks);
  const Int_t state = FineMatchingHits(tracks);
  assert(state == kOK && "state==kOK");
  return 0;
}

// Point i describes hit i of the plane, so the pairing can use one index for both the point and
// GetHit. The vector is resized for each event, leaving no points from a longer one.
void TOxTriggerPlane::FillPoints(std::vector<BarPoint>& points, const TOxScintPlane& plane)
{
  const Int_t n = plane.GetNHits();
  points.resize(n);
  for (Int_t i = 0; i < n; ++i) {
    const auto* hit = static_cast<const TOxScintHit*>(plane.GetHits()->UncheckedAt(i));
    assert(hit);
    points[i] = {hit->GetHitXPos(), hit->GetHitYPos(), hit->GetHitZPos(), hit->GetHitTOF()};
  }
}

Int_t TOxTriggerPlane::CoarseMatchingHits()
{
  const Int_t nE = fEplane->GetNHits(), ndE = fdEplane->GetNHits();
  if (nE + ndE == 0) {
    fMatchRatioE = fMatchRatiodE = 1.0;
    return 0;
  }
  // positions and times once per hit, not once per pair; the scratch
  // vectors keep their storage from event to event
  FillPoints(fEPoints, *fEplane);
  FillPoints(fdEPoints, *fdEplane);
  fUsedE.assign(nE, 0);
  fUseddE.assign(ndE, 0);
  // Each dE hit yields at most one pair, so the pair count never exceeds ndE. Used E hits are
  // marked, not removed, and stay available to later dE hits.
  for (Int_t d = 0; d < ndE; ++d) {
    const BarPoint& dp = fdEPoints[d];
    Int_t partner = -1;
    for (Int_t e = 0; e < nE; ++e) {
      const BarPoint& ep = fEPoints[e];
      const Double_t dt = dp.tof - ep.tof;
      // All limits are inclusive, and the time difference is signed as dE minus E: with dE at 10
      // and E at 14 it is -4, which passes a range of -5 to 0 but not 0 to 5.
      if (std::fabs(ep.x - dp.x) <= fHitAcceptanceDx &&
          std::fabs(ep.y - dp.y) <= fHitAcceptanceDy &&
          std::fabs(ep.z - dp.z) <= fHitAcceptanceDz && fHitAcceptanceMinDt <= dt &&
          dt <= fHitAcceptanceMaxDt)
        partner = e; // the last passing E hit
    }
    if (partner >= 0) {
      new ((*fHits)[Entries(fHits)])
        TOxTriggerPlaneHit(fEplane->GetHit(partner), fdEplane->GetHit(d));
      fUsedE[partner] = fUseddE[d] = 1;
    }
  }
  // Whatever stayed unmarked becomes a partial record with the other side null, E hits first and
  // then dE hits.
  for (Int_t e = 0; e < nE; ++e)
    if (!fUsedE[e])
      new ((*fPartialHits)[Entries(fPartialHits)]) TOxTriggerPlaneHit(fEplane->GetHit(e), nullptr);
  for (Int_t d = 0; d < ndE; ++d)
    if (!fUseddE[d])
      new ((*fPartialHits)[Entries(fPartialHits)]) TOxTriggerPlaneHit(nullptr, fdEplane->GetHit(d));
  if (nE == 0 || ndE == 0) {
    fMatchRatioE = fMatchRatiodE = 1.0;
  } else {
    // Two dE hits sharing the only E hit give 2 / 1 = 2 here and 2 / 2 = 1 for dE. The branch
    // above keeps both divisors from being zero.
    fMatchRatioE = static_cast<double>(Entries(fHits)) / nE;
    fMatchRatiodE = static_cast<double>(Entries(fHits)) / ndE;
  }
  return 0;
}

// Constructs a projection for each track at the track's own index, even when the intercept fails,
// so both arrays can be read in parallel. A failed track still counts in the ratio's divisor: one
// match among four tracks gives 0.25.
Int_t TOxTriggerPlane::FineMatchingHits(TClonesArray& tracks)
{
  const Int_t n = tracks.GetLast() + 1;
  Int_t matched = 0;
  // the paired hits' positions once, not once per track: each reference
  // is a look-up, so each is followed once
  const Int_t nhits = Entries(fHits);
  fPairPoints.resize(nhits);
  for (Int_t k = 0; k < nhits; ++k) {
    const TOxTriggerPlaneHit* hit = GetHit(k);
    assert(hit);
    const TOxScintHit* dE = hit->GetdEHit();
    const TOxScintHit* e = hit->GetEHit();
    if (dE && e)
      fPairPoints[k] = {dE->GetHitXPos(), dE->GetHitYPos(), e->GetHitXPos(), e->GetHitYPos()};
    else // a partial record placed here by a script: the accessors' own rules
      fPairPoints[k] = {hit->GetHitXPos(), hit->GetHitYPos(), hit->GetSecondaryHitXPos(),
                        hit->GetSecondaryHitYPos()};
  }
  for (Int_t i = 0; i < n; ++i) {
    const auto* track = static_cast<const TOxTrack*>(tracks.UncheckedAt(i));
    Double_t x = kBig, y = kBig, pathl = kBig;
    Double_t dbest = kBig, cbest = kBig;
    Int_t index = -1;
    if (!CalcTrackIntercept(track, pathl, x, y)) {
      new ((*fTrackProj)[i]) TOxTrackProj(x, y, pathl, kBig, -1, this);
      Warning(Here("FineMatchingHits"), "\t Track # %d could not be projected to trigger plane", i);
      continue;
    }
    for (Int_t k = 0; k < nhits; ++k) {
      const Double_t hx = fPairPoints[k].x, hy = fPairPoints[k].y;
      // Strict limits, unlike the hit windows: a half-width of 0, the default, matches nothing.
      // Written as a negated "inside" test, it also rejects a NaN distance.
      if (!(std::fabs(x - hx) < fTrackAcceptanceDx && std::fabs(y - hy) < fTrackAcceptanceDy))
        continue;
      const Double_t d2 = std::sqrt((x - hx) * (x - hx) + (y - hy) * (y - hy));
      // With the track at (0,0), let hit A have dE (3,0) and E (0,4), so d2 is 3 and c is 5, and
      // hit B have dE (2,0) and E (6,0), so d2 is 2 and c about 6.3. If A comes first, B fails on
      // c and A stays; if B comes first, A fails on d2 and B stays.
      if (d2 > dbest)
        continue;
      const Double_t sx = fPairPoints[k].sx, sy = fPairPoints[k].sy;
      const Double_t c = std::sqrt(d2 * d2 + (x - sx) * (x - sx) + (y - sy) * (y - sy));
      if (c <= cbest) {
        dbest = d2;
        cbest = c;
        index = k;
      }
    }
    // A track without a match keeps index -1 and a distance of kBig, while its intercept and path
    // length are still stored.
    new ((*fTrackProj)[i]) TOxTrackProj(x, y, pathl, dbest, index, this);
    if (index >= 0)
      ++matched;
  }
  fMatchRatioTrack = n > 0 ? static_cast<double>(matched) / n : 1.0;
  return 0;
}

Int_t TOxTriggerPlane::GetNHits() const
{
  return Entries(fHits);
}

Int_t TOxTriggerPlane::GetNPartialHits() const
{
  return Entries(fPartialHits);
}

Int_t TOxTriggerPlane::GetNTracks() const
{
  return Entries(fTrackProj);
}

// The range check is needed because UncheckedAt does none. An index of -1, as stored for an
// unmatched track, therefore gives a null pointer.
TOxTriggerPlaneHit* TOxTriggerPlane::GetHit(Int_t i) const
{
  return i >= 0 && i < Entries(fHits) ? static_cast<TOxTriggerPlaneHit*>(fHits->UncheckedAt(i))
                                      : nullptr;
}

TOxTriggerPlaneHit* TOxTriggerPlane::GetPartialHit(Int_t i) const
{
  return i >= 0 && i < Entries(fPartialHits)
           ? static_cast<TOxTriggerPlaneHit*>(fPartialHits->UncheckedAt(i))
           : nullptr;
}
