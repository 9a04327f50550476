// groupfit_compare.C: how well the fits of groupfit_replay.C reproduce the
// generated tracks.
//
//   corvane -b -q 'tools/groupfit/groupfit_compare.C("gfit_1001.root", "runs/1001/truth_1001.root")'
//
// Prints, for the fitted groups of tree "gfit" matched by event number with
// the generator's tree "truth": how many there are, how many lie more than
// 3 mm (x or y) or 6 mrad (theta or phi) off the generated track, the rms
// differences of the others, the rms of the hit residuals and the
// chi-square per degree of freedom (summed chi-square over summed degrees
// of freedom, and the median of the groups' values).

#include "TFile.h"
#include "TMath.h"
#include "TTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Returns the number of fitted groups, -1 when a file or tree is missing.
Int_t groupfit_compare(const char* fitfile, const char* truthfile)
{
  TFile fits(fitfile);
  TFile truthFile(truthfile);
  TTree* gfit = fits.IsOpen() ? fits.Get<TTree>("gfit") : nullptr;
  TTree* truth = truthFile.IsOpen() ? truthFile.Get<TTree>("truth") : nullptr;
  if (!gfit || !truth) {
    Error("groupfit_compare", "Tree gfit in %s or tree truth in %s not found.", fitfile, truthfile);
    return -1;
  }
  truth->BuildIndex("evnum");
  Int_t evnum = 0, ndof = 0;
  Double_t x = 0, y = 0, th = 0, ph = 0, chi2 = 0;
  std::vector<Double_t>* residual = nullptr;
  gfit->SetBranchAddress("evnum", &evnum);
  gfit->SetBranchAddress("x", &x);
  gfit->SetBranchAddress("y", &y);
  gfit->SetBranchAddress("th", &th);
  gfit->SetBranchAddress("ph", &ph);
  gfit->SetBranchAddress("chi2", &chi2);
  gfit->SetBranchAddress("ndof", &ndof);
  gfit->SetBranchAddress("hit_residual", &residual);
  std::vector<Double_t>*tx = nullptr, *ty = nullptr, *tth = nullptr, *tph = nullptr;
  truth->SetBranchAddress("trk_x", &tx);
  truth->SetBranchAddress("trk_y", &ty);
  truth->SetBranchAddress("trk_th", &tth);
  truth->SetBranchAddress("trk_ph", &tph);

  const Long64_t n = gfit->GetEntries();
  Long64_t off = 0, good = 0, nres = 0, ndofsum = 0;
  Double_t dx2 = 0, dy2 = 0, dth2 = 0, dph2 = 0, res2 = 0, chi2sum = 0;
  std::vector<Double_t> perGroup;
  for (Long64_t i = 0; i < n; ++i) {
    gfit->GetEntry(i);
    if (truth->GetEntryWithIndex(evnum) <= 0 || tx->empty())
      continue;
    const Double_t dx = x - tx->at(0), dy = y - ty->at(0), dth = th - tth->at(0),
                   dph = ph - tph->at(0);
    if (!(std::fabs(dx) <= 3e-3 && std::fabs(dy) <= 3e-3 && std::fabs(dth) <= 6e-3 &&
          std::fabs(dph) <= 6e-3)) {
      ++off;
      continue;
    }
    ++good;
    dx2 += dx * dx;
    dy2 += dy * dy;
    dth2 += dth * dth;
    dph2 += dph * dph;
    for (Double_t r : *residual) {
      res2 += r * r;
      ++nres;
    }
    chi2sum += chi2;
    ndofsum += ndof;
    if (ndof > 0)
      perGroup.push_back(chi2 / ndof);
  }
  std::sort(perGroup.begin(), perGroup.end());
  std::printf("groups %lld, off by > 3 mm or 6 mrad %lld (%.1f %%)\n", n, off,
              n ? 100.0 * off / n : 0.0);
  if (good > 0) {
    std::printf("others: rms dx %.0f um, dy %.0f um, dth %.0f urad, dph %.0f urad\n",
                1e6 * std::sqrt(dx2 / good), 1e6 * std::sqrt(dy2 / good),
                1e6 * std::sqrt(dth2 / good), 1e6 * std::sqrt(dph2 / good));
    std::printf("hit residuals rms %.0f um; chi2/ndof %.2f (sums), median %.2f\n",
                nres ? 1e6 * std::sqrt(res2 / nres) : 0.0, ndofsum ? chi2sum / ndofsum : 0.0,
                perGroup.empty() ? 0.0 : perGroup[perGroup.size() / 2]);
  }
  gfit->ResetBranchAddresses(); // the vectors ROOT made are ours
  truth->ResetBranchAddresses();
  delete residual;
  delete tx;
  delete ty;
  delete tth;
  delete tph;
  return Int_t(n);
}
