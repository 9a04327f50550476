#include "TOxAnalyzer.h"

#include "TOxApparatus.h"
#include "TOxCutList.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxEvent.h"
#include "TOxGlobals.h"
#include "TOxOutput.h"
#include "TOxPhysicsModule.h"
#include "TOxRawFormat.h"
#include "TOxRunBase.h"
#include "TOxScalerGroup.h"
#include "TOxSpectrometer.h"
#include "TOxVarList.h"

#include "TDirectory.h"
#include "TFile.h"
#include "TList.h"
#include "TProcessID.h"
#include "TStopwatch.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ClassImp(TOxAnalyzer);

TOxAnalyzer* TOxAnalyzer::fgAnalyzer = nullptr;

namespace {

// SIGINT and SIGTERM only set a flag that the loop reads after each event;
// the handler resets itself, so a second signal acts as if none were caught.
volatile std::sig_atomic_t gInterruptSignal = 0;
struct sigaction gPreviousInt, gPreviousTerm;
bool gHandlersInstalled = false;

extern "C" void OnInterrupt(int signal)
{
  gInterruptSignal = signal;
}

void InstallSignalHandlers()
{
  if (gHandlersInstalled)
    return;
  gInterruptSignal = 0;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &gPreviousInt);
  sigaction(SIGTERM, &action, &gPreviousTerm);
  gHandlersInstalled = true;
}

void RestoreSignalHandlers()
{
  if (!gHandlersInstalled)
    return;
  sigaction(SIGINT, &gPreviousInt, nullptr);
  sigaction(SIGTERM, &gPreviousTerm, nullptr);
  gHandlersInstalled = false;
}

