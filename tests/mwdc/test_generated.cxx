// The group-fit chamber on generated runs: its sample database follows the
// tree-search chamber's, it decodes a generated run into the generated drift
// times, and the script's group fits find the generated tracks.

#include "GroupFitFixture.h"

#include "EventGenerator.h"
#include "GroupFitDatabase.h"

#include "TOxRawReader.h"
#include "TOxVDCTimeToDistConv.h"
#include "TOxSpectrometer.h"

#include "TFile.h"
#include "TInterpreter.h"
#include "TNamed.h"
#include "TObjArray.h"
#include "TObjString.h"
#include "TSystem.h"
#include "TTree.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace GroupFitTest;

namespace {

const std::string kSampleDB = std::string(CORVANE_SOURCE_DIR) + "/db/sample";

// A generated run of n events in dir, noise-free unless random hits (a mean
// per plane and event) are asked for.
Evgen::EventGenerator* Generate(const TempDir& dir, long n,
                                std::unique_ptr<Evgen::EventGenerator>& gen, double randomHits = 0)
{
  Evgen::GeneratorConfig config;
  config.run = 1801;
  config.nevents = n;
  config.outdir = dir.Path();
  config.seed = 3;
  config.chamberNoise.randomHits = randomHits > 0;
  config.chamberNoise.randomPerPlane = randomHits;
  gen = std::make_unique<Evgen::EventGenerator>(config);
  testing::internal::CaptureStdout();
  const bool ok = gen->Init() && gen->Run();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  return ok ? gen.get() : nullptr;
}

// Per group-fit plane: the tree-search plane and first wire it reads,
// from its description "wires A to B of plane NAME".
struct PlaneOrigin {
  std::string name;
  int first, last;
};

PlaneOrigin OriginOf(const TOxMWDCPlane* plane)
{
  char name[64] = "";
  int first = -1, last = -1;
  std::sscanf(plane->GetTitle(), "wires %d to %d of plane %63s", &first, &last, name);
  return {name, first, last};
}

} // namespace

TEST(GroupFitSample, DatabaseFollowsTheTreeSearchChamber)
{
  GroupFit::DatabaseOptions options;
  options.sourceDir = kSampleDB;
  const std::string made = GroupFit::MakeDatabase(options);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, FileText(kSampleDB + "/db_GF.mwdc.dat"))
    << "db/sample/db_GF.mwdc.dat is out of date: rerun build/bin/corvane-groupfit-db";
  EXPECT_EQ(GroupFit::MakeDriftTable(5e-5, 0.004, 0.0001),
            FileText(kSampleDB + "/groupfit_drift2d.dat"))
    << "rerun build/bin/corvane-groupfit-db";
}

