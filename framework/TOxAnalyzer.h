#ifndef Ox_TOxAnalyzer_h
#define Ox_TOxAnalyzer_h

/// The event loop.  ProcessRun initialises every apparatus in gOxApps and
/// every physics module in gOxPhysics for the run's date, hands the output
/// to every analysis object (InitOutput, also sub-detectors, through
/// TOxAnalysisObject::fgModules), calls Begin(run) of the listed apparatus
/// and physics modules, then reads the
/// run's events and, for each physics trigger, has the apparatus clear,
/// decode, track and reconstruct, runs the physics modules, applies the cuts
/// and fills tree "T" of the output file.  The output file stays open
/// across runs (segments) with the same output name until Finish.
/// At most one analyzer exists; it owns its output file, tree, event data
/// and the attached event header.

#include "TObject.h"
#include "TString.h"

class TFile;
class TTree;
class TOxCutList;
class TOxEvData;
class TOxEvent;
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

  /// Analyses one run (one raw-data segment).  0 on success; -1 when the run
  /// cannot be opened, a module fails to initialise or the output file
  /// cannot be created (nothing is processed then).
  virtual Int_t ProcessRun(TOxRunBase* run);
  /// Writes and closes the output file.
  virtual void  Finish();

  const char* GetOutputFileName() const { return fOutputFileName.Data(); }
  TTree*      GetTree() const { return fTree; }
  UInt_t      GetNread() const { return fNread; }
  UInt_t      GetNskipped() const { return fNskipped; }
  UInt_t      GetNanalyzed() const { return fNanalyzed; }
  Double_t    GetRate() const { return fRate; }

protected:
  Int_t InitModules(TOxRunBase* run);
  Int_t OpenOutput();
  Int_t InitOutput();
  Int_t InitObjectsOutput();
  Int_t BeginModules(TOxRunBase* run);
  void  ProcessEvent();
  void  PrintRunSummary(TOxRunBase* run, Double_t seconds);

  TString     fOutputFileName;             // ROOT output file
  TString     fOdefFileName;               // output-definition file
  TString     fCdefFileName;               // cut-definition file
  TString     fSummaryFileName;            // run summary, appended after each run
  UInt_t      fEventStep = 1000;           // progress report interval (events)
  Bool_t      fDoScalers = kFALSE;         // scaler groups wanted
  TFile*      fFile = nullptr;             // output file, owned
  TTree*      fTree = nullptr;             // tree "T", owned by fFile
  TOxOutput*  fOutput = nullptr;           // variables written to fTree, owned
  TOxCutList* fCuts = nullptr;             // cuts of the cut-definition file, owned
  TOxEvData*  fEvData = nullptr;           // current raw event, owned
  TOxEvent*   fEvent = nullptr;            // event header, owned
  UInt_t      fNread = 0;                  // events read in the last run
  UInt_t      fNskipped = 0;               // records that could not be decoded
  UInt_t      fNanalyzed = 0;              // physics events analysed
  Double_t    fRate = 0;                   // events read per second

private:
  TOxAnalyzer(const TOxAnalyzer&) = delete;
  TOxAnalyzer& operator=(const TOxAnalyzer&) = delete;

  ClassDef(TOxAnalyzer, 1)
};

#endif
