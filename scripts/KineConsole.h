#ifndef Corvane_KineConsole_h
#define Corvane_KineConsole_h

/// kinecount's console: prompts go to standard output, answers are read as
/// whole lines from the console input (standard input unless a program or
/// test hands over another stream, which stays the caller's).  kinecount
/// keeps a console of its own so that nothing of it resolves to replaykit's
/// at run time; replaykit's is redirected separately.

#include <cstdio>
#include <optional>
#include <string>

namespace KineCount {

/// The stream answers are read from; null restores standard input.
void SetConsoleInput(std::FILE* input);

/// Prints the prompt (no line end added), flushes standard output and reads
/// one line of any length.  Only a trailing "\n" or "\r\n" is removed.
/// Returns false at the end of input (nothing was read).
bool Ask(const char* prompt, std::string& answer);

/// The integer at the start of an answer, as "%d" would read it (leading
/// blanks, an optional sign, digits; the rest ignored); nothing when the
/// answer does not start with a number or the number does not fit an int.
std::optional<int> LeadingInt(const std::string& answer);

} // namespace KineCount

#endif
