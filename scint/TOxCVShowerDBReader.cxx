/*
 * Pulls numbers and whole lines out of an open text file and keeps the first mismatch as a
 * message. The number reads take a word from NextWord and must convert all of it; a refusal goes
 * through Fail, whose false result lets callers chain reads with && and look at the error once at
 * the end. The reading position is the FILE's own, so the line number is worked out only when
 * asked for, by counting from the start.
 */
#include "TOxCVShowerDBReader.h"

#include "TextDBReader.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

TOxCVShowerDBReader::TOxCVShowerDBReader(FILE* file, const char* filename)
  : fFile(file), fFileName(filename ? filename : "?")
{
}

namespace {
// The format's lines: read whole however long, a carriage return kept.
constexpr TextDB::LineRules kLineRules{TextDB::LongLine::kWhole, 0, TextDB::CarriageReturn::kKeep};
} // namespace

bool TOxCVShowerDBReader::Skip(int n)
{
  std::string line;
  for (int i = 0; i < n; ++i) {
    // a last line without its line end is not passed over
    if (TextDB::LineSource(fFile, kLineRules).Next(line) != TextDB::LineStatus::kLine ||
        line.back() != '\n')
      return Fail("a further line", "the end of the file");
  }
  return true;
}

bool TOxCVShowerDBReader::ReadLine(std::string& line)
{
  if (TextDB::LineSource(fFile, kLineRules).Next(line) != TextDB::LineStatus::kLine)
    return Fail("a further line", "the end of the file");
  line = TextDB::WithoutLineEnd(line, kLineRules.carriageReturn);
  return true;
}

// Counts the line ends before the current position: with three of them the answer is 4. The
// position is put back afterwards, so a failed read does not move the file; 0 means the stream
// cannot tell its position.
int TOxCVShowerDBReader::LineNumber() const
{
  const long pos = std::ftell(fFile);
  if (pos < 0)
    return 0;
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
  // Later failures are usually consequences of the first, so only that one is kept.
  if (fError.empty())
    fError = "File " + fFileName + ", line " + std::to_string(LineNumber()) + ": expected " + what +
             ", found " + found + ".";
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
  // A '#' ends a word only once the word has begun: "12#ped" gives "12" and leaves "#ped", while a
  // '#' standing first becomes part of the word and then fails as a number.
  for (; c != EOF && !std::isspace(c) && !(c == '#' && !word.empty()); c = std::getc(fFile))
    word.push_back(char(c));
  // the blank or comment after the word belongs to the rest of its line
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
  // from_chars does not accept a leading plus, so it is stepped over. "1.5" stops at the point and
  // 3000000000 exceeds an Int_t; both are refused with value untouched.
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

bool TOxCVShowerDBReader::ReadAnyBase(Int_t& value, const char* what)
{
  std::string word;
  if (!NextWord(word, what))
    return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never resets it, so an old ERANGE would refuse a good
  // number. "08" is refused too: the leading 0 selects octal and the 8 is left over.
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (end != word.c_str() + word.size() || errno == ERANGE ||
      v < std::numeric_limits<Int_t>::min() || v > std::numeric_limits<Int_t>::max())
    return Fail(what, "\"" + word + "\"");
  value = Int_t(v);
  return true;
}

bool TOxCVShowerDBReader::ReadFinite(Float_t& value, const char* what)
{
  return ReadChecked(value, what, [](Float_t v) { return std::isfinite(v); }, "a finite number");
}

bool TOxCVShowerDBReader::ReadNotNegative(Float_t& value, const char* what)
{
  return ReadChecked(value, what, [](Float_t v) { return v >= 0; }, "a number not below 0");
}

// A number that reads and passes the check; the failure names what was
// expected with the check's description.
bool TOxCVShowerDBReader::ReadChecked(Float_t& value, const char* what, bool (*check)(Float_t),
                                      const char* description)
{
  std::string word;
  if (!NextWord(word, what))
    return false;
  if (!Parse(word, value))
    return Fail(what, "\"" + word + "\"");
  // The value is already stored when the check refuses it, so callers must go by the result. "nan"
  // and "inf" parse as floats and get as far as this check.
  return check(value) ||
         Fail((std::string(what) + " (" + description + ")").c_str(), "\"" + word + "\"");
}

bool TOxCVShowerDBReader::Parse(const std::string& word, Float_t& value)
{
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (end != word.c_str() + word.size())
    return false;
  value = v;
  return true;
}

bool TOxCVShowerDBReader::Read(Float_t& value, const char* what)
{
  std::string word;
  if (!NextWord(word, what))
    return false;
  return Parse(word, value) || Fail(what, "\"" + word + "\"");
}
