#ifndef Corvane_ReplayConsole_h
#define Corvane_ReplayConsole_h

/// The console of the replay scripts: prompts and messages go to standard
/// output, answers are read as whole lines from the console input (standard
/// input unless a program or test hands over another stream, which stays
/// the caller's).

#include <cstdio>
#include <optional>
#include <string>

namespace ReplayKit {

/// The stream answers are read from; null restores standard input.
void SetConsoleInput(std::FILE* input);
std::FILE* GetConsoleInput();

/// Prints the prompt (no line end added), flushes standard output and reads
/// one line of any length.  Only a trailing "\n" or "\r\n" is removed.
/// Returns false at the end of input (nothing was read).
bool Ask(const char* prompt, std::string& answer);

/// The integer at the start of an answer, as "%d" would read it (leading
/// blanks, an optional sign, digits; the rest ignored); nothing when the
/// answer does not start with a number or the number does not fit an int.
std::optional<int> LeadingInt(const std::string& answer);

/// Whether a file can be opened for reading (it is closed again).
bool IsReadable(const std::string& path);

} // namespace ReplayKit

#endif
