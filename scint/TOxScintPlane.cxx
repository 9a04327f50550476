/*
 * Turns an event's raw TDC and ADC values from a plane of bars into bar hits. Decode clears the
 * event and reads the reference channels first, because the offsets of the other TDC hits come
 * from them; it then fills one pool per side and kind, and the per-bar arrays. CoarseProcess sorts
 * those four pools, indexes the first hit of a bar in each, and pairs left with right times in
 * BuildCompleteBars. BuildAllBars is another pairing over the same sorted pools and index, which
 * also fills per-bar results and partial hits. Pools are reused between events, so record pointers
 * should not be kept across ClearEvent.
 */
#include "TOxScintPlane.h"

#include "TOxAdcHit.h"
#include "TOxEvData.h"
#include "TOxOutput.h"
#include "TOxPartialHit.h"
#include "TOxScintBar.h"
#include "TOxScintHit.h"
#include "TOxScintPMT.h"
#include "TOxTdcHit.h"
#include "TOxVarList.h"

#include "TClonesArray.h"
#include "TMath.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numeric>

ClassImp(TOxScintPlane);

namespace {
constexpr Double_t kCleared = -1e35;       // per-bar value not set this event
constexpr Double_t kPredCleared = -5e34;   // Y_pred's cleared value
constexpr Int_t kRefErrorMinEvents = 2000; // error rate judged only after this many events

/// The idx-th record of a pool, null when out of range (either side) or absent.
template <typename T>
T* At(const TClonesArray* pool, Int_t idx)
{
  if (!pool || idx < 0 || idx > pool->GetLast())
    return nullptr;
  return static_cast<T*>(pool->UncheckedAt(idx));
}

// Counts slots up to the last one in use, which is the number of records as long as the pool is
// filled without gaps. A null pool counts as empty.
Int_t Entries(const TClonesArray* pool)
{
  return pool ? pool->GetLast() + 1 : 0;
}

/// The record at the bar's first-hit index when it is a hit of that bar.
template <typename Record>
const Record* FirstBarHit(const TClonesArray& pool, Int_t count, Int_t first, Int_t bar)
{
  // The caller supplies the count so that a lookup inside a loop needs no GetLast; first is -1 for
  // a bar without a hit.
  if (first < 0 || first >= count)
    return nullptr;
  const auto* hit = static_cast<const Record*>(pool.UncheckedAt(first));
  return hit && hit->GetBarNum() == bar ? hit : nullptr;
}

/// Sorts the records of a pool with their Compare, records that compare
/// equal keeping their order.  The records change places by value, so the
/// same slots stay in use and the pool keeps its count: ROOT's own Sort
/// walks every slot of the pool and forgets the count, which the next
/// GetLast then finds again by scanning back from the last slot.
template <typename Record>
void SortRecords(TClonesArray& pool, std::vector<Int_t>& order)
{
  const Int_t n = Entries(&pool);
  auto at = [&pool](Int_t i) { return static_cast<Record*>(pool.UncheckedAt(i)); };
  // the usual case: channels are read in bar order, hits in time order
  Int_t i = 1;
  // Stops at the first neighbours that are out of order. With no record or just one the loop does
  // not run and the function returns with order untouched.
  while (i < n && at(i - 1)->Compare(at(i)) <= 0)
    ++i;
  if (i >= n)
    return;
  // order is scratch space owned by the caller, so its memory is reused from one sort to the next.
  order.resize(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&at](Int_t a, Int_t b) {
    const Int_t c = at(a)->Compare(at(b));
    // std::sort does not keep equal elements in place, so the original index breaks the tie.
    return c < 0 || (c == 0 && a < b);
  });
  // order[j] is the record that belongs at slot j: follow each cycle of the
  // permutation with one record in hand
  for (Int_t start = 0; start < n; ++start) {
    if (order[start] == start)
      continue;
    // With order {2, 0, 1}, record 0 is held, slot 0 takes record 2, slot 2 takes record 1, and
    // slot 1 finally takes the held record. The copy is needed because the first assignment
    // overwrites the slot where the cycle starts.
    const Record held(*at(start));
    Int_t j = start;
    while (order[j] != start) {
      const Int_t from = order[j];
      *at(j) = *at(from);
      // Marking the slot as settled makes the outer loop skip it later; otherwise the same cycle
      // would be turned again.
      order[j] = j;
      j = from;
    }
    *at(j) = held;
    order[j] = j;
  }
}
} // namespace

TOxScintPlane::TOxScintPlane(const char* name, const char* description, TOxDetectorBase* parent)
  : TOxSubDetector(name, description, parent), fXax(0, 0, 0)
{
  SetDebug(0);
  // Only the pools are made here. The per-bar arrays come from AllocateBarArrays, which is why the
  // event methods test their pointers before using them.
  CreatePools();
}

TOxScintPlane::TOxScintPlane() : TOxSubDetector("plane", "scintplane", nullptr), fXax(0, 0, 0)
{
  // the dictionary's constructor: the pools exist so that every call is safe
  CreatePools();
}

TOxScintPlane::~TOxScintPlane()
{
  // The defined variables name the pools and arrays, so they are withdrawn before that storage is
  // freed.
  if (fVarsDefined)
    RemoveVariables();
  DeleteArrays();
}

