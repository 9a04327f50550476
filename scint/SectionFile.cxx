/*
 * Steps through a bracketed-section text file with one shared set of line rules. The functions all
 * advance the same FILE position: FindSection leaves it just after the matching header, so that
 * ReadDataLine can then take the section's data lines one by one.
 */
#include "SectionFile.h"

#include <algorithm>
#include <cstring>

namespace SectionFile {

bool ReadLine(FILE* file, std::string& line)
{
  return TextDB::LineSource(file, kLineRules).Next(line) == TextDB::LineStatus::kLine;
}

bool HeaderMatches(const std::string& line, const TString& header)
{
  return TextDB::HeaderMatches(line, header.Data(), kLineRules.carriageReturn);
}

bool FindSection(FILE* file, const TString& header)
{
  std::string line;
  while (ReadLine(file, line))
    if (HeaderMatches(line, header))
      return true;
  return false;
}

bool SkipCommentLine(FILE* file)
{
  std::string line;
  return TextDB::NextIsCommentOrEmpty(file) && ReadLine(file, line);
}

char* SkipCommentLine(FILE* file, char* buf, int len)
{
  std::string line;
  if (!TextDB::NextIsCommentOrEmpty(file) || !ReadLine(file, line))
    return nullptr;
  if (len > 0) {
    // One byte is kept for the terminator: with len 5, at most 4 characters are copied.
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

} // namespace SectionFile
