#ifndef Ox_TOxMessageLimiter_h
#define Ox_TOxMessageLimiter_h

/// Limits how often one kind of ROOT message is printed during a long
/// replay (a per-event warning, or one per damaged record, would otherwise
/// flood the console): the first few of each kind are passed on to the
/// error handler that was in place before, the rest only counted and
/// reported as "(N more messages like: ...)".  A kind is the location with
/// the text's numbers taken out, so that messages differing only in a byte
/// offset or event number are one kind; the table of kinds is bounded,
/// kinds beyond it are counted together.
///
/// Installs itself as ROOT's error handler while it exists and reports what
/// it held back when it goes.  One limiter is active at a time: a second
/// one takes over until it goes, then the first is active again.  Messages
/// below gErrorIgnoreLevel, fatal ones and aborts are never held back.
/// The owner is whoever made it (a program for its whole run, corvane for
/// the session); ReportHeldBack lets code that does not own it (the replay
/// driver, at the end of each replay) report and start counting afresh.

#include "TError.h"

#include <map>
#include <string>

class TOxMessageLimiter {
public:
  explicit TOxMessageLimiter(unsigned maxRepeats = 5, unsigned maxKinds = 200);
  ~TOxMessageLimiter();
  TOxMessageLimiter(const TOxMessageLimiter&) = delete;
  TOxMessageLimiter& operator=(const TOxMessageLimiter&) = delete;

  /// Prints, for every kind seen more often than the limit, how many
  /// messages were not shown.
  void PrintSuppressed() const;
  /// When a limiter is active: prints what it held back so far, as
  /// PrintSuppressed does, and forgets every kind, so that what follows
  /// (the next replay) is shown and reported on its own.  Nothing otherwise.
  static void ReportHeldBack();
  /// The kind a message belongs to: location, then the text with every run
  /// of characters that starts with a digit replaced by '#'.
  static std::string Kind(const char* location, const char* text);
  size_t GetNkinds() const;

private:
  static void Handler(int level, Bool_t abort, const char* location, const char* msg);
  /// Counts the message; whether it is to be shown.
  bool Count(const char* location, const char* msg, bool& firstOfFurtherKinds);
  void PrintCounts() const;

  struct Seen {
    unsigned count = 0;
    std::string example; // the first message of the kind, as printed
  };
  unsigned fMaxRepeats;
  unsigned fMaxKinds;
  std::map<std::string, Seen> fCounts; // per kind
  unsigned long fOthers = 0;           // messages of kinds beyond the table
  ErrorHandlerFunc_t fPrevious;        // handler before us, messages shown go there
  TOxMessageLimiter* fOuter;           // limiter active before this one, not owned
  static TOxMessageLimiter* fgActive;
};

#endif