// Every generated track hit decodes on the same wire to the generated
// drift time, within half a count and the reference jitter's share.
TEST(GroupFitSample, DecodesTheGeneratedDriftTimes)
{
  TempDir dir("gfgen");
  std::unique_ptr<Evgen::EventGenerator> gen;
  ASSERT_NE(Generate(dir, 100, gen), nullptr);
  OxDB::SetDBDir(gen->GetDatabaseDir().c_str());
  TOxSpectrometer* gf = new TOxSpectrometer("GF", "group-fit arm");
  auto* mwdc = new TOxMWDC("mwdc", "group-fit chamber", gf);
  gf->AddDetector(mwdc);
  const TString cwd = gSystem->WorkingDirectory();
  gSystem->ChangeDirectory(CORVANE_SOURCE_DIR); // where the x planes find their drift table
  {
    CaptureLog quiet;
    ASSERT_EQ(gf->Init(RunDate()), 0);
  }
  gSystem->ChangeDirectory(cwd);
  EXPECT_STREQ(mwdc->GetPlane(4)->GetTTDConv()->ClassName(), "TOxVDC2DTableTTDConv");

  TFile truthFile(gen->GetTruthFile().c_str());
  TTree* truth = truthFile.Get<TTree>("truth");
  ASSERT_NE(truth, nullptr);
  std::vector<int>*plane = nullptr, *wire = nullptr, *raw = nullptr;
  std::vector<double>* time = nullptr;
  truth->SetBranchAddress("mwdc_hit_plane", &plane);
  truth->SetBranchAddress("mwdc_hit_wire", &wire);
  truth->SetBranchAddress("mwdc_hit_raw", &raw);
  truth->SetBranchAddress("mwdc_hit_time", &time);
  std::unique_ptr<TNamed> names(truthFile.Get<TNamed>("mwdc_planes"));
  ASSERT_NE(names, nullptr);
  std::unique_ptr<TObjArray> planeNames(TString(names->GetTitle()).Tokenize(" "));

  TOxRawReader reader;
  ASSERT_TRUE(reader.Open(gen->GetSegmentFiles().at(0).c_str()));
  TOxEvData evdata;
  Long64_t entry = 0;
  int matched = 0, total = 0;
  double sum2 = 0, worst = 0;
  for (TOxRawReader::EResult r; (r = reader.ReadNext()) != TOxRawReader::kEOF;) {
    if (r != TOxRawReader::kEvent)
      continue;
    ASSERT_EQ(evdata.LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0);
    mwdc->Decode(evdata);
    truth->GetEntry(entry++);
    int decoded = 0;
    for (int p = 0; p < mwdc->GetNPlanes(); ++p)
      decoded += mwdc->GetPlane(p)->GetNHits();
    for (size_t h = 0; h < plane->size(); ++h) {
      if ((*raw)[h] < 0)
        continue;
      ++total;
      const std::string name =
        static_cast<TObjString*>(planeNames->At((*plane)[h]))->GetString().Data();
      for (int p = 0; p < mwdc->GetNPlanes(); ++p) {
        const TOxMWDCPlane* gp = mwdc->GetPlane(p);
        const PlaneOrigin o = OriginOf(gp);
        if (o.name != name || (*wire)[h] < o.first || (*wire)[h] > o.last)
          continue;
        for (int i = 0; i < gp->GetNHits(); ++i)
          if (gp->GetHit(i)->GetWireNum() == (*wire)[h] - o.first) {
            const double diff = gp->GetHit(i)->GetTime() - (*time)[h] * 1e9;
            sum2 += diff * diff;
            worst = std::max(worst, std::fabs(diff));
            ++matched;
          }
      }
    }
    EXPECT_EQ(decoded, int(plane->size())) << "event " << entry << ": no noise, no other hits";
  }
  EXPECT_EQ(entry, 100);
  EXPECT_EQ(matched, total);
  EXPECT_EQ(total, 1200) << "twelve crossings per event";
  // 500 ps modules: (0.5 - 0.05) x 2 counts of reference jitter, plus half a count
  EXPECT_LT(std::sqrt(sum2 / matched), 1.2) << "ns";
  EXPECT_LT(worst, 5.0) << "ns";
  truth->ResetBranchAddresses(); // the vectors ROOT made are ours
  for (auto* v : {plane, wire, raw})
    delete v;
  delete time;
  delete gf;
}

