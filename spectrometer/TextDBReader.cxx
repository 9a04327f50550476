/*
 * Reads text database files line by line, compares section headers and scans numbers from text.
 * LineSource delivers raw lines with their newline, WithoutLineEnd trims them by the chosen
 * carriage-return rule, and the header functions build on that trimming. NumberScanner moves its
 * position forward only when a number was accepted.
 */
#include "TextDBReader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace TextDB {

LineStatus LineSource::Next(std::string& line)
{
  line.clear();
  // Kept as int, because a char could not tell EOF from a data byte.
  int c;
  while ((c = std::fgetc(fFile)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n')
      break;
  }
  // A blank line still holds its newline, so an empty string can only mean the end of the file.
  if (line.empty())
    return LineStatus::kEnd;
  // The line ending does not count towards the limit. The line has been consumed in full, so the
  // next call starts at the following one.
  if (fRules.longLine == LongLine::kRefuse &&
      WithoutLineEnd(line, fRules.carriageReturn).size() > fRules.maxLength)
    return LineStatus::kTooLong;
  return LineStatus::kLine;
}

std::string WithoutLineEnd(const std::string& line, CarriageReturn cr)
{
  std::string text = line;
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  // Tested after the newline is gone, since in "\r\n" the carriage return is last only then.
  if (cr == CarriageReturn::kCut && !text.empty() && text.back() == '\r')
    text.pop_back();
  return text;
}

namespace {
std::string Lowered(const std::string& text)
{
  std::string lower;
  lower.reserve(text.size());
  // std::tolower is undefined for negative values other than EOF, hence the cast for bytes above
  // 127.
  for (char c : text)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower;
}
} // namespace

std::string HeaderText(const std::string& line, CarriageReturn cr)
{
  // Only spaces are removed, so "[ Matrix ]\n" becomes "[matrix]" while a tab stays in the text.
  std::string text;
  text.reserve(line.size());
  for (char c : line)
    if (c != ' ')
      text.push_back(c);
  return Lowered(WithoutLineEnd(text, cr));
}

bool HeaderMatches(const std::string& line, const std::string& header, CarriageReturn cr)
{
  return HeaderText(line, cr) == Lowered(header);
}

bool NextIsCommentOrEmpty(FILE* file)
{
  const int c = std::fgetc(file);
  if (c == EOF)
    return false;
  // Puts the peeked character back, so the next read sees the line whole.
  std::ungetc(c, file);
  return c == '#' || c == '\n';
}

namespace {
/// A number ends at a blank, the end of the text or a glued comment.
bool EndsNumber(char c)
{
  return c == '\0' || c == '#' || std::isspace(static_cast<unsigned char>(c));
}
} // namespace

bool NumberScanner::Int(Int_t& value)
{
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const long v = std::strtol(fPos, &end, 10);
  // "12#note" gives 12 and "12abc" is refused; a refusal leaves value and position unchanged.
  if (end == fPos || errno == ERANGE || v < INT_MIN || v > INT_MAX || !EndsNumber(*end))
    return false;
  value = static_cast<Int_t>(v);
  fPos = end;
  return true;
}

bool NumberScanner::Real(Double_t& value)
{
  char* end = nullptr;
  // Unlike Int, what follows the number is not examined: "1.5cm" gives 1.5 and leaves the position
  // at "cm".
  const double v = std::strtod(fPos, &end);
  if (end == fPos)
    return false;
  value = v;
  fPos = end;
  return true;
}

} // namespace TextDB
