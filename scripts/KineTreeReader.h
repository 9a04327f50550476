#ifndef Corvane_KineTreeReader_h
#define Corvane_KineTreeReader_h

/// Reads the variables kinecount uses from a replay's tree "T",
/// entry by entry, into a KineEvent (first value of each).  Each variable's
/// buffer holds the longest array the tree has, at least 100 values for the
/// array variables, so no entry can overflow it.  The tree is not owned;
/// only the bound branches are read.

#include "KineEvent.h"

#include <string>
#include <vector>

class TBranch;
class TTree;

namespace KineCount {

class KineTreeReader {
public:
  explicit KineTreeReader(TTree& tree);
  KineTreeReader(const KineTreeReader&) = delete;
  KineTreeReader& operator=(const KineTreeReader&) = delete;

  /// Binds the branches; false with a message naming the file and the
  /// variable when one is missing or not of type double.
  bool Bind(const char* filename);
  /// Loads entry i; an array without values this entry reads as 1e38.
  const KineEvent& Read(long long entry);
  /// Loads only the trigger word and the two track counts of entry i (the
  /// first cuts), leaving the rest of the event as it was.
  const KineEvent& ReadTriggerAndCounts(long long entry);
  /// Loads the other variables of the entry last given to
  /// ReadTriggerAndCounts.
  const KineEvent& ReadTheRest(long long entry);
  /// Size of the buffer of a variable (for tests), 0 if unknown.
  std::size_t BufferSize(const char* name) const;

private:
  struct Binding {
    const char* name;           // tree variable
    double KineEvent::* member; // where its first value goes
    std::size_t minimum;        // smallest buffer: 100 for arrays, 1 else
    std::vector<double> buffer; // values of the current entry
    TBranch* branch = nullptr;  // not owned
  };
  bool BindOne(Binding& b, const char* filename);
  void Load(Binding& b, long long entry);

  TTree* fTree;                   // not owned
  std::vector<Binding> fBindings; // the trigger word and the counts first
  std::size_t fNfirst;            // bindings read by ReadTriggerAndCounts
  KineEvent fEvent;
};

} // namespace KineCount

#endif
