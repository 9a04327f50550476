// Cost of carrying tracks back to the target: TOxCorvane::FindVertices with
// each optics model (analytical, matrix expansion, bend plane, field off)
// over the same large array of random tracks around the central ray,
// against FindVertices without optics (golden track only) and the bare
// analytical model step.  Prints medians of repetitions in ns per track.
// The matrix model gets every element up to total degree 4 (the size of a
// matrix fitted to the arm), written into a scratch copy of the database.
//
//   bench_optics [tracks = 100000] [repetitions = 7]

#include "TOxBeam.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxOpticsAnalytical.h"
#include "TOxOpticsNoFeild.h"
#include "TOxOpticsTulm.h"
#include "TOxOpticsZPN.h"
#include "TOxTrack.h"

#include "TClonesArray.h"
#include "TError.h"
#include "TRandom3.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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

// The fixture database with a matrix of every element up to degree 4 and a
// bend plane between magnet and chambers, in a scratch directory.
std::string ModelsDatabase()
{
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_optics_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(CORVANE_OPTICS_DB))
    fs::copy_file(entry.path(), dir / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  std::ofstream out(dir / "db_CV.optics.dat", std::ios::app);
  out << "\neffbendz = 2.0\neffbendplanetheta = 15\n[matrix]\n";
  TRandom3 random(5);
  for (const char* tag : {"T", "P", "Y", "D"})
    for (int a = 0; a <= 4; ++a)
      for (int b = 0; a + b <= 4; ++b)
        for (int c = 0; a + b + c <= 4; ++c) {
          out << tag << " " << a << " " << b << " " << c;
          for (int i = 0; a + b + c + i <= 4; ++i)
            out << " " << random.Uniform(-1, 1);
          out << "\n";
        }
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; a + b <= 2; ++b)
      out << "L " << a << " " << b << " 0 0 " << random.Uniform(-1, 1) << "\n";
  return dir.string();
}

} // namespace

int main(int argc, char** argv)
{
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string db = ModelsDatabase();
  OxDB::SetDBDir(db.c_str());
  // the momentum-scale note of Init, the bend-plane model's frame warning
  // and the field-off model's debug-level warning
  gErrorIgnoreLevel = kError;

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

  const double findVertices = NsPerTrack([&] { withOptics.FindVertices(tracks); }, n, repetitions);
  const double golden = NsPerTrack([&] { bare.FindVertices(bareTracks); }, n, repetitions);
  const TVector3 beamPos = beam.GetBeamPos(), beamDir = beam.GetBeamDir();
  const double step = NsPerTrack(
    [&] {
      TVector3 P, V;
      Double_t tx, ty, tth, tph, pathl;
      for (int i = 0; i < n; ++i) {
        const auto* t = static_cast<const TOxTrack*>(tracks.UncheckedAt(i));
        optics->ApplyOptics(t->GetX(), t->GetY(), t->GetTheta(), t->GetPhi(), beamPos, beamDir, P,
                            V, tx, ty, tth, tph, pathl);
      }
    },
    n, repetitions);
  const auto solvedTracks = [n](const TClonesArray& t) {
    int solved = 0;
    for (int i = 0; i < n; ++i)
      solved += static_cast<const TOxTrack*>(t.UncheckedAt(i))->GetP() < TOxTrack::kBig;
    return solved;
  };
  const int solved = solvedTracks(tracks);

  // the other models, each on an arm of its own over the same tracks
  struct ModelFigure {
    const char* name;
    double ns;
    int solved;
  };
  std::vector<ModelFigure> models;
  const auto benchModel = [&](const char* name, auto make) {
    TOxCorvane arm("CV", "Corvane arm");
    arm.MountOptics(make(arm));
    if (arm.Init(TDatime(2024, 3, 1, 12, 0, 0)) != 0) {
      std::fprintf(stderr, "bench_optics: initialisation of the %s model failed\n", name);
      models.push_back({name, -1, 0});
      return;
    }
    TClonesArray& armTracks = *arm.GetTracks();
    FillTracks(armTracks, n);
    models.push_back({name, NsPerTrack([&] { arm.FindVertices(armTracks); }, n, repetitions),
                      solvedTracks(armTracks)});
  };
  benchModel("matrix expansion (TOxOpticsZPN)", [](TOxCorvane& arm) {
    return new TOxOpticsZPN("optics", "matrix optics", &arm, "B");
  });
  benchModel("bend plane (TOxOpticsTulm)", [](TOxCorvane& arm) {
    return new TOxOpticsTulm("optics", "bend-plane optics", &arm, "B");
  });
  benchModel("field off (TOxOpticsNoFeild)", [](TOxCorvane& arm) {
    return new TOxOpticsNoFeild("optics", "field-off optics", &arm, "B");
  });
  std::filesystem::remove_all(db);

  std::printf("bench_optics: %d random tracks, median of %d repetitions, one core\n", n,
              repetitions);
  std::printf("%-44s %12s %8s\n", "configuration", "figure", "unit");
  std::printf("%-44s %12.1f %8s\n", "FindVertices, analytical optics", findVertices, "ns/track");
  std::printf("%-44s %12.1f %8s\n", "FindVertices, no optics (golden track only)", golden,
              "ns/track");
  std::printf("%-44s %12.1f %8s\n", "model step alone (ApplyOptics, 13 args)", step, "ns/track");
  std::printf("%-44s %12d %8s\n", "tracks with a solution", solved, "tracks");
  for (const ModelFigure& m : models) {
    const std::string label = std::string("FindVertices, ") + m.name;
    std::printf("%-44s %12.1f %8s\n", label.c_str(), m.ns, "ns/track");
    std::printf("%-44s %12d %8s\n", "  tracks with a solution", m.solved, "tracks");
  }
  std::printf("%-44s %12.0f %8s\n", "target for FindVertices with each model", 2000.0, "ns/track");
  return 0;
}
