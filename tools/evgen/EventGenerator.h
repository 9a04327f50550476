#ifndef Evgen_EventGenerator_h
#define Evgen_EventGenerator_h

/// The event generator of the Corvane set-up: writes for a run number and
/// an event count the raw-data segments "<dir>/r58213_<run>.dat.<segment>",
/// the database directory "<dir>/DB/" and the truth file
/// "<dir>/truth_<run>.root".  It starts from a source database (by default
/// the sample set in db/sample), reads the geometry it needs from it,
/// draws reactions, carries the proton through the spectrometer and lets
/// each detector piece (chamber, trigger plane, calorimeter) make its raw
/// words, and adds the words of the other arms and the decoder data.
/// Owns its pieces, reaction and transport.

#include "CalorimeterHits.h"
#include "ChamberHits.h"
#include "DecoderDataWords.h"
#include "TriggerPlaneHits.h"
#include "PhysicsReplayWords.h"
#include "Reaction.h"
#include "RightArmChamber.h"
#include "RunDatabase.h"
#include "SpectrometerTransport.h"

#include "TDatime.h"
#include "TRandom3.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TOxRawEvent;
class TOxRawWriter;

namespace Evgen {

class TruthWriter;

struct GeneratorConfig {
  int run = 1;
  long nevents = 1000;
  std::string outdir = ".";
  long segmentEvents = 50000; // events per raw-data segment
  unsigned seed = 1;
  std::string sourceDB = CORVANE_SAMPLE_DB;
  uint32_t runDate = 1710504000; // run-start date, UNIX time (2024-03-15 12:00:00 UTC)
  ReactionSettings reaction;     // beam, target, left arm (its setting comes from db_run)
  AcceptanceSettings acceptance;
  ChamberNoise chamberNoise;
  ChamberTiming chamberTiming;
  CalorimeterResponse calorimeterResponse; // used when the source database has the calorimeter
  CalorimeterNoise calorimeterNoise;
  TriggerPlaneNoise triggerPlaneNoise; // used when the source database has the trigger plane
  TriggerPlaneTiming triggerPlaneTiming;
  bool accidentals = false;
  double accidentalFraction = 0.1;   // share of events that are accidental coincidences
  double coincidenceWindow = 100e-9; // accidentals are flat in +-half of it (s)
  double coincidenceSigma = 0.5e-9;  // spread of true coincidences (s)
  bool multiTrack = false;
  double multiTrackProb = 0.05;      // per event: a second proton through the arm
  bool keepOutside = false;          // store the rejected reactions in the truth file
  PhysicsReplaySettings physics;     // left arm, decoder data, beam line, scalers
  DecoderDataSettings decoderData;   // the words of CVDecData's built-in map (off by default)
  RightChamberSettings rightChamber; // the right arm's chamber wires (off by default)
  long maxTries = 1000000;           // reactions per accepted proton before giving up
};

class EventGenerator {
public:
  explicit EventGenerator(const GeneratorConfig& config);
  ~EventGenerator();

  /// Reads the source database and sets up the run; false after an error.
  bool Init();
  /// Writes the whole run; false after an error (files may be partial).
  bool Run();
  void PrintSummary(std::ostream& out) const;

  const RunDatabase& GetRunDatabase() const { return fRunDB; }
  const SpectrometerTransport& GetTransport() const { return fTransport; }
  const ChamberHits* GetChamber() const { return fChamber; }
  /// The calorimeter piece, null when the source database has no calorimeter.
  const CalorimeterHits* GetCalorimeter() const { return fCalorimeter; }
  /// The trigger-plane piece, null when the source database has no trigger plane.
  const TriggerPlaneHits* GetTriggerPlane() const { return fTriggerPlane; }
  const PhysicsReplayWords* GetReplayWords() const { return fReplayWords.get(); }
  /// The decoder-data words, null unless switched on.
  const DecoderDataWords* GetDecoderData() const { return fDecoderData.get(); }
  /// The right arm's chamber, null unless switched on.
  const RightArmChamber* GetRightChamber() const { return fRightChamber.get(); }
  const std::vector<std::string>& GetSegmentFiles() const { return fSegmentFiles; }
  std::string GetTruthFile() const;
  std::string GetDatabaseDir() const;
  static std::string SegmentName(const std::string& dir, int run, int segment);

private:
  bool SetUpRun();
  bool CheckDeadPlanes() const;
  void WarnSharedChannels() const;
  bool AddCalorimeter();
  bool AddTriggerPlane();
  bool WriteDatabase() const;
  bool OpenSegment(TOxRawWriter& writer, int segment);
  bool GenerateEvent(int evnum, TOxRawEvent& raw);
  /// Draws reactions until one has its proton accepted by the arm and
  /// every piece; ngen counts the draws.  False after maxTries.
  bool AcceptedProton(int evnum, ReactionEvent& ev, TrackAtDetector& track, int& ngen);
  /// Draws a reaction without asking for its proton.
  bool AnyReaction(ReactionEvent& ev);
  bool AcceptedByPieces(const TrackAtDetector& track) const;
  std::string ConfigText() const;

  GeneratorConfig fConfig;
  TDatime fDate;
  RunDatabase fRunDB;
  SpectrometerTransport fTransport;
  std::unique_ptr<Reaction> fReaction;
  std::vector<std::unique_ptr<DetectorPiece>> fPieces; // owned
  ChamberHits* fChamber = nullptr;                     // not owned, one of fPieces
  CalorimeterHits* fCalorimeter = nullptr;             // not owned, one of fPieces or null
  TriggerPlaneHits* fTriggerPlane = nullptr;           // not owned, one of fPieces or null
  std::unique_ptr<TruthWriter> fTruth;
  std::unique_ptr<PhysicsReplayWords> fReplayWords; // what a physics replay reads beyond Corvane
  std::unique_ptr<DecoderDataWords> fDecoderData;   // null unless switched on
  std::unique_ptr<RightArmChamber> fRightChamber;   // null unless switched on
  TRandom3 fReactionRng;                            // the reactions
  TRandom3 fEventRng;                               // accidentals, extra tracks, coincidence times

  // run record
  std::vector<std::string> fSegmentFiles;
  std::vector<long> fSegmentEvents;
  long fGenerated = 0; // reactions drawn
  long fBelowThreshold = 0;
  long fOutside[7] = {0, 0, 0, 0, 0, 0, 0}; // by ETransport
  long fAccidentals = 0, fExtraTracks = 0;
  double fSeconds = 0; // wall time of Run
};

} // namespace Evgen

#endif
