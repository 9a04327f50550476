// tracking_reference: the frozen reference of the tree-search chamber's
// results, so that faster tracking code can be checked against the tracks of
// the code it replaces, event by event.
//
//   tracking_reference generate <dir> [events=200] [noise hits per plane...=0 2 5 10]
//     writes <dir>/DB (the sample database as it stands, with a hit limit
//     high enough that noisy events are reconstructed) and the raw runs
//     <dir>/noise<N>.dat generated from it with seed 1;
//   tracking_reference dump <DB dir> <output file> <raw file>...
//     replays the raw files with the chamber and optics and writes, per
//     event, the search statistics of each projection, its roads and the
//     tracks, every number with 17 significant digits.
//
// The stored reference (tools/bench/data/tracking_ref/) holds the database,
// the raw runs and their dump "reference.txt"; the raw runs are stored
// rather than regenerated, so changes to the generator leave it valid.
// Line format of the dump:
//   E <file> <event> fail.nhits fail.npat ncombos nfits ntracks
//   P <proj> n_hits n_test n_pat n_roads n_dupl n_badfits nroads ngood
//   R <proj> <road> rd.pos rd.slope rd.chi2 rd.dof rd.good rd.nfits
//   T <track> x y th ph chi2 ndof p dp tg_y tg_th tg_ph

#include "ArmSetup.h"
#include "EventGenerator.h"

#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxMessageLimiter.h"
#include "TOxRawReader.h"
#include "TOxVar.h"
#include "TOxVarList.h"

#include "TDatime.h"
#include "TList.h"
#include "TSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
  std::fprintf(
    stderr,
    "usage: tracking_reference generate <dir> [events=200] [noise hits per plane...=0 2 5 10]\n"
    "       tracking_reference dump <DB dir> <output file> <raw file>...\n");
  return 2;
}