// The numbers are starting capacities, not limits: a TClonesArray grows when a slot beyond its end
// is requested with the index operator. The class name fixes the record type, so it must match the
// type built in the pool and the casts that read it.
void TOxScintPlane::CreatePools()
{
  fBars = new TClonesArray("TOxScintBar", 25);
  fRefCh = new TClonesArray("TOxScintPMT", 5);
  fHits = new TClonesArray("TOxScintHit", 200);
  fLaHits = new TClonesArray("TOxAdcHit", 200);
  fRaHits = new TClonesArray("TOxAdcHit", 200);
  fLtHits = new TClonesArray("TOxTdcHit", 200);
  fRtHits = new TClonesArray("TOxTdcHit", 200);
  fPartHits = new TClonesArray("TOxPartialHit", 200);
  fRefHits = new TClonesArray("TOxTdcHit", 5);
}

// The elements start uninitialised and get their first values from ClearEvent, which writes fNBars
// of them, so n must not be smaller than fNBars. Earlier arrays must already be released, since
// the pointers are simply overwritten.
void TOxScintPlane::AllocateBarArrays(Int_t n)
{
  for (Int_t** a :
       {&fLtIndex, &fRtIndex, &fLaIndex, &fRaIndex, &fLTcounter, &fRTcounter, &hitcounter})
    *a = new Int_t[n];
  for (Double_t** a : {&fLE, &fRE, &fLT, &fRT, &fLrawA, &fRrawA, &fLpedcA, &fRpedcA, &Energy,
                       &TDIFF, &T_tot, &TOF, &Yt_pos, &Ya_pos, &Y_pred, &Y_dev, &fAngle})
    *a = new Double_t[n];
}

// Frees the pools and the per-bar arrays and nulls the pointers, so a repeated call does nothing.
// The array lists mirror those in AllocateBarArrays; an array added there has to be added here as
// well.
void TOxScintPlane::DeleteArrays()
{
  for (TClonesArray** pool :
       {&fBars, &fHits, &fRefHits, &fLaHits, &fRaHits, &fLtHits, &fRtHits, &fPartHits, &fRefCh}) {
    // Delete runs the records' destructors, whereas Clear would only empty the pool for reuse.
    if (*pool)
      (*pool)->Delete();
    delete *pool;
    *pool = nullptr;
  }
  for (Int_t** a :
       {&fLtIndex, &fRtIndex, &fLaIndex, &fRaIndex, &fLTcounter, &fRTcounter, &hitcounter}) {
    delete[] *a;
    *a = nullptr;
  }
  for (Double_t** a : {&fLE, &fRE, &fLT, &fRT, &fLrawA, &fRrawA, &fLpedcA, &fRpedcA, &Energy,
                       &TDIFF, &T_tot, &TOF, &Yt_pos, &Ya_pos, &Y_pred, &Y_dev, &fAngle}) {
    delete[] *a;
    *a = nullptr;
  }
}

TOxAnalysisObject::EStatus TOxScintPlane::Init(const TDatime& run_time)
{
  // A zombie plane is refused before the base class initialisation is run.
  if (IsZombie())
    return fInitStatus = kInitError;
  const EStatus status = TOxAnalysisObject::Init(run_time);
  if (status != kOK)
    return fInitStatus = status;
  return fInitStatus;
}

// Checks that an output and its tree exist and remembers the success; it books nothing itself.
// After a success, later calls return 0 without looking at their argument. A null output gives -2
// and a missing tree -3.
Int_t TOxScintPlane::InitOutput(TOxOutput* output)
{
  if (fOutputReady)
    return 0;
  if (!output) {
    Error("InitOutput", "Cannot get TOxOutput object. Output initialization FAILED!");
    return -2;
  }
  if (!output->GetOutputTree()) {
    Error("InitOutput", "Cannot get Tree! Output initialization FAILED!");
    return -3;
  }
  fOutputReady = kTRUE;
  return 0;
}