// The script creates the chamber, replays the run and fits one group per
// event from the hits near the tree-search track; the fits reproduce the
// generated tracks, also with random hits in every plane (which today's
// tree search is tuned for, up to 5 a plane).
TEST(GroupFitSample, ScriptFitsTheGeneratedTracks)
{
  for (const char* sub : {"framework", "mwdc", "rindle"})
    gInterpreter->AddIncludePath((std::string(CORVANE_SOURCE_DIR) + "/" + sub).c_str());
  bool loaded = false;
  for (const double noise : {0.0, 1.0, 5.0}) {
    SCOPED_TRACE(testing::Message() << noise << " random hits per plane");
    TempDir dir("gfscript");
    std::unique_ptr<Evgen::EventGenerator> gen;
    ASSERT_NE(Generate(dir, 300, gen, noise), nullptr);
    const std::string out = dir / "gfit.root";
    const TString cwd = gSystem->WorkingDirectory();
    gSystem->ChangeDirectory(CORVANE_SOURCE_DIR);
    Long_t fitted = 0;
    {
      CaptureLog quiet;
      testing::internal::CaptureStdout();
      if (!loaded)
        gInterpreter->LoadMacro("tools/groupfit/groupfit_replay.C");
      loaded = true;
      fitted = gInterpreter->Calc(TString::Format("groupfit_replay(\"%s\", \"%s\", \"%s\")",
                                                  gen->GetSegmentFiles().at(0).c_str(),
                                                  gen->GetDatabaseDir().c_str(), out.c_str()));
      testing::internal::GetCapturedStdout();
    }
    gSystem->ChangeDirectory(cwd);
    EXPECT_GE(fitted, 294) << "a group for (nearly) every event";

    TFile fits(out.c_str());
    TTree* gfit = fits.Get<TTree>("gfit");
    ASSERT_NE(gfit, nullptr);
    TFile truthFile(gen->GetTruthFile().c_str());
    TTree* truth = truthFile.Get<TTree>("truth");
    truth->BuildIndex("evnum");
    int evnum = 0, ndof = 0, valid = 0;
    double x, y, th, ph, chi2;
    std::vector<double>* residual = nullptr;
    gfit->SetBranchAddress("evnum", &evnum);
    gfit->SetBranchAddress("x", &x);
    gfit->SetBranchAddress("y", &y);
    gfit->SetBranchAddress("th", &th);
    gfit->SetBranchAddress("ph", &ph);
    gfit->SetBranchAddress("chi2", &chi2);
    gfit->SetBranchAddress("ndof", &ndof);
    gfit->SetBranchAddress("valid", &valid);
    gfit->SetBranchAddress("hit_residual", &residual);
    std::vector<double>*tx = nullptr, *ty = nullptr, *tth = nullptr, *tph = nullptr;
    truth->SetBranchAddress("trk_x", &tx);
    truth->SetBranchAddress("trk_y", &ty);
    truth->SetBranchAddress("trk_th", &tth);
    truth->SetBranchAddress("trk_ph", &tph);
    double dx2 = 0, dth2 = 0, dy2 = 0, dph2 = 0, res2 = 0, chi2sum = 0;
    long nres = 0, nvalid = 0, ndofsum = 0, off = 0, good = 0;
    const Long64_t n = gfit->GetEntries();
    ASSERT_EQ(n, fitted);
    for (Long64_t i = 0; i < n; ++i) {
      gfit->GetEntry(i);
      ASSERT_GT(truth->GetEntryWithIndex(evnum), 0);
      const double dx = x - tx->at(0), dy = y - ty->at(0), dth = th - tth->at(0),
                   dph = ph - tph->at(0);
      // a wrong hit in a group moves the fit by millimetres
      if (!(std::fabs(dx) < 3e-3 && std::fabs(dy) < 3e-3 && std::fabs(dth) < 6e-3 &&
            std::fabs(dph) < 6e-3)) {
        ++off;
        continue;
      }
      ++good;
      dx2 += dx * dx;
      dy2 += dy * dy;
      dth2 += dth * dth;
      dph2 += dph * dph;
      for (double r : *residual) {
        res2 += r * r;
        ++nres;
      }
      chi2sum += chi2;
      ndofsum += ndof;
      nvalid += valid;
    }
    EXPECT_LE(off, n / 50) << "fits off by more than 3 mm or 6 mrad";
    ASSERT_GT(good, 0);
    // 12 planes of 200 um: positions to ~150 um, slopes to ~350 urad
    EXPECT_LT(std::sqrt(dx2 / good), 3e-4);
    EXPECT_LT(std::sqrt(dy2 / good), 3e-4);
    EXPECT_LT(std::sqrt(dth2 / good), 6e-4);
    EXPECT_LT(std::sqrt(dph2 / good), 6e-4);
    // residuals: sqrt(8/12) of the 205 um the decoded times carry
    const double rms = std::sqrt(res2 / nres);
    EXPECT_GT(rms, 1.3e-4);
    EXPECT_LT(rms, 1.9e-4);
    EXPECT_NEAR(double(chi2sum) / ndofsum, 1.0, 0.25);
    EXPECT_GT(nvalid, good * 0.85);
    gfit->ResetBranchAddresses(); // the vectors ROOT made are ours
    truth->ResetBranchAddresses();
    for (auto* v : {residual, tx, ty, tth, tph})
      delete v;
  }
}
