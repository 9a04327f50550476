// bench_groupfit: cost of the group-fit chamber.
//
//   bench_groupfit [events]
//
// 1. Decode per event of the sample chamber (db/sample/db_GF.mwdc.dat) on
//    generated runs with 1 and 5 hits per plane (random hits added).
// 2. One group's coarse + fine fit, 12 hits: on a chamber of 4 x, 4 u and
//    4 v planes (left/right found by straight lines per type), and on the
//    sample chamber's generated tracks (eight stereo planes of type "other",
//    so 2^8 trial fits).
// Each figure is the median of 5 repetitions.  In front of the fit figures
// a fingerprint of every fitted number (track, chi-square, contributions,
// left/right bits) shows that two builds fit the same groups identically
// to the last bit.

#include "ConstructMatrix.h"
#include "EventGenerator.h"

#include "TOxMWDC.h"
#include "TOxMWDCGroup.h"
#include "TOxMWDCHit.h"
#include "TOxMWDCPlane.h"

#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawReader.h"

#include "TDatime.h"
#include "TSystem.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRepetitions = 5;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median over repetitions of the time per call of work (microseconds).
double TimePerCall(long calls, const std::function<void()>& work)
{
  std::vector<double> t;
  for (int r = 0; r < kRepetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    t.push_back(
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      calls);
  }
  return Median(t);
}

struct QuietLog {
  QuietLog() : old(std::clog.rdbuf(sink.rdbuf())) {}
  ~QuietLog() { std::clog.rdbuf(old); }
  std::ostringstream sink;
  std::streambuf* old;
};

// A generated run's events, decoded into event data.
std::vector<std::unique_ptr<TOxEvData>> GenerateEvents(const std::string& dir, long n,
                                                       double randomHits)
{
  Evgen::GeneratorConfig config;
  config.nevents = n;
  config.outdir = dir;
  config.seed = 5;
  config.chamberNoise.randomHits = randomHits > 0;
  config.chamberNoise.randomPerPlane = randomHits;
  Evgen::EventGenerator gen(config);
  std::ostringstream quiet;
  auto* old = std::cout.rdbuf(quiet.rdbuf());
  const bool ok = gen.Init() && gen.Run();
  std::cout.rdbuf(old);
  std::vector<std::unique_ptr<TOxEvData>> events;
  if (!ok)
    return events;
  TOxRawReader reader;
  reader.Open(gen.GetSegmentFiles().at(0).c_str());
  for (TOxRawReader::EResult r; (r = reader.ReadNext()) != TOxRawReader::kEOF;)
    if (r == TOxRawReader::kEvent) {
      events.push_back(std::make_unique<TOxEvData>());
      events.back()->LoadEvent(reader.GetRecord(), reader.GetRecordLength());
    }
  return events;
}

std::unique_ptr<TOxMWDC> SampleChamber(TOxApparatus& app, const std::string& dbdir)
{
  OxDB::SetDBDir(dbdir.c_str());
  auto mwdc = std::make_unique<TOxMWDC>("mwdc", "group-fit chamber", &app);
  QuietLog quiet;
  if (mwdc->Init(TDatime(2024, 3, 15, 12, 0, 0)) != 0)
    return nullptr;
  return mwdc;
}

// Twelve planes x, u, v, ... 5 cm apart (the design geometry of the fit),
// their wires staggered irregularly so that no left/right choice mirrors.
std::string XUVChamberDB()
{
  const double angles[3] = {90, -60, 60};
  const double stagger[12] = {0, 1.7, 0.4, 3.1, 2.2, 0.9, 4.1, 1.3, 2.8, 0.6, 3.7, 1.9}; // mm
  std::ostringstream out;
  out << "[GF.global]\n";
  for (int k = 0; k < 12; ++k)
    out << "p" << k << "\nplane\n";
  out << "[GF.global.done]\n";
  for (int k = 0; k < 12; ++k) {
    const std::string s = "GF.mwdc.p" + std::to_string(k);
    out << "[" << s << ".cratemap]\n-1 0 0 0 0 0\n2 " << k + 1 << " 0 63 1877 -1\n-1 0 0 0 0 0\n"
        << "[" << s << ".geom]\nplane.z = " << 0.05 * k
        << "\nwire.1xp = " << -0.16 + 1e-3 * stagger[k]
        << "\nwire.spacing = 0.005\nwire.angle = " << angles[k % 3]
        << "\ntdc.res = 0.5\nxp.res = 0.0002\n"
        << "drift.min = -1000\ndrift.max = 1000\ndrift.v = 5e-05\n"
        << "geo.maxx = 0.2\ngeo.minx = -0.2\ngeo.maxy = 0.2\ngeo.miny = -0.2\n"
        << "geo.minth = -0.5\ngeo.maxth = 0.5\ngeo.minph = -0.5\ngeo.maxph = 0.5\n"
        << "[" << s << ".offsets]\n-1 0\n";
  }
  return out.str();
}

// FNV-1a over the bits of the fitted numbers.
struct Fingerprint {
  uint64_t hash = 1469598103934665603ull;
  void Add(const void* data, size_t n)
  {
    const auto* byte = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
      hash = (hash ^ byte[i]) * 1099511628211ull;
  }
  void Add(double v) { Add(&v, sizeof v); }
  void Add(const TOxMWDCGroup& g)
  {
    for (double v : {g.GetX(), g.GetY(), g.GetTheta(), g.GetPhi(), g.GetChi2(), g.GetNDoF()})
      Add(v);
    for (int i = 0; i < g.GetNHits(); ++i) {
      Add(g.GetChi2Cont(i));
      Add(g.GetCoarseChi2Cont(i));
    }
    const UInt_t bits = g.GetLRbits();
    Add(&bits, sizeof bits);
  }
};

