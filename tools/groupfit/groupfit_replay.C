// groupfit_replay.C: the group-fit chamber on a generated run.
//
// Creates the chamber "mwdc" in a spectrometer "GF" of its own (its tracking
// empties the spectrometer's track array, so inside "CV" it would wipe the
// tree-search tracks) and the tree-search chamber "mwdc" in a spectrometer
// "CV", replays the run's raw-data segment event by event, builds per event
// one hit group from the hits near the crossing points of the tree-search
// chamber's best track, fits it (coarse, then fine with left/right
// resolution) with a construct matrix made here for the group's planes, and
// writes one entry per fitted group to tree "gfit" of the output file.
//
//   corvane -b -q 'tools/groupfit/groupfit_replay.C("runs/1001/r58213_1001.dat.0", \
//                  "runs/1001/DB", "gfit_1001.root")'
//
// Why the tree-search track: on a noisy run a plane holds hits the track did
// not make, and the sample database splits plane v2p into three group-fit
// planes, of which the track crosses one.  A group of the planes with
// exactly one hit then takes noise hits (and loses the planes whose track
// hit has noise beside it).  Here each plane offers at most the one hit
// whose drift distance best matches the distance of its wire from the
// track's crossing point, and only when the two agree within five plane
// resolutions and the wire is at most one spacing from the crossing.  (A
// wider window, or a second pick around the group's own fit, took more
// noise hits than it gained track hits on the generated runs.)
//
// Run it from the checkout's top directory: the x planes of the sample
// database name their drift table relative to it (elsewhere they fall back
// to the linear conversion of the same drift model, and say so).

// the tree-search chamber first: after the framework headers its header
// trips the interpreter's loading of the framework dictionary
#include "MWDC.h"

#include "ConstructMatrix.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxMWDC.h"
#include "TOxMWDCGroup.h"
#include "TOxMWDCHit.h"
#include "TOxMWDCPlane.h"
#include "TOxRawReader.h"
#include "TOxSpectrometer.h"
#include "TOxTrack.h"

#include "TDatime.h"
#include "TFile.h"
#include "TTree.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

// The hit of a plane that a track can have made: the one whose drift
// distance best matches its wire's distance from the track's crossing, when
// the two agree within `window` plane resolutions and the wire is at most
// one spacing from the crossing; null when no hit matches.
TOxMWDCHit* PickHit(TOxMWDCPlane* plane, const TOxTrack& track, Double_t window)
{
  const Double_t z = plane->GetZ();
  const Double_t u = plane->XYtoPlaneCoord(track.GetX(z), track.GetY(z)) - plane->GetXYCorr();
  const Double_t slope = plane->XYtoPlaneCoord(track.GetTheta(), track.GetPhi());
  TOxMWDCHit* best = nullptr;
  Double_t bestMismatch = window * plane->GetPosRes();
  for (Int_t i = 0; i < plane->GetNHits(); ++i) {
    TOxMWDCHit* hit = plane->GetHit(i);
    const Double_t fromWire = std::fabs(u - hit->GetPos());
    if (fromWire > plane->GetWSpac())
      continue;
    const Double_t drift = std::fabs(plane->ConvertDriftTimeToDistance(hit->GetTime(), slope));
    const Double_t mismatch = std::fabs(fromWire - drift);
    if (mismatch < bestMismatch) {
      bestMismatch = mismatch;
      best = hit;
    }
  }
  return best;
}

// The picked hits of the planes in reconstruction, in plane order; returns
// their plane bits.
UInt_t PickHits(TOxMWDC* mwdc, const TOxTrack& track, Double_t window,
                std::vector<TOxMWDCHit*>& hits)
{
  hits.clear();
  UInt_t bits = 0;
  for (Int_t p = 0; p < mwdc->GetNPlanes(); ++p) {
    TOxMWDCPlane* plane = mwdc->GetPlane(p);
    TOxMWDCHit* hit = plane->IsInReconstruction() ? PickHit(plane, track, window) : nullptr;
    if (hit) {
      hits.push_back(hit);
      bits |= 1u << p;
    }
  }
  return bits;
}

// The group of the hits fitted coarse, then fine; null when it has fewer
// than minhits hits or cannot be fitted.  The coarse track goes to *coarse.
std::unique_ptr<TOxMWDCGroup> FitGroup(TOxMWDC* mwdc, const std::vector<TOxMWDCHit*>& hits,
                                       UInt_t bits, Int_t minhits,
                                       std::map<UInt_t, TMatrixD>& matrices, TOxTrack* coarse)
{
  if (Int_t(hits.size()) < minhits)
    return nullptr;
  auto found = matrices.find(bits);
  if (found == matrices.end())
    found = matrices.emplace(bits, GroupFit::MakeConstructMatrix(mwdc, bits)).first;
  auto group = std::make_unique<TOxMWDCGroup>(hits, bits, &found->second);
  if (group->DoCoarseTracking() != 0)
    return nullptr;
  *coarse = group->GetTrack();
  group->DoFineTracking(0);
  return group;
}

