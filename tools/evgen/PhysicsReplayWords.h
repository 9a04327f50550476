#ifndef Evgen_PhysicsReplayWords_h
#define Evgen_PhysicsReplayWords_h

/// What a physics replay reads of a generated run besides the Corvane
/// arm: the scattered electron in the left arm's track bank (momentum
/// smeared by the arm's resolution, with its vertex), the wires its four
/// drift-chamber planes fire (with a per-wire inefficiency and dead wires),
/// the decoder-data words (trigger bits of the coincidence trigger, the
/// coincidence-time TDCs t6 and t7), the helicity ADCs, the beam-position
/// monitors and raster ADCs, and the scaler reads with the raw trigger
/// counts that the data acquisition's dead time lost.  Read-out places are
/// those of the sample database (db_L.dat, db_L.vdc.dat, db_DL.dat, ...);
/// the packing is TOxStandInWords.h.  Owned by the event generator; draws
/// from random streams of its own.

#include "Reaction.h"
#include "RunDatabase.h"

#include "TRandom3.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class TOxRawEvent;
class TOxRawWriter;
class TTree;

namespace Evgen {

struct PhysicsReplaySettings {
  double momentumResolution = 2e-4; // left arm, relative sigma of |p|
  double angleResolution = 0.5e-3;  // left arm, sigma of each transport slope
  double wireInefficiency = 0.01;   // chance that a crossed wire gives no hit
  std::vector<std::string> deadWires = {"u1:57", "v1:140", "u2:201", "v2:300"}; // PLANE:WIRE
  int clusterWires = 1;       // wires the electron fires per plane, around the one it crosses
  double deadTime = 0.1;      // chance that the acquisition is busy for a trigger
  double triggerRate = 5000;  // raw coincidence triggers per second
  long scalerInterval = 1000; // events between scaler reads (and one at the run's end)
};

class PhysicsReplayWords {
public:
  static constexpr uint32_t kCoincidenceType = 5; // event type of the coincidence trigger
  static constexpr uint32_t kScalerType = 140;    // event type of scaler reads
  static constexpr int kNplanes = 4;
  static constexpr int kNwires = 368;

  PhysicsReplayWords(const PhysicsReplaySettings& settings, const ArmSetting& leftArm,
                     unsigned seed);

  /// False (reported) for a dead wire that names no plane or wire.
  bool Init();
  /// Appends this event's words: the electron of ev, the coincidence time
  /// (s); draws the triggers the dead time lost before this event.
  void AddEvent(const ReactionEvent& ev, double ctime, TOxRawEvent& raw);
  /// After an event was written: a scaler read when one is due.
  bool AfterEvent(TOxRawWriter& writer, long eventsWritten);
  /// The last scaler read of the run, after its last event.
  bool FinishRun(TOxRawWriter& writer);
  void DefineBranches(TTree& tree);
  /// Accepted over raw triggers of the whole run.
  double GetLiveTime() const;
  uint64_t GetRawTriggers() const { return fRaw; }
  uint64_t GetAccepted() const { return fAccepted; }
  int GetScalerReads() const { return fNreads; }
  /// Beam time of the run so far (s): the scalers' clock at the latest event.
  double GetRunTime() const { return fTime; }
  /// "PLANE:WIRE" of a dead wire into its plane index and wire; false
  /// when it names neither.
  static bool ParseWire(const std::string& text, int& plane, int& wire);
  /// The per plane and wire table of dead wires from "PLANE:WIRE" texts;
  /// false (reported under location) for a text that names no wire.
  static bool DeadWireTable(const std::vector<std::string>& texts,
                            std::vector<std::vector<bool>>& dead, const char* location);
  void PrintSummary(std::ostream& out) const;

private:
  void AddLeftArm(const ReactionEvent& ev, TOxRawEvent& raw);
  void AddChamber(TOxRawEvent& raw);
  void AddWireHit(int plane, int wire, uint32_t value, TOxRawEvent& raw);
  bool WriteScalerRead(TOxRawWriter& writer);

  PhysicsReplaySettings fSet;
  ArmSetting fLeft;
  TRandom3 fArmRng;                     // smearing, wires
  TRandom3 fDaqRng;                     // dead time, trigger times, helicity
  TRandom3 fClusterRng;                 // the wires beside the crossed one
  std::vector<std::vector<bool>> fDead; // per plane and wire
  uint64_t fRaw = 0, fAccepted = 0;     // coincidence triggers so far
  double fTime = 0;                     // run time so far (s)
  int fNreads = 0;                      // scaler reads written
  long fLastRead = 0;                   // events at the latest scaler read
  // truth of the event
  double fLpx = 0, fLpy = 0, fLpz = 0;  // electron momentum in the bank (GeV)
  int fLost = 0;                        // triggers lost to dead time before this event
  int fHelicity = 0;                    // +1, -1
  int fT6 = 0, fT7 = 0;                 // coincidence TDC values
  std::vector<int> fWire;               // per plane the wire crossed, -1 none
  std::vector<int> fWireHit;            // per plane: 1 hit written, 0 inefficient or dead
  std::vector<int> fHitPlane, fHitWire; // every wire fired, in write order
  double fTrackX = 0, fTrackY = 0, fTrackTh = 0, fTrackPh = 0; // transport ray of the electron
};

} // namespace Evgen

#endif
