#ifndef CorvaneReplay_TriggerPlaneSummary_h
#define CorvaneReplay_TriggerPlaneSummary_h

/// Reads the trigger plane's variables ("CV.tp.*") back from a replay's tree
/// "T" and, with the generator's truth file, compares them with the
/// generated crossings: how many generated dE and E bar hits were decoded
/// within the set-up's resolution, and how often the best track is the
/// generated proton (the reconstruction summary's match window, from the
/// replay's "CV.tr.*") and was matched with the paired hit of the proton's
/// own dE bar.  Owns nothing after Fill.

#include <iosfwd>
#include <string>

namespace CorvaneReplay {

struct TriggerPlaneFigures {
  long events = 0;           // entries of tree "T"
  double meanPairs = 0;      // paired hits per event
  double meanRatioTrack = 0; // mean of CV.tp.MatchRatioTrack
  long eventsWithTrack = 0;  // events with a track and a projection
  long trackMatched = 0;     // ... whose track 0 has a paired hit
  // with truth
  long crossed[2] = {0, 0}; // generated crossings of a dE (0), E (1) bar
  long found[2] = {0, 0};   // ... decoded as a bar hit within resolution
  long truthWithTrack = 0;  // events whose proton crossed a dE bar and that have a track
  bool trackVariables =
    false;               // the replay has track 0's CV.tr.x, y, th, ph: the next two are counted
  long protonTracks = 0; // ... whose track 0 is the proton
  long trueMatches = 0;  // ... and is matched with that bar's paired hit
};

class TriggerPlaneSummary {
public:
  /// Tolerances of a decoded bar hit against the generated crossing (the
  /// sample set-up: 100 ps per end, 1.5e8 m/s, 5 % per amplitude).
  static constexpr double kYTolerance = 0.06;     // m
  static constexpr double kTofTolerance = 0.4e-9; // s
  static constexpr double kEdepTolerance = 0.2;   // relative

  /// Reads the replay (and the truth file, when its name is not empty);
  /// false when the replay has no trigger-plane variables.
  bool Fill(const std::string& replayFile, const std::string& truthFile);
  const TriggerPlaneFigures& Get() const { return fFigures; }
  void Print(std::ostream& out) const;

private:
  TriggerPlaneFigures fFigures;
  bool fHasTruth = false;
};

} // namespace CorvaneReplay

#endif
