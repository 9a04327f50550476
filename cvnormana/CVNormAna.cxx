/*
 * Counts physics events per trigger type and divides them by the raw trigger counts of a scaler
 * group, both frozen at the same scaler read. ReadDatabase finds the group and Begin zeroes the
 * counts. Process and End call TakeScalerRead, which copies the running counts into the "AtRead"
 * snapshot when a new read has arrived. The getters and the file writer use that snapshot, so
 * events after the latest read do not enter the live times.
 */
#include "CVNormAna.h"

#include "TOxEvData.h"
#include "TOxRunBase.h"
#include "TOxScalerGroup.h"

#include "TSystem.h"

#include <cstdio>

ClassImp(CVNormAna);

CVNormAna::CVNormAna(const char* name, const char* description, const char* liveTimeFile,
                     Int_t ntriggers)
  : TOxPhysicsModule(name, description), fLiveTimeFile(liveTimeFile),
    fNtriggers(ntriggers > 0 ? ntriggers : 0)
{
  // The count was clamped to 0 above, so the size_t conversions stay valid. ReadDatabase then
  // refuses the module.
  if (ntriggers < 1)
    Error("CVNormAna", "%d trigger types: at least one is needed.", ntriggers);
}

void CVNormAna::Prepare()
{
  const size_t n = size_t(fNtriggers);
  fAccepted.assign(n, 0);
  fAcceptedAtRead.assign(n, 0);
  fRawAtRead.assign(n, 0);
  fEvents = fEventsAtRead = 0;
  fNreadsSeen = 0;
  fCheckpointRows.clear();
}

void CVNormAna::SetIntList(const Int_t* list)
{
  // The old list goes first, so a null or negative-length list leaves no checkpoints.
  fCheckpoints.clear();
  if (!list)
    return;
  if (list[0] < 0) {
    Error("SetIntList", "Negative number %d of checkpoints.", list[0]);
    return;
  }
  // Entries before the first bad one are kept, and an equal value is bad too: {3, 1000, 500, 2000}
  // leaves just 1000.
  for (Int_t i = 1; i <= list[0]; ++i) {
    if (list[i] < 0 || (!fCheckpoints.empty() && list[i] <= fCheckpoints.back())) {
      Error("SetIntList",
            "Checkpoint %d (%d events) is not above the one before; the list "
            "ends there.",
            i, list[i]);
      return;
    }
    fCheckpoints.push_back(list[i]);
  }
}

Int_t CVNormAna::ReadDatabase(const TDatime& date)
{
  const DBRequest request[] = {
    {"scalers", &fScalerName, kTString, 0, kFALSE, 0, "scaler group counting the raw triggers"},
    {nullptr, nullptr}};
  const Int_t status = ReadDBRequest(date, request, "ReadDatabase");
  if (status != kOK)
    return status;
  fScalers = dynamic_cast<TOxScalerGroup*>(LookupModule(fScalerName, "TOxScalerGroup"));
  if (!fScalers) {
    Error(Here("ReadDatabase"), "No scaler group named \"%s\" (%sscalers in db_%s.dat).",
          fScalerName.Data(), GetPrefix(), GetDBFileName());
    return kInitError;
  }
  // Silent because the constructor has already reported it.
  if (fNtriggers < 1)
    return kInitError;
  return kOK;
}

Int_t CVNormAna::Begin(TOxRunBase*)
{
  Prepare();             // a new run
  // An empty table has the wrong size, which makes the next TakeScalerRead look the counters up
  // again.
  fCounterIndex.clear(); // looked up once the scaler group has read its names
  return 0;
}

void CVNormAna::TakeScalerRead()
{
  // fNreadsSeen starts at 0, so nothing is taken until the group has a read. Two reads between the
  // same two events give one snapshot.
  if (!fScalers || fScalers->GetNreads() == fNreadsSeen)
    return;
  fNreadsSeen = fScalers->GetNreads();
  if (fCounterIndex.size() != size_t(fNtriggers)) {
    fCounterIndex.assign(size_t(fNtriggers), -1);
    for (Int_t t = 1; t <= fNtriggers; ++t)
      fCounterIndex[size_t(t - 1)] = fScalers->GetIndex(Form("t%d", t));
  }
  fEventsAtRead = fEvents;
  for (size_t t = 0; t < size_t(fNtriggers); ++t) {
    fAcceptedAtRead[t] = fAccepted[t];
    fRawAtRead[t] = fScalers->GetCount(fCounterIndex[t]);
  }
  // The number of rows written so far is also the index of the next checkpoint to reach.
  const size_t reached = fCheckpointRows.size();
  if (reached < fCheckpoints.size() && fEvents >= ULong64_t(fCheckpoints[reached])) {
    // Row layout is events, accepted T1, raw T1, accepted T2, raw T2 and so on; WriteLiveTimeFile
    // relies on this order.
    std::vector<ULong64_t> row{fEvents};
    for (size_t t = 0; t < size_t(fNtriggers); ++t) {
      row.push_back(fAcceptedAtRead[t]);
      row.push_back(fRawAtRead[t]);
    }
    fCheckpointRows.push_back(std::move(row));
  }
}

