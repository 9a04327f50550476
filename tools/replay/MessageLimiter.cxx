/*
 * Stands in as ROOT's error handler and cuts off repeated messages. Handler reduces each message
 * to its Kind, counts it in a bounded table, and passes it on until the limit is reached; the
 * destructor prints what was held back and then restores the earlier handler.
 */
#include "MessageLimiter.h"

#include "TError.h"

#include <cctype>
#include <cstdio>

namespace CorvaneReplay {

MessageLimiter* MessageLimiter::fgActive = nullptr;

MessageLimiter::MessageLimiter(unsigned maxRepeats, unsigned maxKinds)
  : fMaxRepeats(maxRepeats), fMaxKinds(maxKinds), fPrevious(GetErrorHandler())
{
  // ROOT takes a plain function as handler, so Handler finds its object through this pointer.
  fgActive = this;
  SetErrorHandler(&MessageLimiter::Handler);
}

MessageLimiter::~MessageLimiter()
{
  PrintSuppressed();
  SetErrorHandler(fPrevious);
  fgActive = nullptr;
}

std::string MessageLimiter::Kind(const char* location, const char* text)
{
  std::string kind = location ? location : "";
  kind += ": ";
  for (const char* c = text ? text : ""; *c;) {
    // Letters after a digit go too, so "at 0x1f3a" becomes "at #", while "12.5" becomes "#.#".
    if (std::isdigit(static_cast<unsigned char>(*c))) {
      kind += '#';
      while (std::isalnum(static_cast<unsigned char>(*c)))
        ++c;
    } else {
      kind += *c++;
    }
  }
  return kind;
}

void MessageLimiter::Handler(int level, bool abort, const char* location, const char* msg)
{
  MessageLimiter* self = fgActive;
  // Fatal and aborting messages skip the counting, so they are never suppressed.
  if (self && level < kFatal && !abort) {
    const std::string kind = Kind(location, msg);
    auto it = self->fCounts.find(kind);
    if (it == self->fCounts.end()) {
      if (self->fCounts.size() >= self->fMaxKinds) {
        if (self->fOthers++ == 0)
          DefaultErrorHandler(kWarning, false, "MessageLimiter",
                              "too many kinds of messages; further new kinds are only counted");
        return;
      }
      it = self->fCounts.emplace(kind, Seen{0, std::string(location ? location : "") + ": " +
                                                 (msg ? msg : "")}).first;
    }
    // With a limit of 5 the sixth message is the first one dropped; after 8, PrintSuppressed
    // reports 3.
    if (++it->second.count > self->fMaxRepeats)
      return;
  }
  DefaultErrorHandler(level, abort, location, msg);
}

void MessageLimiter::PrintSuppressed() const
{
  for (const auto& entry : fCounts) {
    if (entry.second.count <= fMaxRepeats)
      continue;
    std::printf("(%u more messages like: %s)\n", entry.second.count - fMaxRepeats,
                entry.second.example.c_str());
  }
  if (fOthers)
    std::printf("(%lu more messages of further kinds)\n", fOthers);
}

} // namespace CorvaneReplay