// Publishes the plane's data under the names in the first column. The third column names members
// and getters as text that the compiler does not check, so renaming one of them means changing its
// string too. The row of nulls ends the table.
Int_t TOxScintPlane::DefineVariables(EMode mode)
{
  // Defining twice is a no-op; any other mode goes on to DefineVarsFromList and resets the flag.
  if (mode == kDefine && fVarsDefined)
    return 0;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  const RVarDef vars[] = {
    {"refchokay",  "All relevant ref channels are okay", "AreRefChOkay()"},
    {"nrefhit",    "Number of ref hits",                 "GetNRefHits()"},
    {"ref_bar",    "bars in fRefHits",                   "fRefHits.TOxTdcHit.GetBarNum()"},
    {"ref_tdc",    "raw time in fRefHits",               "fRefHits.TOxTdcHit.GetRawTime()"},
    {"ref_time",   "time in fRefHits",                   "fRefHits.TOxTdcHit.GetTime()"},
    {"nlthit",     "Number of lt hits",                  "GetNLtHits()"},
    {"lthit_bar",  "bars in fLtHits",                    "fLtHits.TOxTdcHit.GetBarNum()"},
    {"lthit_tdc",  "raw time in fLtHits",                "fLtHits.TOxTdcHit.GetRawTime()"},
    {"lthit_time", "time in fLtHits",                    "fLtHits.TOxTdcHit.GetTime()"},
    {"lthit_side", "side in fLtHits",                    "fLtHits.TOxTdcHit.GetSide()"},
    {"nrthit",     "Number of rt hits",                  "GetNRtHits()"},
    {"rthit_bar",  "bars in fRtHits",                    "fRtHits.TOxTdcHit.GetBarNum()"},
    {"rthit_tdc",  "raw time in fRtHits",                "fRtHits.TOxTdcHit.GetRawTime()"},
    {"rthit_time", "time in fRtHits",                    "fRtHits.TOxTdcHit.GetTime()"},
    {"rthit_side", "side in fRtHits",                    "fRtHits.TOxTdcHit.GetSide()"},
    {"nlahit",     "Number of la hits",                  "GetNLaHits()"},
    {"lahit_bar",  "bars in fLaHits",                    "fLaHits.TOxAdcHit.GetBarNum()"},
    {"lahit_adc",  "raw amplitude in fLaHits",           "fLaHits.TOxAdcHit.GetRawAmpl()"},
    {"lahit_ap",   "pedistal corrected ampl in fLaHits", "fLaHits.TOxAdcHit.GetAmplPedCor()"},
    {"lahit_ac",   "Amplitude in fLaHits",               "fLaHits.TOxAdcHit.GetAmpl()"},
    {"lahit_side", "side of bar in fLaHits",             "fLaHits.TOxAdcHit.GetSide()"},
    {"nrahit",     "Number of Rahits",                   "GetNRaHits()"},
    {"rahit_bar",  "bars in fRaHits",                    "fRaHits.TOxAdcHit.GetBarNum()"},
    {"rahit_adc",  "raw amplitude in fRaHits",           "fRaHits.TOxAdcHit.GetRawAmpl()"},
    {"rahit_ap",   "pedistal corrected ampl in fRaHits", "fRaHits.TOxAdcHit.GetAmplPedCor()"},
    {"rahit_ac",   "Amplitude in fRaHits",               "fRaHits.TOxAdcHit.GetAmpl()"},
    {"rahit_side", "side of bar in fRaHits",             "fRaHits.TOxAdcHit.GetSide()"},
    {"nhit",       "Number of hits",                     "GetNHits()"},
    {"hit_bar",    "bars in fHits",                      "fHits.TOxScintHit.GetBarNum()"},
    {"hit_xpos",   "X position in fHits",                "fHits.TOxScintHit.GetHitXPos()"},
    {"hit_ypos",   "Y position in fHits",                "fHits.TOxScintHit.GetHitYPos()"},
    {"hit_tof",    "TOF in fHits = .5*(Lt + Rt)",        "fHits.TOxScintHit.GetHitTOF()"},
    {"hit_Edep",   "Edep in fHits",                      "fHits.TOxScintHit.GetHitEdep()"},
    {"hit_tdiff",  "Time diff in fHits=.5*(Rt - Lt)",    "fHits.TOxScintHit.GetHitTdiff()"},
    {"LE",         "Left calibrated adc",                "fLE"},
    {"RE",         "Right calibrated adc",               "fRE"},
    {"LA",         "Left raw adc",                       "fLrawA"},
    {"RA",         "Right raw adc",                      "fRrawA"},
    {"LApedc",     "Left pedestal corrected adc",        "fLpedcA"},
    {"RApedc",     "Right pedestal corrected adc",       "fRpedcA"},
    {"LT",         "Left tdc value",                     "fLT"},
    {"RT",         "Right tdc value",                    "fRT"},
    {"LTcounter",  "Number of Hits on left tdc",         "fLTcounter"},
    {"RTcounter",  "Number of Hits on right tdc",        "fRTcounter"},
    {"hitcounter", "Number of Hits",                     "hitcounter"},
    {"Energy",     "Energy in bar",                      "Energy"},
    {"Timediff",   "Time difference in bar",             "TDIFF"},
    {"tof",        "Time of flight",                     "TOF"},
    {"Total_Time", "Total Time",                         "T_tot"},
    {"Yt_pos",     "Yt_pos",                             "Yt_pos"},
    {"Ya_pos",     "Ya_pos",                             "Ya_pos"},
    {"Y_pred",     "Y position prediction",              "Y_pred"},
    {"Y_dev",      "Deviation in Y actual and prediction", "Y_dev"},
    {"angle",      "angle (degrees) of bar hit from the origin", "fAngle"},
    {nullptr, nullptr, nullptr}};
  // clang-format on
  return DefineVarsFromList(vars, mode, "");
}

// Brings pools, per-bar arrays and flags back to the state of an event without hits. Decode calls
// it before anything else, so an event it gives up on early shows no bar hits of the previous one.
void TOxScintPlane::ClearEvent()
{
  // The per-bar arrays are allocated together, so testing one pointer stands for them all; the
  // pools are cleared in either case.
  if (fLE) {
    for (Double_t* a : {fLE, fRE, fLrawA, fRrawA, fLpedcA, fRpedcA, fLT, fRT, Energy, TDIFF, TOF,
                        T_tot, Yt_pos, Ya_pos, Y_dev, fAngle})
      std::fill(a, a + fNBars, kCleared);
    std::fill(Y_pred, Y_pred + fNBars, kPredCleared);
    for (Int_t* a : {fLTcounter, fRTcounter, hitcounter})
      std::fill(a, a + fNBars, 0);
    // -1 means the bar has no hit in that pool. IndexHits writes only bars that do have one, so an
    // index left over from the last event would otherwise survive.
    for (Int_t* a : {fLtIndex, fRtIndex, fLaIndex, fRaIndex})
      std::fill(a, a + fNBars, -1);
  }
  fLTNhit = fRTNhit = fLANhit = fRANhit = 0;
  // Option "C" also calls Clear on the records themselves, while the plain Clear used for the
  // partial hits just empties the pool and leaves the slots to be constructed anew.
  for (TClonesArray* pool : {fLaHits, fRaHits, fLtHits, fRtHits, fHits})
    pool->Clear("C");
  fPartHits->Clear("");
  fRefHits->Clear("C");
  // Assumed good until ReferenceOffset misses a reference that a hit needs.
  fRefOkay = kTRUE;
}

