/*
 * Takes the drift chamber through a run: the plane list creates the planes, Init prepares them one
 * by one, and Decode hands each event to them. The coarse and fine steps share one routine that
 * empties the track array and stores the elapsed time. Everything after ReadDatabase finds the
 * planes by their position in fPlanes, which is also their bit number in the reconstruction mask.
 * Group pointers handed out earlier must not be used after Clear, which runs at the start of every
 * Decode.
 */
#include "TOxMWDC.h"

#include "GroupFitSection.h"
#include "TOxMWDCGroup.h"
#include "TOxMWDCHit.h"
#include "TOxMWDCPlane.h"

#include "TOxApparatus.h"
#include "TOxBenchmark.h"
#include "TOxDB.h"
#include "TOxVarList.h"

#include "TClass.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>

ClassImp(TOxMWDC);

// SetBit and TestBit work within kBitMask, and the low 14 bits of that mask belong to ROOT. An
// option moved there would change ROOT's own object state, so it stops the build instead. The
// present values are bits 17 and 23.
static_assert((TOxMWDC::kIgnoreNegDrift & (TObject::kBitMask & ~0x00ffc000u)) == 0 &&
                (TOxMWDC::kCoarseOnly & (TObject::kBitMask & ~0x00ffc000u)) == 0,
              "the chamber's options must use the status bits ROOT leaves to classes (14-23)");

TOxMWDC::TOxMWDC(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxTrackingDetector(name, description, apparatus), fPlanes("TOxMWDCPlane", MAX_PLANES),
    fBench(std::make_unique<TOxBenchmark>())
{
  SetBit(kIgnoreNegDrift);
}

TOxMWDC::TOxMWDC() : fPlanes("TOxMWDCPlane", MAX_PLANES), fBench(std::make_unique<TOxBenchmark>())
{
  SetBit(kIgnoreNegDrift);
}

// Groups left in the list belong to the scripts that made them.
TOxMWDC::~TOxMWDC()
{
  RemoveVariables();
  fGroups.Clear("nodelete");
  fPlanes.Delete();
}

//---------------------------------------------------------------------------
// Initialisation

Int_t TOxMWDC::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  const Int_t status = ReadPlaneList(file);
  std::fclose(file);
  return status;
}

Int_t TOxMWDC::ReadPlaneList(FILE* file)
{
  const char* here = Here("ReadDatabase");
  // Only the part of the prefix up to its first dot names the section: "B.mwdc." gives
  // "[B.global]" and "[B.global.done]". A prefix without a dot gets one added.
  TString base = fPrefix;
  const Ssiz_t dot = base.First('.');
  base = dot == kNPOS ? base + "." : base(0, dot + 1);
  const TString start = "[" + base + "global]";
  TString end = "[" + base + "global.done]";
  // ReadPlanePairs compares this with lines already lower-cased by HeaderText, so an end header
  // with capitals would never match. The start header needs no such step because FindHeader
  // ignores case.
  end.ToLower();
  GroupFitDB::LineReader reader(file);
  if (!GroupFitDB::FindHeader(reader, start)) {
    Error(here, "Database entry %s not found!", start.Data());
    return kInitError;
  }
  // A repeated Init keeps the existing planes, so pointers to them stay good and no plane is added
  // twice. The section header must still be present in the newly opened file, as the search above
  // comes first.
  if (fPlanesRead || GetNPlanes() > 0) {
    Warning(here, "Database has already be read in.  Using the planes we already have.");
    Warning(here, "Hope you have the same configureation in the databases.");
    if (GetNPlanes() > MAX_PLANES) {
      Error(here, "More planes in database than permitted by MAX_PLANES!");
      return kInitError;
    }
    return kOK;
  }
  if (ReadPlanePairs(reader, end) != kOK) {
    // the next Init reads the list again, rather than taking a part of it
    fPlanes.Delete();
    return kInitError;
  }
  // The array grows past its initial size, so the limit is tested after reading: 20 planes pass,
  // 21 do not. The planes stay in the array after this refusal, and a later call then ends in the
  // same error above.
  if (GetNPlanes() > MAX_PLANES) {
    Error(here, "More planes in database than permitted by MAX_PLANES!");
    return kInitError;
  }
  fPlanesRead = kTRUE;
  return kOK;
}

