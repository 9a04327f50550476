#ifndef Ox_TOxAnalyzer_h
#define Ox_TOxAnalyzer_h

/// The event loop.  ProcessRun initialises every apparatus in gOxApps and
/// every physics module in gOxPhysics for the run's date, hands the output
/// to every analysis object (InitOutput, also sub-detectors, through
/// TOxAnalysisObject::fgModules), calls Begin(run) of the listed apparatus
/// and physics modules, then reads the
/// run's events and, for each physics trigger, has the apparatus clear,
/// decode, track and reconstruct, runs the physics modules, applies the cuts
/// and fills tree "T" of the output file; with scalers enabled, every scaler
/// read goes to the scaler groups of gOxScalers.  The output file stays open
/// across runs (segments) with the same output name until Finish.
///
/// Nothing is lost on the way: the tree is written to "<output>.partial"
/// and moved over the output name only when Finish closes a run whose
/// segments all ended well; after a write error, a failed output set-up, a
/// fatal read or SIGINT/SIGTERM (which stop the loop after the current
/// event) the partial file is closed readable under its partial name and an
/// older output stays untouched.  An output name that is one of the run's
/// inputs is refused before anything is opened.
///
/// The segments of one run (same run number and date) are one run for the
/// modules: they are initialised once per run date and begun once per run,
/// and End comes once, when the run ends: when a different run is
/// processed, at Finish, or when gOxApps or gOxPhysics delete their objects
/// (the replay's tear-down), whichever comes first.  End reaches only
/// objects that still exist.
/// At most one analyzer exists; it owns its output file, tree, event data
/// and the attached event header.

#include "TDatime.h"
#include "TObject.h"
#include "TString.h"

#include <memory>
#include <vector>

class TFile;
class TTree;
class TOxCutList;
class TOxEvData;
class TOxEvent;
class TOxAnalysisObject;
class TOxOutput;
class TOxRunBase;

class TOxAnalyzer : public TObject {
public:
  TOxAnalyzer();
  virtual ~TOxAnalyzer();

  static TOxAnalyzer* fgAnalyzer; // the analyzer, null while none exists

  void SetOutputFileName(const char* name) { fOutputFileName = name; }
  void SetOutputDefinitionFile(const char* name) { fOdefFileName = name; }
  void SetCutDefinitionFile(const char* name) { fCdefFileName = name; }
  void SetRunSummaryFile(const char* name) { fSummaryFileName = name; }
  void SetEventStep(UInt_t step) { fEventStep = step; }
  void EnableScalers(Bool_t enable = kTRUE) { fDoScalers = enable; }
  /// Takes ownership of the event header written with each entry.
  void AttachEvent(TOxEvent* event);

  /// A file the output must never replace (besides the run's data file,
  /// the definition files and the database files, which are always checked).
  void AddInputFile(const char* name) { fInputFiles.emplace_back(name); }
  /// Forgets the files given with AddInputFile (a new replay names its own).
  void ClearInputFiles() { fInputFiles.clear(); }

  /// Whether another process is writing the partial file of `output` (it
  /// holds the file's lock).  A partial file nobody holds is left over from
  /// a failed replay and may be replaced.
  static Bool_t IsOutputBusy(const char* output);
  /// Writes the next output to a partial file of this process's own,
  /// "<output>.partial.<pid>", so that a replay the user lets run beside
  /// another one of the same output cannot replace the other's file.
  /// Reset by Finish.
  void SetOwnPartialFile(Bool_t own = kTRUE) { fOwnPartial = own; }
  /// The file the output is (or will be) written to until Finish moves it
  /// over the output name.
  TString GetPartialFileName() const;
  /// -1 when the End of a module failed in the last ended run, else 0.
  Int_t GetEndStatus() const { return fEndStatus; }

  /// Analyses one run (one raw-data segment).  0 on success; -1 when the run
  /// cannot be opened or belongs to another run than the open output, a
  /// module fails to initialise or the output cannot be created (nothing is
  /// processed then), and when the loop ends early on a fatal read, a write
  /// error or a signal (the output is then kept as partial by Finish).
  virtual Int_t ProcessRun(TOxRunBase* run);
  /// Writes and closes the output file and, when every run into it ended
  /// well, moves it to its final name.  0 then (or with no output open);
  /// -1 when the output is incomplete or could not be written (reported,
  /// the partial file keeps its name).
  virtual Int_t Finish();

  /// The work of one event as ProcessRun does it for a physics trigger, for
  /// tools that hold their events themselves (tests, demonstrations,
  /// benchmarks): every apparatus in gOxApps and physics module in
  /// gOxPhysics in the loop's order, with the per-event reset of the object
  /// count; no cuts and no output.  False, with nothing done, for an event
  /// that is not a physics trigger.
  static Bool_t AnalyzeEvent(const TOxEvData& evdata);