// Returns the number of bar TDC and ADC hits stored, 0 also when a reference channel is empty, and
// -1 for a trigger that is not a physics trigger, a missing reference calibration record or a
// detector map with too few modules.
Int_t TOxScintPlane::Decode(const TOxEvData& evdata)
{
  ClearEvent();
  // Counted before the trigger test, so the reference error rate below is taken over every event
  // passed to Decode.
  ++fEventCount;
  if (!evdata.IsPhysicsTrigger())
    return -1;

  const Int_t nmodules = static_cast<Int_t>(fDetMap->GetSize());
  Int_t nread = 0;
  // The first fNRefMapped modules of the detector map are the reference channels, one channel
  // each, read at the module's low channel.
  for (Int_t i = 0; i < nmodules && i < fNRefMapped; ++i, ++nread) {
    const TOxDetMap::Module* module = fDetMap->GetModule(i);
    const Int_t nh = evdata.GetNumHits(module->crate, module->slot, module->lo);
    if (nh != 1)
      ++fErrorReferenceChCount;
    // 30 errors in 2500 events give a rate of 0.012, which is compared with the threshold. Up to
    // and including event 2000 the flag stays false whatever the rate, so a few early errors cause
    // no flood of warnings.
    fTooManyErrRefCh = static_cast<Double_t>(fErrorReferenceChCount) / fEventCount >
                         fErrorReferenceChRateWarningThreshold &&
                       fEventCount > kRefErrorMinEvents;
    if (nh != 1 && fTooManyErrRefCh)
      Warning(Here("Decode()"),
              "Till Event %d, There are too many events with errorreference channel(%f%%).The "
              "last error states as following:",
              fEventCount, 100.0 * fErrorReferenceChCount / fEventCount);
    // Without this reference the event is dropped before any bar channel is read. The warning is
    // optional, the return is not.
    if (nh == 0) {
      if (fTooManyErrRefCh) {
        const TString text = TString::Format(
          "\tEvent Number %d; NO Hits for Reference Channel, ignore this event%d of detector%s\n",
          evdata.GetEvNum(), i, GetPrefix());
        Warning(Here("Decode()"), "%s", text.Data());
      }
      return 0;
    }
    if (nh >= 2 && fTooManyErrRefCh) {
      const TString text = TString::Format(
        "\tEvent Number %d; Multiple Hits for Reference Channel %d of detector%sUsing first one\n",
        evdata.GetEvNum(), i, GetPrefix());
      Warning(Here("Decode()"), "%s", text.Data());
    }
    TOxScintPMT* ref = GetRefCh(i);
    if (!ref) {
      std::clog << "TOxScintPLane::Decode : Ref Channels are not initialized" << std::endl
                << "Skipping event" << std::endl;
      return -1;
    }
    // The record goes into slot i because ReferenceOffset finds it there through a module's
    // refindex. Only the first hit is used, with an offset of 0, as a reference has no reference
    // of its own.
    new ((*fRefHits)[i])
      TOxTdcHit(ref, evdata.GetData(module->crate, module->slot, module->lo, 0), 0);
  }
  // Reached with a shortfall when the map holds fewer modules than there are mapped references: 2
  // modules for 3 references leave nread at 2.
  if (nread != fNRefMapped) {
    std::clog << "TOxScintPlane::Decode : Mismatch between fNRefCh and hits on RefLines"
              << std::endl
              << nread << " " << fNRefMapped << std::endl;
    return -1;
  }

  // the pools' sizes kept here: each GetLast of a pool costs a call into ROOT
  DecodeCounts counts;
  counts.bars = Entries(fBars);
  counts.refHits = Entries(fRefHits);
  for (Int_t i = fNRefMapped; i < nmodules; ++i) {
    const TOxDetMap::Module* module = fDetMap->GetModule(i);
    const Bool_t adc = module->IsADC(), tdc = module->IsTDC();
    if (!adc && !tdc)
      Warning(Here("Decode()"), "\tUnkown Module %d @ crate=%d, slot=%d", i, module->crate,
              module->slot);
    for (UInt_t chan = module->lo; chan <= module->hi; ++chan) {
      const Int_t nh = evdata.GetNumHits(module->crate, module->slot, chan);
      if (nh <= 0)
        continue;
      // Logical number of the channel with the references taken off: channel 5 of a module with lo
      // 0 and first 20, after 4 references, gives 21.
      const Int_t index = static_cast<Int_t>(chan + module->first - module->lo) - fNRefMapped;
      // a module of neither kind is taken by its place in the logical numbering
      const Bool_t isAdc = adc || (!tdc && index >= 2 * fNBarsMapped);
      DecodeChannel(evdata, *module, isAdc, chan, nh, counts);
    }
  }
  // Runs on the pools in the order they were read, before CoarseProcess sorts them.
  FillBarArrays();
  return counts.lt + counts.rt + counts.la + counts.ra;
}

