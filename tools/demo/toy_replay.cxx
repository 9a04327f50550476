// toy-replay: writes a toy raw-data run with its database, replays it
// through the analyzer into a ROOT file and prints what the file holds.

#include "ToyRun.h"

#include "TOxAnalyzer.h"

#include "TFile.h"
#include "TTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

// Returns 2 for an unknown option and 1 when writing, replaying or reopening fails. The steps
// depend on each other: the replay needs the raw file and database from WriteRun, and the listing
// needs the ROOT file from the replay.
int main(int argc, char** argv)
{
  ToyRun::Config config;
  // Options are taken in pairs of name and value, hence the step of two.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--events"))
      config.nevents = std::strtoul(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--out"))
      config.dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--run"))
      config.run = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: toy-replay [--events N] [--out DIR] [--run R]\n");
      return 2;
    }
  }
  const std::string raw = ToyRun::WriteRun(config);
  if (raw.empty())
    return 1;
  std::printf("wrote %u events to %s, database in %s/DB\n", config.nevents, raw.c_str(),
              config.dir.c_str());

  const std::string odef = config.dir + "/toy.odef";
  // The temporary stream closes at the end of this statement, so the definition file is complete
  // before Replay uses it.
  std::ofstream(odef) << "# everything of the toy apparatus\nblock toy.*\n";
  const std::string root = config.dir + "/toy_" + std::to_string(config.run) + ".root";
  if (ToyRun::Replay(raw, config.dir + "/DB", root, odef) != 0)
    return 1;

  std::unique_ptr<TFile> file(TFile::Open(root.c_str()));
  // The tree belongs to the file: it must not be deleted here and is valid only while the file is
  // open.
  auto* tree = file ? file->Get<TTree>("T") : nullptr;
  if (!tree) {
    std::fprintf(stderr, "toy-replay: no tree T in %s\n", root.c_str());
    return 1;
  }
  std::printf("%s: tree T with %lld entries and branches:\n", root.c_str(), tree->GetEntries());
  for (TObject* b : *tree->GetListOfBranches())
    std::printf("  %s\n", b->GetName());
  return 0;
}
