#ifndef CorvaneReplay_TruthReader_h
#define CorvaneReplay_TruthReader_h

/// Reads the generator's truth file ("truth_<run>.root", tree "truth")
/// event by event: the generated tracks through the arm and whether every
/// chamber plane recorded them. Owns the open file.

#include "TrackRecords.h"

#include <memory>
#include <string>
#include <vector>

class TFile;
class TTree;

namespace CorvaneReplay {

class TruthReader {
public:
  explicit TruthReader(const std::string& path);
  ~TruthReader();

  bool IsOpen() const { return fTree != nullptr; }
  long GetEntries() const;
  /// The tracks of entry i (raw event i of the run).
  const TrueTracks& Read(long i);
  /// Plane that was flooded over its hit limit in the last entry read, -1 none.
  int GetBurstPlane() const { return fBurstPlane; }
  /// Raw event number of the last entry read.
  int GetEventNumber() const { return fEvnum; }

private:
  void Connect();

  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;  // owned by fFile
  TrueTracks fTracks;
  int fBurstPlane = -1;
  int fEvnum = 0;
  std::vector<double>*fX = nullptr, *fY = nullptr, *fTh = nullptr, *fPh = nullptr;
  std::vector<double>*fP = nullptr, *fDp = nullptr, *fTgY = nullptr, *fTgTh = nullptr;
  std::vector<double>*fTgPh = nullptr, *fVz = nullptr;
  std::vector<int>*fCrTrack = nullptr, *fCrHit = nullptr;
};

} // namespace CorvaneReplay

#endif
