#ifndef Ox_tests_CaptureMessages_h
#define Ox_tests_CaptureMessages_h

/// Collects ROOT's Info/Warning/Error messages while it is alive (test
/// helper; one at a time), so that tests can check what was reported.

#include "TError.h"

#include <string>
#include <vector>

class CaptureMessages {
public:
  struct Message {
    int level;
    std::string location, text;
  };

  CaptureMessages() : fPrevious(SetErrorHandler(&Handler)) { Current() = this; }
  ~CaptureMessages()
  {
    SetErrorHandler(fPrevious);
    Current() = nullptr;
  }
  CaptureMessages(const CaptureMessages&) = delete;
  CaptureMessages& operator=(const CaptureMessages&) = delete;

  const std::vector<Message>& All() const { return fMessages; }
  /// Messages of exactly this level (kInfo, kWarning, kError).
  std::vector<Message> OfLevel(int level) const
  {
    std::vector<Message> out;
    for (const auto& m : fMessages)
      if (m.level == level)
        out.push_back(m);
    return out;
  }
  /// Location and text of every message of the level, one per line.
  std::string Text(int level) const
  {
    std::string out;
    for (const auto& m : OfLevel(level))
      out += m.location + ": " + m.text + "\n";
    return out;
  }
  void Clear() { fMessages.clear(); }

private:
  static CaptureMessages*& Current()
  {
    static CaptureMessages* current = nullptr;
    return current;
  }
  static void Handler(int level, Bool_t, const char* location, const char* msg)
  {
    if (Current())
      Current()->fMessages.push_back({level, location ? location : "", msg ? msg : ""});
  }

  ErrorHandlerFunc_t fPrevious;
  std::vector<Message> fMessages;
};

#endif
