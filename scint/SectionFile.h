#ifndef Corvane_SectionFile_h
#define Corvane_SectionFile_h

/// Helpers of the bracketed-section database readers of the scintillator
/// planes and the trigger plane: whole-line reading, header matching,
/// comment skipping and strict number fields.  No state; nothing owned.
///
/// Lines are read whole, whatever their length: a long comment never
/// arrives in pieces whose tail would be taken for a data line.

#include "TString.h"

#include <cstdio>
#include <string>

namespace SectionFile {

/// Reads the next line whole, its newline included when it has one; false
/// at the end of the file.
bool ReadLine(FILE* file, std::string& line);

/// True when the line, with every space removed, one final newline cut and
/// lower-cased, equals the lower-cased header.
bool HeaderMatches(const std::string& line, const TString& header);

/// Reads lines from the current position until one matches header; false
/// at the end of the file.
bool FindSection(FILE* file, const TString& header);

/// Skips one comment ('#' first) or empty line, however long: true when it
/// did, false (nothing read) when the next line is neither.
bool SkipCommentLine(FILE* file);

/// The same step for the readers' public interface: the skipped line's
/// beginning (len - 1 characters at most) is left in buf, which is returned;
/// null when nothing was skipped.
char* SkipCommentLine(FILE* file, char* buf, int len);

/// Skips comment and empty lines, then reads the next line whole; false at
/// the end of the file.
bool ReadDataLine(FILE* file, std::string& line);

/// Error text of a value no detector can have: reason, section header,
/// file name and the line (without its newline).
constexpr const char* kImpossibleFormat = "%s in section %s of %s: %s";

/// The line without its last character (its newline); empty for an empty line.
TString WithoutLastChar(const std::string& line);

/// Reads numbers one after another from a line.  An integer field must end
/// at a blank, the end of the line or a '#' (a comment glued to the last
/// number): "100.5" or "7x" is not an integer.  A real field takes what
/// strtod takes ("nan" and "inf" included: the callers judge the value).
/// Text after the last field read is not looked at.
class LineScanner {
public:
  explicit LineScanner(const std::string& line) : fPos(line.c_str()) {}
  bool Int(Int_t& value);
  bool Real(Double_t& value);

private:
  const char* fPos; // into the caller's line, not owned
};

} // namespace SectionFile

#endif
