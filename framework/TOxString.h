#ifndef Ox_TOxString_h
#define Ox_TOxString_h

/// ROOT string with word splitting, used by the database readers and the
/// library's own section readers; a plain value type, owned by its user.

#include "TString.h"

#include <string>
#include <vector>

class TOxString : public TString {
public:
  using TString::TString;
  TOxString() = default;
  TOxString(const TString& s) : TString(s) {}

  /// The words of the string: runs of characters between white space
  /// (blank, tab, newline, carriage return, form feed, vertical tab).
  /// Leading and trailing white space gives no empty words.
  std::vector<std::string> Split() const;
  /// The same for any text.
  static std::vector<std::string> Split(const std::string& text);

  ClassDefOverride(TOxString, 1) // String with word splitting
};

/// The white-space separated words of text (as TOxString::Split).
std::vector<std::string> vsplit(const std::string& text);

#endif