// Finds the bar and end that a channel belongs to and stores all its hits in the matching pool. A
// channel that maps to no bar is reported and skipped, and decoding goes on with the next one.
void TOxScintPlane::DecodeChannel(const TOxEvData& evdata, const TOxDetMap::Module& module,
                                  Bool_t isAdc, UInt_t chan, Int_t nhits, DecodeCounts& counts)
{
  const Int_t nb = fNBarsMapped;
  const Int_t index = static_cast<Int_t>(chan + module.first - module.lo) - fNRefMapped;
  // logical numbers run left TDC, right TDC, left ADC, right ADC, nb channels each
  if (nb <= 0 || index < 0 || index >= 4 * nb) {
    Warning(Here("Decode()"), "\tcan not get bar #%d", index);
    return;
  }
  // Even blocks are left, odd ones right. With nb 10, index 21 lies in block 2, so it is left and
  // bar 1; index 13 lies in block 1, so it is right and bar 3.
  const Bool_t left = (index / nb) % 2 == 0;
  const Int_t b = index % nb;
  auto* bar = b < counts.bars ? static_cast<TOxScintBar*>(fBars->UncheckedAt(b)) : nullptr;
  if (!bar) {
    Warning(Here("Decode()"), "\tcan not get bar #%d", b);
    return;
  }
  TOxScintPMT* pmt = left ? bar->GetLPMT() : bar->GetRPMT();
  for (Int_t k = 0; k < nhits; ++k) {
    const UInt_t value = evdata.GetData(module.crate, module.slot, chan, k);
    if (isAdc) {
      TClonesArray* pool = left ? fLaHits : fRaHits;
      Int_t& n = left ? counts.la : counts.ra;
      // Constructs the record in the pool's next slot. The counter belongs to the caller, so slots
      // continue without gaps from channel to channel, as Entries and the sort require.
      new ((*pool)[n++]) TOxAdcHit(pmt, static_cast<Int_t>(value));
    } else {
      TClonesArray* pool = left ? fLtHits : fRtHits;
      Int_t& n = left ? counts.lt : counts.rt;
      const Double_t offset = ReferenceOffset(module, pmt, value, counts.refHits);
      new ((*pool)[n++]) TOxTdcHit(pmt, static_cast<Int_t>(value), offset);
    }
  }
}

// Gives the offset for one TDC hit: the time of the module's reference, moved by one counter cycle
// when the two were counted in different cycles. A negative refindex means the module has no
// reference and the offset is 0.
Double_t TOxScintPlane::ReferenceOffset(const TOxDetMap::Module& module, const TOxScintPMT* pmt,
                                        UInt_t raw, Int_t nrefHits)
{
  if (module.refindex < 0)
    return 0;
  const auto* ref = module.refindex < nrefHits
                      ? static_cast<const TOxTdcHit*>(fRefHits->UncheckedAt(module.refindex))
                      : nullptr;
  // The hit is still stored, with offset 0, and the flag tells later readers that the event's
  // times are not all referenced.
  if (!ref || ref->GetRawTime() < 0) {
    fRefOkay = kFALSE;
    return 0;
  }
  // the TDC counter wraps after W counts: a hit more than half a range away
  // from its reference was counted in the neighbouring cycle
  const Double_t d = static_cast<Double_t>(raw) - ref->GetRawTime();
  // With W 65536, raw 100 and a reference at 65000, d is -64900, below -32768, so the offset drops
  // by the time of 65536 counts. With W 0 the three returns give the same value, so no wrap needs
  // no case of its own.
  const Double_t W = pmt->GetRawWrapAround(), R = pmt->GetTDCRes();
  if (d < -W / 2)
    return ref->GetTime() - R * W;
  if (d > W / 2)
    return ref->GetTime() + R * W;
  return ref->GetTime();
}

// Copies the hits into arrays indexed by bar. For an amplitude the last hit read for a bar wins;
// for a time the first one read is kept while the counter goes on counting.
void TOxScintPlane::FillBarArrays()
{
  if (!fLE)
    return;
  auto inRange = [this](Int_t b) { return b >= 0 && b < fNBars; };
  for (TClonesArray* pool : {fLaHits, fRaHits}) {
    const bool left = pool == fLaHits;
    for (Int_t i = 0, n = Entries(pool); i < n; ++i) {
      const auto* hit = static_cast<const TOxAdcHit*>(pool->UncheckedAt(i));
      const Int_t b = hit->GetBarNum();
      // The arrays hold fNBars elements, so a hit with a bar number outside them is left out here
      // but stays in its pool.
      if (!inRange(b))
        continue;
      (left ? fLrawA : fRrawA)[b] = hit->GetRawAmpl();
      (left ? fLpedcA : fRpedcA)[b] = hit->GetAmplPedCor();
      (left ? fLE : fRE)[b] = hit->GetAmpl();
    }
  }
  for (TClonesArray* pool : {fLtHits, fRtHits}) {
    const bool left = pool == fLtHits;
    for (Int_t i = 0, n = Entries(pool); i < n; ++i) {
      const auto* hit = static_cast<const TOxTdcHit*>(pool->UncheckedAt(i));
      const Int_t b = hit->GetBarNum();
      if (!inRange(b))
        continue;
      Int_t& counter = (left ? fLTcounter : fRTcounter)[b];
      if (++counter == 1)
        (left ? fLT : fRT)[b] = hit->GetTime();
    }
  }
}

