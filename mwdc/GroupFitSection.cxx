#include "GroupFitSection.h"

#include "TOxDB.h"

namespace GroupFitDB {

Bool_t LineReader::Next(TString& line)
{
  line.Clear();
  fTooLong = kFALSE;
  if (!fFile || fAtEnd)
    return kFALSE;
  int c;
  while ((c = std::fgetc(fFile)) != EOF) {
    line.Append(char(c));
    if (c == '\n')
      break;
  }
  if (line.IsNull()) {
    fAtEnd = kTRUE;
    return kFALSE;
  }
  ++fLine;
  fLineEnd = std::ftell(fFile);
  if (WithoutLineEnd(line).Length() > kMaxLineLength) {
    fTooLong = kTRUE;
    return kFALSE;
  }
  return kTRUE;
}

void LineReader::Mark()
{
  fMarkPos = fFile ? std::ftell(fFile) : 0;
  fMarkLine = fLine;
}

void LineReader::Rewind()
{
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
  TString text = line;
  if (text.EndsWith("\n"))
    text.Chop();
  if (text.EndsWith("\r"))
    text.Chop();
  return text;
}

TString HeaderText(const TString& line)
{
  TString text = line;
  text.ReplaceAll(" ", "");
  text = WithoutLineEnd(text);
  text.ToLower();
  return text;
}

Bool_t FindHeader(LineReader& reader, const TString& header)
{
  TString wanted = header;
  wanted.ToLower();
  TString line;
  while (reader.Next(line) || reader.IsTooLong())
    if (!reader.IsTooLong() && HeaderText(line) == wanted)
      return kTRUE;
  return kFALSE;
}

} // namespace GroupFitDB