// Coarse + fine fit of the group of the chamber's single hits per plane.
double FitTime(TOxMWDC& mwdc, long calls, int& nhits, double& chi2ndof, Fingerprint& print)
{
  std::vector<TOxMWDCHit*> hits;
  UInt_t bits = 0;
  for (int p = 0; p < mwdc.GetNPlanes(); ++p)
    if (mwdc.GetPlane(p)->GetNHits() == 1) {
      hits.push_back(mwdc.GetPlane(p)->GetHit(0));
      bits |= 1u << p;
    }
  nhits = int(hits.size());
  TMatrixD matrix = GroupFit::MakeConstructMatrix(&mwdc, bits);
  TOxMWDCGroup group(hits, bits, &matrix);
  const double us = TimePerCall(calls, [&] {
    for (long i = 0; i < calls; ++i) {
      group.DoCoarseTracking();
      group.DoFineTracking(0);
    }
  });
  chi2ndof = group.GetChi2NDoF();
  print.Add(group);
  return us;
}

} // namespace

int main(int argc, char** argv)
{
  const long nevents = argc > 1 ? std::atol(argv[1]) : 2000;
  const std::string tmp =
    (std::filesystem::temp_directory_path() / "corvane-bench-groupfit").string();
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
  const TString cwd = gSystem->WorkingDirectory();
  gSystem->ChangeDirectory(CORVANE_SOURCE_DIR); // the x planes' drift table

  std::printf("%-52s %12s %s\n", "configuration", "figure", "unit");
  TOxApparatus app("GF", "bench");
  for (double noise : {0.0, 4.0}) {
    const std::string dir = tmp + "/noise" + std::to_string(int(noise));
    const auto events = GenerateEvents(dir, nevents, noise);
    if (events.empty()) {
      std::fprintf(stderr, "bench_groupfit: the generator failed\n");
      return 1;
    }
    auto mwdc = SampleChamber(app, dir + "/DB");
    if (!mwdc) {
      std::fprintf(stderr, "bench_groupfit: the sample chamber does not initialise\n");
      return 1;
    }
    long hits = 0;
    for (const auto& ev : events) {
      mwdc->Decode(*ev);
      for (int p = 0; p < mwdc->GetNPlanes(); ++p)
        hits += mwdc->GetPlane(p)->GetNHits();
    }
    const double us = TimePerCall(long(events.size()), [&] {
      for (const auto& ev : events)
        mwdc->Decode(*ev);
    });
    char what[128];
    std::snprintf(what, sizeof what, "decode, %.1f hits per plane (12 planes, %zu events)",
                  double(hits) / events.size() / 12, events.size());
    std::printf("%-52s %12.2f us/event\n", what, us);
    QuietLog quiet;
    mwdc->ResetBit(TOxMWDC::kIgnoreNegDrift); // no end-of-run table
    mwdc->End();
  }

  // fit on the design geometry: a simulated track through 4 x, 4 u, 4 v planes
  {
    const std::string dir = tmp + "/xuv";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/db_GF.mwdc.dat") << XUVChamberDB();
    OxDB::SetDBDir(dir.c_str());
    TOxMWDC mwdc("mwdc", "x u v chamber", &app);
    {
      QuietLog quiet;
      mwdc.Init(TDatime(2024, 3, 15, 12, 0, 0));
    }
    for (int p = 0; p < mwdc.GetNPlanes(); ++p) {
      const double z = mwdc.GetPlane(p)->GetZ();
      mwdc.GetPlane(p)->LoadMCHitAt(0.0113 + 0.051 * z, -0.0207 - 0.032 * z, 0.051, -0.032);
    }
    int nhits = 0;
    double chi2 = 0;
    Fingerprint print;
    const double us = FitTime(mwdc, 2000, nhits, chi2, print);
    std::printf("%-52s %12" PRIx64 " fingerprint\n", "fit results, 4 x + 4 u + 4 v planes",
                print.hash);
    std::printf("%-52s %12.2f us/group  (%d hits, chi2/ndof %.2g)\n",
                "coarse+fine fit, 4 x + 4 u + 4 v planes", us, nhits, chi2);
  }
  // fit on the sample chamber: generated tracks, stereo planes of type "other"
  {
    const std::string dir = tmp + "/noise0";
    auto mwdc = SampleChamber(app, dir + "/DB");
    const auto events = GenerateEvents(tmp + "/fit", 20, 0);
    std::vector<double> t;
    int nhits = 0;
    double chi2 = 0;
    Fingerprint print;
    for (const auto& ev : events) {
      mwdc->Decode(*ev);
      t.push_back(FitTime(*mwdc, 20, nhits, chi2, print));
    }
    std::printf("%-52s %12" PRIx64 " fingerprint\n", "fit results, sample chamber", print.hash);
    std::printf("%-52s %12.2f us/group  (%d hits, median of %zu tracks)\n",
                "coarse+fine fit, sample chamber (8 stereo planes)", Median(t), nhits, t.size());
  }
  gSystem->ChangeDirectory(cwd);
  std::filesystem::remove_all(tmp);
  return 0;
}
