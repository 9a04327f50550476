#include "TruthReader.h"

#include "ChamberGeometry.h"
#include "DatabaseFile.h"

#include "TDatime.h"
#include "TError.h"
#include "TFile.h"
#include "TNamed.h"
#include "TSystem.h"
#include "TTree.h"

#include <memory>
#include <sstream>

namespace CorvaneReplay {

TruthReader::TruthReader(const std::string& path) : fFile(TFile::Open(path.c_str(), "READ"))
{
  if (fFile && !fFile->IsZombie())
    fTree = fFile->Get<TTree>("truth");
  if (!fTree) {
    ::Error("TruthReader", "No tree \"truth\" in %s.", path.c_str());
    return;
  }
  Connect();
  ReadReferenceMap(path);
}

// ROOT allocates the vectors of the branches set with null pointers and
// leaves them to the caller: they go after the file and its tree.
TruthReader::~TruthReader()
{
  fFile.reset();
  for (auto* v : {fX, fY, fTh, fPh, fP, fDp, fTgY, fTgTh, fTgPh, fVz})
    delete v;
  for (auto* v : {fCrTrack, fCrHit, fHitPlane, fHitWire, fHitRaw, fRefNhits})
    delete v;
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
  bind("mwdc_hit_plane", &fHitPlane);
  bind("mwdc_hit_wire", &fHitWire);
  bind("mwdc_hit_raw", &fHitRaw);
  bind("mwdc_ref_nhits", &fRefNhits);
  fTree->SetBranchStatus("mwdc_burst_plane", 1);
  fTree->SetBranchAddress("mwdc_burst_plane", &fBurstPlane);
  fTree->SetBranchStatus("evnum", 1);
  fTree->SetBranchAddress("evnum", &fEvnum);
}

// The generator writes the run's database, undated, into DB/ beside the
// truth file; its chamber file is the description the hits were made from.
void TruthReader::ReadReferenceMap(const std::string& truthPath)
{
  const std::string dir = std::string(gSystem->GetDirName(truthPath.c_str())) + "/DB";
  const std::string file = Evgen::DatabaseFile::PathOf(dir, "CV.mwdc");
  const char* const consequence = "hits lost to a missing reference time are not recognised";
  if (gSystem->AccessPathName(file.c_str())) {
    ::Warning("TruthReader", "No chamber database %s beside %s: %s.", file.c_str(),
              truthPath.c_str(), consequence);
    return;
  }
  Evgen::ChamberGeometry geometry;
  if (!geometry.Read(dir, TDatime())) {
    ::Warning("TruthReader", "Chamber database %s unreadable: %s.", file.c_str(), consequence);
    return;
  }
  std::vector<std::string> names;
  // a TNamed read from a file is the caller's to delete
  if (const std::unique_ptr<TNamed> note{fFile->Get<TNamed>("mwdc_planes")}) {
    std::istringstream in(note->GetTitle());
    for (std::string name; in >> name;)
      names.push_back(name);
  }
  const auto& planes = geometry.GetPlanes();
  bool same = names.size() == planes.size();
  for (size_t p = 0; same && p < planes.size(); ++p)
    same = planes[p].name == names[p];
  if (!same) {
    ::Warning("TruthReader", "The planes of %s are not those of the truth file: %s.", file.c_str(),
              consequence);
    return;
  }
  for (const auto& plane : planes) {
    std::vector<int> refs(plane.nwires, -1);
    for (int w = 0; w < plane.nwires; ++w)
      if (const Evgen::TdcModule* m = plane.ModuleOf(w))
        refs[w] = m->refIndex;
    fWireRef.push_back(refs);
  }
}

long TruthReader::GetEntries() const
{
  return fTree ? fTree->GetEntries() : 0;
}

bool TruthReader::HitLost(int hit) const
{
  if (hit < 0 || size_t(hit) >= fHitRaw->size() || (*fHitRaw)[hit] < 0)
    return true;
  const int plane = (*fHitPlane)[hit], wire = (*fHitWire)[hit];
  if (fWireRef.empty() || plane < 0 || size_t(plane) >= fWireRef.size() || wire < 0 ||
      size_t(wire) >= fWireRef[plane].size())
    return false;
  const int ref = fWireRef[plane][wire];
  return ref >= 0 && size_t(ref) < fRefNhits->size() && (*fRefNhits)[ref] == 0;
}

const TrueTracks& TruthReader::Read(long i)
{
  fTracks.clear();
  if (!fTree || fTree->GetEntry(i) <= 0)
    return fTracks;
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
    // a flooded plane makes the chamber give up the whole event
    t.clean = fBurstPlane < 0;
    fTracks.push_back(t);
  }
  // a crossing without its hit (dead or inefficient plane), or whose hit the
  // decoder never gets, makes the track unclean
  for (size_t c = 0; c < fCrTrack->size(); ++c) {
    const int k = (*fCrTrack)[c];
    if (k >= 0 && size_t(k) < fTracks.size() && HitLost((*fCrHit)[c]))
      fTracks[k].clean = false;
  }
  return fTracks;
}

} // namespace CorvaneReplay
