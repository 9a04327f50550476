/*
 * Reads lines and numbers from an open file character by character. Both Read overloads take a
 * word from NextWord and must convert the whole of it. A failing step goes through Fail, which
 * returns false, so a caller can chain reads with && and fetch the message once at the end.
 */
#include "TOxCVShowerDBReader.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

TOxCVShowerDBReader::TOxCVShowerDBReader(FILE* file, const char* filename)
  : fFile(file), fFileName(filename ? filename : "?")
{
}

bool TOxCVShowerDBReader::Skip(int n)
{
  for (int i = 0; i < n; ++i) {
    int c;
    while ((c = std::getc(fFile)) != EOF && c != '\n') {
    }
    // A last line without a line end fails here, whereas ReadLine still returns it.
    if (c == EOF)
      return Fail("a further line", "the end of the file");
  }
  return true;
}

bool TOxCVShowerDBReader::ReadLine(std::string& line)
{
  line.clear();
  int c = std::getc(fFile);
  if (c == EOF)
    return Fail("a further line", "the end of the file");
  for (; c != EOF && c != '\n'; c = std::getc(fFile))
    line.push_back(char(c));
  return true;
}

int TOxCVShowerDBReader::LineNumber() const
{
  const long pos = std::ftell(fFile);
  if (pos < 0)
    return 0;
  // Recounts from the start, then goes back to pos so that reading can continue where it stopped.
  std::rewind(fFile);
  int line = 1;
  for (long i = 0; i < pos; ++i)
    if (std::getc(fFile) == '\n')
      ++line;
  std::clearerr(fFile);
  std::fseek(fFile, pos, SEEK_SET);
  return line;
}

bool TOxCVShowerDBReader::Fail(const char* what, const std::string& found)
{
  // The line is counted now, while the position is still at the failure; later failures keep the
  // first message.
  if (fError.empty())
    fError = "File " + fFileName + ", line " + std::to_string(LineNumber()) + ": expected " +
             what + ", found " + found + ".";
  return false;
}

bool TOxCVShowerDBReader::NextWord(std::string& word, const char* what)
{
  word.clear();
  int c;
  while ((c = std::getc(fFile)) != EOF && std::isspace(c)) {
  }
  if (c == EOF)
    return Fail(what, "the end of the file");
  for (; c != EOF && !std::isspace(c); c = std::getc(fFile))
    word.push_back(char(c));
  // the blank after the word belongs to the rest of its line
  if (c != EOF)
    std::ungetc(c, fFile);
  return true;
}

namespace {

template <typename T>
bool ParseInteger(const std::string& word, T& value)
{
  long long v = 0;
  const char* end = word.data() + word.size();
  // from_chars takes no leading plus sign, so it is stepped over. ptr must reach the end: 12.5
  // stops at the point and is refused, and 3000000000 fits v but not a 32-bit Int_t.
  auto [ptr, ec] = std::from_chars(word.data() + (word[0] == '+' ? 1 : 0), end, v);
  if (ec != std::errc() || ptr != end || v < std::numeric_limits<T>::min() ||
      v > std::numeric_limits<T>::max())
    return false;
  value = T(v);
  return true;
}

} // namespace

bool TOxCVShowerDBReader::Read(Int_t& value, const char* what)
{
  std::string word;
  if (!NextWord(word, what))
    return false;
  return ParseInteger(word, value) || Fail(what, "\"" + word + "\"");
}

bool TOxCVShowerDBReader::Read(Float_t& value, const char* what)
{
  std::string word;
  if (!NextWord(word, what))
    return false;
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (end != word.c_str() + word.size())
    return Fail(what, "\"" + word + "\"");
  value = v;
  return true;
}
