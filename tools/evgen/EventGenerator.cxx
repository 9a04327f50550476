/*
 * Produces a simulated coincidence run: raw-data segments, a database directory to go with them
 * and a truth tree. Init has to succeed before Run; it settles the arms, then builds the detector
 * pieces and the word writers beside them. For each event, GenerateEvent draws reactions until a
 * proton passes the transport and every piece, then lets pieces and word writers append to one raw
 * event, which Run writes out. The truth branches are bound to members, so they are filled once
 * all of these have finished. A step that returns false ends the event loop, but the files are
 * still closed.
 */
#include "EventGenerator.h"

#include "DatabaseFile.h"
#include "TruthWriter.h"

#include "TError.h"
#include "TMath.h"
#include "TOxRawWriter.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;

namespace Evgen {

// Nothing is read here; that is left to Init. With kFALSE, TDatime takes runDate as Unix seconds,
// not as a packed DOS date. Reactions and event-level choices draw from two streams with
// neighbouring seeds: seed 1 gives 2654435762 and 2654435763.
EventGenerator::EventGenerator(const GeneratorConfig& config)
  : fConfig(config), fDate(time_t(config.runDate), kFALSE),
    fReactionRng(config.seed * 2654435761u + 1u), fEventRng(config.seed * 2654435761u + 2u)
{
}

EventGenerator::~EventGenerator() = default;

// Run 1234, segment 2 in directory out gives out/r58213_1234.dat.2.
std::string EventGenerator::SegmentName(const std::string& dir, int run, int segment)
{
  return dir + "/r58213_" + std::to_string(run) + ".dat." + std::to_string(segment);
}

std::string EventGenerator::GetTruthFile() const
{
  return fConfig.outdir + "/truth_" + std::to_string(fConfig.run) + ".root";
}

std::string EventGenerator::GetDatabaseDir() const
{
  return fConfig.outdir + "/DB";
}

// The left arm comes from the run database; for elastic scattering both
// arms are moved to the elastic kinematics of the left arm's angle.
bool EventGenerator::SetUpRun()
{
  if (!fRunDB.Read(fConfig.sourceDB, fDate))
    return false;
  // A copy is changed, so fConfig keeps the reaction settings as they were given.
  ReactionSettings settings = fConfig.reaction;
  settings.leftTheta = fRunDB.GetLeftArm().theta;
  settings.leftP = fRunDB.GetLeftArm().pcentral;
  if (settings.type == EReaction::kElastic) {
    const double E = settings.beamEnergy, th = settings.leftTheta;
    // Momentum of an electron scattered elastically off a proton at rest, with the electron mass
    // neglected. For E = 2 GeV at 60 degrees, 1 - cos is 0.5 and 2 / (1 + 2 / 0.938 * 0.5) gives
    // about 0.968 GeV.
    settings.leftP = E / (1 + E / Reaction::kProtonMass * (1 - TMath::Cos(th)));
    fRunDB.SetLeftArm(th, settings.leftP);
  }
  // The order matters: the reaction needs the final left arm, the elastic Corvane setting comes
  // from the reaction's central proton, and the transport is initialised with that setting.
  fReaction = std::make_unique<Reaction>(settings);
  if (settings.type == EReaction::kElastic) {
    const TVector3 p = fReaction->CentralProton();
    fRunDB.SetCorvane(TMath::ATan2(p.X(), p.Z()), p.Mag());
  }
  return fTransport.Init(fConfig.sourceDB, fDate, fRunDB.GetCorvane(), fConfig.acceptance);
}

// Stops the run on a name the chamber does not have, which would otherwise leave every plane alive
// without notice. Needs fChamber, so Init calls it after building the chamber.
bool EventGenerator::CheckDeadPlanes() const
{
  for (const auto& name : fConfig.chamberNoise.deadPlanes)
    if (fChamber->GetGeometry().FindPlane(name) < 0) {
      ::Error("EventGenerator::Init", "Dead plane \"%s\" is not a plane of the chamber.",
              name.c_str());
      return false;
    }
  return true;
}

bool EventGenerator::Init()
{
  // Run takes the event index modulo segmentEvents, so a segment size of zero must not get
  // through. Zero events are allowed.
  if (fConfig.nevents < 0 || fConfig.segmentEvents < 1 || fConfig.run < 1) {
    ::Error("EventGenerator::Init",
            "Need run >= 1, events >= 0 and a segment size >= 1 "
            "(have %d, %ld, %ld).",
            fConfig.run, fConfig.nevents, fConfig.segmentEvents);
    return false;
  }
  if (!SetUpRun())
    return false;
  ChamberGeometry geometry;
  if (!geometry.Read(fConfig.sourceDB, fDate))
    return false;
  auto chamber = std::make_unique<ChamberHits>(geometry, fConfig.chamberNoise,
                                               fConfig.chamberTiming, fConfig.seed);
  // fPieces becomes the owner; fChamber only observes the same object and must be taken before the
  // move empties the local pointer.
  fChamber = chamber.get();
  fPieces.push_back(std::move(chamber));
  fReplayWords =
    std::make_unique<PhysicsReplayWords>(fConfig.physics, fRunDB.GetLeftArm(), fConfig.seed);
  if (fConfig.decoderData.enabled) {
    fDecoderData = std::make_unique<DecoderDataWords>(fConfig.decoderData, fConfig.seed);
    WarnSharedChannels();
  }
  if (fConfig.rightChamber.enabled)
    fRightChamber = std::make_unique<RightArmChamber>(fConfig.rightChamber, fConfig.seed);
  // Evaluation stops at the first failure. The two Add calls also append to fPieces, so their
  // order here sets the order in which the pieces are called: chamber, trigger plane, calorimeter.
  return CheckDeadPlanes() && AddTriggerPlane() && AddCalorimeter() && fReplayWords->Init() &&
         (!fDecoderData || fDecoderData->Init()) && (!fRightChamber || fRightChamber->Init());
}

// The decoder-data map and the chamber's read-out may name the same TDC
// channel; both then write into it and each decoder reads the other's hits.
void EventGenerator::WarnSharedChannels() const
{
  // Each shared channel gets its own warning, and none of them makes Init fail.
  for (const auto& c : DecoderDataWords::Channels())
    for (const auto& plane : fChamber->GetGeometry().GetPlanes())
      for (const auto& m : plane.modules)
        if (m.crate == c.crate && m.slot == c.slot && c.chan >= m.lo && c.chan <= m.hi) {
          // A reversed module counts its wires down from the highest channel. With lo 0, hi 15 and
          // first 33, channel 5 is wire 38 normally and wire 33 + (15 - 5) = 43 when reversed.
          const int wire = m.reversed ? m.first + (m.hi - c.chan) : m.first + (c.chan - m.lo);
          ::Warning("EventGenerator::Init",
                    "Decoder-data channel %s (crate %d, slot %d, "
                    "channel %d) is also wire %d of chamber plane %s: the chamber's hits there "
                    "reach the decoder data and the decoder-data words the chamber.",
                    c.name.c_str(), c.crate, c.slot, c.chan, wire, plane.name.c_str());
        }
}

// The trigger plane is simulated when the source database describes it
// (db_CV.tp.dat with both planes).
bool EventGenerator::AddTriggerPlane()
{
  // A source without the file is accepted and gives a run without trigger plane, unless a dead PMT
  // was requested, which then has nothing to act on.
  if (!fs::exists(DatabaseFile::PathOf(fConfig.sourceDB, "CV.tp"))) {
    if (!fConfig.triggerPlaneNoise.deadPMT)
      return true;
    ::Error("EventGenerator::Init", "A dead trigger-plane PMT given, but %s has no trigger plane.",
            fConfig.sourceDB.c_str());
    return false;
  }
  TriggerPlaneGeometry geometry;
  if (!geometry.Read(fConfig.sourceDB))
    return false;
  auto tp = std::make_unique<TriggerPlaneHits>(geometry, fConfig.triggerPlaneNoise,
                                               fConfig.triggerPlaneTiming,
                                               fRunDB.GetCorvane().pcentral, fConfig.seed);
  fTriggerPlane = tp.get();
  fPieces.push_back(std::move(tp));
  return true;
}

// The calorimeter is simulated when the source database describes it (the
// total shower "CV.ts" with its layers "CV.ts.ps" and "CV.ts.sh").
bool EventGenerator::AddCalorimeter()
{
  const auto& noise = fConfig.calorimeterNoise;
  // The calorimeter is left out only if both layer files are absent. With just one of them present
  // the code goes on, and both layers must then read successfully.
  if (!fs::exists(DatabaseFile::PathOf(fConfig.sourceDB, "CV.ts.ps")) &&
      !fs::exists(DatabaseFile::PathOf(fConfig.sourceDB, "CV.ts.sh"))) {
    if (noise.deadBlocks.empty() && noise.hotBlocks.empty())
      return true;
    ::Error("EventGenerator::Init", "Dead or hot blocks given, but %s has no calorimeter.",
            fConfig.sourceDB.c_str());
    return false;
  }
  std::vector<CalorimeterLayer> layers(2);
  if (!layers[0].Read(fConfig.sourceDB, "ps", "CV.ts.ps") ||
      !layers[1].Read(fConfig.sourceDB, "sh", "CV.ts.sh"))
    return false;
  auto calorimeter = std::make_unique<CalorimeterHits>(
    layers, fRunDB.GetCorvane().pcentral, fConfig.calorimeterResponse, noise, fConfig.seed);
  // Initialised while still held locally, so a calorimeter that fails never joins fPieces.
  if (!calorimeter->Init())
    return false;
  fCalorimeter = calorimeter.get();
  fPieces.push_back(std::move(calorimeter));
  return true;
}

// Every db_*.dat of the source goes over unchanged except the run database,
// which carries this run's settings.
bool EventGenerator::WriteDatabase() const
{
  std::error_code ec;
  fs::create_directories(GetDatabaseDir(), ec);
  if (ec) {
    ::Error("EventGenerator::WriteDatabase", "Cannot create %s: %s.", GetDatabaseDir().c_str(),
            ec.message().c_str());
    return false;
  }
  // If the source directory cannot be opened, the iterator starts at its end and the loop is
  // skipped; the error is then reported by the same check that catches a failed copy.
  for (const auto& entry : fs::directory_iterator(fConfig.sourceDB, ec)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 tests the prefix only, and extension() looks at the last dot, so
    // db_CV.tp.dat passes.
    if (name.rfind("db_", 0) != 0 || entry.path().extension() != ".dat" || name == "db_run.dat")
      continue;
    fs::copy_file(entry.path(), fs::path(GetDatabaseDir()) / name,
                  fs::copy_options::overwrite_existing, ec);
    if (ec)
      break;
  }
  if (ec) {
    ::Error("EventGenerator::WriteDatabase", "Cannot copy the database %s to %s: %s.",
            fConfig.sourceDB.c_str(), GetDatabaseDir().c_str(), ec.message().c_str());
    return false;
  }
  return fRunDB.Write(GetDatabaseDir());
}

bool EventGenerator::OpenSegment(TOxRawWriter& writer, int segment)
{
  // The new name is not yet in the list, so back() still names the segment being closed.
  if (writer.IsOpen() && !writer.Close()) {
    ::Error("EventGenerator::Run", "Error closing %s.", fSegmentFiles.back().c_str());
    return false;
  }
  // Both vectors grow together, because PrintSummary reads them with one index. The entry is made
  // before opening, so a segment that fails to open is listed as well.
  fSegmentFiles.push_back(SegmentName(fConfig.outdir, fConfig.run, segment));
  fSegmentEvents.push_back(0);
  return writer.Open(fSegmentFiles.back().c_str()) &&
         writer.WriteRunStart(uint32_t(fConfig.run), fConfig.runDate);
}

bool EventGenerator::AcceptedByPieces(const TrackAtDetector& track) const
{
  for (const auto& piece : fPieces)
    if (!piece->Accepts(track))
      return false;
  return true;
}

// Takes the first reaction above threshold without asking where its proton goes; it supplies the
// electron side of an accidental. The cap on tries keeps an impossible setting from looping
// forever.
bool EventGenerator::AnyReaction(ReactionEvent& ev)
{
  for (long n = 0; n < fConfig.maxTries; ++n) {
    ++fGenerated;
    if (fReaction->Generate(fReactionRng, ev))
      return true;
    ++fBelowThreshold;
  }
  ::Error("EventGenerator::Run",
          "No reaction above threshold in %ld tries: check the left "
          "arm's setting.",
          fConfig.maxTries);
  return false;
}

// Draws until a proton is accepted, and leaves in ngen how many draws that took, below-threshold
// ones included: one below threshold, two outside and then a good one give 4. When it returns
// false, ev and track hold no accepted proton.
bool EventGenerator::AcceptedProton(int evnum, ReactionEvent& ev, TrackAtDetector& track, int& ngen)
{
  for (ngen = 1; ngen <= fConfig.maxTries; ++ngen) {
    ++fGenerated;
    if (!fReaction->Generate(fReactionRng, ev)) {
      ++fBelowThreshold;
      continue;
    }
    track = fTransport.Transport(ev.vertex, ev.proton.Vect());
    // A track that came through the transport but misses some piece is booked as kChamber,
    // whichever piece refused it.
    if (track.status == ETransport::kOK && !AcceptedByPieces(track))
      track.status = ETransport::kChamber;
    if (track.status == ETransport::kOK)
      return true;
    ++fOutside[int(track.status)];
    fTruth->FillOutside(evnum, ev, track.status);
  }
  ::Error("EventGenerator::Run",
          "No proton inside the Corvane acceptance in %ld reactions: "
          "check the arms' settings.",
          fConfig.maxTries);
  return false;
}

// Builds one event in raw and fills its truth entry. It returns false only when a draw runs out of
// tries, and then the entry is not filled.
bool EventGenerator::GenerateEvent(int evnum, TOxRawEvent& raw)
{
  EventTruth& truth = fTruth->Event();
  truth.evnum = evnum;
  truth.reaction = int(fReaction->GetSettings().type);
  truth.ClearTracks();
  for (auto& piece : fPieces)
    piece->StartEvent();
  ReactionEvent ev, other;
  TrackAtDetector track;
  // With accidentals off the condition ends early and takes no number from fEventRng, so the
  // switch shifts that stream's later draws.
  truth.accidental = fConfig.accidentals && fEventRng.Rndm() < fConfig.accidentalFraction;
  if (truth.accidental) {
    // the electron's reaction and an unrelated proton that reached the arm
    if (!AnyReaction(ev) || !AcceptedProton(evnum, other, track, truth.ngen))
      return false;
    // Unrelated particles have a flat time difference: a window of 100 ns gives -50 to 50 ns. True
    // coincidences get a Gaussian around zero instead.
    truth.ctime = fEventRng.Uniform(-0.5, 0.5) * fConfig.coincidenceWindow;
    ++fAccidentals;
  } else {
    if (!AcceptedProton(evnum, ev, track, truth.ngen))
      return false;
    // From here on ev is the electron's reaction and other the proton's; in a true coincidence
    // they are the same.
    other = ev;
    truth.ctime = fEventRng.Gaus(0, fConfig.coincidenceSigma);
  }
  truth.SetReaction(ev);
  std::vector<std::pair<ReactionEvent, TrackAtDetector>> tracks = {{other, track}};
  if (fConfig.multiTrack && fEventRng.Rndm() < fConfig.multiTrackProb) {
    // A separate counter keeps truth.ngen at the value of the coincidence proton. The first pair
    // is already copied into tracks, so other and track can be reused.
    int ntries = 0;
    if (!AcceptedProton(evnum, other, track, ntries))
      return false;
    tracks.emplace_back(other, track);
    ++fExtraTracks;
  }
  // Index 0 must stay the coincidence particle, as the pieces' AddTrack expects. Truth and pieces
  // get the tracks in the same order.
  for (size_t i = 0; i < tracks.size(); ++i) {
    truth.AddTrack(tracks[i].first, tracks[i].second);
    for (auto& piece : fPieces)
      piece->AddTrack(int(i), tracks[i].second);
  }
  // Noise and digitisation come only after all tracks are in, since hits of different tracks may
  // share a channel.
  for (auto& piece : fPieces)
    piece->FinishEvent(raw);
  fReplayWords->AddEvent(ev, truth.ctime, raw);
  if (fDecoderData)
    fDecoderData->AddEvent(evnum, fReplayWords->GetRunTime(), truth.ctime, raw);
  if (fRightChamber)
    fRightChamber->AddEvent(raw);
  fTruth->Fill();
  return true;
}

// Describes the settings as key=value pairs for the truth file's config note. An effect that is
// switched off is written as 0 whatever its configured size, and lists end in a comma, as in
// dead_planes=a,b, for two planes.
std::string EventGenerator::ConfigText() const
{
  const auto& n = fConfig.chamberNoise;
  std::ostringstream s;
  s << "run=" << fConfig.run << " events=" << fConfig.nevents
    << " segment_events=" << fConfig.segmentEvents << " seed=" << fConfig.seed
    << " reaction=" << ReactionName(fConfig.reaction.type) << " source_db=" << fConfig.sourceDB
    << " random_hits=" << (n.randomHits ? n.randomPerPlane : 0)
    << " crosstalk=" << (n.crosstalk ? n.crosstalkProb : 0)
    << " afterpulses=" << (n.afterpulses ? n.afterpulseProb : 0)
    << " out_of_window=" << (n.outOfWindow ? n.outOfWindowPerPlane : 0)
    << " inefficiency=" << (n.inefficient ? n.inefficiency : 0) << " dead_planes=";
  for (const auto& d : n.deadPlanes)
    s << d << ",";
  s << " ref_missing=" << (n.refMissing ? n.refMissingProb : 0)
    << " ref_repeated=" << (n.refRepeated ? n.refRepeatedProb : 0)
    << " hit_limit=" << (n.hitLimit ? n.hitLimitProb : 0)
    << " multi_track=" << (fConfig.multiTrack ? fConfig.multiTrackProb : 0)
    << " accidentals=" << (fConfig.accidentals ? fConfig.accidentalFraction : 0)
    << " dead_time=" << fConfig.physics.deadTime
    << " scaler_interval=" << fConfig.physics.scalerInterval
    << " wire_inefficiency=" << fConfig.physics.wireInefficiency << " dead_wires=";
  for (const auto& d : fConfig.physics.deadWires)
    s << d << ",";
  // Written only when it differs from 1, so its absence means 1.
  if (fConfig.physics.clusterWires != 1)
    s << " left_cluster=" << fConfig.physics.clusterWires;
  const auto& cal = fConfig.calorimeterNoise;
  s << " calorimeter=" << (fCalorimeter ? 1 : 0) << " dead_blocks=";
  for (const auto& b : cal.deadBlocks)
    s << b << ",";
  s << " hot_blocks=";
  for (const auto& b : cal.hotBlocks)
    s << b << ",";
  s << " pions=" << (cal.pion ? cal.pionProb : 0);
  const auto& tp = fConfig.triggerPlaneNoise;
  s << " trigger_plane=" << (fTriggerPlane ? 1 : 0)
    << " tp_dark=" << (tp.darkHits ? tp.darkPerPlane : 0)
    << " tp_ref_missing=" << (tp.refMissing ? tp.refMissingProb : 0) << " tp_dead_pmt=";
  if (tp.deadPMT)
    s << tp.deadPlane << ":" << tp.deadBar << ":" << tp.deadSide;
  if (fDecoderData)
    s << " decdata=1";
  if (fRightChamber)
    s << " right_chamber=1 " << fRightChamber->ConfigText();
  return s.str();
}

bool EventGenerator::Run()
{
  const auto start = std::chrono::steady_clock::now();
  std::error_code ec;
  fs::create_directories(fConfig.outdir, ec);
  // fReaction is empty until Init has set up the arms, so Run refuses to start without it.
  if (!fReaction || !WriteDatabase())
    return false;
  fTruth = std::make_unique<TruthWriter>();
  if (!fTruth->Open(GetTruthFile(), fConfig.keepOutside))
    return false;
  // Branches are bound after Open has provided the tree and before the first Fill.
  for (auto& piece : fPieces)
    piece->DefineBranches(fTruth->GetTree());
  fReplayWords->DefineBranches(fTruth->GetTree());
  if (fDecoderData)
    fDecoderData->DefineBranches(fTruth->GetTree());
  if (fRightChamber)
    fRightChamber->DefineBranches(fTruth->GetTree());
  TOxRawWriter writer;
  TOxRawEvent raw;
  bool ok = true;
  for (long i = 0; ok && i < fConfig.nevents; ++i) {
    // Index 0 opens segment 0. With 1000 events per segment, events 1 to 1000 go there and index
    // 1000, which is event 1001, opens segment 1.
    if (i % fConfig.segmentEvents == 0)
      ok = OpenSegment(writer, int(i / fConfig.segmentEvents));
    raw.Reset(PhysicsReplayWords::kCoincidenceType, uint32_t(i + 1));
    // The leading ok skips the event when its segment did not open. An event is counted only once
    // it and whatever AfterEvent writes have succeeded.
    ok = ok && GenerateEvent(int(i + 1), raw) && writer.WriteEvent(raw) &&
         fReplayWords->AfterEvent(writer, i + 1);
    if (ok)
      ++fSegmentEvents.back();
  }
  if (ok && fSegmentFiles.empty())
    ok = OpenSegment(writer, 0); // a run of no events still has its segment 0
  // The closing records go into the last segment, so this must come before the writer is closed.
  if (ok && writer.IsOpen())
    ok = fReplayWords->FinishRun(writer);
  // Close stands first so that it runs even after a failure; the truth file below is closed the
  // same way.
  if (writer.IsOpen())
    ok = writer.Close() && ok;
  std::string planes;
  for (const auto& p : fChamber->GetGeometry().GetPlanes())
    planes += p.name + " ";
  fTruth->AddNote("config", ConfigText());
  fTruth->AddNote("mwdc_planes", planes);
  std::ostringstream livetime; // "<live time> accepted=<n> raw=<n>"
  // The default six digits would round the live time.
  livetime.precision(12);
  livetime << fReplayWords->GetLiveTime() << " accepted=" << fReplayWords->GetAccepted()
           << " raw=" << fReplayWords->GetRawTriggers();
  fTruth->AddNote("livetime", livetime.str());
  ok = fTruth->Close() && ok;
  fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok;
}

void EventGenerator::PrintSummary(std::ostream& out) const
{
  const ArmSetting& cv = fRunDB.GetCorvane();
  out << "corvane-evgen: run " << fConfig.run << ", " << ReactionName(fConfig.reaction.type)
      << ", seed " << fConfig.seed << "; Corvane at " << cv.theta * TMath::RadToDeg() << " deg, "
      << cv.pcentral << " GeV, field " << fTransport.GetField() << " T\n";
  for (size_t i = 0; i < fSegmentFiles.size(); ++i)
    out << "  raw data: " << fSegmentFiles[i] << " (" << fSegmentEvents[i] << " events)\n";
  out << "  database: " << GetDatabaseDir() << "/ (db_run.dat and the copied db_*.dat of "
      << fConfig.sourceDB << ")\n";
  out << "  truth:    " << GetTruthFile() << "\n";
  // These totals cover every draw, including those for accidental electrons and extra tracks, so
  // they can exceed the sum of ngen over the events.
  out << "  reactions drawn: " << fGenerated << ", below threshold " << fBelowThreshold
      << ", proton outside:";
  for (int s = 1; s < 7; ++s)
    out << " " << TransportStatusName(ETransport(s)) << " " << fOutside[s] << ";";
  out << " accidentals " << fAccidentals << ", extra tracks " << fExtraTracks << "\n";
  for (const auto& piece : fPieces)
    piece->PrintSummary(out);
  // The writers exist only if Init got that far and the configuration asked for them.
  if (fReplayWords)
    fReplayWords->PrintSummary(out);
  if (fDecoderData)
    fDecoderData->PrintSummary(out);
  if (fRightChamber)
    fRightChamber->PrintSummary(out);
  out << "  time: " << fSeconds << " s\n";
}

} // namespace Evgen
