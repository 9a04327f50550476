#include "TOxAnalyzer.h"

#include "TOxApparatus.h"
#include "TOxCutList.h"
#include "TOxEvData.h"
#include "TOxEvent.h"
#include "TOxGlobals.h"
#include "TOxOutput.h"
#include "TOxPhysicsModule.h"
#include "TOxRunBase.h"
#include "TOxSpectrometer.h"
#include "TOxVarList.h"

#include "TDirectory.h"
#include "TFile.h"
#include "TList.h"
#include "TProcessID.h"
#include "TStopwatch.h"
#include "TSystem.h"
#include "TTree.h"

#include <cstdio>

ClassImp(TOxAnalyzer);

TOxAnalyzer* TOxAnalyzer::fgAnalyzer = nullptr;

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

Int_t TOxAnalyzer::ProcessRun(TOxRunBase* run)
{
  if (!run) {
    Error("ProcessRun", "No run given.");
    return -1;
  }
  if (run->Init() != 0) {
    Error("ProcessRun", "Cannot open run %s.", run->GetName());
    return -1;
  }
  fEvData->SetRunNum(run->GetNumber());
  if (InitModules(run) != 0 || OpenOutput() != 0 || InitOutput() != 0 ||
      InitObjectsOutput() != 0 || BeginModules(run) != 0) {
    run->Close();
    return -1;
  }

  fNread = fNskipped = fNanalyzed = 0;
  TStopwatch clock;
  UInt_t index = 0; // events seen in this run, counted from 0
  for (Int_t status; (status = run->ReadEvent()) != TOxRunBase::kReadEnd;) {
    if (status == TOxRunBase::kReadFatal)
      break;
    if (status == TOxRunBase::kReadSkip) {
      ++fNskipped;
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
  }
  clock.Stop();
  run->Close();

  for (TObject* obj : *gOxApps)
    static_cast<TOxAnalysisObject*>(obj)->End(run);
  for (TObject* obj : *gOxPhysics)
    static_cast<TOxAnalysisObject*>(obj)->End(run);
  if (fTree)
    fTree->AutoSave("SaveSelf");
  PrintRunSummary(run, clock.RealTime());
  return 0;
}

Int_t TOxAnalyzer::InitModules(TOxRunBase* run)
{
  const TDatime& date = run->GetDate();
  for (TList* list : {gOxApps, gOxPhysics}) {
    for (TObject* obj : *list) {
      auto* module = dynamic_cast<TOxAnalysisObject*>(obj);
      if (!module) {
        Error("ProcessRun", "\"%s\" (class %s) is not an analysis object.", obj->GetName(),
              obj->ClassName());
        return -1;
      }
      if (module->IsZombie() || module->Init(date) != TOxAnalysisObject::kOK) {
        Error("ProcessRun", "Initialization of \"%s\" failed for run %d (%s); run not analysed.",
              module->GetName(), run->GetNumber(), date.AsString());
        return -1;
      }
    }
  }
  return 0;
}

Int_t TOxAnalyzer::OpenOutput()
{
  if (fFile && fOutputFileName == fFile->GetName())
    return 0; // the next segment of the run goes into the same file
  Finish();
  if (fOutputFileName.IsNull()) {
    Error("ProcessRun", "No output file name set.");
    return -1;
  }
  TString dir = gSystem->GetDirName(fOutputFileName);
  if (dir.Length() && gSystem->AccessPathName(dir))
    gSystem->mkdir(dir, kTRUE);
  TDirectory::TContext keep; // creating the file must not change the caller's directory
  // LZ4, level 1: fast enough not to dominate a replay of hundreds of branches
  fFile = TFile::Open(fOutputFileName, "RECREATE", "Corvane replay", 401);
  if (!fFile || fFile->IsZombie()) {
    Error("ProcessRun", "Cannot create output file %s.", fOutputFileName.Data());
    delete fFile;
    fFile = nullptr;
    return -1;
  }
  fTree = new TTree("T", "Corvane replay");
  fTree->SetDirectory(fFile);
  // Hundreds of small branches: flushing after a fixed number of entries
  // lets ROOT size every basket to that many entries at the first flush,
  // instead of each branch growing its own default-sized baskets.
  constexpr Long64_t kAutoFlushEntries = 1000;
  fTree->SetAutoFlush(kAutoFlushEntries);
  if (fEvent)
    fTree->Branch("Event_Branch", &fEvent);
  return 0;
}

Int_t TOxAnalyzer::InitOutput()
{
  // One selection per output file; when modules rebuild their variables in
  // a later Init the output finds them again by name.
  if (!fOutput) {
    fOutput = new TOxOutput;
    if (fOutput->Init(fOdefFileName.Data(), gOxVars, fTree) < 0)
      return -1;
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

Int_t TOxAnalyzer::BeginModules(TOxRunBase* run)
{
  for (TList* list : {gOxApps, gOxPhysics}) {
    for (TObject* obj : *list) {
      auto* module = static_cast<TOxAnalysisObject*>(obj);
      if (module->Begin(run) != 0) {
        Error("ProcessRun", "Begin of \"%s\" failed for run %d; run not analysed.",
              module->GetName(), run->GetNumber());
        return -1;
      }
    }
  }
  return 0;
}

void TOxAnalyzer::ProcessEvent()
{
  const UInt_t objectCount = TProcessID::GetObjectCount(); // TRefs of this event only
  for (TObject* obj : *gOxApps)
    obj->Clear();
  for (TObject* obj : *gOxApps)
    static_cast<TOxApparatus*>(obj)->Decode(*fEvData);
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
      phys->Process(*fEvData);
  if (fCuts)
    fCuts->Evaluate();
  if (fEvent)
    fEvent->Fill(*fEvData);
  fOutput->Process();
  ++fNanalyzed;
  TProcessID::SetObjectCount(objectCount);
}

void TOxAnalyzer::PrintRunSummary(TOxRunBase* run, Double_t seconds)
{
  const Double_t rate = seconds > 0 ? fNread / seconds : 0;
  fRate = rate;
  TString line = TString::Format("Run %d (%s): %u events read, %u skipped, %u analysed, "
                                 "%.0f events/s",
                                 run->GetNumber(), run->GetName(), fNread, fNskipped, fNanalyzed,
                                 rate);
  std::printf("%s\n", line.Data());
  if (fCuts)
    fCuts->Print();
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
  std::fclose(out);
}

void TOxAnalyzer::Finish()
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
  if (fFile) {
    TDirectory::TContext keep(fFile); // writing must not change the caller's directory
    fTree->Write("", TObject::kOverwrite);
    fFile->Close();
    delete fFile; // deletes the tree
  }
  fFile = nullptr;
  fTree = nullptr;
}
