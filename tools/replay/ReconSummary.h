#ifndef CorvaneReplay_ReconSummary_h
#define CorvaneReplay_ReconSummary_h

/// Collects, event by event, the reconstructed tracks of the Corvane arm and
/// (when known) the generated ones, and prints a reconstruction summary:
/// event and track counts, fit quality, and with truth the efficiency, fake
/// rate, residuals and pulls of the chamber's track and the target
/// quantities after the optics.

#include "TrackRecords.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace CorvaneReplay {

/// Samples of one quantity: mean, RMS and a robust width (1.4826 times the
/// median absolute deviation, the Gaussian sigma for a Gaussian core).
class Sample {
public:
  void Add(double v) { fValues.push_back(v); }
  size_t Size() const { return fValues.size(); }
  double Mean() const;
  double Rms() const;
  double RobustSigma() const;

private:
  std::vector<double> fValues;
};

class ReconSummary {
public:
  /// A reconstructed track counts as the generated one when all four of its
  /// tracking-frame values lie within these windows (m, m, slope, slope).
  static constexpr double kMatchWindow[4] = {3e-3, 6e-3, 6e-3, 12e-3};
  /// Whether r lies within the match window of t.
  static bool InWindow(const TrueTrack& t, const RecoTrack& r);

  /// Whether the truth's clean flags account for hits lost to a missing
  /// reference time (TruthReader::ChecksReferences); the summary's label
  /// says which. True unless set.
  void SetReferencesChecked(bool checked) { fReferencesChecked = checked; }

  void AddEvent(const RecoTracks& reco);
  void AddEvent(const RecoTracks& reco, const TrueTracks& truth);

  long GetEvents() const { return fEvents; }
  long GetEventsWithTracks() const { return fEventsWithTracks; }
  long GetTracks() const { return fTracks; }
  long GetTrueTracks(bool cleanOnly) const { return cleanOnly ? fCleanTrue : fTrue; }
  long GetFoundTracks(bool cleanOnly) const { return cleanOnly ? fCleanFound : fFound; }
  long GetFakeTracks() const { return fFakes; }
  double GetEfficiency(bool cleanOnly) const;
  double GetFakeRate() const { return fEvents ? double(fFakes) / fEvents : 0; }
  double GetMeanChi2PerDof() const { return fChi2PerDof.Mean(); }
  /// Residual (reco - true) of x, y, th, ph; index 0..3.
  const Sample& GetResidual(int i) const { return fResidual[i]; }
  const Sample& GetPull(int i) const { return fPull[i]; }
  /// Target quantities: p, tg_th, tg_ph, tg_y, vz; index 0..4.
  const Sample& GetTargetResidual(int i) const { return fTarget[i]; }
  bool HasTruth() const { return fHasTruth; }

  void Print(std::ostream& out) const;

private:
  void Count(const RecoTracks& reco);
  // index of the nearest untaken reconstructed track in t's window, or -1
  static int Match(const TrueTrack& t, const RecoTracks& reco, const std::vector<bool>& taken);
  void AddResiduals(const TrueTrack& t, const RecoTrack& r);

  long fEvents = 0, fEventsWithTracks = 0, fTracks = 0;
  long fTrue = 0, fFound = 0, fCleanTrue = 0, fCleanFound = 0, fFakes = 0;
  bool fHasTruth = false;
  bool fReferencesChecked = true;
  Sample fChi2PerDof;
  Sample fResidual[4], fPull[4], fTarget[5];
};

/// Prints the summary of a replay's output file, against the generator's
/// truth file when one is named and readable; false when the replay's file
/// has no readable tree.
bool PrintReplaySummary(const std::string& replayFile, const std::string& truthFile,
                        std::ostream& out);

} // namespace CorvaneReplay

#endif
