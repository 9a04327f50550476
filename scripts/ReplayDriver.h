#ifndef Corvane_ReplayDriver_h
#define Corvane_ReplayDriver_h

/// One call of `replay`: builds the mode's objects, holds the console
/// dialogue (run number, event count, overwrite question), has the analyzer
/// process the run's raw-data segments one by one, and tears the objects
/// down.  Owns the run objects of the segments; the analyzer outlives it
/// as TOxAnalyzer::fgAnalyzer.

#include "ReplayObjects.h"
#include "ReplaySetUp.h"

#include <memory>
#include <string>
#include <vector>

class TOxAnalyzer;
class TOxRun;

namespace ReplayKit {

class ReplayDriver {
public:
  ReplayDriver(Int_t runnumber, Int_t all, const sReplaySetUp& setup);
  ~ReplayDriver();
  ReplayDriver(const ReplayDriver&) = delete;
  ReplayDriver& operator=(const ReplayDriver&) = delete;

  void Replay();

  /// Whether a file name format holds exactly one %s followed by exactly
  /// one %d (and otherwise only "%%").
  static bool IsOutputFormat(const char* format);

  /// What a call ended with, kept for batch use: 0 success (also when the
  /// user ended the dialogue with a run number below 1), 1 a failure, an
  /// invalid answer or the end of input, 128 + the signal that stopped it.
  enum { kSucceeded = 0, kFailed = 1 };
  Int_t GetOutcome() const { return fOutcome; }

private:
  void Run();
  bool FindRawData();                 // run number and segment 0; false: the user ends
  bool AskEventCount();               // false at the end of input
  bool ChooseOutputFile();            // false: the user ends
  bool AskOverwrite(bool& overwrite); // one overwrite question; false: the user ends
  void PrintSummary() const;
  void SetUpAnalyzer();
  bool ProcessSegments(); // false when a segment failed
  void NameLiveTimeFile();
  void TearDown(bool analyzed);
  void WarnAboutUnreadSegments(int missing); // segments after the first missing one
  std::string FormatOutputName(const char* dir) const;

  Int_t fRunNumber;                           // current run number; below 1 means ask
  Int_t fAll;                                 // event count given by the caller, 0: ask
  sReplaySetUp fSetUp;                        // the replay mode
  Int_t fCount = -1;                          // events to analyse per segment; below 0: all
  std::string fFirstSegment;                  // segment 0 of the run
  std::string fOutputName;                    // ROOT output file
  TOxAnalyzer* fAnalyzer = nullptr;           // not owned: TOxAnalyzer::fgAnalyzer
  ReplayObjects fObjects;                     // what BuildReplayObjects made, not owned
  std::vector<std::unique_ptr<TOxRun>> fRuns; // one per segment, in processing order
  Int_t fOutcome = kSucceeded;
  bool fOutputBusy = false;      // another replay writes the chosen output
  bool fProcessed = false;       // a segment was handed to the analyzer
  bool fSegmentsLeftOut = false; // segments after a missing one exist
};

} // namespace ReplayKit

#endif
