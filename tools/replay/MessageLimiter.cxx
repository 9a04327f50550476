#include "MessageLimiter.h"

#include "TError.h"

#include <cstdio>

namespace CorvaneReplay {

MessageLimiter* MessageLimiter::fgActive = nullptr;

MessageLimiter::MessageLimiter(unsigned maxRepeats) : fMaxRepeats(maxRepeats), fPrevious(GetErrorHandler())
{
  fgActive = this;
  SetErrorHandler(&MessageLimiter::Handler);
}

MessageLimiter::~MessageLimiter()
{
  PrintSuppressed();
  SetErrorHandler(fPrevious);
  fgActive = nullptr;
}

void MessageLimiter::Handler(int level, bool abort, const char* location, const char* msg)
{
  MessageLimiter* self = fgActive;
  if (self && level < kFatal && !abort) {
    unsigned& n = self->fCounts[{location ? location : "", msg ? msg : ""}];
    if (++n > self->fMaxRepeats) return;
  }
  DefaultErrorHandler(level, abort, location, msg);
}

void MessageLimiter::PrintSuppressed() const
{
  for (const auto& entry : fCounts) {
    if (entry.second <= fMaxRepeats) continue;
    std::printf("(%u more times: %s: %s)\n", entry.second - fMaxRepeats, entry.first.first.c_str(),
                entry.first.second.c_str());
  }
}

} // namespace CorvaneReplay