// Pairs of lines, plane name and description, up to the end header.
Int_t TOxMWDC::ReadPlanePairs(GroupFitDB::LineReader& reader, const TString& end)
{
  std::map<TString, Int_t> listed; // plane name, its line
  TString name, description;
  // Next also returns false for an overlong line, so the loop condition lets that case in to be
  // reported. A plain end of file leaves the loop and counts as a complete list.
  while (reader.Next(name) || reader.IsTooLong()) {
    if (reader.IsTooLong()) {
      Error(Here("ReadDatabase"), "Plane list: %s is longer than %d characters.",
            reader.Where().Data(), GroupFitDB::kMaxLineLength);
      return kInitError;
    }
    name = GroupFitDB::HeaderText(name);
    if (name == end)
      return kOK;
    // Taken before the description is read, because that read moves the reader's line number on.
    const Int_t line = reader.GetLineNumber();
    const Bool_t described = reader.Next(description);
    if (!described || GroupFitDB::HeaderText(description) == end) {
      Error(Here("ReadDatabase"), "Plane list: plane \"%s\" (%s) has no description line: %s.",
            name.Data(),
            TString::Format("line %d of %s", line, OxDB::GetFileName(reader.GetFile())).Data(),
            described ? "the end of the list follows its name" : "the file ends after its name");
      return kInitError;
    }
    // When the name is already there, emplace changes nothing and returns the earlier entry, which
    // supplies the first of the two line numbers in the message.
    const auto [first, added] = listed.emplace(name, line);
    if (!added) {
      Error(Here("ReadDatabase"),
            "Plane list: plane \"%s\" is listed twice (lines %d and %d of %s).", name.Data(),
            first->second, line, OxDB::GetFileName(reader.GetFile()));
      return kInitError;
    }
    description = GroupFitDB::WithoutLineEnd(description);
    description.ToLower();
    // Builds the plane in the array's next free slot. GetNPlanes is the last used index plus one,
    // so planes keep the order of the list.
    auto* plane = new (fPlanes[GetNPlanes()]) TOxMWDCPlane(name, description, this);
    plane->SetDebug(fDebug);
  }
  return kOK;
}

TOxAnalysisObject::EStatus TOxMWDC::Init(const TDatime& date)
{
  // Cleared first so that a repeated Init does not keep bits of planes that have since left the
  // reconstruction. Planes 0 and 2 in use give 0x5. A plane that fails ends the loop, and the bits
  // then cover only the planes before it.
  fReconstructBits = 0;
  if (IsZombie())
    return fInitStatus = kInitError;
  EStatus status = TOxTrackingDetector::Init(date);
  if (status != kOK)
    return fInitStatus = status;
  for (Int_t i = 0; i < GetNPlanes(); ++i) {
    TOxMWDCPlane* plane = GetPlane(i);
    status = plane->Init(date);
    if (status != kOK)
      return fInitStatus = status;
    if (plane->IsInReconstruction())
      fReconstructBits |= 1u << i;
  }
  for (Int_t i = 0; i < GetNPlanes(); ++i)
    if (GetPlane(i)->IsInReconstruction())
      std::clog << GetPlane(i)->GetName() << " ";
  std::clog << std::endl << "*Not using cuts on shower*" << std::endl;
  LoadTargetData();
  WarnAboutOtherTracking();
  return fInitStatus = kOK;
}

// The chamber's tracking empties the shared track array, so a second
// tracking detector in the same spectrometer would lose its tracks.
void TOxMWDC::WarnAboutOtherTracking()
{
  // The flag limits the warning to one per chamber object, however often Init runs. It is set only
  // when another tracking detector is found, so a detector added later is still noticed by the
  // next Init.
  if (fWarnedTracking || !fApparatus || !fApparatus->GetDetectors())
    return;
  for (TObject* obj : *fApparatus->GetDetectors()) {
    auto* det = dynamic_cast<TOxTrackingDetector*>(obj);
    if (det && det != this) {
      Warning(Here("Init"),
              "Tracking detector \"%s\" shares this spectrometer: the group-fit "
              "chamber empties the track array in CoarseTrack and FineTrack, so its "
              "tracks are lost.  Give the chamber a spectrometer of its own.",
              det->GetName());
      fWarnedTracking = kTRUE;
      return;
    }
  }
}

void TOxMWDC::LoadTargetData()
{
  std::clog << "Beam position in detector coords:  (" << 0 << ", " << 0 << ", " << 0 << ")"
            << std::endl
            << std::endl;
  std::clog << "Beam direction in detector coords: (" << 0 << ", " << 0 << ", " << 0 << ")"
            << std::endl
            << std::endl;
}