// Needs a pool already sorted by bar, since readers step on from the indexed slot to reach the
// bar's other hits.
void TOxScintPlane::IndexHits(TClonesArray* pool, Int_t* index)
{
  if (!index)
    return;
  for (Int_t i = Entries(pool) - 1; i >= 0; --i) {
    // walking backwards leaves each bar's first hit in the index
    const TObject* obj = pool->UncheckedAt(i);
    // The pool's identity decides the record type, so only the four bar pools may be passed in.
    const Int_t b = pool == fLaHits || pool == fRaHits
                      ? static_cast<const TOxAdcHit*>(obj)->GetBarNum()
                      : static_cast<const TOxTdcHit*>(obj)->GetBarNum();
    if (b >= 0 && b < fNBars)
      index[b] = i;
  }
}

// The order matters: sorting moves records, so the index is built afterwards, and the pairing
// reads both. Run it once per Decode, because the pairing appends to fHits. Returns the number of
// complete hits made.
Int_t TOxScintPlane::CoarseProcess(TClonesArray& tracks)
{
  SortRecords<TOxTdcHit>(*fLtHits, fSortOrder);
  SortRecords<TOxTdcHit>(*fRtHits, fSortOrder);
  SortRecords<TOxAdcHit>(*fLaHits, fSortOrder);
  SortRecords<TOxAdcHit>(*fRaHits, fSortOrder);
  IndexHits(fLtHits, fLtIndex);
  IndexHits(fRtHits, fRtIndex);
  IndexHits(fLaHits, fLaIndex);
  IndexHits(fRaHits, fRaIndex);
  return BuildCompleteBars(tracks);
}

Int_t TOxScintPlane::FineProcess(TClonesArray&)
{
  return 0;
}

// Removes the dependence of a time on pulse height. With parameter 2, exponent -0.5 and amplitude
// 100, 0.2 is subtracted and 0.00002 added back, so the time drops by 0.19998.
Double_t TOxScintPlane::TimeWalkCorrection(TOxScintPMT* pmt, Double_t ADC, Double_t time)
{
  // A zero or negative amplitude has no usable power for a fractional negative exponent, so the
  // time is returned as it came.
  if (ADC <= 0 || !pmt || pmt->GetTimeWalk() == 0)
    return time; // without a walk parameter the correction is exactly zero
  // zero correction at an amplitude of 1e10
  const Double_t p = pmt->GetTimeWalk(), e = pmt->GetTimeWExp();
  return time - p * std::pow(ADC, e) + p * std::pow(1e10, e);
}

// Returns the n-th hit, from 0, of a bar on one side, or null past its last one; 'L' and 'l' mean
// left, anything else right. It works only after CoarseProcess has sorted and indexed the pools.
TOxTdcHit* TOxScintPlane::GetBarHitT(char side, const TOxScintBar* ptr, int n)
{
  if (!ptr)
    return nullptr;
  const bool left = side == 'L' || side == 'l';
  const Int_t* index = left ? fLtIndex : fRtIndex;
  TClonesArray* pool = left ? fLtHits : fRtHits;
  const Int_t b = ptr->GetBarNum();
  if (!index || b < 0 || b >= fNBars || index[b] < 0 || n < 0)
    return nullptr;
  // the bar's hits follow one another in the sorted pool
  auto* hit = At<TOxTdcHit>(pool, index[b] + n);
  // Ends the bar's run: with hits in slots 4 and 5, n 2 reaches slot 6, which belongs to another
  // bar or is empty, and gives null. Loops over n rely on this to stop.
  return hit && hit->GetBarNum() == b ? hit : nullptr;
}

TOxAdcHit* TOxScintPlane::GetBarHitA(char side, const TOxScintBar* ptr, int n)
{
  if (!ptr)
    return nullptr;
  const bool left = side == 'L' || side == 'l';
  const Int_t* index = left ? fLaIndex : fRaIndex;
  TClonesArray* pool = left ? fLaHits : fRaHits;
  const Int_t b = ptr->GetBarNum();
  if (!index || b < 0 || b >= fNBars || index[b] < 0 || n < 0)
    return nullptr;
  // same walk as for the TDC hits: the bar's hits are contiguous after sorting
  auto* hit = At<TOxAdcHit>(pool, index[b] + n);
  // The bar number is checked again because the next slot may already belong to another bar.
  return hit && hit->GetBarNum() == b ? hit : nullptr;
}

// A hit without a photomultiplier counts as outside. The limits are integers but are compared with
// the calibrated time, not with the raw count.
Bool_t TOxScintPlane::InTimeWindow(const TOxTdcHit* hit, const TOxScintPMT* pmt) const
{
  return pmt && hit->GetTime() >= pmt->GetRawLowLim() && hit->GetTime() <= pmt->GetRawUpLim();
}

