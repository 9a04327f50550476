/*
 * Moves a database file forward to a named section and takes numbers from its lines; each helper
 * continues where the previous one stopped, in the file or in the scanned line.
 */
#include "SectionFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace SectionFile {

bool HeaderMatches(const char* line, const TString& header)
{
  TString text(line);
  text.ReplaceAll(" ", "");
  if (text.EndsWith("\n"))
    text.Chop();
  text.ToLower();
  TString wanted(header);
  wanted.ToLower();
  return text == wanted;
}

bool FindSection(FILE* file, char* buf, int len, const TString& header)
{
  while (std::fgets(buf, len, file))
    if (HeaderMatches(buf, header))
      return true;
  return false;
}

char* SkipCommentLine(FILE* file, char* buf, int len)
{
  // The first character is only peeked at and pushed back, so a data line is still whole for the
  // caller's next read.
  const int c = std::fgetc(file);
  if (c == EOF)
    return nullptr;
  std::ungetc(c, file);
  if (c != '#' && c != '\n')
    return nullptr;
  return std::fgets(buf, len, file);
}

TString WithoutLastChar(const char* line)
{
  TString text(line ? line : "");
  if (text.Length() > 0)
    text.Chop();
  return text;
}

bool LineScanner::Int(Int_t& value)
{
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(fPos, &end, 10);
  // A long can be wider than Int_t, so the Int_t limits are tested besides strtol's own overflow.
  if (end == fPos || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return false;
  if (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))
    return false;
  value = static_cast<Int_t>(v);
  // The position moves only on success, so a refused field can be read again, for example with
  // Real.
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
