#ifndef CorvaneReplay_ArmSetup_h
#define CorvaneReplay_ArmSetup_h

/// The Corvane arm as the replay builds it for its chamber and optics module
/// bits, and the analyzer's per-event sequence for one arm, shared by the
/// replay program, the tracking tests, the demonstration and the benchmark.

#include "TrackRecords.h"

#include <string>
#include <vector>

class TOxCorvane;
class TOxEvData;
class TOxSpectrometer;

namespace CorvaneReplay {

/// Creates TOxCorvane "CV" with the tree-search chamber Rindle::MWDC "mwdc"
/// (AddDetector) and the analytical optics "optics" with beam name "B"
/// (MountOptics), and lists the arm in gOxApps, which owns it from then on.
TOxCorvane* BuildArm();

/// Clear, Decode, CoarseTrack, CoarseReconstruct, Track and Reconstruct of
/// the arm, in the order the analyzer calls them for every event.
void ProcessEvent(TOxSpectrometer& arm, const TOxEvData& evdata);

/// The arm's tracks of the current event as plain records, with the
/// optics' target quantities and the errors of x, y and the slopes from the
/// chamber's fit covariance.
RecoTracks ArmTracks(const TOxCorvane& arm);

/// The raw-data segments "<dir>/r58213_<run>.dat.<seg>" of a run in the
/// order of their segment numbers.  Every segment missing before the last
/// one found is reported (file named) and counted in *nmissing.
std::vector<std::string> SegmentFiles(const std::string& dir, int run, int* nmissing = nullptr);

} // namespace CorvaneReplay

#endif