// Returns the number of groups fitted, -1 on a set-up failure.
Int_t groupfit_replay(const char* rawfile, const char* dbdir, const char* outfile,
                      Int_t minhits = 8, Long64_t maxevents = -1)
{
  const Double_t kWindow = 5; // hit match window around the tree-search track (plane resolutions)
  OxDB::SetDBDir(dbdir);
  TOxRawReader reader;
  if (!reader.Open(rawfile)) {
    Error("groupfit_replay", "Cannot open the raw-data file %s.", rawfile);
    return -1;
  }

  auto* gf = new TOxSpectrometer("GF", "group-fit arm");
  auto* mwdc = new TOxMWDC("mwdc", "group-fit chamber", gf);
  gf->AddDetector(mwdc);
  auto* cv = new TOxSpectrometer("CV", "tree-search arm"); // the tracks that pick the hits
  cv->AddDetector(new Rindle::MWDC("mwdc", "tree-search chamber", cv));
  TOxEvData evdata;
  Bool_t initialised = kFALSE;

  TFile out(outfile, "RECREATE");
  TTree tree("gfit", "group-fit chamber fits, one entry per fitted group");
  Int_t evnum = 0, nhits = 0, ndof = 0, valid = 0;
  UInt_t planebits = 0, lrbits = 0;
  Double_t x = 0, y = 0, th = 0, ph = 0, chi2 = 0, cx = 0, cy = 0, cth = 0, cph = 0;
  Double_t sx = 0, sy = 0, sth = 0, sph = 0;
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
  tree.Branch("seed_x", &sx);
  tree.Branch("seed_y", &sy);
  tree.Branch("seed_th", &sth);
  tree.Branch("seed_ph", &sph);
  tree.Branch("hit_plane", &hitplane);
  tree.Branch("hit_residual", &residual);
  tree.Branch("hit_dist", &drift);

  std::map<UInt_t, TMatrixD> matrices; // construct matrix per set of planes
  Int_t nfitted = 0;
  Long64_t nevents = 0, noseed = 0;
  while (maxevents < 0 || nevents < maxevents) {
    const TOxRawReader::EResult result = reader.ReadNext();
    if (result == TOxRawReader::kEOF)
      break;
    if (result != TOxRawReader::kEvent) // run records; damaged records are reported by the reader
      continue;
    if (!initialised) {
      TDatime date;
      date.Set(reader.GetRunDate());
      if (gf->Init(date) != 0 || cv->Init(date) != 0) {
        Error("groupfit_replay",
              "The group-fit or the tree-search arm does not initialise from %s.", dbdir);
        delete gf;
        delete cv;
        return -1;
      }
      initialised = kTRUE;
    }
    if (evdata.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) != 0)
      continue;
    ++nevents;
    for (TOxSpectrometer* arm : {gf, cv}) {
      arm->Clear();
      arm->Decode(evdata);
      arm->CoarseTrack();
      arm->Track();
    }
    if (cv->GetNTracks() < 1) {
      ++noseed;
      continue;
    }
    const TOxTrack seed = *static_cast<TOxTrack*>(cv->GetTracks()->At(0)); // the best fit

    std::vector<TOxMWDCHit*> hits;
    TOxTrack coarse;
    const UInt_t bits = PickHits(mwdc, seed, kWindow, hits);
    std::unique_ptr<TOxMWDCGroup> fit = FitGroup(mwdc, hits, bits, minhits, matrices, &coarse);
    if (!fit)
      continue;
    TOxMWDCGroup& group = *fit;
    group.SetTrackNumber(0);
    group.SetChi2Cont();
    cx = coarse.GetX();
    cy = coarse.GetY();
    cth = coarse.GetTheta();
    cph = coarse.GetPhi();

    evnum = evdata.GetEvNum();
    nhits = group.GetNHits();
    planebits = group.GetPlaneBits();
    lrbits = group.GetLRbits();
    x = group.GetX();
    y = group.GetY();
    th = group.GetTheta();
    ph = group.GetPhi();
    sx = seed.GetX();
    sy = seed.GetY();
    sth = seed.GetTheta();
    sph = seed.GetPhi();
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
  Info("groupfit_replay", "%lld events, %lld without a tree-search track, %d groups fitted.",
       nevents, noseed, nfitted);
  delete gf; // the apparatus deletes its detectors
  delete cv;
  return nfitted;
}
