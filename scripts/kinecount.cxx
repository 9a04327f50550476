#include "kinecount.h"

#include "KineEvent.h"
#include "KineHistograms.h"
#include "KineTreeReader.h"
#include "ReplayConsole.h"
#include "ReplaySetUp.h"

#include "TError.h"
#include "TFile.h"
#include "TString.h"
#include "TTree.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kDefaultEvents = 20000;
constexpr long long kProgressStep = 1000;

// The physics replay of the run in the first candidate directory that has
// it; asks for the run number until one is found.  Empty when the user
// ends (a number below 1, an answer that is not a number, end of input).
std::string FindReplayFile(Int_t runnumber)
{
  const char* const directories[] = {STD_REPLAY_OUTPUT_DIR, "."};
  for (;;) {
    if (runnumber < 1) {
      std::string answer;
      if (!ReplayKit::Ask("Run number?\n", answer))
        return "";
      runnumber = ReplayKit::LeadingInt(answer).value_or(0);
      if (runnumber < 1)
        return "";
    }
    for (const char* dir : directories) {
      const std::string name = TString::Format(Phys_Replay.outformat, dir, runnumber).Data();
      if (ReplayKit::IsReadable(name)) {
        std::printf("Will analyze file %s\n", name.c_str());
        return name;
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
  if (!ReplayKit::Ask(TString::Format("\nreplay: Number of Events to analyze  (default=%d):",
                                      kDefaultEvents),
                      answer))
    return false;
  limit = ReplayKit::LeadingInt(answer).value_or(kDefaultEvents);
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

} // namespace

void kinecount(Int_t runnumber, Int_t all)
{
  const std::string name = FindReplayFile(runnumber);
  if (name.empty())
    return;
  int limit = 0;
  if (!AskEventLimit(all, limit))
    return;
  std::printf("Opening file %s\n", name.c_str());
  do_calculation(const_cast<char*>(name.c_str()), limit);
}

void do_calculation(char* filename, int nev)
{
  std::printf("Reading file \n");
  if (!filename || !ReplayKit::IsReadable(filename)) {
    // opened for update, a missing file would be created empty
    ::Error("do_calculation", "Cannot read file %s.", filename ? filename : "(null)");
    return;
  }
  std::unique_ptr<TFile> file(new TFile(filename, "UPDATE", "", 1));
  if (file->IsZombie() || !file->IsWritable()) {
    ::Error("do_calculation", "Cannot open %s for update.", filename);
    return;
  }
  auto* tree = dynamic_cast<TTree*>(file->Get("T"));
  if (!tree) {
    ::Error("do_calculation", "%s has no tree \"T\".", filename);
    return;
  }
  Long64_t entries = tree->GetEntries();
  std::printf("Number of entries: %lld\n", entries);
  if (0 < nev && nev < entries)
    entries = nev;

  KineCount::KineTreeReader reader(*tree);
  if (!reader.Bind(filename)) {
    tree->Delete("");
    return;
  }
  {
    TDirectory::TContext inFile(file.get()); // the histograms belong to the replay's file
    KineCount::KineHistograms histograms;
    FillFromTree(reader, entries, histograms);
    histograms.Subtract();
    tree->Delete(""); // the tree object only; the tree stays in the file
    file->Write();
  } // histograms deleted in creation order
  file->Close();
}
