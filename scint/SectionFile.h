#ifndef Corvane_SectionFile_h
#define Corvane_SectionFile_h

/// The bracketed-section database format of the scintillator planes and
/// the trigger plane, on the library's text-database reader: whole-line
/// reading, header matching, comment skipping and strict number fields.
/// No state; nothing owned.
///
/// Lines are read whole, whatever their length: a long comment never
/// arrives in pieces whose tail would be taken for a data line.  A carriage
/// return belongs to the line, so a header line written with "\r\n" does
/// not match.

#include "TextDBReader.h"

#include "TString.h"

#include <cstdio>
#include <string>

namespace SectionFile {

/// The format's line settings.
constexpr TextDB::LineRules kLineRules{TextDB::LongLine::kWhole, 0, TextDB::CarriageReturn::kKeep};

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

/// Strict number fields of a data line.
using LineScanner = TextDB::NumberScanner;

} // namespace SectionFile

#endif