Int_t CVNormAna::Process(const TOxEvData& evdata)
{
  if (!IsOK())
    return -1;
  // Must come before the event is counted: a read found while processing event 101 is stored with
  // 100 events, matching what the scalers had seen.
  TakeScalerRead(); // a read between the last event and this one
  ++fEvents;
  // Events of other types still raise fEvents, and with it the checkpoint count, but enter no live
  // time.
  const Int_t type = evdata.GetEvType();
  if (type >= 1 && type <= fNtriggers)
    ++fAccepted[size_t(type - 1)];
  return 0;
}

Int_t CVNormAna::End(TOxRunBase* run)
{
  if (!IsOK())
    return -1;
  TakeScalerRead();
  return WriteLiveTimeFile(run);
}

static Double_t LiveTime(ULong64_t accepted, ULong64_t raw)
{
  // 950 accepted over 1000 raw gives 0.95; -1 avoids dividing by zero and stays distinct from a
  // true live time of 0.
  return raw > 0 ? Double_t(accepted) / Double_t(raw) : -1;
}

Double_t CVNormAna::GetLiveTime(Int_t trigger) const
{
  return LiveTime(GetAccepted(trigger), GetRaw(trigger));
}

ULong64_t CVNormAna::GetAccepted(Int_t trigger) const
{
  // The bound is the table's size, not fNtriggers, because the table is empty until Prepare has
  // run.
  return (trigger >= 1 && size_t(trigger) <= fAcceptedAtRead.size())
           ? fAcceptedAtRead[size_t(trigger - 1)]
           : 0;
}

ULong64_t CVNormAna::GetRaw(Int_t trigger) const
{
  return (trigger >= 1 && size_t(trigger) <= fRawAtRead.size()) ? fRawAtRead[size_t(trigger - 1)]
                                                                : 0;
}

Int_t CVNormAna::WriteLiveTimeFile(const TOxRunBase* run) const
{
  if (fLiveTimeFile.IsNull()) {
    Error(Here("End"), "No live-time file name given.");
    return -1;
  }
  const TString dir = gSystem->GetDirName(fLiveTimeFile);
  // AccessPathName returns true when the path can not be accessed. A failed mkdir shows up as the
  // fopen error below.
  if (dir.Length() && gSystem->AccessPathName(dir))
    gSystem->mkdir(dir, kTRUE);
  FILE* out = std::fopen(fLiveTimeFile.Data(), "w");
  if (!out) {
    Error(Here("End"), "Cannot write the live-time file %s.", fLiveTimeFile.Data());
    return -1;
  }
  std::fprintf(out,
               "# Live times of run %d: accepted triggers (events of the type in the data) "
               "over raw triggers (scaler group \"%s\"), at scaler read %d after %llu events.\n",
               run ? run->GetNumber() : 0, fScalerName.Data(), fNreadsSeen,
               static_cast<unsigned long long>(fEventsAtRead));
  std::fprintf(out, "# livetime -1: the scalers counted no trigger of that type.\n");
  std::fprintf(out, "# trigger  accepted  raw  livetime\n");
  for (Int_t t = 1; t <= fNtriggers; ++t)
    std::fprintf(out, "T%d %llu %llu %.6f\n", t, static_cast<unsigned long long>(GetAccepted(t)),
                 static_cast<unsigned long long>(GetRaw(t)), GetLiveTime(t));
  if (!fCheckpoints.empty()) {
    std::fprintf(out, "# at the first scaler read after each checkpoint: events, then per "
                      "trigger the live time\n");
    for (const auto& row : fCheckpointRows) {
      std::fprintf(out, "after %llu", static_cast<unsigned long long>(row[0]));
      // t counts from 0 here: T2 (t = 1) reads row[3] and row[4].
      for (size_t t = 0; t < size_t(fNtriggers); ++t)
        std::fprintf(out, " %.6f", LiveTime(row[1 + 2 * t], row[2 + 2 * t]));
      std::fprintf(out, "\n");
    }
  }
  // fclose writes out what is still buffered, so a full disk may first show here.
  const bool ok = std::fclose(out) == 0;
  if (!ok)
    Error(Here("End"), "Error writing the live-time file %s.", fLiveTimeFile.Data());
  return ok ? 0 : -1;
}
