/*
 * Combines the hits of two scintillator planes into paired and partial hits, then links tracks to
 * the pairs. Setup creates the planes, and Init brings up the base object before them. For each
 * event, Decode empties the three pools, CoarseProcess fills the two hit pools, and FineProcess
 * reads the paired hits to write one projection per track. The order matters: the matching code
 * appends hits to whatever the pools hold, and the index stored for a track refers to the pairs
 * made in the coarse step.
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

#include <cassert>
#include <cmath>
#include <vector>

ClassImp(TOxTriggerPlane);

namespace {
// Size of the line buffer shared by ReadDatabase and ReadLines. fgets stores at most 299
// characters of it, so a longer line would be split over several reads.
constexpr int kLineLength = 300;

Int_t Entries(const TClonesArray* pool)
{
  // GetLast is the index of the last filled slot and -1 for an empty pool, so the sum is both the
  // count and the next free index for placement new. A null pool counts as empty.
  return pool ? pool->GetLast() + 1 : 0;
}
} // namespace

TOxTriggerPlane::TOxTriggerPlane(const char* name, const char* description,
                                 TOxApparatus* apparatus)
  : TOxNonTrackingDetector(name, description, apparatus)
{
  SetDebug(0);
  // With subnames false the planes are called plainly "e" and "de". A failure in here only marks
  // the object as a zombie, and the pools below are still created.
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

void TOxTriggerPlane::Setup(const char* name, const char* eplane_name, const char* deplane_name,
                            const char* description, bool subnames)
{
  if (IsZombie())
    return;
  // Both names are checked before any plane is deleted, so a bad name leaves the existing planes
  // allocated while the object becomes a zombie.
  for (const auto& [planeName, label] : {std::pair{eplane_name, "Eplane"},
                                         std::pair{deplane_name, "dEplane"}}) {
    if (!planeName || !*planeName) {
      Error(Here("Setup()"),
            "Must construct %s detector with valid name! Object construction failed.", label);
      MakeZombie();
      return;
    }
  }
  // For a detector "tp" and plane "e" this gives "tp.e" with subnames and "e" without.
  auto planeFullName = [&](const char* plane) {
    return subnames ? TString::Format("%s.%s", name, plane) : TString(plane);
  };
  // a repeated Setup replaces the planes
  delete fEplane;
  delete fdEplane;
  // Reset before the new planes are built: if the E plane fails, fdEplane stays null instead of
  // dangling, which PlanesReady and the destructor rely on.
  fEplane = fdEplane = nullptr;
  TString title = description && *description ? TString(description) : TString();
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

TOxAnalysisObject::EStatus TOxTriggerPlane::Init(const TDatime& date)
{
  if (IsZombie() || !PlanesReady())
    return fInitStatus = kInitError;
  // The prefix has to exist before the database is read, because ReadDatabase builds its section
  // names from it.
  MakePrefix();
  const EStatus status = TOxAnalysisObject::Init(date);
  if (status != kOK)
    return fInitStatus = status;
  // The E plane goes first, and the first status other than kOK is returned at once, leaving a
  // later plane uninitialised.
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

Int_t TOxTriggerPlane::ReadLines(FILE* file, char* buf, const TString& header,
                                 const char* const* formats, Double_t* const* values,
                                 const Int_t* counts, Int_t nlines)
{
  // v is the index in values of the current line's first number. With counts 3, 2, 2 it takes the
  // values 0, 3 and 5; it must advance before line does, as it adds the count of the line just
  // read.
  for (Int_t line = 0, v = 0; line < nlines; v += counts[line], ++line) {
    while (ReadNumberSignStartComment(file, buf, kLineLength)) {
    }
    if (!std::fgets(buf, kLineLength, file)) {
      Error(Here("ReadDatabase"), "Unexpected end of database file %s in section %s",
            OxDB::GetFileName(file), header.Data());
      return kInitError;
    }
    SectionFile::LineScanner scan(buf);
    bool ok = true;
    // Stops at the first number that cannot be read. Numbers already scanned from that line have
    // been written to their targets and are not rolled back.
    for (Int_t k = 0; k < counts[line] && ok; ++k)
      ok = scan.Real(*values[v + k]);
    if (!ok) {
      Error(Here("ReadDatabase"), formats[line], header.Data(),
            SectionFile::WithoutLastChar(buf).Data());
      return kInitError;
    }
  }
  return kOK;
}

Int_t TOxTriggerPlane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file) {
    Warning(Here("ReadDatabase"), "\tTOxTriggerPlane(%s) ReadDatabase file open failed.",
            GetName());
    return kFileError;
  }
  // Chop drops the prefix's last character because the format below supplies its own dot. A prefix
  // "R.tp." thus leads to "[r.tp.geometry]" once lower-cased.
  TString key = GetPrefix();
  key.Chop();
  char buf[kLineLength];
  auto findSection = [&](const char* section, TString& header) {
    header = TString::Format("[%s.%s]", key.Data(), section);
    header.ToLower();
    if (SectionFile::FindSection(file, buf, kLineLength, header))
      return true;
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", header.Data());
    return false;
  };

  Double_t origin[3], xax[3], yax[3];
  TString header;
  // Starts as an error so that a missing section, which skips the block below, is reported as a
  // failure after the file has been closed.
  Int_t status = kInitError;
  if (findSection("geometry", header)) {
    const char* const formats[] = {"Error 4 reading %s (fOrigin): %s",
                                   "Error 4 reading %s (fXax): %s",
                                   "Error 4 reading %s (fZax): %s"};
    Double_t* const values[] = {&origin[0], &origin[1], &origin[2], &xax[0], &xax[1],
                                &xax[2],    &yax[0],    &yax[1],    &yax[2]};
    const Int_t counts[] = {3, 3, 3};
    // each line is set as soon as it is read, so values before a failure stay
    status = ReadLines(file, buf, header, formats, values, counts, 1);
    if (status == kOK)
      fOrigin.SetXYZ(origin[0], origin[1], origin[2]);
    if (status == kOK && (status = ReadLines(file, buf, header, formats + 1, values + 3,
                                             counts + 1, 1)) == kOK)
      fXax.SetXYZ(xax[0], xax[1], xax[2]);
    if (status == kOK && (status = ReadLines(file, buf, header, formats + 2, values + 6,
                                             counts + 2, 1)) == kOK) {
      fYax.SetXYZ(yax[0], yax[1], yax[2]);
      // The z axis is derived, not read, so both other axes must be set first. For x = (1,0,0) and
      // y = (0,1,0) the product is (0,0,1).
      fZax = fXax.Cross(fYax);
    }
  }
  // searched on from the end of the geometry section: it must follow it
  if (status == kOK) {
    // Without this reset the kOK from the geometry section would survive a missing hit_acceptance
    // section.
    status = kInitError;
    if (findSection("hit_acceptance", header)) {
      const char* const formats[] = {"Error 4 reading %s : %s", "Error 4 reading %s : %s",
                                     "Error 4 reading %s : %s"};
      // These point straight at the members, unlike the geometry values, which pass through local
      // arrays. A failure part way leaves the numbers read so far in place and the remaining
      // members at their earlier values.
      Double_t* const values[] = {&fHitAcceptanceDx,    &fHitAcceptanceDy,
                                  &fHitAcceptanceDz,    &fHitAcceptanceMinDt,
                                  &fHitAcceptanceMaxDt, &fTrackAcceptanceDx,
                                  &fTrackAcceptanceDy};
      const Int_t counts[] = {3, 2, 2};
      status = ReadLines(file, buf, header, formats, values, counts, 3);
    }
  }
  // Every path after a successful open ends here, so the file is closed on errors too.
  std::fclose(file);
  return status;
}

Int_t TOxTriggerPlane::DefineVariables(EMode mode)
{
  // A repeated define request succeeds without registering the variables twice.
  if (mode == kDefine && fVarsDefined)
    return 0;
  fVarsDefined = (mode == kDefine);
  TOxAnalysisObject::DefineVariables(mode);
  // The third column names members and accessors as text. Renaming one of them still compiles, so
  // the matching string has to be changed by hand.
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
    {"parthit_whichplane", "1=dE,2=E,3=Both;other=Error", "fPartialHits.TOxTriggerPlaneHit.Status()"},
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

Int_t TOxTriggerPlane::Decode(const TOxEvData& evdata)
{
  if (!IsOK() || !PlanesReady())
    return -1;
  // Option "C" makes TClonesArray call Clear on each element and keep the slots for reuse.
  // Skipping this would let the coarse step append to the previous event's hits.
  fHits->Clear("C");
  fPartialHits->Clear("C");
  fTrackProj->Clear("C");
  // Both planes are decoded before either result is tested, so a failure in E does not keep dE
  // from seeing the event.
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

Int_t TOxTriggerPlane::CoarseProcess(TClonesArray& tracks)
{
  if (!IsOK() || !PlanesReady())
    return -1;
  // The planes process their own hits first, since the matching reads positions and times from
  // them.
  fEplane->CoarseProcess(tracks);
  fdEplane->CoarseProcess(tracks);
  const Int_t state = CoarseMatchingHits();
  assert(state == kOK && "state==kOK");
  return 0;
}

Int_t TOxTriggerPlane::FineProcess(TClonesArray& tracks)
{
  if (!IsOK() || !PlanesReady())
    return -1;
  fEplane->FineProcess(tracks);
  fdEplane->FineProcess(tracks);
  // Uses the pairs left in fHits by CoarseProcess of the same event; without that step every track
  // ends up unmatched.
  const Int_t state = FineMatchingHits(tracks);
  assert(state == kOK && "state==kOK");
  return 0;
}

Int_t TOxTriggerPlane::CoarseMatchingHits()
{
  const Int_t nE = fEplane->GetNHits(), ndE = fdEplane->GetNHits();
  // With no hits at all there is nothing to add, and the pools stay as Decode left them.
  if (nE + ndE == 0) {
    fMatchRatioE = fMatchRatiodE = 1.0;
    return 0;
  }
  // flags kept from event to event: assign reuses their storage
  std::vector<char>& usedE = fUsedE;
  std::vector<char>& useddE = fUseddE;
  usedE.assign(nE, 0);
  useddE.assign(ndE, 0);
  for (Int_t d = 0; d < ndE; ++d) {
    const TOxScintHit* dhit = fdEplane->GetHit(d);
    assert(dhit);
    Int_t partner = -1;
    for (Int_t e = 0; e < nE; ++e) {
      const TOxScintHit* ehit = fEplane->GetHit(e);
      assert(ehit);
      // Signed, dE minus E: times of 12 and 10 give 2, which must lie between the two limits. The
      // limits themselves pass, here and in the position tests.
      const Double_t dt = dhit->GetHitTOF() - ehit->GetHitTOF();
      if (std::fabs(ehit->GetHitXPos() - dhit->GetHitXPos()) <= fHitAcceptanceDx &&
          std::fabs(ehit->GetHitYPos() - dhit->GetHitYPos()) <= fHitAcceptanceDy &&
          std::fabs(ehit->GetHitZPos() - dhit->GetHitZPos()) <= fHitAcceptanceDz &&
          fHitAcceptanceMinDt <= dt && dt <= fHitAcceptanceMaxDt)
        partner = e; // the last passing E hit
    }
    // If E hits 0 and 2 both pass, the partner is 2, and hit 0 becomes a partial hit unless
    // another dE hit takes it.
    if (partner >= 0) {
      new ((*fHits)[Entries(fHits)]) TOxTriggerPlaneHit(fEplane->GetHit(partner), dhit);
      usedE[partner] = useddE[d] = 1;
    }
  }
  // The used flags are complete only after the whole pairing loop, so leftovers are collected
  // here. E leftovers come first in the pool, then those of dE; the null argument marks the plane
  // without a hit.
  for (Int_t e = 0; e < nE; ++e)
    if (!usedE[e])
      new ((*fPartialHits)[Entries(fPartialHits)]) TOxTriggerPlaneHit(fEplane->GetHit(e), nullptr);
  for (Int_t d = 0; d < ndE; ++d)
    if (!useddE[d])
      new ((*fPartialHits)[Entries(fPartialHits)]) TOxTriggerPlaneHit(nullptr, fdEplane->GetHit(d));
  if (nE == 0 || ndE == 0) {
    fMatchRatioE = fMatchRatiodE = 1.0;
  } else {
    // Two dE hits sharing one E hit make two pairs, so this is 2/1 = 2 and the dE ratio is 2/2 =
    // 1. The branch above also keeps a zero count out of the divisions.
    fMatchRatioE = static_cast<double>(Entries(fHits)) / nE;
    fMatchRatiodE = static_cast<double>(Entries(fHits)) / ndE;
  }
  return 0;
}

Int_t TOxTriggerPlane::FineMatchingHits(TClonesArray& tracks)
{
  const Int_t n = tracks.GetLast() + 1;
  Int_t matched = 0;
  // the paired hits' positions once, not once per track (each is a TRef lookup)
  const Int_t nhits = Entries(fHits);
  fPairPoints.resize(nhits);
  for (Int_t k = 0; k < nhits; ++k) {
    const TOxTriggerPlaneHit* hit = GetHit(k);
    assert(hit);
    fPairPoints[k] = {hit->GetHitXPos(), hit->GetHitYPos(), hit->GetSecondaryHitXPos(),
                      hit->GetSecondaryHitYPos()};
  }
  for (Int_t i = 0; i < n; ++i) {
    const auto* track = static_cast<const TOxTrack*>(tracks.UncheckedAt(i));
    Double_t x = kBig, y = kBig, pathl = kBig;
    Double_t dbest = kBig, cbest = kBig;
    Int_t index = -1;
    if (!CalcTrackIntercept(track, pathl, x, y)) {
      // A track that cannot be projected still fills its slot, which keeps index i of the pool
      // equal to the track's index. It also remains in the denominator of the match ratio.
      new ((*fTrackProj)[i]) TOxTrackProj(x, y, pathl, kBig, -1, this);
      Warning(Here("FineMatchingHits"), "\t Track # %d could not be projected to trigger plane",
              i);
      continue;
    }
    for (Int_t k = 0; k < nhits; ++k) {
      const Double_t hx = fPairPoints[k].x, hy = fPairPoints[k].y;
      // Strict comparison, unlike the hit windows: a half-width of 0, the default before the
      // database is read, rejects every hit. The negated form also drops coordinates that are NaN.
      if (!(std::fabs(x - hx) < fTrackAcceptanceDx && std::fabs(y - hy) < fTrackAcceptanceDy))
        continue;
      // Despite its name, d2 is the distance itself and not its square, which is why it is squared
      // again for c.
      const Double_t d2 = std::sqrt((x - hx) * (x - hx) + (y - hy) * (y - hy));
      if (d2 > dbest)
        continue;
      const Double_t sx = fPairPoints[k].sx, sy = fPairPoints[k].sy;
      const Double_t c = std::sqrt(d2 * d2 + (x - sx) * (x - sx) + (y - sy) * (y - sy));
      // Both distances must be no worse than the best so far. Take a track at (0,0) and pair A
      // with dE at (3,0) and E at (4,0): d2 = 3, c = 5. Pair B with dE at (2,0) and E at (6,0) has
      // d2 = 2 but c = 6.32, so after A it is refused. With B first, A fails on d2 and B is kept.
      if (c <= cbest) {
        dbest = d2;
        cbest = c;
        index = k;
      }
    }
    // With no accepted pair, the stored distance is still kBig and the index -1.
    new ((*fTrackProj)[i]) TOxTrackProj(x, y, pathl, dbest, index, this);
    if (index >= 0)
      ++matched;
  }
  // Four tracks of which two are matched give 0.5, and an event without tracks gives 1.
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
  // Counts projection slots, including those of tracks that missed the plane; it is 0 until
  // FineMatchingHits has run for the event.
  return Entries(fTrackProj);
}

TOxTriggerPlaneHit* TOxTriggerPlane::GetHit(Int_t i) const
{
  // UncheckedAt does no range check of its own, so the test before it is what turns a bad index
  // into a null pointer.
  return i >= 0 && i < Entries(fHits) ? static_cast<TOxTriggerPlaneHit*>(fHits->UncheckedAt(i))
                                      : nullptr;
}

TOxTriggerPlaneHit* TOxTriggerPlane::GetPartialHit(Int_t i) const
{
  return i >= 0 && i < Entries(fPartialHits)
           ? static_cast<TOxTriggerPlaneHit*>(fPartialHits->UncheckedAt(i))
           : nullptr;
}
