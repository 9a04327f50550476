#ifndef CorvaneReplay_ArmSetup_h
#define CorvaneReplay_ArmSetup_h

/// The Corvane arm as the replay builds it for its chamber and optics module
/// bits, shared by the replay program, the tracking tests, the demonstration
/// and the benchmark; events go through the analyzer's own per-event work
/// (TOxAnalyzer::AnalyzeEvent, or ProcessRun).

#include "TrackRecords.h"

#include <string>
#include <vector>

class TOxCorvane;

namespace CorvaneReplay {

/// Creates TOxCorvane "CV" with the trigger plane TOxTriggerPlane "tp" and
/// the tree-search chamber Rindle::MWDC "mwdc" (AddDetector, in this order) and the analytical optics "optics" with beam name "B"
/// (MountOptics), and lists the arm in gOxApps, which owns it from then on.
TOxCorvane* BuildArm();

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
