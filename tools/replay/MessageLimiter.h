#ifndef CorvaneReplay_MessageLimiter_h
#define CorvaneReplay_MessageLimiter_h

/// Limits how often one kind of ROOT message is printed during a long
/// replay (a per-event warning, or one per damaged record, would otherwise
/// flood the console): the first few of each kind are passed to ROOT's
/// default handler, the rest only counted and reported when the limiter
/// goes.  A kind is the location with the text's numbers taken out, so that
/// messages differing only in a byte offset or event number are one kind;
/// the table of kinds is bounded, kinds beyond it are counted together.
/// Installs itself as ROOT's error handler while it exists; at most one at
/// a time.

#include <map>
#include <string>

namespace CorvaneReplay {

class MessageLimiter {
public:
  explicit MessageLimiter(unsigned maxRepeats = 5, unsigned maxKinds = 200);
  ~MessageLimiter();
  MessageLimiter(const MessageLimiter&) = delete;
  MessageLimiter& operator=(const MessageLimiter&) = delete;

  /// Prints, for every kind seen more often than the limit, how many
  /// messages were not shown.
  void PrintSuppressed() const;
  /// The kind a message belongs to: location, then the text with every run
  /// of characters that starts with a digit replaced by '#'.
  static std::string Kind(const char* location, const char* text);
  size_t GetNkinds() const { return fCounts.size(); }

private:
  static void Handler(int level, bool abort, const char* location, const char* msg);

  struct Seen {
    unsigned    count = 0;
    std::string example; // the first message of the kind, as printed
  };
  unsigned fMaxRepeats;
  unsigned fMaxKinds;
  std::map<std::string, Seen> fCounts;  // per kind
  unsigned long fOthers = 0;            // messages of kinds beyond the table
  void (*fPrevious)(int, bool, const char*, const char*); // handler before us
  static MessageLimiter* fgActive;
};

} // namespace CorvaneReplay

#endif
