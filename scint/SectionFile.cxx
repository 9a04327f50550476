#include "SectionFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace SectionFile {

bool ReadLine(FILE* file, std::string& line)
{
  line.clear();
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, file)) {
    line += chunk;
    if (line.back() == '\n')
      return true;
  }
  return !line.empty();
}

bool HeaderMatches(const std::string& line, const TString& header)
{
  TString text(line.c_str());
  text.ReplaceAll(" ", "");
  if (text.EndsWith("\n"))
    text.Chop();
  text.ToLower();
  TString wanted(header);
  wanted.ToLower();
  return text == wanted;
}

bool FindSection(FILE* file, const TString& header)
{
  std::string line;
  while (ReadLine(file, line))
    if (HeaderMatches(line, header))
      return true;
  return false;
}

namespace {
bool NextIsCommentOrEmpty(FILE* file)
{
  const int c = std::fgetc(file);
  if (c == EOF)
    return false;
  std::ungetc(c, file);
  return c == '#' || c == '\n';
}
} // namespace

bool SkipCommentLine(FILE* file)
{
  std::string line;
  return NextIsCommentOrEmpty(file) && ReadLine(file, line);
}

char* SkipCommentLine(FILE* file, char* buf, int len)
{
  std::string line;
  if (!NextIsCommentOrEmpty(file) || !ReadLine(file, line))
    return nullptr;
  if (len > 0) {
    const size_t n = std::min(line.size(), static_cast<size_t>(len - 1));
    std::memcpy(buf, line.data(), n);
    buf[n] = '\0';
  }
  return buf;
}

bool ReadDataLine(FILE* file, std::string& line)
{
  while (SkipCommentLine(file)) {
  }
  return ReadLine(file, line);
}

TString WithoutLastChar(const std::string& line)
{
  TString text(line.c_str());
  if (text.Length() > 0)
    text.Chop();
  return text;
}

namespace {
/// A number ends at a blank, the end of the text or a glued comment.
bool EndsNumber(char c)
{
  return c == '\0' || c == '#' || std::isspace(static_cast<unsigned char>(c));
}
} // namespace

bool LineScanner::Int(Int_t& value)
{
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(fPos, &end, 10);
  if (end == fPos || errno == ERANGE || v < INT_MIN || v > INT_MAX || !EndsNumber(*end))
    return false;
  value = static_cast<Int_t>(v);
  fPos = end;
  return true;
}

bool LineScanner::Real(Double_t& value)
{
  char* end = nullptr;
  const double v = std::strtod(fPos, &end);
  if (end == fPos)
    return false;
  value = v;
  fPos = end;
  return true;
}

} // namespace SectionFile