// Pairs every in-window left hit with every in-window right hit of the same bar, so 2 left and 3
// right hits can give 6 bar hits. Bars lacking a right time or either amplitude give none.
Int_t TOxScintPlane::BuildCompleteBars(TClonesArray&)
{
  // Each hit's references are followed once: the right hits' photomultipliers
  // (null for a hit outside its window) before the pairs are formed.
  const Int_t nright = Entries(fRtHits);
  // Resolving a reference costs a lookup, and a right hit is visited once per left hit of its bar,
  // so the result is kept by slot. The sorted pool must not change before the loops end.
  fRightPMTs.resize(nright);
  for (Int_t k = 0; k < nright; ++k) {
    const auto* rt = static_cast<const TOxTdcHit*>(fRtHits->UncheckedAt(k));
    TOxScintPMT* pmt = rt->GetPMT();
    fRightPMTs[k] = InTimeWindow(rt, pmt) ? pmt : nullptr;
  }
  const Int_t nleftAdc = Entries(fLaHits), nrightAdc = Entries(fRaHits);
  // New hits go behind those already in the pool, and made counts only the new ones.
  const Int_t nbefore = Entries(fHits);
  Int_t made = 0;
  for (Int_t i = 0, n = Entries(fLtHits); i < n; ++i) {
    auto* lt = static_cast<TOxTdcHit*>(fLtHits->UncheckedAt(i));
    TOxScintPMT* lpmt = lt->GetPMT();
    TOxScintBar* bar = lpmt ? lpmt->GetScintBar() : nullptr;
    if (!bar || !InTimeWindow(lt, lpmt))
      continue;
    const Int_t b = bar->GetBarNum();
    if (!fRtIndex || b < 0 || b >= fNBars || fRtIndex[b] < 0)
      continue;
    // the bar's largest amplitudes, as GetBarHitA(side, bar, 0) finds them
    const TOxAdcHit* la = FirstBarHit<TOxAdcHit>(*fLaHits, nleftAdc, fLaIndex[b], b);
    const TOxAdcHit* ra = FirstBarHit<TOxAdcHit>(*fRaHits, nrightAdc, fRaIndex[b], b);
    if (!la || !ra)
      continue;
    // The left time and the energy do not depend on the right hit, so they are worked out once,
    // outside the inner loop.
    const Double_t tl = TimeWalkCorrection(lpmt, la->GetAmplPedCor(), lt->GetTime());
    // The geometric mean, 6 for amplitudes 4 and 9, cancels the position dependence of exponential
    // attenuation towards the two ends. A non-positive amplitude gives 0 instead of an invalid
    // root.
    const Double_t energy =
      la->GetAmpl() > 0 && ra->GetAmpl() > 0 ? std::sqrt(la->GetAmpl() * ra->GetAmpl()) : 0;
    // the bar's right hits follow one another in the sorted pool
    for (Int_t k = fRtIndex[b]; k < nright; ++k) {
      const auto* rt = static_cast<const TOxTdcHit*>(fRtHits->UncheckedAt(k));
      if (rt->GetBarNum() != b)
        break;
      if (!fRightPMTs[k])
        continue;
      const Double_t tr = TimeWalkCorrection(fRightPMTs[k], ra->GetAmplPedCor(), rt->GetTime());
      // Corrected times of 10 ns left and 14 ns right give 2 ns, and with a light speed of 1.5e8
      // m/s y is 0.3 m. Positive y means the light reached the left end first.
      const Double_t tdiff = (tr - tl) / 2;
      const Double_t y = tdiff * bar->GetC();
      // y is still relative to the bar's middle here and may reach up to twice the full width: 0.3
      // passes for a width of 0.2. The bar's own position is added only when the hit is stored.
      if (2 * bar->GetYWidth() > std::fabs(y)) {
        new ((*fHits)[nbefore + made])
          TOxScintHit(bar, 0, b, y + bar->GetYPos(), (tl + tr) / 2, energy, tdiff);
        ++made;
      }
    }
  }
  return made;
}

// Records an incomplete combination. Absent parts are stored as 0, so the case number is what
// tells a missing value from a real zero: a left time with only a right amplitude gives 8 + 1 = 9.
Int_t TOxScintPlane::AddPartialHit(TOxScintBar* bar, Int_t l, const TOxTdcHit* lt,
                                   const TOxTdcHit* rt, const TOxAdcHit* la, const TOxAdcHit* ra)
{
  const Int_t caseNum =
    8 * (lt != nullptr) + 4 * (rt != nullptr) + 2 * (la != nullptr) + (ra != nullptr);
  new ((*fPartHits)[fPartHits->GetLast() + 1])
    TOxPartialHit(bar, l, caseNum, lt ? lt->GetTime() : 0, lt ? lt->GetRawTime() : 0,
                  rt ? rt->GetTime() : 0, rt ? rt->GetRawTime() : 0, la ? la->GetAmpl() : 0,
                  la ? la->GetRawAmpl() : 0, ra ? ra->GetAmpl() : 0, ra ? ra->GetRawAmpl() : 0);
  return caseNum;
}

