/*
 * Builds the Corvane arm for the replay, turns its tracks of the current event into plain records,
 * and lists a run's raw-data segments. BuildArm registers the arm and its detectors; ArmTracks
 * later looks the chamber up by name and pairs its fit covariances with the arm's tracks by index.
 * The segment listing does not involve the arm and works on directory entries alone.
 */
#include "ArmSetup.h"

#include "MWDC.h"
#include "TOxCorvane.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTrack.h"
#include "TOxTriggerPlane.h"

#include "TClonesArray.h"
#include "TMath.h"

#include "TError.h"
#include "TList.h"

#include <filesystem>
#include <map>
#include <regex>
#include <system_error>

namespace CorvaneReplay {

TOxCorvane* BuildArm()
{
  auto* arm = new TOxCorvane("CV", "Corvane");
  gOxApps->Add(arm);
  arm->AddDetector(new TOxTriggerPlane("tp", "Corvane trigger plane", arm));
  arm->AddDetector(new Rindle::MWDC("mwdc", "MWDC", arm));
  arm->MountOptics(new TOxOpticsAnalytical("optics", "Corvane Optics Child Class", arm, "B"));
  return arm;
}

namespace {
// Errors of the track at the spectrometer frame's z = 0 from the covariance
// of (x0, mx, y0, my): x = ox + x0 - mx oz, y likewise.
void FillErrors(const TMatrixDSym& c, Double_t oz, RecoTrack& r)
{
  // The variance of x0 - mx oz is c00 + oz^2 c11 - 2 oz c01, hence the minus sign on the
  // correlation. With c00 = c11 = 4e-8, c01 = 0 and oz = 0.5 the error of x is sqrt(5e-8), about
  // 2.2e-4. Slopes do not change with z.
  r.err[0] = TMath::Sqrt(c(0, 0) + oz * oz * c(1, 1) - 2 * oz * c(0, 1));
  r.err[1] = TMath::Sqrt(c(2, 2) + oz * oz * c(3, 3) - 2 * oz * c(2, 3));
  r.err[2] = TMath::Sqrt(c(1, 1));
  r.err[3] = TMath::Sqrt(c(3, 3));
}
} // namespace

RecoTracks ArmTracks(const TOxCorvane& arm)
{
  RecoTracks reco;
  const auto* mwdc =
    dynamic_cast<const Rindle::MWDC*>(const_cast<TOxCorvane&>(arm).GetDetector("mwdc"));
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
    // Without a 4x4 covariance the errors stay at -1, which ReconSummary takes as unknown and
    // leaves out of the pulls.
    const TMatrixDSym* covar = mwdc ? mwdc->GetTrackCovariance(i) : nullptr;
    if (covar && covar->GetNrows() == 4)
      FillErrors(*covar, mwdc->GetOrigin().Z(), r);
    reco.push_back(r);
  }
  return reco;
}

std::vector<std::string> SegmentFiles(const std::string& dir, int run, int* nmissing)
{
  // At most six digits keep std::stol in range, and the whole name must match, so a file with a
  // further suffix is passed over.
  const std::regex pattern("r58213_" + std::to_string(run) + "\\.dat\\.([0-9]{1,6})");
  std::map<long, std::string> found; // by segment number
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::smatch match;
    if (std::regex_match(name, match, pattern))
      found.emplace(std::stol(match[1].str()), dir + "/" + name);
  }
  if (ec)
    ::Error("SegmentFiles", "Cannot list the raw-data directory %s: %s.", dir.c_str(),
            ec.message().c_str());
  int missing = 0;
  std::vector<std::string> files;
  long next = 0;
  // The map runs in numeric order, so 10 follows 9. With segments 0, 1 and 4 found, 2 and 3 are
  // reported and missing becomes 2.
  for (const auto& segment : found) {
    for (; next < segment.first; ++next, ++missing)
      ::Error("SegmentFiles",
              "Segment %s/r58213_%d.dat.%ld is missing; later segments of the "
              "run exist.",
              dir.c_str(), run, next);
    files.push_back(segment.second);
    next = segment.first + 1;
  }
  if (nmissing)
    *nmissing = missing;
  return files;
}

} // namespace CorvaneReplay
