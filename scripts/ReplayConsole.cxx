/*
 * Gives the replay scripts line-based console input from a replaceable stream. Ask prints a prompt
 * and reads one answer, LeadingInt turns an answer into a number, and a shared static pointer,
 * null for standard input, holds the stream.
 */
#include "ReplayConsole.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ReplayKit {

namespace {
std::FILE*& Input()
{
  static std::FILE* input = nullptr;
  return input;
}
} // namespace

void SetConsoleInput(std::FILE* input)
{
  Input() = input;
}

std::FILE* GetConsoleInput()
{
  return Input() ? Input() : stdin;
}

bool Ask(const char* prompt, std::string& answer)
{
  std::fputs(prompt, stdout);
  // The prompt has no line end added, so without the flush it could stay buffered while fgetc
  // waits.
  std::fflush(stdout);
  answer.clear();
  std::FILE* in = GetConsoleInput();
  bool readSomething = false;
  bool lineEnd = false;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    readSomething = true;
    if (c == '\n') {
      lineEnd = true;
      break;
    }
    answer.push_back(static_cast<char>(c));
  }
  if (lineEnd && !answer.empty() && answer.back() == '\r')
    answer.pop_back();
  // A blank line returns true with an empty answer, which keeps it apart from the end of input.
  return readSomething;
}

std::optional<int> LeadingInt(const std::string& answer)
{
  const char* begin = answer.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  // Where long has 64 bits, 3000000000 parses without ERANGE, hence the int limits.
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

bool IsReadable(const std::string& path)
{
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file)
    return false;
  std::fclose(file);
  return true;
}

} // namespace ReplayKit
