#ifndef Evgen_DetectorPiece_h
#define Evgen_DetectorPiece_h

/// One detector's part of the event generator: it turns the tracks of an
/// event into that detector's raw-data words and keeps that detector's
/// truth branches.  The event generator owns its pieces and calls each one
/// the same way, so another detector (trigger plane, calorimeter, decoder
/// data, the left arm) is added as a further piece without touching the
/// others.  Each piece draws from a random generator of its own, so adding
/// one leaves the others' output unchanged.

#include <iosfwd>

class TOxRawEvent;
class TTree;

namespace Evgen {

struct TrackAtDetector;

class DetectorPiece {
public:
  virtual ~DetectorPiece() = default;

  virtual const char* GetName() const = 0;
  /// Whether a track that reached the tracking frame lies inside this
  /// detector's acceptance; an event keeps only accepted tracks.
  virtual bool Accepts(const TrackAtDetector&) const { return true; }
  /// Starts an event: forgets the previous event's hits and truth.
  virtual void StartEvent() = 0;
  /// Adds the response to one track (index 0 is the coincidence particle).
  virtual void AddTrack(int index, const TrackAtDetector& track) = 0;
  /// Adds the event's noise, digitises and appends the words to raw.
  virtual void FinishEvent(TOxRawEvent& raw) = 0;
  /// Creates this detector's branches of the truth tree, bound to the
  /// piece's members (filled for every event by the tree's Fill).
  virtual void DefineBranches(TTree& tree) = 0;
  /// Run totals for the generator's summary.
  virtual void PrintSummary(std::ostream& out) const = 0;
};

} // namespace Evgen

#endif
