#ifndef Corvane_TextDBReader_h
#define Corvane_TextDBReader_h

/// The one line-and-section reader of the library's text databases: a line
/// source with a stated rule for long lines and carriage returns, the
/// bracketed-header rule and a scanner for the numbers of a line.  Each
/// database reader keeps its own settings (a LineRules value of its own);
/// this file only gives the pieces.  Borrows the files it reads; owns
/// nothing.  Internal to the library: no dictionary header includes it.
///
/// The settings of today's readers:
///
/// | reader                              | long line         | "\r" before the line end | header  |
/// |-------------------------------------|-------------------|--------------------------|---------|
/// | scintillator planes, trigger plane  | read whole        | kept: no header match    | Header  |
/// | group-fit chamber and planes        | refused past 199  | cut, not counted         | Header  |
/// | ZPN optics "[matrix]"               | read whole        | kept: no header match    | Header  |
/// | calorimeter (skip and line steps)   | read whole        | kept                     | none    |
///
/// Only the blank ' ' is removed from a header line: a tab stays, and so
/// prevents the match, in every reader.

#include "Rtypes.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace TextDB {

/// What a line longer than the maximum becomes.
enum class LongLine {
  kWhole, ///< read whole, however long (a comment's tail never poses as a line)
  kRefuse ///< consumed whole, then refused as too long
};

/// Whether a carriage return just before the line end belongs to the line end.
enum class CarriageReturn {
  kKeep, ///< part of the text (a header with it does not match)
  kCut   ///< part of the line end (files written with "\r\n" read as with "\n")
};

/// A format's line settings.
struct LineRules {
  LongLine longLine = LongLine::kWhole;
  std::size_t maxLength = 0; ///< characters before the line end; used by kRefuse
  CarriageReturn carriageReturn = CarriageReturn::kKeep;
};

/// Outcome of reading one line.
enum class LineStatus { kLine, kTooLong, kEnd };

/// Lines of a file under one format's rules.  Keeps no state beside the
/// file's position, so a caller may move the position or read the file
/// itself between two lines.
class LineSource {
public:
  LineSource(FILE* file, const LineRules& rules) : fFile(file), fRules(rules) {}

  /// The next line, its line end included when it has one (the last line
  /// of a file may have none).  kEnd when nothing is left (line empty);
  /// kTooLong when the rules refuse the line, which is consumed and left
  /// in line.
  LineStatus Next(std::string& line);

  const LineRules& Rules() const { return fRules; }

private:
  FILE* fFile; // not owned
  LineRules fRules;
};

/// The line without one final "\n", and under kCut then without one final "\r".
std::string WithoutLineEnd(const std::string& line, CarriageReturn cr);

/// The header rule: every blank ' ' removed, the line end cut (as
/// WithoutLineEnd), lower-cased.
std::string HeaderText(const std::string& line, CarriageReturn cr);

/// True when the line's HeaderText equals the lower-cased header.
bool HeaderMatches(const std::string& line, const std::string& header, CarriageReturn cr);

/// True when the next line of the file is a comment ('#' first) or empty
/// ('\n' first); nothing is consumed.
bool NextIsCommentOrEmpty(FILE* file);

/// Reads numbers one after another from a line.  An integer field must end
/// at a blank, the end of the line or a '#' (a comment glued to the last
/// number): "100.5" or "7x" is not an integer.  A real field takes what
/// strtod takes ("nan" and "inf" included: the callers judge the value).
/// Text after the last field read is not looked at; Rest() shows it, so a
/// failed read shows where the scanner stopped.
class NumberScanner {
public:
  explicit NumberScanner(const std::string& line) : fPos(line.c_str()) {}
  bool Int(Int_t& value);
  bool Real(Double_t& value);
  /// The text not read yet: after a failure, the field that could not be read.
  const char* Rest() const { return fPos; }

private:
  const char* fPos; // into the caller's line, not owned
};

} // namespace TextDB

#endif
