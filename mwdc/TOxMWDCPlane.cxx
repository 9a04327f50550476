// The wire plane of the group-fit chamber: set-up, geometry, records and
// decoding.  Its database reading is in TOxMWDCPlaneDB.cxx.

#include "TOxMWDCPlane.h"

#include "TOxMWDC.h"
#include "TOxMWDCHit.h"

#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"
#include "TOxVDCTimeToDistConv.h"
#include "TOxVDCWire.h"

#include "TMath.h"

#include <cmath>
#include <cstdio>
#include <iostream>

ClassImp(TOxMWDCPlane);

namespace {
constexpr Double_t kNoTime = -1e35;          // per-wire summary of a wire without hit
constexpr Double_t kNoRefTime = -2e35;       // reference summary of a channel without hit
constexpr Double_t kRefTimePerCount = -0.05; // reference time per count of a reference TDC (ns)
} // namespace

// The numbers given to the arrays are starting capacities; a TClonesArray grows when a higher slot
// is used, so they limit neither wires nor hits.
TOxMWDCPlane::TOxMWDCPlane(const char* name, const char* description, TOxDetectorBase* parent)
  : TOxSubDetector(name, description, parent), fWires("TOxVDCWire", 128), fHits("TOxMWDCHit", 32),
    fRefCh("TOxVDCWire", 4), fRefHits("TOxMWDCHit", 4), fMWDC(parent)
{
}

// The chamber stays null here, so Init copies no origin and Decode applies no drift-time window.
TOxMWDCPlane::TOxMWDCPlane()
  : fWires("TOxVDCWire"), fHits("TOxMWDCHit"), fRefCh("TOxVDCWire"), fRefHits("TOxMWDCHit")
{
}

TOxMWDCPlane::~TOxMWDCPlane()
{
  // The registered variables refer to the arrays released below, so they are withdrawn first.
  RemoveVariables();
  fHits.Clear();
  fRefHits.Clear();
  delete fTTDConv;
  delete[] fRawT;
  delete[] fCorT;
  delete[] fTcounter;
  delete[] fRefT;
}

//---------------------------------------------------------------------------
// Initialisation

TOxAnalysisObject::EStatus TOxMWDCPlane::Init(const TDatime& date)
{
  if (IsZombie())
    return fInitStatus = kInitError;
  const EStatus status = TOxSubDetector::Init(date);
  // The chamber's origin replaces the plane's own only after the base set-up succeeded.
  if (status == kOK && fMWDC)
    fOrigin = fMWDC->GetOrigin();
  return fInitStatus = status;
}