// Goes bar by bar and records incomplete bars too. Unlike BuildCompleteBars it applies no time
// window or limit on y, takes the energy from pedestal-corrected amplitudes and stores y relative
// to the bar's middle. It needs the index made by CoarseProcess and returns only the number of
// complete hits.
Int_t TOxScintPlane::BuildAllBars(TClonesArray&)
{
  Int_t made = 0;
  for (Int_t l = 0; l < fNBars; ++l) {
    TOxScintBar* bar = GetBar(l);
    if (!bar)
      continue;
    TOxAdcHit* la = GetBarHitA('l', bar, 0);
    TOxAdcHit* ra = GetBarHitA('r', bar, 0);
    const Double_t c = bar->GetC(), att = bar->GetAtt();
    TOxTdcHit* firstLt = GetBarHitT('l', bar, 0);
    TOxTdcHit* firstRt = GetBarHitT('r', bar, 0);
    for (Int_t i = 0; TOxTdcHit* lt = GetBarHitT('l', bar, i); ++i) {
      // With no right time at all, each left hit becomes a partial hit of its own.
      if (!firstRt) {
        AddPartialHit(bar, l, lt, nullptr, la, ra);
        continue;
      }
      for (Int_t k = 0; TOxTdcHit* rt = GetBarHitT('r', bar, k); ++k) {
        // Both times exist but an amplitude is missing, so the pair is kept as a partial hit
        // without walk correction.
        if (!(la && ra)) {
          AddPartialHit(bar, l, lt, rt, la, ra);
          continue;
        }
        const Double_t Al = la->GetAmplPedCor(), Ar = ra->GetAmplPedCor();
        // with a non-positive amplitude neither the energy nor the position
        // from the amplitude ratio is defined
        const bool amplitudesOk = Al > 0 && Ar > 0;
        const Double_t energy = amplitudesOk ? std::sqrt(Al * Ar) : 0;
        const Double_t tl = TimeWalkCorrection(lt->GetPMT(), Al, lt->GetTime());
        const Double_t tr = TimeWalkCorrection(rt->GetPMT(), Ar, rt->GetTime());
        const Double_t y = (tr - tl) * c / 2, tof = (tl + tr) / 2, tdiff = (tr - tl) / 2;
        // Only the bar's first complete pair fills the per-bar results, so hitcounter ends as 0 or
        // 1 here; later pairs appear in fHits alone.
        if (hitcounter && hitcounter[l] == 0) {
          Energy[l] = energy;
          TDIFF[l] = tdiff;
          T_tot[l] = tl + tr;
          TOF[l] = tof;
          Yt_pos[l] = y;
          // The attenuation length times half the log of the ratio: 200 against 100 with length 2
          // gives 0.693, positive towards the left end like y. Otherwise the cleared value stays.
          if (amplitudesOk)
            Ya_pos[l] = att * std::log(Al / Ar) / 2;
          // alpha is the direction of fXax in the x-z plane, measured from z. The hit lies y along
          // it from fOrigin: for an axis along x, origin z 5 and y 5, the angle is 45 degrees.
          const Double_t alpha = std::atan2(fXax.X(), fXax.Z());
          fAngle[l] = TMath::RadToDeg() * std::atan2(fOrigin.X() + y * std::sin(alpha),
                                                     fOrigin.Z() + y * std::cos(alpha));
          hitcounter[l] = 1;
        }
        new ((*fHits)[fHits->GetLast() + 1]) TOxScintHit(bar, 0, l, y, tof, energy, tdiff);
        ++made;
      }
    }
    // Right hits were not visited above when the bar has no left time, so they are recorded here.
    // Amplitudes without any time give a single record, and a bar with no hits gives none.
    if (!firstLt) {
      for (Int_t k = 0; TOxTdcHit* rt = GetBarHitT('r', bar, k); ++k)
        AddPartialHit(bar, l, nullptr, rt, la, ra);
      if (!firstRt && (la || ra))
        AddPartialHit(bar, l, nullptr, nullptr, la, ra);
    }
  }
  return made;
}

// This and the counts below are read from the pools at each call, so they follow the event's
// progress and are 0 for a missing pool.
Int_t TOxScintPlane::GetNBars() const
{
  return Entries(fBars);
}
Int_t TOxScintPlane::GetNHits() const
{
  return Entries(fHits);
}
Int_t TOxScintPlane::GetNRefHits() const
{
  return Entries(fRefHits);
}
Int_t TOxScintPlane::GetNLtHits() const
{
  return Entries(fLtHits);
}
Int_t TOxScintPlane::GetNRtHits() const
{
  return Entries(fRtHits);
}
Int_t TOxScintPlane::GetNLaHits() const
{
  return Entries(fLaHits);
}
Int_t TOxScintPlane::GetNRaHits() const
{
  return Entries(fRaHits);
}
Int_t TOxScintPlane::GetNPartHits() const
{
  return Entries(fPartHits);
}
Int_t TOxScintPlane::GetNRefCh() const
{
  return Entries(fRefCh);
}

// Like the accessors below, returns null for an index out of range. The record stays owned by its
// pool, so callers must not delete it.
TOxScintBar* TOxScintPlane::GetBar(Int_t i) const
{
  return At<TOxScintBar>(fBars, i);
}
TOxScintHit* TOxScintPlane::GetHit(Int_t i) const
{
  return At<TOxScintHit>(fHits, i);
}
TOxTdcHit* TOxScintPlane::GetRefHit(Int_t i) const
{
  return At<TOxTdcHit>(fRefHits, i);
}
TOxTdcHit* TOxScintPlane::GetLtHit(Int_t i) const
{
  return At<TOxTdcHit>(fLtHits, i);
}
TOxTdcHit* TOxScintPlane::GetRtHit(Int_t i) const
{
  return At<TOxTdcHit>(fRtHits, i);
}
TOxAdcHit* TOxScintPlane::GetLaHit(Int_t i) const
{
  return At<TOxAdcHit>(fLaHits, i);
}
TOxAdcHit* TOxScintPlane::GetRaHit(Int_t i) const
{
  return At<TOxAdcHit>(fRaHits, i);
}
// Only BuildAllBars adds partial hits, so before it has run for the event this gives null.
TOxPartialHit* TOxScintPlane::GetPartHit(Int_t i) const
{
  return At<TOxPartialHit>(fPartHits, i);
}
// Decode relies on the null for a missing channel to abandon the event.
TOxScintPMT* TOxScintPlane::GetRefCh(Int_t i) const
{
  return At<TOxScintPMT>(fRefCh, i);
}
