/*
 * Cuts text into words at white space; the member and the free function both hand over to the
 * static Split.
 */
#include "TOxString.h"

#include <cctype>

std::vector<std::string> TOxString::Split() const
{
  return Split(std::string(Data(), Length()));
}

std::vector<std::string> TOxString::Split(const std::string& text)
{
  std::vector<std::string> words;
  // The cast matters because isspace is undefined for negative char values other than EOF.
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i]))
      ++i;
    // The word is empty only when trailing blanks ended the text.
    if (i > start)
      words.emplace_back(text, start, i - start);
  }
  return words;
}

std::vector<std::string> vsplit(const std::string& text)
{
  return TOxString::Split(text);
}

ClassImp(TOxString);
