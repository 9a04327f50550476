#ifndef Corvane_GroupFitSection_h
#define Corvane_GroupFitSection_h

// Line reading of the group-fit chamber's bracketed database sections,
// shared by the chamber (its plane list) and its planes (their sections),
// on the library's text-database reader.  A "\r" before a line end belongs
// to the line end, so files written with "\r\n" read as with "\n".

#include "TextDBReader.h"

#include "TString.h"

#include <cstdio>

namespace GroupFitDB {

/// Longest line the sections may hold (the rest of a longer line would be
/// read as a line of its own, so such a line is refused instead).
constexpr Int_t kMaxLineLength = 199;

/// The format's line settings.
constexpr TextDB::LineRules kLineRules{TextDB::LongLine::kRefuse, kMaxLineLength,
                                       TextDB::CarriageReturn::kCut};

/// A database file read line by line, counting lines for messages.  Does
/// not own the file.  A reader that starts somewhere in the file (a
/// script's call) does not know its line numbers and names only the file.
class LineReader {
public:
  explicit LineReader(FILE* file, Bool_t fromStart = kTRUE) : fFile(file), fCounting(fromStart) {}

  /// The next line, its line end included; false at the end of the file or
  /// for a line longer than kMaxLineLength (then IsTooLong()).
  Bool_t Next(TString& line);
  /// Remembers the position before the next line, and goes back to it.
  void Mark();
  void Rewind();
  Bool_t AtEnd() const { return fAtEnd; }
  Bool_t IsTooLong() const { return fTooLong; }
  Int_t GetLineNumber() const { return fLine; }
  FILE* GetFile() const { return fFile; }
  /// "line N of <path>", for messages (the path alone when not counting).
  TString Where() const;
  /// Number of the line holding the byte before file position pos, for a
  /// position at or after the end of the line read last (the file stays
  /// at pos).
  Int_t LineOfPosition(long pos);

private:
  FILE* fFile;              // not owned
  Bool_t fCounting;         // line numbers count from the start of the file
  Int_t fLine = 0;          // number of the line read last (from 1)
  long fLineEnd = 0;        // file position after the line read last
  Bool_t fAtEnd = kFALSE;   // the end of the file was met
  Bool_t fTooLong = kFALSE; // the last line was too long
  long fMarkPos = 0;
  Int_t fMarkLine = 0;
};

/// The text of a header line as it is compared: every blank removed (tabs
/// stay), one final line end cut off, lower-cased.
TString HeaderText(const TString& line);
/// The line without its final line end.
TString WithoutLineEnd(const TString& line);
/// Reads lines until one matches the header (compared in lower case);
/// false when the file ends first.
Bool_t FindHeader(LineReader& reader, const TString& header);

} // namespace GroupFitDB

#endif