bool Copy(const std::string& from, const std::string& to)
{
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

int Generate(const std::string& dir, long nevents, const std::vector<int>& noises)
{
  const std::string db = dir + "/DB";
  if (gSystem->mkdir(db.c_str(), kTRUE) != 0 && gSystem->AccessPathName(db.c_str())) {
    std::fprintf(stderr, "tracking_reference: cannot create %s\n", db.c_str());
    return 1;
  }
  const std::string source = dir + "/source";
  gSystem->mkdir(source.c_str(), kTRUE);
  gSystem->Exec(("cp " + std::string(CORVANE_SAMPLE_DB) + "/*.dat " +
                 std::string(CORVANE_SAMPLE_DB) + "/*.map " + source)
                  .c_str());
  std::ofstream(source + "/db_CV.mwdc.dat", std::ios::app) << "\nCV.mwdc.maxhits = 1000\n";
  bool dbWritten = false;
  for (int noise : noises) {
    Evgen::GeneratorConfig config;
    config.run = 1;
    config.nevents = nevents;
    config.seed = 1;
    config.outdir = dir + "/gen" + std::to_string(noise);
    config.sourceDB = source;
    config.chamberNoise.randomHits = noise > 0;
    config.chamberNoise.randomPerPlane = noise;
    Evgen::EventGenerator gen(config);
    if (!gen.Init() || !gen.Run() || gen.GetSegmentFiles().size() != 1) {
      std::fprintf(stderr, "tracking_reference: generating %d noise hits per plane failed\n",
                   noise);
      return 1;
    }
    const std::string raw = dir + "/noise" + std::to_string(noise) + ".dat";
    if (!Copy(gen.GetSegmentFiles().front(), raw)) {
      std::fprintf(stderr, "tracking_reference: cannot write %s\n", raw.c_str());
      return 1;
    }
    if (!dbWritten) {
      gSystem->Exec(("cp " + gen.GetDatabaseDir() + "/* " + db).c_str());
      dbWritten = true;
    }
    gSystem->Exec(("rm -rf " + config.outdir).c_str());
  }
  gSystem->Exec(("rm -rf " + source).c_str());
  return 0;
}

double Value(const std::string& name, int i = 0)
{
  const TOxVar* var = gOxVars->FindByName(name.c_str());
  if (!var) {
    std::fprintf(stderr, "tracking_reference: no variable %s\n", name.c_str());
    std::exit(1);
  }
  return var->GetValue(i);
}

int Length(const std::string& name)
{
  const TOxVar* var = gOxVars->FindByName(name.c_str());
  return var ? var->GetLen() : 0;
}

int Dump(const std::string& db, const std::string& output, const std::vector<std::string>& files)
{
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> outFile(std::fopen(output.c_str(), "w"),
                                                          std::fclose);
  std::FILE* out = outFile.get(); // not owned
  if (!out) {
    std::fprintf(stderr, "tracking_reference: cannot write %s\n", output.c_str());
    return 1;
  }
  OxDB::SetDBDir(db.c_str());
  TOxCorvane* arm = CorvaneReplay::BuildArm();
  static const char* const projections[3] = {"u", "v", "x"};
  static const char* const projVars[] = {"n_hits", "n_test",    "n_pat",  "n_roads",
                                         "n_dupl", "n_badfits", "nroads", "ngood"};
  static const char* const roadVars[] = {"rd.pos", "rd.slope", "rd.chi2",
                                         "rd.dof", "rd.good",  "rd.nfits"};
  bool initialised = false;
  for (const std::string& file : files) {
    TOxRawReader reader;
    if (!reader.Open(file.c_str())) {
      std::fprintf(stderr, "tracking_reference: cannot open %s\n", file.c_str());
      return 1;
    }
    const std::string base = gSystem->BaseName(file.c_str());
    TOxEvData ev;
    long n = 0;
    for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
      if (r != TOxRawReader::kEvent)
        continue;
      if (ev.LoadEvent(reader.GetRecord(), reader.GetRecordLength()) != 0)
        continue;
      if (!initialised) {
        TDatime date;
        date.Set(reader.GetRunDate(), kFALSE);
        if (arm->Init(date) != 0) {
          std::fprintf(stderr, "tracking_reference: initialisation failed\n");
          return 1;
        }
        initialised = true;
      }
      arm->Clear();
      arm->Decode(ev);
      arm->CoarseTrack();
      arm->CoarseReconstruct();
      arm->Track();
      arm->Reconstruct();
      const CorvaneReplay::RecoTracks tracks = CorvaneReplay::ArmTracks(*arm);
      std::fprintf(out, "E %s %ld %.17g %.17g %.17g %.17g %zu\n", base.c_str(), n++,
                   Value("CV.mwdc.fail.nhits"), Value("CV.mwdc.fail.npat"),
                   Value("CV.mwdc.ncombos"), Value("CV.mwdc.nfits"), tracks.size());
      for (const char* p : projections) {
        const std::string prefix = std::string("CV.mwdc.") + p + ".";
        std::fprintf(out, "P %s", p);
        for (const char* v : projVars)
          std::fprintf(out, " %.17g", Value(prefix + v));
        std::fprintf(out, "\n");
        const int nroads = Length(prefix + "rd.pos");
        for (int i = 0; i < nroads; ++i) {
          std::fprintf(out, "R %s %d", p, i);
          for (const char* v : roadVars)
            std::fprintf(out, " %.17g", Value(prefix + v, i));
          std::fprintf(out, "\n");
        }
      }
      for (size_t i = 0; i < tracks.size(); ++i) {
        const CorvaneReplay::RecoTrack& t = tracks[i];
        std::fprintf(out, "T %zu %.17g %.17g %.17g %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g\n",
                     i, t.x, t.y, t.th, t.ph, t.chi2, t.ndof, t.p, t.dp, t.tg_y, t.tg_th, t.tg_ph);
      }
    }
  }
  gOxApps->Delete();
  return std::fclose(outFile.release()) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return Usage();
  TOxMessageLimiter limiter(0);
  const std::string mode = argv[1];
  if (mode == "generate") {
    const long nevents = argc > 3 ? std::atol(argv[3]) : 200;
    std::vector<int> noises;
    for (int i = 4; i < argc; ++i)
      noises.push_back(std::atoi(argv[i]));
    if (noises.empty())
      noises = {0, 2, 5, 10};
    return Generate(argv[2], nevents, noises);
  }
  if (mode == "dump" && argc >= 5)
    return Dump(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
  return Usage();
}
