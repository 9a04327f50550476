/*
 * Prompts on standard output and reads whole-line answers from one stream shared by the entire
 * process, which SetConsoleInput selects; LeadingInt then parses an answer without touching that
 * stream.
 */
#include "KineConsole.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/types.h>

namespace KineCount {

namespace {
std::FILE* gInput = nullptr; // not owned; null: standard input
} // namespace

void SetConsoleInput(std::FILE* input)
{
  gInput = input;
}

bool Ask(const char* prompt, std::string& answer)
{
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  answer.clear();
  char* line = nullptr;
  std::size_t capacity = 0;
  const ssize_t length = getline(&line, &capacity, gInput ? gInput : stdin);
  // getline may allocate its buffer even when it fails, so the buffer gets its owner before the
  // length is checked.
  const std::unique_ptr<char, decltype(&std::free)> owned(line, &std::free);
  if (length < 0)
    return false;
  answer.assign(line, static_cast<std::size_t>(length));
  if (!answer.empty() && answer.back() == '\n') {
    answer.pop_back();
    if (!answer.empty() && answer.back() == '\r')
      answer.pop_back();
  }
  return true;
}

std::optional<int> LeadingInt(const std::string& answer)
{
  const char* begin = answer.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  // Overflow of long shows only in errno, hence the reset above; "12abc" gives 12, "abc" nothing.
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

} // namespace KineCount
