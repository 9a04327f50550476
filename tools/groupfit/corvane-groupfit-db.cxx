// corvane-groupfit-db: writes the group-fit chamber's database that reads
// the generated Corvane chamber's raw data, and the two-dimensional drift
// table of the generator's drift model.
//
//   corvane-groupfit-db [--db DIR] [--out DIR]
//
// DIR of --db holds db_CV.mwdc.dat (default db/sample); --out (default the
// same) receives db_GF.mwdc.dat and groupfit_drift2d.dat.

#include "GroupFitDatabase.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
  std::ofstream out(path);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "corvane-groupfit-db: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  std::string db = CORVANE_SAMPLE_DB, outdir;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--db") && i + 1 < argc)
      db = argv[++i];
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      outdir = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--db DIR] [--out DIR]\n", argv[0]);
      return 2;
    }
  }
  if (outdir.empty())
    outdir = db;
  GroupFit::DatabaseOptions options;
  options.sourceDir = db;
  const std::string text = GroupFit::MakeDatabase(options);
  if (text.empty())
    return 1;
  const bool ok =
    WriteFile(outdir + "/db_GF.mwdc.dat", text) &&
    WriteFile(outdir + "/groupfit_drift2d.dat", GroupFit::MakeDriftTable(5e-5, 0.004, 0.0001));
  return ok ? 0 : 1;
}
