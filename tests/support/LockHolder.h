#ifndef Ox_tests_LockHolder_h
#define Ox_tests_LockHolder_h

/// Holds the advisory lock of a file as another process writing it would:
/// flock locks belong to the open file, so this open is another holder
/// than any other open of the file in the test process.

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class LockHolder {
public:
  explicit LockHolder(const std::string& path) : fFd(::open(path.c_str(), O_RDWR | O_CREAT, 0644))
  {
    EXPECT_GE(fFd, 0) << path;
    EXPECT_EQ(::flock(fFd, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~LockHolder() { ::close(fFd); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

private:
  int fFd;
};

#endif
