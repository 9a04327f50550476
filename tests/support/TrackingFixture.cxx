/*
 * Drives the tracking chain on input a test controls. Events come either from straight tracks put
 * through the chamber model or from a generator run decoded from its raw files, and an Arm then
 * analyses them one at a time. The arm reaches the analyzer through the global gOxApps, not as an
 * argument, and its results are read from its track array or from gOxVars. Arm and HandMadeEvents
 * both use RunDate, so one directory gives them the same validity date.
 */
#include "TrackingFixture.h"

#include "ArmSetup.h"
#include "MWDC.h"
#include "TOxAnalyzer.h"
#include "TOxCorvane.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxRawReader.h"
#include "TOxRawWriter.h"
#include "TOxTrack.h"
#include "TOxVar.h"
#include "TOxVarList.h"
#include "TruthReader.h"

#include "TClonesArray.h"
#include "TList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace TrackingTest {

void WriteDatabase(const std::string& dir, const std::string& extraChamberLines)
{
  fs::create_directories(dir);
  // Overwriting puts the chamber's file back to the sample first, so a repeated call for one
  // directory does not pile up extra lines.
  for (const auto& entry : fs::directory_iterator(CORVANE_SAMPLE_DB))
    fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  // The leading line end keeps the first extra line apart from a last line that has no line end.
  std::ofstream(fs::path(dir) / "db_CV.mwdc.dat", std::ios::app) << "\n"
                                                                 << extraChamberLines << "\n";
}

Evgen::TrackAtDetector Line(double x, double y, double th, double ph)
{
  Evgen::TrackAtDetector t;
  t.x = x;
  t.y = y;
  t.theta = th;
  t.phi = ph;
  return t;
}

TDatime RunDate()
{
  return TDatime(2024, 3, 15, 12, 0, 0);
}

//---------------------------------------------------------------------------
Arm::Arm(const std::string& dbDir)
{
  // Must precede Init, which reads the database.
  OxDB::SetDBDir(dbDir.c_str());
  fArm = CorvaneReplay::BuildArm();
  fStatus = fArm->Init(RunDate());
}

Arm::~Arm()
{
  // Deletes everything in gOxApps, not just this arm, so Arm objects must not overlap in lifetime.
  gOxApps->Delete();
}

Rindle::MWDC& Arm::Chamber() const
{
  return *static_cast<Rindle::MWDC*>(fArm->GetDetector("mwdc"));
}

void Arm::Process(const TOxEvData& evdata)
{
  TOxAnalyzer::AnalyzeEvent(evdata); // the arm is in gOxApps
}

const TClonesArray& Arm::Tracks() const
{
  return *fArm->GetTracks();
}

TOxTrack* Arm::Track(int i) const
{
  return static_cast<TOxTrack*>(fArm->GetTracks()->At(i));
}

int Arm::NTracks() const
{
  // GetLast is the highest used index, -1 when empty: no tracks give 0, a last index of 2 gives 3.
  return fArm->GetTracks()->GetLast() + 1;
}

double Arm::Var(const char* name, int i)
{
  TOxVar* var = gOxVars->FindByName(name);
  return var ? var->GetValue(i) : 1e38;
}

//---------------------------------------------------------------------------
HandMadeEvents::HandMadeEvents(const std::string& dbDir, const Evgen::ChamberNoise& noise)
  : fEvent(std::make_unique<TOxEvData>())
{
  EXPECT_TRUE(fGeometry.Read(dbDir, RunDate()));
  fHits = std::make_unique<Evgen::ChamberHits>(fGeometry, noise, Evgen::ChamberTiming(), 11);
}

// The returned reference is to the one event that each call reloads, so use it before the next
// Make.
const TOxEvData& HandMadeEvents::Make(const std::vector<Evgen::TrackAtDetector>& tracks)
{
  TOxRawEvent raw(1, ++fEvnum);
  fHits->StartEvent();
  for (size_t i = 0; i < tracks.size(); ++i)
    fHits->AddTrack(i, tracks[i]);
  fHits->FinishEvent(raw);
  const std::vector<uint32_t> record = raw.GetRecord();
  EXPECT_EQ(fEvent->LoadEvent(record.data(), record.size()), 0);
  return *fEvent;
}

//---------------------------------------------------------------------------
GeneratedRun Generate(const Evgen::GeneratorConfig& config)
{
  GeneratedRun run;
  Evgen::EventGenerator gen(config);
  EXPECT_TRUE(gen.Init());
  EXPECT_TRUE(gen.Run());
  run.dbDir = gen.GetDatabaseDir();
  for (const std::string& file : gen.GetSegmentFiles()) {
    TOxRawReader reader;
    EXPECT_TRUE(reader.Open(file.c_str()));
    for (auto r = reader.ReadNext(); r != TOxRawReader::kEOF; r = reader.ReadNext()) {
      if (r != TOxRawReader::kEvent)
        continue;
      auto ev = std::make_unique<TOxEvData>();
      EXPECT_EQ(ev->LoadEvent(reader.GetRecord(), reader.GetRecordLength()), 0);
      run.events.push_back(std::move(ev));
    }
  }
  CorvaneReplay::TruthReader truth(gen.GetTruthFile());
  // Truth and events are paired by index alone, so the counts must match.
  EXPECT_EQ(truth.GetEntries(), long(run.events.size()));
  for (long i = 0; i < truth.GetEntries(); ++i) {
    run.truth.push_back(truth.Read(i));
    // Takes no index, so it has to follow the Read of the same entry.
    run.burstPlane.push_back(truth.GetBurstPlane());
  }
  return run;
}

CorvaneReplay::RecoTracks RecoTracks(const Arm& arm)
{
  return CorvaneReplay::ArmTracks(arm.Spectrometer());
}

} // namespace TrackingTest
