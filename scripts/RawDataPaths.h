#ifndef Corvane_RawDataPaths_h
#define Corvane_RawDataPaths_h

/// The directories the replay searches, in order, for a run's raw-data
/// segments (the first directory holding a segment wins, segment by
/// segment).  Site configuration: the environment variable
/// CORVANE_RAW_DATA_PATHS (directories separated by ':'), or a list set
/// from a script with SetRawDataPaths; else the default "./raw" then ".".

#include <string>
#include <vector>

namespace ReplayKit {

/// The directories in search order.
std::vector<std::string> GetRawDataPaths();

/// Directories separated by ':' (empty entries are dropped); a null or
/// empty list goes back to the environment or the default.
void SetRawDataPaths(const char* list);

/// The file of segment `segment` of `run` in the first directory where it
/// can be opened for reading, or "" when no directory has it.  With
/// `announce` every name tried is printed ("replay: Try file ...").
std::string FindRawDataFile(int run, int segment, bool announce);

/// The raw-data file name of a run's segment in a directory.
std::string RawDataFileName(const std::string& dir, int run, int segment);

/// One raw-data file of a run found in a directory of the list.
struct SegmentFile {
  int segment;
  std::string name;
};

/// Every file "r58213_<run>.dat.<segment>" that exists in any directory of
/// the list (readable or not, also segments after a gap and copies hidden
/// by an earlier directory), ordered by segment, then by directory order.
std::vector<SegmentFile> ListRunSegments(int run);

} // namespace ReplayKit

#endif