Int_t TOxMWDC::DefineVariables(EMode mode)
{
  // A second definition without a deletion between them does nothing. Any other mode resets the
  // flag, so the variables can be defined again afterwards.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  static const RVarDef vars[] = {
    {"trackskipped", "Tracking skipped or truncated", "fTooBusy"},
    {"cproctime",    "Coarse Processing Time",        "fCoarseProcTime"},
    {"fproctime",    "Fine Processing Time",          "fFineProcTime"},
    {"estngrp",      "Estimated Number of Groups",    "fEstNGroups"},
    {"estncall",     "Estimated Number of Calls",     "fEstNCalls"},
    {"ngrp",         "Number of Groups",              "fNGroups"},
    {"ncall",        "Number of recursive calls",     "fNCalls"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  DefineVarsFromList(vars, mode, "");
  return kOK;
}

void TOxMWDC::SetDebug(Int_t level)
{
  TOxTrackingDetector::SetDebug(level);
  for (Int_t i = 0; i < GetNPlanes(); ++i)
    GetPlane(i)->SetDebug(level);
}

//---------------------------------------------------------------------------
// Per event

void TOxMWDC::Clear(Option_t*)
{
  fTooBusy = 0;
  // Delete frees the group objects as well as the list entries, unlike the destructor's
  // Clear("nodelete"). Pointers obtained through GetGroup or GetGroups end here.
  fGroups.Delete();
  fNGroups = fEstNGroups = fEstNCalls = fNCalls = 0;
  // The large negative time marks a step that has not run in this event; a measured time is never
  // negative, as the clock is steady.
  fCoarseProcTime = fFineProcTime = -1e9;
}

Int_t TOxMWDC::Decode(const TOxEvData& evdata)
{
  Clear();
  for (Int_t i = 0; i < GetNPlanes(); ++i)
    GetPlane(i)->Decode(evdata);
  return 0;
}

Int_t TOxMWDC::RunTracking(TClonesArray& tracks, ETrackingMode mode, Double_t& seconds)
{
  const auto start = std::chrono::steady_clock::now();
  // Removes whatever tracks the array holds, including those of other detectors. The "C" option
  // also calls Clear on each track, so that memory held by the tracks can be released before their
  // slots are reused.
  tracks.Clear("C");
  ConstructTracks(&tracks, mode);
  fNtracks = 0;
  seconds = std::chrono::duration<Double_t>(std::chrono::steady_clock::now() - start).count();
  return 0;
}

Int_t TOxMWDC::CoarseTrack(TClonesArray& tracks)
{
  return RunTracking(tracks, kCoarseTracking, fCoarseProcTime);
}

Int_t TOxMWDC::FineTrack(TClonesArray& tracks)
{
  // Returns before RunTracking, so the track array is left as it is and the fine time keeps the
  // -1e9 set by Clear.
  if (TestBit(kCoarseOnly))
    return 0;
  return RunTracking(tracks, kFineTracking, fFineProcTime);
}

Int_t TOxMWDC::FindVertices(TClonesArray&)
{
  return 0;
}

Int_t TOxMWDC::ConstructTracks(TClonesArray*, ETrackingMode)
{
  return 0;
}

void TOxMWDC::SetScintCorrection()
{
  for (Int_t i = 0; i < GetNPlanes(); ++i) {
    TOxMWDCPlane* plane = GetPlane(i);
    for (Int_t j = 0; j < plane->GetNHits(); ++j) {
      Warning(Here("SetScintCorrection()"),
              "No SetScintCorrection algorithm yet, set to 0 by default");
      plane->GetHit(j)->SetScintOffset(0);
    }
  }
}

//---------------------------------------------------------------------------
// End of run and printing

void TOxMWDC::PrintCutInfo()
{
  // Both constructors set this option, so the table appears unless a script has reset the bit.
  if (!TestBit(kIgnoreNegDrift))
    return;
  const std::string rule(75, '-');
  std::clog << std::endl
            << std::endl
            << "Drift Time Cuts" << std::endl
            << rule << std::endl
            << "Plane   Rejected   Total     Min Drift  MaxDrift" << std::endl;
  for (Int_t i = 0; i < GetNPlanes(); ++i)
    GetPlane(i)->PrintDriftCuts();
  std::clog << rule << std::endl << std::endl;
}

Int_t TOxMWDC::End(TOxRunBase* run)
{
  PrintCutInfo();
  fBench->Print("");
  return TOxTrackingDetector::End(run);
}

void TOxMWDC::Print(Option_t* opt) const
{
  TNamed::Print(opt);
  std::clog << "Number of Planes " << GetNPlanes() << std::endl;
  fBench->Print("");
}

//---------------------------------------------------------------------------
// Accessors

TOxMWDCPlane* TOxMWDC::GetPlane(Int_t i) const
{
  // UncheckedAt tests no bounds, so the range test must come first. An index outside the list
  // gives a null pointer.
  return i >= 0 && i < GetNPlanes() ? static_cast<TOxMWDCPlane*>(fPlanes.UncheckedAt(i)) : nullptr;
}

TOxMWDCGroup* TOxMWDC::GetGroup(Int_t i) const
{
  return i >= 0 && i < GetNGroups() ? static_cast<TOxMWDCGroup*>(fGroups.At(i)) : nullptr;
}

std::vector<TOxMWDCGroup*> TOxMWDC::GetGroups() const
{
  // The vector can be walked while the list itself changes, but it copies only pointers: the
  // groups it names last until the next Clear.
  std::vector<TOxMWDCGroup*> copy;
  for (TObject* obj : fGroups)
    copy.push_back(static_cast<TOxMWDCGroup*>(obj));
  return copy;
}
