// groupfit_replay.C: the group-fit chamber on a generated run.
//
// Creates the chamber "mwdc" in a spectrometer "GF" of its own (its tracking
// empties the spectrometer's track array, so inside "CV" it would wipe the
// tree-search tracks), replays the run's raw-data segment event by event,
// builds per event one hit group from the planes with exactly one hit,
// fits it (coarse, then fine with left/right resolution) with a construct
// matrix made here for the group's planes, and writes one entry per fitted
// group to tree "gfit" of the output file.
//
//   corvane -b -q 'tools/groupfit/groupfit_replay.C("runs/1001/r58213_1001.dat.0", \
//                  "runs/1001/DB", "gfit_1001.root")'
//
// Run it from the checkout's top directory: the x planes of the sample
// database name their drift table relative to it (elsewhere they fall back
// to the linear conversion of the same drift model, and say so).

#include "ConstructMatrix.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxMWDC.h"
#include "TOxMWDCGroup.h"
#include "TOxMWDCHit.h"
#include "TOxMWDCPlane.h"
#include "TOxRawReader.h"
#include "TOxSpectrometer.h"

#include "TDatime.h"
#include "TFile.h"
#include "TTree.h"

#include <map>
#include <vector>


// Returns the number of groups fitted, -1 on a set-up failure.
Int_t groupfit_replay(const char* rawfile, const char* dbdir, const char* outfile,
                      Int_t minhits = 8, Long64_t maxevents = -1)
{
  OxDB::SetDBDir(dbdir);
  TOxRawReader reader;
  if (!reader.Open(rawfile)) {
    Error("groupfit_replay", "Cannot open the raw-data file %s.", rawfile);
    return -1;
  }

  auto* gf = new TOxSpectrometer("GF", "group-fit arm");
  auto* mwdc = new TOxMWDC("mwdc", "group-fit chamber", gf);
  gf->AddDetector(mwdc);
  TOxEvData evdata;
  Bool_t initialised = kFALSE;

  TFile out(outfile, "RECREATE");
  TTree tree("gfit", "group-fit chamber fits, one entry per fitted group");
  Int_t evnum = 0, nhits = 0, ndof = 0, valid = 0;
  UInt_t planebits = 0, lrbits = 0;
  Double_t x = 0, y = 0, th = 0, ph = 0, chi2 = 0, cx = 0, cy = 0, cth = 0, cph = 0;
  std::vector<Int_t> hitplane;
  std::vector<Double_t> residual, drift;
  tree.Branch("evnum", &evnum);
  tree.Branch("nhits", &nhits);
  tree.Branch("planebits", &planebits);
  tree.Branch("lrbits", &lrbits);
  tree.Branch("x", &x);
  tree.Branch("y", &y);
  tree.Branch("th", &th);
  tree.Branch("ph", &ph);
  tree.Branch("chi2", &chi2);
  tree.Branch("ndof", &ndof);
  tree.Branch("valid", &valid);
  tree.Branch("coarse_x", &cx);
  tree.Branch("coarse_y", &cy);
  tree.Branch("coarse_th", &cth);
  tree.Branch("coarse_ph", &cph);
  tree.Branch("hit_plane", &hitplane);
  tree.Branch("hit_residual", &residual);
  tree.Branch("hit_dist", &drift);

  std::map<UInt_t, TMatrixD> matrices; // construct matrix per set of planes
  Int_t nfitted = 0;
  Long64_t nevents = 0;
  while (maxevents < 0 || nevents < maxevents) {
    const TOxRawReader::EResult result = reader.ReadNext();
    if (result == TOxRawReader::kEOF)
      break;
    if (result != TOxRawReader::kEvent) // run records; damaged records are reported by the reader
      continue;
    if (!initialised) {
      TDatime date;
      date.Set(reader.GetRunDate());
      if (gf->Init(date) != 0) {
        Error("groupfit_replay", "The group-fit arm does not initialise from %s.", dbdir);
        delete gf;
        return -1;
      }
      initialised = kTRUE;
    }
    if (evdata.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) != 0)
      continue;
    ++nevents;
    gf->Clear();
    gf->Decode(evdata);
    gf->CoarseTrack();
    gf->Track();

    std::vector<TOxMWDCHit*> hits;
    UInt_t bits = 0;
    for (Int_t p = 0; p < mwdc->GetNPlanes(); ++p) {
      TOxMWDCPlane* plane = mwdc->GetPlane(p);
      if (plane->IsInReconstruction() && plane->GetNHits() == 1) {
        hits.push_back(plane->GetHit(0));
        bits |= 1u << p;
      }
    }
    if (Int_t(hits.size()) < minhits)
      continue;
    auto found = matrices.find(bits);
    if (found == matrices.end())
      found = matrices.emplace(bits, GroupFit::MakeConstructMatrix(mwdc, bits)).first;
    TOxMWDCGroup group(hits, bits, &found->second);
    if (group.DoCoarseTracking() != 0)
      continue;
    cx = group.GetX(); cy = group.GetY(); cth = group.GetTheta(); cph = group.GetPhi();
    group.DoFineTracking(0);
    group.SetTrackNumber(0);
    group.SetChi2Cont();

    evnum = evdata.GetEvNum();
    nhits = group.GetNHits();
    planebits = group.GetPlaneBits();
    lrbits = group.GetLRbits();
    x = group.GetX(); y = group.GetY(); th = group.GetTheta(); ph = group.GetPhi();
    chi2 = group.GetChi2();
    ndof = Int_t(group.GetNDoF());
    valid = group.IsValidTrack();
    hitplane.clear();
    residual.clear();
    drift.clear();
    const TOxTrack track = group.GetTrack();
    for (Int_t i = 0; i < nhits; ++i) {
      TOxMWDCHit* hit = group.GetHit(i);
      const TOxMWDCPlane* plane = hit->GetPlane();
      const Double_t z = plane->GetZ();
      const Double_t slope = plane->XYtoPlaneCoord(track.GetTheta(), track.GetPhi());
      const Double_t measured = plane->GetXYCorr() + hit->GetCoord(slope, TOxMWDCHit::kNULL, 0);
      hitplane.push_back(group.GetPlaneIndexForHit(i));
      residual.push_back(measured - plane->XYtoPlaneCoord(track.GetX(z), track.GetY(z)));
      drift.push_back(hit->GetDist());
    }
    tree.Fill();
    ++nfitted;
  }
  mwdc->End();
  out.cd();
  tree.Write();
  out.Close();
  delete gf; // the apparatus deletes its detectors
  return nfitted;
}
