#ifndef CorvaneReplay_ReplayTreeReader_h
#define CorvaneReplay_ReplayTreeReader_h

/// Reads the Corvane arm's tracks back from a replay's tree "T" (the
/// spectrometer's "CV.tr.*" variables and the event header). Owns the open
/// file.

#include "TrackRecords.h"

#include <memory>
#include <string>
#include <vector>

class TFile;
class TOxEvent;
class TTree;

namespace CorvaneReplay {

class ReplayTreeReader {
public:
  explicit ReplayTreeReader(const std::string& path);
  ~ReplayTreeReader();

  bool IsOpen() const { return fTree != nullptr; }
  long GetEntries() const;
  /// The tracks of entry i; an entry with more tracks than the buffers hold
  /// is reported and gives none.
  const RecoTracks& Read(long i);
  /// Event number of the last entry read (0 without event header).
  int GetEventNumber() const;

private:
  static constexpr int kMaxTracks = 100;
  struct Column {
    std::string name;
    int count = 0;
    double values[kMaxTracks];
  };
  /// Binds CV.tr.<name> and its count; false when either is missing.
  bool Bind(const char* name);
  const Column& Get(const char* name) const;

  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;     // owned by fFile
  TOxEvent* fEvent = nullptr; // owned
  std::vector<std::unique_ptr<Column>> fColumns;
  RecoTracks fTracks;
};

} // namespace CorvaneReplay

#endif