  /// The signal (SIGINT, SIGTERM) that stopped the loop, 0 for none.
  static Int_t GetInterruptSignal();
  /// Name the output is written under until Finish moves it.
  static TString PartialName(const char* output);
  /// Ends the current run: End of every module begun for it that still
  /// exists.  Nothing when no run is open.  Finish calls it first.  Returns
  /// -1 when an End failed (also kept for GetEndStatus), else 0.
  Int_t EndRun();
  Bool_t IsRunOpen() const { return fRunOpen; }

  const char* GetOutputFileName() const { return fOutputFileName.Data(); }
  TTree* GetTree() const { return fTree; }
  UInt_t GetNread() const { return fNread; }
  UInt_t GetNskipped() const { return fNskipped; }
  UInt_t GetNanalyzed() const { return fNanalyzed; }
  UInt_t GetNscalerReads() const { return fNscalerReads; }
  Double_t GetRate() const { return fRate; }

protected:
  // the phases of ProcessRun
  Bool_t AcceptRun(TOxRunBase* run);
  Int_t SetUpRun(TOxRunBase* run);
  TString ReadEvents(TOxRunBase* run);
  Int_t CloseRun(TOxRunBase* run, TString ending, Double_t seconds);
  Bool_t IsScalerRead(TOxRunBase* run) const;
  void ReadScalers(TOxRunBase* run);

  Int_t InitModules(TOxRunBase* run);
  Int_t OpenOutput();
  Int_t CloseOutput();
  Int_t InitOutput();
  Int_t InitObjectsOutput();
  Int_t BeginModules(TOxRunBase* run);
  void ProcessEvent();
  /// Clear, Decode, CoarseTrack, CoarseReconstruct, Track and Reconstruct of
  /// every apparatus, then every physics module: the loop's order, in one
  /// place for ProcessEvent and AnalyzeEvent.
  static void RunModules(const TOxEvData& evdata);
  void PrintRunSummary(TOxRunBase* run, Double_t seconds, const char* ending);
  void AppendToSummaryFile(const TString& line);
  /// A run that cannot be analysed: the open output it was meant for is
  /// marked incomplete, the run closed; returns -1.
  Int_t RefuseRun(TOxRunBase* run);
  /// Creates the output's partial file and holds its lock; -1 with an error.
  Int_t CreatePartialFile(const TString& partial);
  void ReleaseLock();
  Bool_t IsInputName(TOxRunBase* run) const;
  Bool_t HasWriteError() const;
  void ProcessScalers();
  /// True when the object still exists and went through the step.
  static Bool_t IsListed(const std::vector<TOxAnalysisObject*>& done, TOxAnalysisObject* obj);

  TString fOutputFileName;          // ROOT output file
  TString fOdefFileName;            // output-definition file
  TString fCdefFileName;            // cut-definition file
  TString fSummaryFileName;         // run summary, appended after each run
  UInt_t fEventStep = 1000;         // progress report interval (events)
  Bool_t fDoScalers = kFALSE;       // scaler groups wanted
  TFile* fFile = nullptr;           // output file, owned
  TTree* fTree = nullptr;           // tree "T", owned by fFile
  TOxOutput* fOutput = nullptr;     // variables written to fTree, owned
  TOxCutList* fCuts = nullptr;      // cuts of the cut-definition file, owned
  TOxEvData* fEvData = nullptr;     // current raw event, owned
  TOxEvent* fEvent = nullptr;       // event header, owned
  UInt_t fNread = 0;                // events read in the last run
  UInt_t fNskipped = 0;             // records that could not be decoded
  UInt_t fNanalyzed = 0;            // physics events analysed
  Double_t fRate = 0;               // events read per second
  TString fOpenOutputName;          //! final name of the open output file
  Int_t fOutputRun = 0;             //! run number of the events in the open output
  Bool_t fOutputFailed = kFALSE;    //! the open output is incomplete: keep it partial
  std::vector<TString> fInputFiles; //! files the output must not replace
  Bool_t fOwnPartial = kFALSE;      //! next output goes to "<output>.partial.<pid>"
  TString fPartialName;             //! partial file of the open output
  Int_t fLockFd = -1;               //! holds the lock of fPartialName while it is written
  Int_t fEndStatus = 0;             //! result of the End calls of the last ended run
  TString fRefusedOutput;           //! output name of a run refused before it was open
  UInt_t fNscalerReads = 0;         // scaler reads analysed in the last segment

  Bool_t fRunOpen = kFALSE;                     // a run's modules are begun
  Int_t fRunNumber = 0;                         // number of the open run
  TDatime fRunDate;                             // date of the open run
  TDatime fInitDate;                            // date the modules were initialised for
  std::unique_ptr<TOxRunBase> fRunRecord;       //! the open run's number, date and range, owned
  std::vector<TOxAnalysisObject*> fInitialised; //! initialised for fInitDate, not owned
  std::vector<TOxAnalysisObject*> fBegun;       //! begun for the open run, not owned

private:
  TOxAnalyzer(const TOxAnalyzer&) = delete;
  TOxAnalyzer& operator=(const TOxAnalyzer&) = delete;

  ClassDef(TOxAnalyzer, 2)
};

#endif