Int_t TOxMWDCPlane::DefineVariables(EMode mode)
{
  // A repeated define succeeds without registering anything twice; a delete passes through and
  // lowers the flag, so that a later define works again.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  static const RVarDef vars[] = {
    {"nhit",        "Number of hits",                            "GetNHits()"},
    {"wire",        "Active wire numbers",                       "fHits.TOxMWDCHit.GetWireNum()"},
    {"rawtime",     "Raw TDC values of wires",                   "fHits.TOxMWDCHit.fRawTime"},
    {"time",        "TDC values of active wires",                "fHits.TOxMWDCHit.fTime"},
    {"dist",        "Drift distances",                           "fHits.TOxMWDCHit.fDist"},
    {"track",       "Track number used in reconstruction",       "fHits.TOxMWDCHit.GetTrackNumber()"},
    {"chi2",        "Chi2 Contribution",                         "fHits.TOxMWDCHit.GetChi2Cont()"},
    {"cchi2",       "Coarse Chi2 Contribution",                  "fHits.TOxMWDCHit.GetCoarseChi2Cont()"},
    {"refchokay",   "All relevant ref channels are okay",        "AreRefChOkay()"},
    {"rawtimeof",   "Raw time of particular wire",               "fRawT"},
    {"cortimeof",   "Corrected time of particular wire",         "fCorT"},
    {"reftimeof",   "Time on particular ref. channel}",          "fRefT"},
    {"NumHitsof",   "Number of hits of particular wire",         "fTcounter"},
    {"myref",       "Reference time of a channel",               "fHits.TOxMWDCHit.fRefTime"},
    {"offset",      "TDC offset used in a calculation",          "fHits.TOxMWDCHit.fOffset"},
    {"showercut",   "Boolean result of cut by shower clusters",  "fHits.TOxMWDCHit.IsValidByShowerDouble()"},
    {"verbyshower", "Boolean result of cut by shower clusters",  "fHits.TOxMWDCHit.VerifiedByShowerDouble()"},
    {"wirepos",     "Wire position in plane coords",             "fHits.TOxMWDCHit.GetPos()"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  return DefineVarsFromList(vars, mode, "");
}

//---------------------------------------------------------------------------
// Geometry

void TOxMWDCPlane::SetWAngleDeg(Double_t a)
{
  // The bands exclude their edges and do not overlap, so the order of the tests is free: 52
  // degrees gives kVchamber, while 70, exactly 10 from 60, gives kOchamber.
  if (std::fabs(a - 90) < 10)
    fPlaneType = kXchamber;
  else if (std::fabs(a - 60) < 10)
    fPlaneType = kVchamber;
  else if (std::fabs(a + 60) < 10)
    fPlaneType = kUchamber;
  else if (std::fabs(a) < 10)
    fPlaneType = kYchamber;
  else
    fPlaneType = kOchamber;
  SetAngleOnly(a * TMath::DegToRad());
}

void TOxMWDCPlane::SetWAngle(Double_t a)
{
  SetWAngleDeg(a * TMath::RadToDeg());
  // Stores the angle again from the radian value, so that no rounding from the trip through
  // degrees remains.
  SetAngleOnly(a);
}

// At a wire angle of exactly 0 the angle's sign counts as positive.
void TOxMWDCPlane::SetAngleOnly(Double_t a)
{
  // XYtoPlaneCoord reads the two factors and not fWAngle, so all three must change together. At
  // +60 degrees the coordinate is 0.866 x - 0.5 y, at -60 degrees 0.866 x + 0.5 y.
  fWAngle = a;
  fSinAngle = std::sin(std::fabs(a));
  fCosSignAngle = std::cos(a) * (a < 0 ? -1.0 : 1.0);
}

void TOxMWDCPlane::SetThetaDegCorr(Double_t deg)
{
  fThetaCorr = deg * TMath::DegToRad();
}

void TOxMWDCPlane::SetPhiDegCorr(Double_t deg)
{
  fPhiCorr = deg * TMath::DegToRad();
}

Double_t TOxMWDCPlane::ConvertDriftTimeToDistance(Double_t time, Double_t tanTheta)
{
  // Without a converter the distance 0 puts a hit's coordinate on its wire.
  if (!fTTDConv) {
    Error(Here("ConvertDriftTimeToDistance"),
          "The plane has no drift converter (not initialised).");
    return 0;
  }
  return fTTDConv->ConvertTimeToDist(time, tanTheta);
}

//---------------------------------------------------------------------------
// Records

TOxMWDCHit* TOxMWDCPlane::GetHit(Int_t i) const
{
  return i >= 0 && i < GetNHits() ? static_cast<TOxMWDCHit*>(fHits.UncheckedAt(i)) : nullptr;
}

TOxVDCWire* TOxMWDCPlane::GetWire(Int_t i) const
{
  // UncheckedAt makes no range test of its own. DecodeModule relies on the null result to drop
  // channels that belong to no wire.
  return i >= 0 && i < GetNWires() ? static_cast<TOxVDCWire*>(fWires.UncheckedAt(i)) : nullptr;
}

TOxVDCWire* TOxMWDCPlane::GetRefCh(Int_t i) const
{
  return i >= 0 && i < GetNRefCh() ? static_cast<TOxVDCWire*>(fRefCh.UncheckedAt(i)) : nullptr;
}

TOxMWDCHit* TOxMWDCPlane::GetRefHit(Int_t i) const
{
  return i >= 0 && i < GetNRefHits() ? static_cast<TOxMWDCHit*>(fRefHits.UncheckedAt(i)) : nullptr;
}

Double_t TOxMWDCPlane::GetRawTimeOf(Int_t wire) const
{
  // The bound is the length of the summary array; an index outside it reads like a wire without a
  // hit.
  return wire >= 0 && wire < fNWires ? fRawT[wire] : kNoTime;
}

Double_t TOxMWDCPlane::GetCorTimeOf(Int_t wire) const
{
  return wire >= 0 && wire < fNWires ? fCorT[wire] : kNoTime;
}

Int_t TOxMWDCPlane::GetNHitsOf(Int_t wire) const
{
  return wire >= 0 && wire < fNWires ? fTcounter[wire] : 0;
}

Double_t TOxMWDCPlane::GetRefTimeOf(Int_t refch) const
{
  return refch >= 0 && refch < fNRefCh ? fRefT[refch] : kNoRefTime;
}

//---------------------------------------------------------------------------
// Per event

void TOxMWDCPlane::Clear(Option_t*)
{
  // Clearing a TClonesArray keeps the memory of its slots, which the placement new of the next
  // event fills again, so hit pointers must not be kept across this call.
  fHits.Clear();
  fRefHits.Clear();
  for (Int_t i = 0; i < fNWires; ++i) {
    fRawT[i] = fCorT[i] = kNoTime;
    fTcounter[i] = 0;
  }
  for (Int_t i = 0; i < fNRefCh; ++i)
    fRefT[i] = kNoRefTime;
  // Starts true for each event, because DecodeModule only ever lowers it.
  fRefOkay = kTRUE;
}

Int_t TOxMWDCPlane::Decode(const TOxEvData& evdata)
{
  // Comes before the trigger test, so that a refused event does not show the hits of the one
  // before.
  Clear();
  if (!evdata.IsPhysicsTrigger())
    return -1;
  // Without a chamber, or with the bit unset, hits are kept whatever their drift time.
  const Bool_t window = fMWDC && fMWDC->TestBit(TOxMWDC::kIgnoreNegDrift);
  // The references must be decoded first, since the data hits subtract their times.
  if (DecodeReferences(evdata) != 0)
    return -1;
  // The first fNRefCh modules of the map are the reference channels, so the data modules start at
  // that index.
  for (UInt_t imod = fNRefCh; imod < fDetMap->GetSize(); ++imod)
    DecodeModule(evdata, imod, window);
  SortHits();
  FillWireSummaries();
  for (Int_t i = 0; i < GetNRefHits(); ++i) {
    const TOxMWDCHit* ref = GetRefHit(i);
    // kNoRefTime lies far below -1e34, so the test finds entries not yet set; a channel without
    // data keeps the marker.
    if (fRefT[i] < -1e34 && ref->IsDataValid())
      fRefT[i] = ref->GetRawTime();
  }
  return 0;
}

// Module i of the map is reference channel i; the last of its hits counts.
Int_t TOxMWDCPlane::DecodeReferences(const TOxEvData& evdata)
{
  Int_t i = 0;
  for (; i < fNRefCh && i < Int_t(fDetMap->GetSize()); ++i) {
    const TOxDetMap::Module* m = fDetMap->GetModule(i);
    const Int_t n = evdata.GetNumHits(m->crate, m->slot, m->lo);
    const Bool_t valid = n > 0;
    const Int_t value = valid ? Int_t(evdata.GetData(m->crate, m->slot, m->lo, n - 1)) : 0;
    TOxVDCWire* ref = GetRefCh(i);
    if (!ref) {
      std::clog << "TOxMWDCPlane::Decode : Ref Channels are not initialized" << std::endl
                << "Skipping event" << std::endl;
      return -1;
    }
    // A silent channel also gets a record, marked not valid, so that the index in fRefHits remains
    // the channel number that a module's refindex looks up.
    new (fRefHits[i]) TOxMWDCHit(this, ref, value, value * kRefTimePerCount, 0, 0, valid);
  }
  // The map ran out before the references did: with 3 modules and fNRefCh 4 the loop stops at 3
  // and the event is refused.
  if (i < fNRefCh) {
    std::clog << "TOxMWDCPlane::Decode : Mismatch between fNRefCh and hits on RefLines" << std::endl
              << i << " " << fNRefCh << std::endl;
    return -1;
  }
  return 0;
}

void TOxMWDCPlane::DecodeModule(const TOxEvData& evdata, UInt_t imod, Bool_t window)
{
  const TOxDetMap::Module* m = fDetMap->GetModule(imod);
  const Int_t nchan = evdata.GetNumChan(m->crate, m->slot);
  for (Int_t k = 0; k < nchan; ++k) {
    const Int_t chan = evdata.GetNextChan(m->crate, m->slot, k);
    if (chan < Int_t(m->lo) || chan > Int_t(m->hi))
      continue;
    // The module's first number counts the reference channels too, so they are subtracted: with lo
    // 16, first 100 and 4 references, channel 20 is wire 100.
    TOxVDCWire* wire = GetWire(chan - Int_t(m->lo) + Int_t(m->first) - fNRefCh);
    if (!wire || wire->GetFlag() != 0)
      continue;
    const Int_t nhits = evdata.GetNumHits(m->crate, m->slot, chan);
    for (Int_t ihit = 0; ihit < nhits; ++ihit) {
      const Int_t value = Int_t(evdata.GetData(m->crate, m->slot, chan, ihit));
      Double_t reftime = 0;
      // A negative refindex means that no reference is subtracted. When the wanted reference has
      // no data, the hit is still made with reference time 0 and fRefOkay records it for the whole
      // event.
      if (m->refindex >= 0) {
        const TOxMWDCHit* ref = GetRefHit(m->refindex);
        if (ref && ref->IsDataValid())
          reftime = ref->GetTime();
        else
          fRefOkay = kFALSE;
      }
      // Counted before the window is applied, so the rejected hits are part of this total; hits on
      // flagged or unmapped wires enter neither count.
      ++fTotalHits;
      // With fTDCRes -0.05, value 3000, wire offset 10 and a reference of 4000 counts (-200 ns),
      // the time is -150 - 10 + 200 = 40 ns.
      const Double_t time = fTDCRes * value - wire->GetTOffset() - reftime;
      if (window && (time < fMinTime || time > fMaxTime)) {
        ++fRejectedHits;
        continue;
      }
      // The index is one past the last hit, so accepted hits lie without gaps, as SortHits needs.
      new (fHits[GetNHits()])
        TOxMWDCHit(this, wire, value, time, wire->GetTOffset(), reftime, kTRUE);
    }
  }
}

// Hits arrive module by module in read-out order, mostly sorted already;
// the array has no gaps (hits are appended), so it only needs sorting.
void TOxMWDCPlane::SortHits()
{
  for (Int_t i = 1; i < GetNHits(); ++i)
    if (GetHit(i)->Compare(GetHit(i - 1)) < 0) {
      fHits.Sort();
      return;
    }
}

// The hits are sorted, so the first hit of a wire is its earliest.
void TOxMWDCPlane::FillWireSummaries()
{
  for (Int_t i = 0; i < GetNHits(); ++i) {
    const TOxMWDCHit* hit = GetHit(i);
    const Int_t w = hit->GetWireNum();
    // Relies on the counters zeroed by Clear: the count reaches 1 at the wire's first hit, and
    // later hits only raise it.
    if (++fTcounter[w] == 1) {
      fRawT[w] = hit->GetRawTime();
      fCorT[w] = hit->GetTime();
    }
  }
}

void TOxMWDCPlane::LoadMCHitAt(Double_t x, Double_t y, Double_t xp, Double_t yp)
{
  Clear();
  // The wire positions are compared with the track's coordinate after the plane's position
  // correction is taken off.
  const Double_t u = XYtoPlaneCoord(x, y) - GetXYCorr();
  const Double_t s = XYtoPlaneCoord(xp, yp);
  const Double_t cosine = std::cos(std::atan(s));
  for (Int_t i = 0; i < GetNWires(); ++i) {
    TOxVDCWire* wire = GetWire(i);
    const Double_t d = std::fabs(wire->GetPos() - u);
    // At most the cell around the track fires: with spacing 0.01 m, wires at 0 and 0.01 and u =
    // 0.003, only wire 0 gets a hit. At slope 0 and 5e-5 m/ns its time is 60 ns. A track exactly
    // halfway between two wires gives none.
    if (d < fWSpac / 2)
      new (fHits[GetNHits()]) TOxMWDCHit(this, wire, 0, cosine * d / fDriftVel, 0, 0, kTRUE);
  }
}

void TOxMWDCPlane::PrintDriftCuts() const
{
  // Rejected hits are printed before the total; both add up over all events, as Clear leaves them
  // alone.
  std::printf("%s\t%8d%8d\t%3.1f\t%3.1f\t\n", GetName(), fRejectedHits, fTotalHits, fMinTime,
              fMaxTime);
  std::fflush(stdout);
}
