#ifndef Ox_TOxCVShowerDBReader_h
#define Ox_TOxCVShowerDBReader_h

/// Reader of the calorimeter's positional database files: numbers in free
/// format (blanks and line ends between them), "skip" steps to the start of
/// the next line whatever the line's length.  Every read is checked; the
/// first failure is kept as a message naming the file, the line and the
/// value that was expected.  Borrows the file (the caller closes it).
/// An internal helper of TOxCVShower and TOxCVTotalShower, not in the
/// class dictionary.

#include "Rtypes.h"

#include <cstdio>
#include <string>

class TOxCVShowerDBReader {
public:
  TOxCVShowerDBReader(FILE* file, const char* filename);

  /// Reads past n line ends: the rest of the current line counts as one.
  /// False at the end of the file.
  bool Skip(int n = 1);
  /// Reads the next line (without its line end) into line; false at the
  /// end of the file.
  bool ReadLine(std::string& line);
  /// The next word as a number of the type; a word that is not entirely
  /// such a number, or the end of the file, is a failure.  A word ends at a
  /// blank or at a '#' glued to it (a comment after the number).
  bool Read(Int_t& value, const char* what);
  bool Read(Float_t& value, const char* what);
  /// An integer in C notation: decimal, octal with a leading 0 (010 is 8),
  /// hexadecimal with 0x (0x10 is 16).
  bool ReadAnyBase(Int_t& value, const char* what);
  /// A number that is neither NaN nor infinite.
  bool ReadFinite(Float_t& value, const char* what);
  /// A number not below 0 (infinity included, NaN not).
  bool ReadNotNegative(Float_t& value, const char* what);

  /// Message of the first failure ("" while none).
  const std::string& GetError() const { return fError; }
  /// Line number (from 1) of the reading position; the whole file is
  /// counted, so it stays right after the caller moved the position.
  int LineNumber() const;

private:
  bool NextWord(std::string& word, const char* what);
  bool ReadChecked(Float_t& value, const char* what, bool (*check)(Float_t),
                   const char* description);
  /// The whole word as a float; false (value untouched) when it is not one.
  static bool Parse(const std::string& word, Float_t& value);
  bool Fail(const char* what, const std::string& found);

  FILE* fFile;           // not owned
  std::string fFileName; // for messages
  std::string fError;    // first failure
};

#endif
