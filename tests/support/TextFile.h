#ifndef Corvane_tests_TextFile_h
#define Corvane_tests_TextFile_h

/// An anonymous temporary file holding a text (binary-safe, so also line
/// ends, NUL bytes and no final line end), positioned at its start, for
/// tests of the line readers; closed when the handle goes.

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

inline File FileWith(const std::string& text)
{
  File file(std::tmpfile());
  if (file) {
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
  }
  return file;
}

#endif
