/*
 * Generates random hits for two modules, writes them with a matching detector map, and replays
 * such a file through the analyzer. The module table feeds both the map and the hit generator, so
 * the two agree on crates, slots and channel ranges. WriteRun also keeps the sum of the values it
 * wrote, against which a replay can be compared through LastSum.
 */
#include "ToyRun.h"

#include "ToyDetector.h"

#include "TOxAnalyzer.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvent.h"
#include "TOxGlobals.h"
#include "TOxRawWriter.h"
#include "TOxRun.h"

#include "TDatime.h"
#include "TList.h"
#include "TRandom3.h"
#include "TSystem.h"

#include <cstdio>
#include <memory>

namespace ToyRun {

namespace {
double gLastSum = 0;

// two 32-channel modules in crate 1
const int kModules[2][3] = {{1, 3, 32}, {1, 4, 32}}; // crate, slot, channels

bool WriteDatabase(const std::string& dbDir)
{
  gSystem->mkdir(dbDir.c_str(), kTRUE);
  const std::string path = dbDir + "/db_toy.det.dat";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "toy run: cannot write %s\n", path.c_str());
    return false;
  }
  std::fprintf(f, "# toy counter detector: crate slot lo hi per module\n");
  // The map takes the last channel, not the count: 32 channels are written as 0 to 31.
  std::fprintf(f, "toy.det.detmap = %d %d 0 %d  %d %d 0 %d\n", kModules[0][0], kModules[0][1],
               kModules[0][2] - 1, kModules[1][0], kModules[1][1], kModules[1][2] - 1);
  return std::fclose(f) == 0;
}
} // namespace

std::string WriteRun(const Config& config)
{
  if (!WriteDatabase(config.dir + "/DB"))
    return "";
  const std::string path = config.dir + "/toy_" + std::to_string(config.run) + ".dat";
  TOxRawWriter writer;
  if (!writer.Open(path.c_str()))
    return "";
  writer.WriteRunStart(config.run, TDatime().Convert());
  TRandom3 random(config.seed);
  TOxRawEvent event;
  // Reset only once the file is open, so an earlier failure leaves the sum of the previous run.
  gLastSum = 0;
  for (uint32_t i = 0; i < config.nevents; ++i) {
    event.Reset(1, i + 1);
    const int nhits = random.Poisson(config.hitsPerEvent);
    for (int h = 0; h < nhits; ++h) {
      // The draws come in a fixed order of module, value and channel; changing it changes the data
      // a given seed produces. A channel can be drawn twice in an event, and both values count in
      // the sum.
      const int* mod = kModules[random.Integer(2)];
      const uint32_t value = random.Integer(4000);
      event.AddHit(mod[0], mod[1], random.Integer(mod[2]), value);
      gLastSum += value;
    }
    writer.WriteEvent(event);
  }
  return writer.Close() ? path : "";
}

double LastSum()
{
  return gLastSum;
}

int Replay(const std::string& rawFile, const std::string& dbDir, const std::string& rootFile,
           const std::string& odef, double* rate)
{
  OxDB::SetDBDir(dbDir.c_str());
  auto* toy = new TOxApparatus("toy", "Toy apparatus");
  toy->AddDetector(new ToyDetector("det", "Toy counter"));
  gOxApps->Add(toy);

  // the analyzer is a single instance: use the caller's, or own one for this replay
  std::unique_ptr<TOxAnalyzer> owned;
  if (!TOxAnalyzer::fgAnalyzer)
    owned = std::make_unique<TOxAnalyzer>();
  // Read back from the global pointer, so both cases continue with the same code.
  TOxAnalyzer* analyzer = TOxAnalyzer::fgAnalyzer;
  analyzer->SetOutputFileName(rootFile.c_str());
  analyzer->SetOutputDefinitionFile(odef.c_str());
  analyzer->SetEventStep(0);
  TOxRun run(rawFile.c_str());
  const int status = analyzer->ProcessRun(&run);
  if (rate)
    *rate = analyzer->GetRate();
  analyzer->Finish();
  // Deletes every apparatus in the global list, including one the caller may have added.
  gOxApps->Delete();
  return status;
}

} // namespace ToyRun
