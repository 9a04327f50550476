// Cost of carrying tracks back to the target: TOxCorvane::FindVertices with
// the analytical optics over a large array of random tracks around the
// central ray, against FindVertices without optics (golden track only) and
// the bare model step.  Prints medians of repetitions in ns per track.
//
//   bench_optics [tracks = 100000] [repetitions = 7]

#include "TOxBeam.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxOpticsAnalytical.h"
#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TError.h"
#include "TRandom3.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

/// Median over repetitions of the time of one call, in ns per track.
double NsPerTrack(const std::function<void()>& work, int tracks, int repetitions)
{
  std::vector<double> ns;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = Clock::now();
    work();
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / tracks);
  }
  return Median(ns);
}

// Random tracks in the tracking frame around the central ray (m, slopes).
void FillTracks(TClonesArray& tracks, int n)
{
  TRandom3 random(12345);
  tracks.Clear("C");
  for (int i = 0; i < n; ++i)
    new (tracks[i]) TOxTrack(random.Uniform(-0.05, 0.05), random.Uniform(-0.02, 0.02),
                             random.Uniform(-0.03, 0.03), random.Uniform(-0.03, 0.03));
}

} // namespace

int main(int argc, char** argv)
{
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  OxDB::SetDBDir(CORVANE_OPTICS_DB);
  gErrorIgnoreLevel = kWarning; // the momentum-scale note of Init

  TOxBeam beam("B", "beam on the hall axis");
  TOxCorvane withOptics("CV", "Corvane arm");
  auto* optics = new TOxOpticsAnalytical("optics", "analytical optics", &withOptics, "B");
  withOptics.MountOptics(optics);
  if (withOptics.Init(TDatime(2024, 3, 1, 12, 0, 0)) != 0) {
    std::fprintf(stderr, "bench_optics: initialisation from %s failed\n", CORVANE_OPTICS_DB);
    return 1;
  }
  TClonesArray& tracks = *withOptics.GetTracks();
  FillTracks(tracks, n);

  TOxCorvane bare("CVbare", "arm without optics");
  TClonesArray& bareTracks = *bare.GetTracks();
  FillTracks(bareTracks, n);

  const double findVertices =
    NsPerTrack([&] { withOptics.FindVertices(tracks); }, n, repetitions);
  const double golden = NsPerTrack([&] { bare.FindVertices(bareTracks); }, n, repetitions);
  const TVector3 beamPos = beam.GetBeamPos(), beamDir = beam.GetBeamDir();
  const double step = NsPerTrack(
    [&] {
      TVector3 P, V;
      Double_t tx, ty, tth, tph, pathl;
      for (int i = 0; i < n; ++i) {
        const auto* t = static_cast<const TOxTrack*>(tracks.UncheckedAt(i));
        optics->ApplyOptics(t->GetX(), t->GetY(), t->GetTheta(), t->GetPhi(), beamPos, beamDir,
                            P, V, tx, ty, tth, tph, pathl);
      }
    },
    n, repetitions);
  int solved = 0;
  for (int i = 0; i < n; ++i)
    solved += static_cast<const TOxTrack*>(tracks.UncheckedAt(i))->GetP() < TOxTrack::kBig;

  std::printf("bench_optics: %d random tracks, median of %d repetitions, one core\n", n,
              repetitions);
  std::printf("%-44s %12s %8s\n", "configuration", "figure", "unit");
  std::printf("%-44s %12.1f %8s\n", "FindVertices, analytical optics", findVertices, "ns/track");
  std::printf("%-44s %12.1f %8s\n", "FindVertices, no optics (golden track only)", golden,
              "ns/track");
  std::printf("%-44s %12.1f %8s\n", "model step alone (ApplyOptics, 13 args)", step, "ns/track");
  std::printf("%-44s %12d %8s\n", "tracks with a solution", solved, "tracks");
  std::printf("%-44s %12.0f %8s\n", "target for FindVertices with optics", 2000.0, "ns/track");
  return 0;
}