const char* SignalName(int signal)
{
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// True when both name existing files that are one and the same (also
// through links or different spellings of the path).
bool SameFile(const char* a, const char* b)
{
  if (!a || !b || !*a || !*b)
    return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Whether another open file description holds a lock on the file; false
// when it does not exist.
bool IsLockedElsewhere(const char* path)
{
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

} // namespace

Int_t TOxAnalyzer::GetInterruptSignal()
{
  return gInterruptSignal;
}

TString TOxAnalyzer::PartialName(const char* output)
{
  return TString(output) + ".partial";
}

Bool_t TOxAnalyzer::IsOutputBusy(const char* output)
{
  return output && *output && IsLockedElsewhere(PartialName(output));
}

TString TOxAnalyzer::GetPartialFileName() const
{
  if (fFile)
    return fPartialName;
  const TString partial = PartialName(fOutputFileName);
  return fOwnPartial ? TString::Format("%s.%d", partial.Data(), static_cast<int>(::getpid()))
                     : partial;
}

TOxAnalyzer::TOxAnalyzer() : fEvData(new TOxEvData)
{
  if (fgAnalyzer)
    Warning("TOxAnalyzer", "An analyzer exists already; this one replaces it as fgAnalyzer.");
  fgAnalyzer = this;
}

TOxAnalyzer::~TOxAnalyzer()
{
  Finish();
  delete fEvData;
  delete fEvent;
  if (fgAnalyzer == this)
    fgAnalyzer = nullptr;
}

void TOxAnalyzer::AttachEvent(TOxEvent* event)
{
  if (event == fEvent)
    return;
  if (fTree) {
    Error("AttachEvent", "Cannot attach an event header while output file %s is open.",
          fOutputFileName.Data());
    delete event;
    return;
  }
  delete fEvent;
  fEvent = event;
}

Int_t TOxAnalyzer::RefuseRun(TOxRunBase* run)
{
  // A run meant for the open output that cannot be analysed leaves that
  // output without it: it must not replace an older complete file.  One
  // refused before its output is open leaves the output that later runs
  // open under the same name without it just as well.
  if (fFile && fOutputFileName == fOpenOutputName)
    fOutputFailed = kTRUE;
  else
    fRefusedOutput = fOutputFileName;
  if (run)
    run->Close();
  return -1;
}

Int_t TOxAnalyzer::ProcessRun(TOxRunBase* run)
{
  if (!AcceptRun(run) || SetUpRun(run) != 0)
    return RefuseRun(run);
  // Modules write their histograms into the current directory: during the
  // loop and the End calls that is the output file (the caller's directory
  // comes back when the run returns).
  TDirectory::TContext outputDir(fFile ? fFile : gDirectory);
  TStopwatch clock;
  const TString ending = ReadEvents(run);
  clock.Stop();
  return CloseRun(run, ending, clock.RealTime());
}

// Whether the run may be analysed at all, before anything of it is set up:
// a run, no signal pending, an output that is none of its inputs, a data
// file that opens and belongs to the run in the open output.
Bool_t TOxAnalyzer::AcceptRun(TOxRunBase* run)
{
  if (!run) {
    Error("ProcessRun", "No run given.");
    return kFALSE;
  }
  if (gHandlersInstalled && gInterruptSignal) {
    const TString line =
      TString::Format("Run %d (%s): not analysed; interrupted by %s, output "
                      "incomplete",
                      run->GetNumber(), run->GetName(), SignalName(gInterruptSignal));
    Error("ProcessRun", "%s.", line.Data());
    AppendToSummaryFile(line);
    return kFALSE;
  }
  if (IsInputName(run))
    return kFALSE;
  InstallSignalHandlers(); // from here on a signal only stops the loop
  if (run->Init() != 0) {
    Error("ProcessRun", "Cannot open run %s.", run->GetName());
    return kFALSE;
  }
  if (fFile && fOutputFileName == fOpenOutputName && run->GetNumber() != fOutputRun) {
    Error("ProcessRun",
          "%s belongs to run %d, but output file %s holds run %d; segment "
          "refused.",
          run->GetName(), run->GetNumber(), fOpenOutputName.Data(), fOutputRun);
    return kFALSE;
  }
  return kTRUE;
}

// Modules initialised for the run's date, the output open with its
// variables and cuts, the run begun.
Int_t TOxAnalyzer::SetUpRun(TOxRunBase* run)
{
  fEvData->SetRunNum(run->GetNumber());
  if (fRunOpen && (run->GetNumber() != fRunNumber || run->GetDate() != fRunDate))
    EndRun(); // a new run: the previous one is complete
  if (InitModules(run) != 0 || OpenOutput() != 0)
    return -1;
  fOutputRun = run->GetNumber();
  if (InitOutput() != 0 || InitObjectsOutput() != 0 || BeginModules(run) != 0)
    return -1;
  return 0;
}

// The read loop; returns why it stopped early ("" at the end of the data
// or of the event range).
TString TOxAnalyzer::ReadEvents(TOxRunBase* run)
{
  fNread = fNskipped = fNanalyzed = fNscalerReads = 0;
  UInt_t index = 0; // events seen in this run, counted from 0
  for (Int_t status; !gInterruptSignal && (status = run->ReadEvent()) != TOxRunBase::kReadEnd;) {
    if (status == TOxRunBase::kReadFatal) {
      Error("ProcessRun", "%s: fatal read error; run %d stops here.", run->GetLocation(),
            run->GetNumber());
      return "stopped by a read error";
    }
    if (status == TOxRunBase::kReadSkip) {
      ++fNskipped;
      continue;
    }
    if (IsScalerRead(run)) {
      // scaler reads are not events: they count neither for the event range
      // nor as events read, and come through until the range ends
      ReadScalers(run);
      continue;
    }
    if (index >= run->GetLastEvent())
      break;
    if (index++ < run->GetFirstEvent())
      continue;
    ++fNread;
    if (fEvData->LoadEvent(run->GetEvBuffer(), run->GetEvBufferLength()) != 0) {
      Warning("ProcessRun", "%s: %s; event skipped.", run->GetLocation(), fEvData->GetLoadError());
      ++fNskipped;
      continue;
    }
    if (fEvData->IsPhysicsTrigger())
      ProcessEvent();
    if (fEventStep > 0 && fNread % fEventStep == 0)
      std::printf("%u events read\n", fNread);
    if (HasWriteError())
      return "stopped by a write error";
  }
  if (gInterruptSignal)
    return TString::Format("interrupted by %s", SignalName(gInterruptSignal));
  return "";
}

Bool_t TOxAnalyzer::IsScalerRead(TOxRunBase* run) const
{
  return run->GetEvBufferLength() > OxRaw::kTagPos &&
         OxRaw::TagKind(run->GetEvBuffer()[OxRaw::kTagPos]) == OxRaw::kScalerRecord;
}

void TOxAnalyzer::ReadScalers(TOxRunBase* run)
{
  if (!fDoScalers)
    return;
  if (fEvData->LoadEvent(run->GetEvBuffer(), run->GetEvBufferLength()) != 0) {
    Warning("ProcessRun", "%s: %s; scaler read skipped.", run->GetLocation(),
            fEvData->GetLoadError());
    ++fNskipped;
    return;
  }
  ProcessScalers();
}

// Closes the run's data file, saves the tree of a run that read to its end
// and reports the run; 0 when it ended well.
Int_t TOxAnalyzer::CloseRun(TOxRunBase* run, TString ending, Double_t seconds)
{
  run->Close();
  if (ending.IsNull()) {
    TDirectory::TContext keep(fFile);
    fTree->AutoSave("SaveSelf");
    if (HasWriteError())
      ending = "stopped by a write error";
  }
  if (ending.Length())
    fOutputFailed = kTRUE;
  PrintRunSummary(run, seconds, ending.Data());
  return ending.IsNull() ? 0 : -1;
}

Bool_t TOxAnalyzer::HasWriteError() const
{
  if (!fFile || !fFile->TestBit(TFile::kWriteError))
    return kFALSE;
  Error("ProcessRun", "Cannot write output file %s (disk full or file gone?); run stops.",
        fPartialName.Data());
  return kTRUE;
}

// The output must never replace something the run reads.  Only an existing
// file can be one of the inputs, so the database directory is searched only
// then.
Bool_t TOxAnalyzer::IsInputName(TOxRunBase* run) const
{
  const TString partial = GetPartialFileName();
  std::vector<TString> inputs = fInputFiles;
  inputs.insert(inputs.end(), {run->GetName(), fOdefFileName, fCdefFileName, fSummaryFileName});
  std::error_code ec;
  if (std::filesystem::exists(fOutputFileName.Data(), ec) ||
      std::filesystem::exists(partial.Data(), ec)) {
    const std::string dbDir = OxDB::GetDBDir().Data();
    if (std::filesystem::is_directory(dbDir, ec)) {
      for (auto it = std::filesystem::recursive_directory_iterator(dbDir, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
          inputs.emplace_back(it->path().c_str());
    }
  }
  for (const TString& input : inputs) {
    for (const TString& output : {fOutputFileName, partial}) {
      if (SameFile(output, input)) {
        Error("ProcessRun",
              "Output file %s is the input file %s of the run; refused, nothing "
              "analysed.",
              output.Data(), input.Data());
        return kTRUE;
      }
    }
  }
  return kFALSE;
}

Bool_t TOxAnalyzer::IsListed(const std::vector<TOxAnalysisObject*>& done, TOxAnalysisObject* obj)
{
  return std::find(done.begin(), done.end(), obj) != done.end() && TOxAnalysisObject::fgModules &&
         TOxAnalysisObject::fgModules->FindObject(obj) == obj;
}

Int_t TOxAnalyzer::InitModules(TOxRunBase* run)
{
  const TDatime& date = run->GetDate();
  if (date != fInitDate) {
    fInitialised.clear();
    fInitDate = date;
  }
  // objects no longer existing drop out, so that a new object at a
  // recycled address is initialised
  fInitialised.erase(std::remove_if(fInitialised.begin(), fInitialised.end(),
                                    [](TOxAnalysisObject* obj) {
                                      return !TOxAnalysisObject::fgModules->FindObject(obj);
                                    }),
                     fInitialised.end());
  TList empty;
  for (TList* list : {gOxApps, gOxPhysics, fDoScalers ? gOxScalers : &empty}) {
    for (TObject* obj : *list) {
      auto* module = dynamic_cast<TOxAnalysisObject*>(obj);
      if (!module) {
        Error("ProcessRun", "\"%s\" (class %s) is not an analysis object.", obj->GetName(),
              obj->ClassName());
        return -1;
      }
      if (module->IsInit() && module->IsOK() && IsListed(fInitialised, module))
        continue; // initialised for this date already (an earlier segment)
      if (module->IsZombie() || module->Init(date) != TOxAnalysisObject::kOK) {
        Error("ProcessRun", "Initialization of \"%s\" failed for run %d (%s); run not analysed.",
              module->GetName(), run->GetNumber(), date.AsString());
        return -1;
      }
      fInitialised.push_back(module);
    }
  }
  return 0;
}

Int_t TOxAnalyzer::OpenOutput()
{
  if (fFile && fOutputFileName == fOpenOutputName)
    return 0; // the next segment of the run goes into the same file
  CloseOutput();
  if (fOutputFileName.IsNull()) {
    Error("ProcessRun", "No output file name set.");
    return -1;
  }
  TString dir = gSystem->GetDirName(fOutputFileName);
  if (dir.Length() && gSystem->AccessPathName(dir))
    gSystem->mkdir(dir, kTRUE);
  if (CreatePartialFile(GetPartialFileName()) != 0)
    return -1;
  fOpenOutputName = fOutputFileName;
  fOutputFailed = fRefusedOutput.Length() && fRefusedOutput == fOutputFileName;
  fTree = new TTree("T", "Corvane replay");
  fTree->SetDirectory(fFile);
  // Hundreds of small branches: flushing after a fixed number of entries
  // lets ROOT size every basket to that many entries at the first flush,
  // instead of each branch growing its own default-sized baskets.  Not
  // fewer than 10,000: every flush adds to the file's list of free
  // segments, and with small clusters that list grows until writing and
  // memory slow down over a long run.
  constexpr Long64_t kAutoFlushEntries = 10000;
  fTree->SetAutoFlush(kAutoFlushEntries);
  if (fEvent)
    fTree->Branch("Event_Branch", &fEvent);
  return 0;
}

// The partial file appears under its name only once it is created and
// locked (a new file is made under a name of this process's own, locked,
// then linked or renamed into place), so another replay never finds it
// unlocked and takes it for a left-over.  A left-over partial file is
// replaced while its lock is held, for the same reason.
Int_t TOxAnalyzer::CreatePartialFile(const TString& partial)
{
  const int leftOver = ::open(partial.Data(), O_RDONLY | O_CLOEXEC);
  if (leftOver >= 0 && ::flock(leftOver, LOCK_EX | LOCK_NB) != 0) {
    ::close(leftOver);
    Error("ProcessRun",
          "Output file %s is being written by another process; refused, nothing "
          "analysed.",
          partial.Data());
    return -1;
  }
  const TString fresh = TString::Format("%s.new.%d", partial.Data(), static_cast<int>(::getpid()));
  {
    TDirectory::TContext keep; // creating the file must not change the caller's directory
    // LZ4, level 1: fast enough not to dominate a replay of hundreds of branches
    fFile = TFile::Open(fresh, "RECREATE", "Corvane replay", 401);
  }
  if (!fFile || fFile->IsZombie()) {
    Error("ProcessRun", "Cannot create output file %s.", partial.Data());
    delete fFile;
    fFile = nullptr;
    if (leftOver >= 0)
      ::close(leftOver);
    return -1;
  }
  fLockFd = ::open(fresh.Data(), O_RDONLY | O_CLOEXEC);
  const bool locked = fLockFd >= 0 && ::flock(fLockFd, LOCK_EX | LOCK_NB) == 0;
  bool placed = false;
  if (locked && leftOver >= 0)
    placed = ::rename(fresh.Data(), partial.Data()) == 0;
  else if (locked)
    placed = ::link(fresh.Data(), partial.Data()) == 0 && ::unlink(fresh.Data()) == 0;
  const int error = errno;
  if (leftOver >= 0)
    ::close(leftOver);
  if (!placed) {
    if (error == EEXIST)
      Error("ProcessRun",
            "Output file %s is being written by another process; refused, "
            "nothing analysed.",
            partial.Data());
    else
      Error("ProcessRun", "Cannot create output file %s: %s.", partial.Data(),
            std::strerror(error));
    delete fFile;
    fFile = nullptr;
    ::unlink(fresh.Data());
    ReleaseLock();
    return -1;
  }
  fFile->SetName(partial); // ROOT's own messages name the file as it is now called
  fPartialName = partial;
  return 0;
}

void TOxAnalyzer::ReleaseLock()
{
  if (fLockFd >= 0)
    ::close(fLockFd);
  fLockFd = -1;
}

Int_t TOxAnalyzer::InitOutput()
{
  // One selection per output file; when modules rebuild their variables in
  // a later Init the output finds them again by name.
  if (!fOutput) {
    fOutput = new TOxOutput;
    if (fOutput->Init(fOdefFileName.Data(), gOxVars, fTree) < 0) {
      delete fOutput; // a later run must not take the half-made selection for done
      fOutput = nullptr;
      return -1;
    }
  }
  delete fCuts;
  fCuts = nullptr;
  if (fCdefFileName.Length()) {
    fCuts = new TOxCutList;
    if (fCuts->Load(fCdefFileName.Data(), gOxVars) != 0)
      return -1;
  }
  return 0;
}

Int_t TOxAnalyzer::InitObjectsOutput()
{
  // Sub-detectors are not in gOxApps, so every analysis object that exists
  // is asked; objects whose fOutputReady is set answer at once.
  if (!TOxAnalysisObject::fgModules)
    return 0;
  for (TObject* obj : *TOxAnalysisObject::fgModules) {
    auto* module = static_cast<TOxAnalysisObject*>(obj);
    if (module->InitOutput(fOutput) != 0) {
      Error("ProcessRun", "Output initialization of \"%s\" failed; run not analysed.",
            module->GetName());
      return -1;
    }
  }
  return 0;
}

namespace {
/// What End receives of a run: its number, date and event range, kept by
/// the analyzer because the run object may be gone when the run ends.
class TOxEndedRun : public TOxRunBase {
public:
  explicit TOxEndedRun(const TOxRunBase& run) : TOxRunBase(run) {}
  Int_t Init() override { return -1; }
  Int_t ReadEvent() override { return kReadEnd; }
  const UInt_t* GetEvBuffer() const override { return nullptr; }
  UInt_t GetEvBufferLength() const override { return 0; }
  Int_t Close() override { return 0; }
  const char* GetLocation() const override { return GetName(); }
};
} // namespace

Int_t TOxAnalyzer::BeginModules(TOxRunBase* run)
{
  if (!fRunOpen) {
    fRunOpen = kTRUE;
    fEndStatus = 0;
    fRunNumber = run->GetNumber();
    fRunDate = run->GetDate();
    fBegun.clear();
    fRunRecord = std::make_unique<TOxEndedRun>(*run);
    if (fDoScalers)
      for (TObject* obj : *gOxScalers)
        obj->Clear(); // counts start with the run
  }
  for (TList* list : {gOxApps, gOxPhysics}) {
    for (TObject* obj : *list) {
      auto* module = static_cast<TOxAnalysisObject*>(obj);
      if (IsListed(fBegun, module))
        continue; // begun in an earlier segment of this run
      if (module->Begin(run) != 0) {
        Error("ProcessRun", "Begin of \"%s\" failed for run %d; run not analysed.",
              module->GetName(), run->GetNumber());
        return -1;
      }
      fBegun.push_back(module);
    }
  }
  return 0;
}

Int_t TOxAnalyzer::EndRun()
{
  if (!fRunOpen)
    return 0;
  fRunOpen = kFALSE;
  std::vector<TOxAnalysisObject*> begun;
  begun.swap(fBegun);
  TDirectory::TContext outputDir(fFile ? fFile : gDirectory); // End writes into the output
  for (TOxAnalysisObject* module : begun) {
    if (!TOxAnalysisObject::fgModules || TOxAnalysisObject::fgModules->FindObject(module) != module)
      continue;
    if (module->End(fRunRecord.get()) != 0) {
      Error("EndRun", "End of \"%s\" failed for run %d.", module->GetName(), fRunNumber);
      fEndStatus = -1;
    }
  }
  fRunRecord.reset();
  return fEndStatus;
}

void TOxAnalyzer::ProcessScalers()
{
  ++fNscalerReads;
  for (TObject* obj : *gOxScalers)
    if (auto* group = dynamic_cast<TOxScalerGroup*>(obj))
      group->LoadScalers(*fEvData);
}

void TOxAnalyzer::ProcessEvent()
{
  const UInt_t objectCount = TProcessID::GetObjectCount(); // TRefs of this event only
  RunModules(*fEvData);
  if (fCuts)
    fCuts->Evaluate();
  if (fEvent)
    fEvent->Fill(*fEvData);
  fOutput->Process();
  ++fNanalyzed;
  TProcessID::SetObjectCount(objectCount);
}

void TOxAnalyzer::RunModules(const TOxEvData& evdata)
{
  for (TObject* obj : *gOxApps)
    obj->Clear();
  for (TObject* obj : *gOxApps)
    static_cast<TOxApparatus*>(obj)->Decode(evdata);
  for (TObject* obj : *gOxApps)
    if (auto* spec = dynamic_cast<TOxSpectrometer*>(obj))
      spec->CoarseTrack();
  for (TObject* obj : *gOxApps)
    static_cast<TOxApparatus*>(obj)->CoarseReconstruct();
  for (TObject* obj : *gOxApps)
    if (auto* spec = dynamic_cast<TOxSpectrometer*>(obj))
      spec->Track();
  for (TObject* obj : *gOxApps)
    static_cast<TOxApparatus*>(obj)->Reconstruct();
  for (TObject* obj : *gOxPhysics)
    if (auto* phys = dynamic_cast<TOxPhysicsModule*>(obj))
      phys->Process(evdata);
}

Bool_t TOxAnalyzer::AnalyzeEvent(const TOxEvData& evdata)
{
  if (!evdata.IsPhysicsTrigger())
    return kFALSE;
  const UInt_t objectCount = TProcessID::GetObjectCount();
  RunModules(evdata);
  TProcessID::SetObjectCount(objectCount);
  return kTRUE;
}

void TOxAnalyzer::PrintRunSummary(TOxRunBase* run, Double_t seconds, const char* ending)
{
  const Double_t rate = seconds > 0 ? fNread / seconds : 0;
  fRate = rate;
  TString line =
    TString::Format("Run %d (%s): %u events read, %u skipped, %u analysed, "
                    "%.0f events/s",
                    run->GetNumber(), run->GetName(), fNread, fNskipped, fNanalyzed, rate);
  if (fNscalerReads > 0)
    line += TString::Format(", %u scaler reads", fNscalerReads);
  if (ending && *ending)
    line += TString::Format("; %s, output incomplete", ending);
  std::printf("%s\n", line.Data());
  if (fCuts)
    fCuts->Print();
  AppendToSummaryFile(line);
}

void TOxAnalyzer::AppendToSummaryFile(const TString& line)
{
  if (fSummaryFileName.IsNull())
    return;
  TString dir = gSystem->GetDirName(fSummaryFileName);
  if (dir.Length() && gSystem->AccessPathName(dir))
    gSystem->mkdir(dir, kTRUE);
  FILE* out = std::fopen(fSummaryFileName.Data(), "a");
  if (!out) {
    Warning("ProcessRun", "Cannot write run summary file %s.", fSummaryFileName.Data());
    return;
  }
  std::fprintf(out, "%s\n", line.Data());
  if (fCuts)
    fCuts->Print(out);
  if (std::ferror(out) | std::fclose(out))
    Error("ProcessRun", "Cannot write run summary file %s.", fSummaryFileName.Data());
}

Int_t TOxAnalyzer::Finish()
{
  EndRun();
  const Int_t status = CloseOutput();
  RestoreSignalHandlers();
  fOwnPartial = kFALSE;
  fRefusedOutput = "";
  return status;
}

Int_t TOxAnalyzer::CloseOutput()
{
  if (fOutput && TOxAnalysisObject::fgModules) {
    // the next output is a new one: every object prepares for it again
    for (TObject* obj : *TOxAnalysisObject::fgModules)
      static_cast<TOxAnalysisObject*>(obj)->fOutputReady = kFALSE;
  }
  if (fOutput)
    fOutput->End();
  delete fOutput;
  fOutput = nullptr;
  delete fCuts;
  fCuts = nullptr;
  Int_t status = 0;
  if (fFile && gHandlersInstalled && gInterruptSignal && !fOutputFailed) {
    // a signal after the last run's loop also leaves the run incomplete
    fOutputFailed = kTRUE;
    AppendToSummaryFile(TString::Format("Run %d: interrupted by %s before the output was "
                                        "closed, output incomplete",
                                        fOutputRun, SignalName(gInterruptSignal)));
  }
  if (fFile) {
    {
      TDirectory::TContext keep(fFile); // writing must not change the caller's directory
      fTree->Write("", TObject::kOverwrite);
      fFile->Close();
    }
    const Bool_t written = !fFile->TestBit(TFile::kWriteError);
    const TString partial = fPartialName;
    delete fFile; // deletes the tree
    if (!written)
      Error("Finish", "Cannot write output file %s (disk full or file gone?).", partial.Data());
    if (!written || fOutputFailed) {
      Error("Finish", "The output is incomplete; it stays %s%s.", partial.Data(),
            gSystem->AccessPathName(fOpenOutputName)
              ? ""
              : TString::Format(" and %s is left as it was", fOpenOutputName.Data()).Data());
      status = -1;
    } else if (gSystem->Rename(partial, fOpenOutputName) != 0) {
      Error("Finish", "Cannot rename %s to %s: %s.", partial.Data(), fOpenOutputName.Data(),
            gSystem->GetError());
      status = -1;
    }
  }
  ReleaseLock(); // after the rename: the partial name is gone or stays as it is
  fFile = nullptr;
  fTree = nullptr;
  fOpenOutputName = "";
  fPartialName = "";
  fOutputFailed = kFALSE;
  return status;
}
