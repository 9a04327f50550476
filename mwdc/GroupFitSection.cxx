/*
 * Reads bracketed database sections line by line, converting between TString and the std::string
 * that the text-database functions use. FindHeader moves the reader to a section, and the caller
 * goes on with Next from there. Line number and file position advance together, so messages can
 * name the place.
 */
#include "GroupFitSection.h"

#include "TOxDB.h"

namespace GroupFitDB {

namespace {
TString AsTString(const std::string& text)
{
  return TString(text.data(), static_cast<Ssiz_t>(text.size()));
}

std::string AsString(const TString& text)
{
  return std::string(text.Data(), static_cast<size_t>(text.Length()));
}
} // namespace

Bool_t LineReader::Next(TString& line)
{
  line.Clear();
  fTooLong = kFALSE;
  if (!fFile || fAtEnd)
    return kFALSE;
  std::string text;
  const TextDB::LineStatus status = TextDB::LineSource(fFile, kLineRules).Next(text);
  if (status == TextDB::LineStatus::kEnd) {
    fAtEnd = kTRUE;
    return kFALSE;
  }
  line = AsTString(text);
  ++fLine;
  fLineEnd = std::ftell(fFile);
  fTooLong = status == TextDB::LineStatus::kTooLong;
  return !fTooLong;
}

void LineReader::Mark()
{
  fMarkPos = fFile ? std::ftell(fFile) : 0;
  fMarkLine = fLine;
}

void LineReader::Rewind()
{
  // The end flag must be cleared here too, since Next returns false at once while it is set.
  // Without an earlier Mark the reader goes to the start of the file.
  if (fFile)
    std::fseek(fFile, fMarkPos, SEEK_SET);
  fLine = fMarkLine;
  fLineEnd = fMarkPos;
  fAtEnd = kFALSE;
}

TString LineReader::Where() const
{
  if (!fCounting)
    return OxDB::GetFileName(fFile);
  return TString::Format("line %d of %s", fLine, OxDB::GetFileName(fFile));
}

Int_t LineReader::LineOfPosition(long pos)
{
  Int_t line = fLine + 1;
  if (!fFile || pos <= fLineEnd || std::fseek(fFile, fLineEnd, SEEK_SET) != 0)
    return line;
  for (long at = fLineEnd; at < pos - 1; ++at)
    if (std::fgetc(fFile) == '\n')
      ++line;
  std::fseek(fFile, pos, SEEK_SET);
  return line;
}

TString WithoutLineEnd(const TString& line)
{
  return AsTString(TextDB::WithoutLineEnd(AsString(line), kLineRules.carriageReturn));
}

TString HeaderText(const TString& line)
{
  return AsTString(TextDB::HeaderText(AsString(line), kLineRules.carriageReturn));
}

Bool_t FindHeader(LineReader& reader, const TString& header)
{
  const std::string wanted = AsString(header);
  TString line;
  while (reader.Next(line) || reader.IsTooLong())
    if (!reader.IsTooLong() &&
        TextDB::HeaderMatches(AsString(line), wanted, kLineRules.carriageReturn))
      return kTRUE;
  return kFALSE;
}

} // namespace GroupFitDB
