#include "ArmSetup.h"

#include "MWDC.h"
#include "TOxCorvane.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TMath.h"

#include "TList.h"
#include "TString.h"
#include "TSystem.h"

namespace CorvaneReplay {

TOxCorvane* BuildArm()
{
  auto* arm = new TOxCorvane("CV", "Corvane");
  gOxApps->Add(arm);
  arm->AddDetector(new Rindle::MWDC("mwdc", "MWDC", arm));
  arm->MountOptics(new TOxOpticsAnalytical("optics", "Corvane Optics Child Class", arm, "B"));
  return arm;
}

void ProcessEvent(TOxSpectrometer& arm, const TOxEvData& evdata)
{
  arm.Clear();
  arm.Decode(evdata);
  arm.CoarseTrack();
  arm.CoarseReconstruct();
  arm.Track();
  arm.Reconstruct();
}

namespace {
// Errors of the track at the spectrometer frame's z = 0 from the covariance
// of (x0, mx, y0, my): x = ox + x0 - mx oz, y likewise.
void FillErrors(const TMatrixDSym& c, Double_t oz, RecoTrack& r)
{
  r.err[0] = TMath::Sqrt(c(0, 0) + oz * oz * c(1, 1) - 2 * oz * c(0, 1));
  r.err[1] = TMath::Sqrt(c(2, 2) + oz * oz * c(3, 3) - 2 * oz * c(2, 3));
  r.err[2] = TMath::Sqrt(c(1, 1));
  r.err[3] = TMath::Sqrt(c(3, 3));
}
} // namespace

RecoTracks ArmTracks(const TOxCorvane& arm)
{
  RecoTracks reco;
  const auto* mwdc = dynamic_cast<const Rindle::MWDC*>(const_cast<TOxCorvane&>(arm).GetDetector("mwdc"));
  const TClonesArray& tracks = *arm.GetTracks();
  for (Int_t i = 0; i <= tracks.GetLast(); ++i) {
    const TOxTrack& t = *static_cast<const TOxTrack*>(tracks.At(i));
    RecoTrack r;
    r.x = t.GetX();
    r.y = t.GetY();
    r.th = t.GetTheta();
    r.ph = t.GetPhi();
    r.chi2 = t.GetChi2();
    r.ndof = t.GetNDoF();
    r.p = t.GetP();
    r.dp = t.GetDp();
    r.tg_y = t.GetTY();
    r.tg_th = t.GetTTheta();
    r.tg_ph = t.GetTPhi();
    r.vz = t.GetVertexZ();
    const TMatrixDSym* covar = mwdc ? mwdc->GetTrackCovariance(i) : nullptr;
    if (covar && covar->GetNrows() == 4) FillErrors(*covar, mwdc->GetOrigin().Z(), r);
    reco.push_back(r);
  }
  return reco;
}

std::vector<std::string> SegmentFiles(const std::string& dir, int run)
{
  std::vector<std::string> files;
  for (int seg = 0;; ++seg) {
    TString name = TString::Format("%s/r58213_%d.dat.%d", dir.c_str(), run, seg);
    if (gSystem->AccessPathName(name, kReadPermission)) break;  // true when it cannot be read
    files.emplace_back(name.Data());
  }
  return files;
}

} // namespace CorvaneReplay
