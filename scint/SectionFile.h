#ifndef Corvane_SectionFile_h
#define Corvane_SectionFile_h

/// Helpers of the bracketed-section database readers of the scintillator
/// planes and the trigger plane: header matching, comment skipping and
/// strict number fields.  No state; nothing owned.

#include "TString.h"

#include <cstdio>

namespace SectionFile {

/// True when the line, with every space removed, one final newline cut and
/// lower-cased, equals the lower-cased header.
bool HeaderMatches(const char* line, const TString& header);

/// Reads lines (len bytes at most each) from the current position until one
/// matches header; false at the end of the file.
bool FindSection(FILE* file, char* buf, int len, const TString& header);

/// Skips one comment ('#' first) or empty line: reads it into buf and
/// returns buf, or returns null without reading anything.
char* SkipCommentLine(FILE* file, char* buf, int len);

/// The line without its last character (its newline); empty for an empty line.
TString WithoutLastChar(const char* line);

/// Reads numbers one after another from a line.  An integer field must be
/// followed by a blank or the end of the line ("100.5" is not an integer);
/// a real field takes what strtod takes.  Text after the last field read is
/// not looked at.
class LineScanner {
public:
  explicit LineScanner(const char* line) : fPos(line) {}
  bool Int(Int_t& value);
  bool Real(Double_t& value);

private:
  const char* fPos; // not owned
};

} // namespace SectionFile

#endif
