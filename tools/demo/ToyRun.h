#ifndef Corvane_ToyRun_h
#define Corvane_ToyRun_h

// Writing and replaying a toy run: a database directory for apparatus "toy"
// with counter detector "det", a raw-data file of random hits, and the
// analyzer set-up that replays it.  Shared by the demonstration, the
// event-loop benchmark and the tests.

#include <cstdint>
#include <string>

namespace ToyRun {

struct Config {
  std::string dir = "out"; // output directory (DB/ and raw file go here)
  int run = 1;             // run number
  uint32_t nevents = 1000; // events to write
  int hitsPerEvent = 20;   // mean number of hits per event
  uint32_t seed = 4357;    // random seed
};

/// Writes <dir>/DB/db_toy.det.dat and the raw file; returns its path, or an
/// empty string after a message when something cannot be written.
std::string WriteRun(const Config& config);
/// Sum of all hit values written by the last WriteRun (a check value).
double LastSum();

/// Builds apparatus "toy" with detector "det" in gOxApps, replays the file
/// into rootFile with the output definition odef and tears the apparatus
/// down again.  Returns the analyzer's ProcessRun status; events per second
/// in *rate when given.
int Replay(const std::string& rawFile, const std::string& dbDir, const std::string& rootFile,
           const std::string& odef, double* rate = nullptr);

} // namespace ToyRun

#endif
