#include "TruthReader.h"

#include "TError.h"
#include "TFile.h"
#include "TTree.h"

namespace CorvaneReplay {

TruthReader::TruthReader(const std::string& path) : fFile(TFile::Open(path.c_str(), "READ"))
{
  if (fFile && !fFile->IsZombie()) fTree = fFile->Get<TTree>("truth");
  if (!fTree) {
    ::Error("TruthReader", "No tree \"truth\" in %s.", path.c_str());
    return;
  }
  Connect();
}

// ROOT allocates the vectors of the branches set with null pointers and
// leaves them to the caller: they go after the file and its tree.
TruthReader::~TruthReader()
{
  fFile.reset();
  for (auto* v : {fX, fY, fTh, fPh, fP, fDp, fTgY, fTgTh, fTgPh, fVz}) delete v;
  for (auto* v : {fCrTrack, fCrHit}) delete v;
}

void TruthReader::Connect()
{
  fTree->SetBranchStatus("*", 0);
  auto bind = [this](const char* name, auto** address) {
    fTree->SetBranchStatus(name, 1);
    fTree->SetBranchAddress(name, address);
  };
  bind("trk_x", &fX);
  bind("trk_y", &fY);
  bind("trk_th", &fTh);
  bind("trk_ph", &fPh);
  bind("trk_p", &fP);
  bind("trk_dp", &fDp);
  bind("trk_tg_y", &fTgY);
  bind("trk_tg_th", &fTgTh);
  bind("trk_tg_ph", &fTgPh);
  bind("trk_vz", &fVz);
  bind("mwdc_cr_track", &fCrTrack);
  bind("mwdc_cr_hit", &fCrHit);
  fTree->SetBranchStatus("mwdc_burst_plane", 1);
  fTree->SetBranchAddress("mwdc_burst_plane", &fBurstPlane);
  fTree->SetBranchStatus("evnum", 1);
  fTree->SetBranchAddress("evnum", &fEvnum);
}

long TruthReader::GetEntries() const
{
  return fTree ? fTree->GetEntries() : 0;
}

const TrueTracks& TruthReader::Read(long i)
{
  fTracks.clear();
  if (!fTree || fTree->GetEntry(i) <= 0) return fTracks;
  for (size_t k = 0; k < fX->size(); ++k) {
    TrueTrack t;
    t.x = (*fX)[k];
    t.y = (*fY)[k];
    t.th = (*fTh)[k];
    t.ph = (*fPh)[k];
    t.p = (*fP)[k];
    t.dp = (*fDp)[k];
    t.tg_y = (*fTgY)[k];
    t.tg_th = (*fTgTh)[k];
    t.tg_ph = (*fTgPh)[k];
    t.vz = (*fVz)[k];
    fTracks.push_back(t);
  }
  // a crossing without its hit (dead or inefficient plane) makes the track unclean
  for (size_t c = 0; c < fCrTrack->size(); ++c) {
    const int k = (*fCrTrack)[c];
    if ((*fCrHit)[c] < 0 && k >= 0 && size_t(k) < fTracks.size()) fTracks[k].clean = false;
  }
  return fTracks;
}

} // namespace CorvaneReplay
