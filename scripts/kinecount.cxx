#include "kinecount.h"

#include "KineConsole.h"
#include "KineEvent.h"
#include "KineFileUpdate.h"
#include "KineHistograms.h"
#include "KineSetUp.h"
#include "KineTreeReader.h"

#include "TEnv.h"
#include "TError.h"
#include "TFile.h"
#include "TString.h"
#include "TSystem.h"
#include "TTree.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kDefaultEvents = 20000;
constexpr long long kProgressStep = 1000;
constexpr int kCompression = 1;

// Outcomes of a call, for the interpreter's exit status in batch use.
constexpr int kSuccess = 0, kFailure = 1;

void SetOutcome(int status)
{
  gEnv->SetValue("Corvane.LastOutcome", status);
}

bool IsReadable(const char* path)
{
  return !gSystem->AccessPathName(path, kReadPermission); // ROOT's false means accessible
}

// Asks at a kinecount prompt; false at the end of input, which is said.
bool AskUntilEnd(const char* prompt, std::string& answer)
{
  if (KineCount::Ask(prompt, answer))
    return true;
  std::printf("\nkinecount: end of input; Exiting.\n");
  return false;
}

enum class Choice { kFile, kQuit, kEndOfInput };

// The physics replay of the run in the first candidate directory that has
// it; asks for the run number until one is found.  The user quits with a
// number below 1 or an answer that is not a number.
Choice FindReplayFile(Int_t runnumber, std::string& name)
{
  const char* const directories[] = {KineCount::STD_REPLAY_OUTPUT_DIR, "."};
  for (;;) {
    if (runnumber < 1) {
      std::string answer;
      if (!AskUntilEnd("Run number?\n", answer))
        return Choice::kEndOfInput;
      runnumber = KineCount::LeadingInt(answer).value_or(0);
      if (runnumber < 1)
        return Choice::kQuit;
    }
    for (const char* dir : directories) {
      name = TString::Format(KineCount::Phys_Replay.outformat, dir, runnumber).Data();
      if (IsReadable(name.c_str())) {
        std::printf("Will analyze file %s\n", name.c_str());
        return Choice::kFile;
      }
    }
    std::printf("File not found.  Try again, or -1 to quit.\n");
    runnumber = 0; // a run number without a file is asked again, also one given as argument
  }
}

// The event limit: `all` when set, else asked with the default 20000.
// False at the end of input.
bool AskEventLimit(Int_t all, int& limit)
{
  if (all != 0) {
    limit = all;
    return true;
  }
  std::string answer;
  if (!AskUntilEnd(
        TString::Format("\nreplay: Number of Events to analyze  (default=%d):", kDefaultEvents),
        answer))
    return false;
  limit = KineCount::LeadingInt(answer).value_or(kDefaultEvents);
  return true;
}

void FillFromTree(KineCount::KineTreeReader& reader, long long entries,
                  KineCount::KineHistograms& histograms)
{
  for (long long i = 0; i < entries; ++i) {
    // the rest of an entry is read only when the first cuts pass
    const KineCount::KineEvent& event = reader.ReadTriggerAndCounts(i);
    if (i % kProgressStep == 0 && i > 0)
      std::printf("%lld\n", i);
    if (!KineCount::PassesTriggerAndCounts(event))
      continue;
    reader.ReadTheRest(i);
    if (!KineCount::PassesCuts(event))
      continue;
    histograms.Fill(event, KineCount::ComputeKinematics(event));
  }
}

// Everything kinecount needs is checked on the file opened read-only, so a
// file it refuses is never written; the histograms then go into a copy that
// replaces the file only when it was written completely.
int Calculate(const char* filename, int nev)
{
  std::printf("Reading file \n");
  if (!filename || !IsReadable(filename)) {
    ::Error("do_calculation", "Cannot read file %s.", filename ? filename : "(null)");
    return kFailure;
  }
  std::unique_ptr<TFile> input(TFile::Open(filename, "READ"));
  if (!input || input->IsZombie()) {
    ::Error("do_calculation", "Cannot read %s as a ROOT file.", filename);
    return kFailure;
  }
  auto* tree = dynamic_cast<TTree*>(input->Get("T"));
  if (!tree) {
    ::Error("do_calculation", "%s has no tree \"T\".", filename);
    return kFailure;
  }
  Long64_t entries = tree->GetEntries();
  std::printf("Number of entries: %lld\n", entries);
  if (0 < nev && nev < entries)
    entries = nev;
  KineCount::KineTreeReader reader(*tree);
  if (!reader.Bind(filename))
    return kFailure;

  KineCount::KineFileUpdate update(filename);
  if (!update.Open(kCompression))
    return kFailure;
  {
    TDirectory::TContext inCopy(update.File()); // the histograms belong to the replay's file
    KineCount::KineHistograms histograms;
    FillFromTree(reader, entries, histograms);
    histograms.Subtract();
    tree->Delete(""); // the tree object only; the tree stays in the file
    update.File()->Write();
  } // histograms deleted in creation order
  input->Close();
  return update.Commit() ? kSuccess : kFailure;
}

int Count(Int_t runnumber, Int_t all)
{
  std::string name;
  switch (FindReplayFile(runnumber, name)) {
  case Choice::kQuit:
    return kSuccess;
  case Choice::kEndOfInput:
    return kFailure;
  case Choice::kFile:
    break;
  }
  int limit = 0;
  if (!AskEventLimit(all, limit))
    return kFailure;
  std::printf("Opening file %s\n", name.c_str());
  return Calculate(name.c_str(), limit);
}

} // namespace

void kinecount(Int_t runnumber, Int_t all)
{
  SetOutcome(Count(runnumber, all));
}

void do_calculation(char* filename, int nev)
{
  SetOutcome(Calculate(filename, nev));
}
