/*
 * Carries one replay from the dialogue to the teardown. Run checks the output format, builds the
 * analysis objects, lets the dialogue settle run number, event count and output name, then
 * configures the analyzer and feeds it the segments in order. A dialogue step that returns false
 * has already set fOutcome, and Run then goes straight to TearDown, because the objects exist
 * before the first question. The state collected on the way (fOutputBusy, fProcessed,
 * fSegmentsLeftOut) decides what TearDown reports and which outcome Replay stores.
 */
#include "ReplayDriver.h"

#include "RawDataPaths.h"
#include "ReplayConsole.h"

#include "CVNormAna.h"
#include "TOxAnalyzer.h"
#include "TOxEvent.h"
#include "TOxMessageLimiter.h"
#include "TOxRun.h"

#include "TDirectory.h"
#include "TEnv.h"
#include "TError.h"
#include "TFile.h"
#include "TString.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ReplayKit {

namespace {

const char* const kSeparator = "----------------------------------------------";

// Entries of tree "T" of a ROOT file; 0 when the file is not a readable
// ROOT file or has no such tree.
Long64_t EntriesOfTreeT(const std::string& name)
{
  TDirectory::TContext keep; // opening a file must not change the caller's directory
  TFile file(name.c_str(), "", "", 1);
  if (file.IsZombie())
    return 0;
  // The cast also gives null for an object "T" of another class. The entries are read before
  // Close, since the tree belongs to the file and goes away with it.
  auto* tree = dynamic_cast<TTree*>(file.Get("T"));
  const Long64_t entries = tree ? tree->GetEntries() : 0;
  file.Close();
  return entries;
}

std::string LowerCase(std::string text)
{
  // std::tolower is only defined for unsigned char values and EOF, so a plain negative char must
  // not reach it.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void EndOfInput()
{
  std::printf("\nreplay: end of input; Exiting.\n");
}

// Whether anything exists under the name (also a file that cannot be read,
// a directory, a dangling link).
bool Exists(const std::string& name)
{
  // symlink_status looks at the link itself, not its target, which is why a dangling link counts;
  // with the error code a failed query does not throw.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

} // namespace

// The set-up is copied, but its file names are only pointers, so those strings must stay valid
// while the driver works.
ReplayDriver::ReplayDriver(Int_t runnumber, Int_t all, const sReplaySetUp& setup)
  : fRunNumber(runnumber), fAll(all), fSetUp(setup)
{
}

// Defined here because destroying the unique_ptr elements needs the complete TOxRun, which the
// header only declares.
ReplayDriver::~ReplayDriver() = default;

// Guards the later TString::Format call, which passes exactly one string and one integer.
// "%s/r58213_det_%d.root" ends with one of each and passes; "%d_%s" fails at %d because no %s came
// before it, and "%s_%5d" fails at the 5.
bool ReplayDriver::IsOutputFormat(const char* format)
{
  if (!format)
    return false;
  int strings = 0, numbers = 0;
  for (const char* c = format; *c; ++c) {
    if (*c != '%')
      continue;
    // A lone "%" at the end steps onto the terminating null, which takes the last branch and
    // returns before the loop could run past the string.
    ++c;
    if (*c == '%')
      continue;
    if (*c == 's' && numbers == 0)
      ++strings;
    else if (*c == 'd' && strings == 1)
      ++numbers;
    else
      return false; // another conversion, or %s and %d out of order
  }
  return strings == 1 && numbers == 1;
}

void ReplayDriver::Replay()
{
  // Run returns from several places; storing the outcome after it covers each of them.
  Run();
  // batch use reads the outcome back (corvane exits with it at -q)
  gEnv->SetValue("Corvane.LastOutcome", fOutcome);
}

void ReplayDriver::Run()
{
  // Tested before anything is built, so this return needs no teardown.
  if (!IsOutputFormat(fSetUp.outformat)) {
    ::Error("replay",
            "Output file format \"%s\" must hold one %%s (directory) followed by one "
            "%%d (run number); nothing replayed.",
            fSetUp.outformat ? fSetUp.outformat : "(null)");
    fOutcome = kFailed;
    return;
  }
  std::printf("replay: Init analyzer ...\n");
  fAnalyzer = TOxAnalyzer::fgAnalyzer;
  if (fAnalyzer)
    fAnalyzer->Finish();
  else
    fAnalyzer = new TOxAnalyzer; // stays as TOxAnalyzer::fgAnalyzer for the next call
  fObjects = BuildReplayObjects(fSetUp.modules, fRunNumber, *fAnalyzer);

  // The order matters: the output name is formed from the run number that FindRawData settles, and
  // a step that returns false keeps the later questions from being asked.
  if (!FindRawData() || !AskEventCount() || !ChooseOutputFile()) {
    TearDown(false);
    return;
  }
  NameLiveTimeFile();
  PrintSummary();
  SetUpAnalyzer();
  TearDown(ProcessSegments());
}

bool ReplayDriver::FindRawData()
{
  for (;;) {
    if (fRunNumber < 1) {
      std::string answer;
      if (!Ask("\nreplay: Please enter a Run Number (-1 to exit):", answer)) {
        EndOfInput();
        fOutcome = kFailed;
        return false;
      }
      // An answer without a number becomes 0 and so leaves the dialogue just like -1; "1234" goes
      // on to look for segment 0 of run 1234.
      fRunNumber = LeadingInt(answer).value_or(0);
      if (fRunNumber < 1) {
        fOutcome = kSucceeded; // the user's way out
        return false;
      }
    }
    fFirstSegment = FindRawDataFile(fRunNumber, 0, true);
    if (!fFirstSegment.empty()) {
      std::printf("replay: Will analyze file %s\n", fFirstSegment.c_str());
      return true;
    }
    std::printf("replay: File not found. \n");
    fRunNumber = 0; // asked again, also when it came from the argument
  }
}

// A nonzero count from the caller skips the question. With a mode's count of 10000, a blank answer
// gives 10000 and "500" gives 500; with -1 a blank answer gives -1, all events.
bool ReplayDriver::AskEventCount()
{
  if (fAll != 0) {
    fCount = fAll;
  } else {
    TString prompt = "\nreplay: Number of Events to analyze  (default=";
    if (fSetUp.nevents >= 1)
      prompt += TString::Format("%d):", fSetUp.nevents);
    else
      prompt += "replay all):";
    std::string answer;
    if (!Ask(prompt.Data(), answer)) {
      EndOfInput();
      fOutcome = kFailed;
      return false;
    }
    // the default is what the prompt offers: a record's count below 1 is "replay all"
    fCount = LeadingInt(answer).value_or(fSetUp.nevents >= 1 ? fSetUp.nevents : -1);
  }
  // Every negative count becomes -1; 0 is not negative and stays a limit.
  if (fCount < 0)
    fCount = -1;
  return true;
}

// Relies on the format check in Run. With "./ROOTfiles", run 1234 and "%s/r58213_det_%d.root" the
// result is "./ROOTfiles/r58213_det_1234.root".
std::string ReplayDriver::FormatOutputName(const char* dir) const
{
  return TString::Format(fSetUp.outformat, dir, fRunNumber).Data();
}

// Repeats until a name is free or the user agrees to overwrite it, so a newly entered name goes
// through the same test. fOutputBusy keeps the value of the last pass and thus describes the name
// finally chosen, as SetUpAnalyzer needs.
bool ReplayDriver::ChooseOutputFile()
{
  fOutputName = FormatOutputName(STD_REPLAY_OUTPUT_DIR);
  for (;;) {
    std::printf("replay: Testing file %s for overwrite proof.\n", fOutputName.c_str());
    // another replay writing this output holds its partial file, which is
    // all there is of the output until that replay ends
    fOutputBusy = TOxAnalyzer::IsOutputBusy(fOutputName.c_str());
    if (!fOutputBusy && !Exists(fOutputName))
      return true;
    bool overwrite = false;
    if (!AskOverwrite(overwrite))
      return false;
    if (overwrite)
      return true;
    // This suggestion is what a blank answer keeps; a typed name replaces it whole, directory
    // included.
    fOutputName = FormatOutputName(CUSTOM_REPLAY_OUTPUT_DIR);
    std::printf("\nreplay: please enter the output root file name. \n"
                "        leave blank = %s\n",
                fOutputName.c_str());
    std::string answer;
    if (!Ask("Root File:", answer)) {
      EndOfInput();
      fOutcome = kFailed;
      return false;
    }
    if (!answer.empty())
      fOutputName = answer;
  }
}

// Returning true with overwrite false is a refusal and leads to the question for another name;
// returning false ends the call.
bool ReplayDriver::AskOverwrite(bool& overwrite)
{
  const Long64_t entries = fOutputBusy ? 0 : EntriesOfTreeT(fOutputName);
  // "yes" is offered only for a non-empty tree whose size differs from the mode's count. For a
  // count of 10000, a file with 3200 entries gives "yes", one with 10000 or 0 gives "no"; a count
  // of -1 always gives "no". A busy output counts as 0 entries.
  const bool offerYes = entries != fSetUp.nevents && fSetUp.nevents >= 0 && entries != 0;
  const char* const byDefault = offerYes ? "yes" : "no";
  if (entries > 0)
    std::printf("replay: %s, which contains %lld events, already exists. ", fOutputName.c_str(),
                static_cast<long long>(entries));
  else
    std::printf("\nreplay: %s is an invalid root file, or other people is replaying it. ",
                fOutputName.c_str());
  std::string answer;
  if (!Ask(TString::Format("Do you want to overwrite it?(default=%s):", byDefault).Data(),
           answer)) {
    EndOfInput();
    fOutcome = kFailed;
    return false;
  }
  answer = LowerCase(answer);
  if (answer.empty())
    answer = byDefault;
  if (answer == "y" || answer == "yes" || answer == "n" || answer == "no") {
    overwrite = answer[0] == 'y';
    return true;
  }
  std::printf("replay: %sis not a valid input; Exiting.\n", answer.c_str());
  fOutcome = kFailed;
  return false;
}

void ReplayDriver::PrintSummary() const
{
  std::printf("\n%s\n", kSeparator);
  std::printf("replay: Inputs Summary:\n");
  std::printf("        Raw data: %s\n", fFirstSegment.c_str());
  if (fCount < 0)
    std::printf("        Event   : all events\n");
  else
    std::printf("        Event   : first %d events\n", fCount);
  std::printf("        Outputs : %s\n", fOutputName.c_str());
  std::printf("%s\n\n", kSeparator);
  std::printf("replay: Setup run inputs/outputs ...\n");
}

void ReplayDriver::SetUpAnalyzer()
{
  fAnalyzer->SetOutputFileName(fOutputName.c_str());
  fAnalyzer->SetOwnPartialFile(fOutputBusy); // the user chose to replay beside the other one
  if (fOutputBusy)
    std::printf("replay: %s is being written by another replay; this one writes %s\n",
                TOxAnalyzer::PartialName(fOutputName.c_str()).Data(),
                fAnalyzer->GetPartialFileName().Data());
  // nothing the run reads may become its output: every segment of the run
  // (the definition, summary and database files the analyzer checks itself)
  fAnalyzer->ClearInputFiles();
  // The list also holds segments behind a gap, which ProcessSegments does not reach.
  for (const SegmentFile& segment : ListRunSegments(fRunNumber))
    fAnalyzer->AddInputFile(segment.name.c_str());
  fAnalyzer->SetOutputDefinitionFile(fSetUp.odef);
  fAnalyzer->SetCutDefinitionFile(fSetUp.cdef);
  fAnalyzer->SetRunSummaryFile(TString::Format(SUMMARY_PHYSICS_FORMAT, fRunNumber).Data());
  fAnalyzer->AttachEvent(new TOxEvent);
  fAnalyzer->SetEventStep(1000);
  std::printf("replay: Start Process ...\n");
}

// Takes segments 0, 1, 2 and so on until one is not found, so a gap ends the loop like the true
// end of the run. The event limit holds per segment: 500 with three segments allows up to 500 from
// each.
bool ReplayDriver::ProcessSegments()
{
  for (int segment = 0;; ++segment) {
    std::printf("replay: trying file %s\n",
                RawDataFileName("raw data paths", fRunNumber, segment).c_str());
    const std::string file = FindRawDataFile(fRunNumber, segment, false);
    if (file.empty()) {
      WarnAboutUnreadSegments(segment);
      std::printf("replay: no more raw data file to analyze\n");
      return true;
    }
    std::printf("replay: Will analyze file %s\n", file.c_str());
    if (fRuns.empty()) {
      fRuns.push_back(std::make_unique<TOxRun>(file.c_str(), ""));
    } else {
      // Copied from the first run after that one was processed; only the data file is replaced.
      fRuns.push_back(std::make_unique<TOxRun>(*fRuns.front()));
      fRuns.back()->SetDataFile(file.c_str());
    }
    TOxRun& run = *fRuns.back();
    if (fCount >= 0)
      run.SetLastEvent(static_cast<UInt_t>(fCount)); // on every segment
    run.SetFirstEvent(0);
    // Set before processing, so that a failure on the first segment is still reported by TearDown.
    fProcessed = true;
    const Int_t status = fAnalyzer->ProcessRun(&run);
    run.AfterProcessing();
    if (status != 0) {
      ::Error("replay", "The analyzer failed on %s; run %d is not completely analysed.",
              file.c_str(), fRunNumber);
      return false;
    }
  }
}

// With segments 0, 1 and 3 on disk, processing stops at 2 and segment 3 is named here. The flag
// then turns an otherwise successful replay into kFailed.
void ReplayDriver::WarnAboutUnreadSegments(int missing)
{
  std::string later;
  for (const SegmentFile& file : ListRunSegments(fRunNumber))
    if (file.segment > missing)
      later += " " + file.name;
  if (later.empty())
    return;
  ::Warning("replay", "Segment %d of run %d is missing; these later segments are not read:%s",
            missing, fRunNumber, later.c_str());
  fSegmentsLeftOut = true;
}

void ReplayDriver::NameLiveTimeFile()
{
  // the module was made before the run number was known
  if (!fObjects.normAna)
    return;
  // Replaces the name made from the number given by the caller, which may have been 0 or a run
  // that was not found.
  fObjects.normAna->SetLiveTimeFile(TString::Format(DEADTIMELOGFILE_FORMAT, fRunNumber));
}

// The order is fixed: runs go first, then the tree and partial name are noted, then the modules
// are deleted, and only after that are the end status and the result of Finish read.
void ReplayDriver::TearDown(bool analyzed)
{
  std::printf("replay: Cleaning up ... \n");
  while (!fRuns.empty())
    fRuns.pop_back(); // newest first
  const bool opened = fAnalyzer->GetTree() != nullptr;
  const TString partial = fAnalyzer->GetPartialFileName(); // while the output is open
  DeleteReplayObjects();                                   // the run ends here: every module's End
  const bool ended = !fProcessed || fAnalyzer->GetEndStatus() == 0;
  const bool finished = fAnalyzer->Finish() == 0;
  TOxMessageLimiter::ReportHeldBack(); // what this replay held back, reported with it
  // fOutcome keeps what the dialogue set: success for a user who quit, failure at the end of
  // input.
  if (!fProcessed)
    return; // an early end: nothing was analysed
  const Int_t signal = TOxAnalyzer::GetInterruptSignal();
  if (analyzed && ended && finished && !signal) {
    std::printf("replay: YOU JUST ANALYZED RUN number %d.\n", fRunNumber);
    fOutcome = fSegmentsLeftOut ? kFailed : kSucceeded;
    return;
  }
  // Signal 2, for example, gives 130.
  fOutcome = signal ? 128 + signal : kFailed;
  // AccessPathName returns false when the path is accessible, so the second message needs a
  // partial file that still exists after Finish.
  if (analyzed && finished)
    std::printf("replay: run %d is written to %s, but the end of the run failed (see the "
                "messages above).\n",
                fRunNumber, fOutputName.c_str());
  else if (opened && !gSystem->AccessPathName(partial))
    std::printf("replay: run %d is not completely analysed; the events analysed are in %s, "
                "%s is left as it was.\n",
                fRunNumber, partial.Data(), fOutputName.c_str());
  else
    std::printf("replay: run %d is not analysed; nothing was written, %s is left as it "
                "was.\n",
                fRunNumber, fOutputName.c_str());
}

} // namespace ReplayKit
