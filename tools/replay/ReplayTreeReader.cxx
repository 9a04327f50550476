/*
 * Reads tracks back from a replay tree by binding selected branches to buffers the reader owns and
 * copying them into records entry by entry. The constructor either binds the complete set of track
 * variables or drops the tree, after which IsOpen is false and Read gives no tracks.
 * GetEventNumber depends on a preceding Read.
 */
#include "ReplayTreeReader.h"

#include "TOxEvent.h"

#include "TError.h"
#include "TFile.h"
#include "TTree.h"

#include <algorithm>

namespace CorvaneReplay {

namespace {
// Names after the "CV.tr." prefix. A name used in Read has to be listed here, because Get falls
// back to the first column for an unknown one.
const char* const kColumns[] = {"x", "y",     "th",   "ph",    "chi2",  "ndof",
                                "p", "tg_dp", "tg_y", "tg_th", "tg_ph", "vz"};
}

ReplayTreeReader::ReplayTreeReader(const std::string& path)
  : fFile(TFile::Open(path.c_str(), "READ"))
{
  if (fFile && !fFile->IsZombie())
    fTree = fFile->Get<TTree>("T");
  if (!fTree) {
    ::Error("ReplayTreeReader", "No tree \"T\" in %s.", path.c_str());
    return;
  }
  // With everything switched off first, GetEntry reads just the branches enabled below.
  fTree->SetBranchStatus("*", 0);
  bool complete = true;
  // The &= does not short-circuit, so every missing branch gets its own message.
  for (const char* name : kColumns)
    complete &= Bind(name);
  if (!complete) {
    // without the track variables there is nothing to read back
    ::Error("ReplayTreeReader", "%s lacks track variables CV.tr.*; no tracks are read.",
            path.c_str());
    fTree = nullptr;
    return;
  }
  if (fTree->GetBranch("Event_Branch")) {
    // the split header's leaves carry their member names
    fTree->SetBranchStatus("Event_Branch", 1);
    fTree->SetBranchStatus("fEvtNum", 1);
    // fEvent is null here, so ROOT creates the object when reading; the destructor deletes it.
    fTree->SetBranchAddress("Event_Branch", &fEvent);
  }
}

ReplayTreeReader::~ReplayTreeReader()
{
  // The tree holds addresses inside fColumns and fEvent, so they are detached before either goes.
  if (fTree)
    fTree->ResetBranchAddresses();
  delete fEvent;
}

bool ReplayTreeReader::Bind(const char* name)
{
  // Allocated on the heap so that the addresses given to the tree stay valid when fColumns grows.
  auto column = std::make_unique<Column>();
  column->name = name;
  const std::string branch = std::string("CV.tr.") + name;
  const std::string count = "Ndata." + branch;
  if (!fTree->GetBranch(branch.c_str())) {
    ::Error("ReplayTreeReader", "No branch %s in tree T.", branch.c_str());
  } else {
    fTree->SetBranchStatus(branch.c_str(), 1);
    fTree->SetBranchStatus(count.c_str(), 1);
    fTree->SetBranchAddress(branch.c_str(), column->values);
    fTree->SetBranchAddress(count.c_str(), &column->count);
  }
  const bool found = fTree->GetBranch(branch.c_str()) && fTree->GetBranch(count.c_str());
  fColumns.push_back(std::move(column));
  return found;
}

const ReplayTreeReader::Column& ReplayTreeReader::Get(const char* name) const
{
  for (const auto& c : fColumns)
    if (c->name == name)
      return *c;
  return *fColumns.front();
}

long ReplayTreeReader::GetEntries() const
{
  return fTree ? fTree->GetEntries() : 0;
}

int ReplayTreeReader::GetEventNumber() const
{
  return fEvent ? fEvent->GetEvtNum() : 0;
}

// The branch buffers hold kMaxTracks values; Ndata is read first so that
// a longer entry is never read into them.
const RecoTracks& ReplayTreeReader::Read(long i)
{
  // The returned reference is to this one vector, which the next Read overwrites.
  fTracks.clear();
  if (!fTree)
    return fTracks;
  const std::string countName = "Ndata.CV.tr.x";
  fTree->GetBranch(countName.c_str())->GetEntry(i);
  // An entry with 100 tracks is read, one with 101 gives an empty list.
  if (Get("x").count > kMaxTracks) {
    ::Warning("ReplayTreeReader", "Entry %ld has %d tracks, more than %d; skipped.", i,
              Get("x").count, kMaxTracks);
    return fTracks;
  }
  fTree->GetEntry(i);
  const int n = std::min(Get("x").count, kMaxTracks);
  for (int k = 0; k < n; ++k) {
    RecoTrack r;
    r.x = Get("x").values[k];
    r.y = Get("y").values[k];
    r.th = Get("th").values[k];
    r.ph = Get("ph").values[k];
    r.chi2 = Get("chi2").values[k];
    r.ndof = int(Get("ndof").values[k]);
    r.p = Get("p").values[k];
    r.dp = Get("tg_dp").values[k];
    r.tg_y = Get("tg_y").values[k];
    r.tg_th = Get("tg_th").values[k];
    r.tg_ph = Get("tg_ph").values[k];
    r.vz = Get("vz").values[k];
    fTracks.push_back(r);
  }
  return fTracks;
}

} // namespace CorvaneReplay
