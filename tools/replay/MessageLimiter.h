#ifndef CorvaneReplay_MessageLimiter_h
#define CorvaneReplay_MessageLimiter_h

/// Limits how often one and the same ROOT message is printed during a long
/// replay (a per-event warning would otherwise flood the console): the
/// first few of each (location, text) are passed to ROOT's default handler,
/// the rest only counted and reported when the limiter goes. Installs
/// itself as ROOT's error handler while it exists; at most one at a time.

#include <map>
#include <string>
#include <utility>

namespace CorvaneReplay {

class MessageLimiter {
public:
  explicit MessageLimiter(unsigned maxRepeats = 5);
  ~MessageLimiter();
  MessageLimiter(const MessageLimiter&) = delete;
  MessageLimiter& operator=(const MessageLimiter&) = delete;

  /// Prints, for every message seen more often than the limit, how many
  /// copies were not shown.
  void PrintSuppressed() const;

private:
  static void Handler(int level, bool abort, const char* location, const char* msg);

  unsigned fMaxRepeats;
  std::map<std::pair<std::string, std::string>, unsigned> fCounts;  // times seen
  void (*fPrevious)(int, bool, const char*, const char*);            // handler before us
  static MessageLimiter* fgActive;
};

} // namespace CorvaneReplay

#endif
