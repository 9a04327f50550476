#include "TOxMessageLimiter.h"

#include <cctype>
#include <cstdio>
#include <mutex>

TOxMessageLimiter* TOxMessageLimiter::fgActive = nullptr;

namespace {
// ROOT may report from several threads; the table and fgActive are shared
std::mutex gLimiterMutex;
} // namespace

TOxMessageLimiter::TOxMessageLimiter(unsigned maxRepeats, unsigned maxKinds)
  : fMaxRepeats(maxRepeats), fMaxKinds(maxKinds)
{
  std::lock_guard<std::mutex> lock(gLimiterMutex);
  fOuter = fgActive;
  // an inner limiter passes on where the outer one does, never to the
  // shared handler itself
  fPrevious = fOuter ? fOuter->fPrevious : GetErrorHandler();
  if (!fPrevious)
    fPrevious = DefaultErrorHandler;
  fgActive = this;
  SetErrorHandler(&TOxMessageLimiter::Handler);
}

TOxMessageLimiter::~TOxMessageLimiter()
{
  std::lock_guard<std::mutex> lock(gLimiterMutex);
  PrintCounts();
  fgActive = fOuter;
  if (!fOuter)
    SetErrorHandler(fPrevious);
}

std::string TOxMessageLimiter::Kind(const char* location, const char* text)
{
  std::string kind = location ? location : "";
  kind += ": ";
  for (const char* c = text ? text : ""; *c;) {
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

size_t TOxMessageLimiter::GetNkinds() const
{
  std::lock_guard<std::mutex> lock(gLimiterMutex);
  return fCounts.size();
}

bool TOxMessageLimiter::Count(const char* location, const char* msg, bool& firstOfFurtherKinds)
{
  const std::string kind = Kind(location, msg);
  auto it = fCounts.find(kind);
  if (it == fCounts.end()) {
    if (fCounts.size() >= fMaxKinds) {
      firstOfFurtherKinds = fOthers++ == 0;
      return false;
    }
    it = fCounts
           .emplace(kind, Seen{0, std::string(location ? location : "") + ": " + (msg ? msg : "")})
           .first;
  }
  return ++it->second.count <= fMaxRepeats;
}

void TOxMessageLimiter::Handler(int level, Bool_t abort, const char* location, const char* msg)
{
  ErrorHandlerFunc_t next = DefaultErrorHandler;
  bool show = true;
  bool firstOfFurtherKinds = false;
  {
    std::lock_guard<std::mutex> lock(gLimiterMutex);
    if (TOxMessageLimiter* self = fgActive) {
      next = self->fPrevious;
      // what the handler would drop anyway is not counted as held back
      if (level >= gErrorIgnoreLevel && level < kFatal && !abort)
        show = self->Count(location, msg, firstOfFurtherKinds);
    }
  }
  // passed on outside the lock: the next handler may report in turn
  if (firstOfFurtherKinds)
    next(kWarning, kFALSE, "TOxMessageLimiter",
         "too many kinds of messages; further new kinds are only counted");
  if (show)
    next(level, abort, location, msg);
}

void TOxMessageLimiter::PrintCounts() const
{
  for (const auto& entry : fCounts) {
    if (entry.second.count <= fMaxRepeats)
      continue;
    std::printf("(%u more messages like: %s)\n", entry.second.count - fMaxRepeats,
                entry.second.example.c_str());
  }
  if (fOthers)
    std::printf("(%lu more messages of further kinds)\n", fOthers);
  std::fflush(stdout); // in order with the messages shown, which go to stderr unbuffered
}

void TOxMessageLimiter::PrintSuppressed() const
{
  std::lock_guard<std::mutex> lock(gLimiterMutex);
  PrintCounts();
}

void TOxMessageLimiter::ReportHeldBack()
{
  std::lock_guard<std::mutex> lock(gLimiterMutex);
  if (!fgActive)
    return;
  fgActive->PrintCounts();
  fgActive->fCounts.clear();
  fgActive->fOthers = 0;
}
