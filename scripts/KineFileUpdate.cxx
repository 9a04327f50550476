#include "KineFileUpdate.h"

#include "TError.h"
#include "TFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace KineCount {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20; // bytes per read and write of the copy

std::string LastError()
{
  return std::strerror(errno);
}

// Copies all of `in` to `out`; the error, empty when there is none.
std::string CopyBytes(int in, int out)
{
  std::vector<char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0)
      return "";
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return "cannot read it: " + LastError();
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR)
          continue;
        return "cannot write its copy: " + LastError();
      }
      done += put;
    }
  }
}

// Forces the file's data to the disk, so that the rename never puts a file
// in place whose contents a crash could still lose; the error, empty when
// there is none.
std::string SyncFile(const std::string& path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "cannot reopen its copy " + path + ": " + LastError();
  std::string error;
  if (fsync(fd) != 0)
    error = "cannot sync its copy " + path + ": " + LastError();
  close(fd);
  return error;
}

} // namespace

KineFileUpdate::KineFileUpdate(std::string name) : fName(std::move(name)) {}

KineFileUpdate::~KineFileUpdate()
{
  RemoveCopy();
}

bool KineFileUpdate::Open(int compression)
{
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(fName.c_str(), nullptr),
                                                             &std::free);
  if (!resolved)
    return Fail("cannot find it: " + LastError());
  fTarget = resolved.get();
  // a file its owner made read-only stays as it is, as it would with an
  // update in place
  if (access(fTarget.c_str(), W_OK) != 0)
    return Fail("it is not writable: " + LastError());
  const int in = open(fTarget.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return Fail("cannot read it: " + LastError());
  struct stat status;
  if (fstat(in, &status) != 0) {
    const std::string error = LastError();
    close(in);
    return Fail("cannot read it: " + error);
  }
  // mkstemp makes the name unique also among kinecounts of one process
  std::string pattern = fTarget + ".kinecount-" + std::to_string(getpid()) + "-XXXXXX";
  const int out = mkostemp(pattern.data(), O_CLOEXEC);
  if (out < 0) {
    const std::string error = LastError();
    close(in);
    return Fail("cannot create a copy beside it: " + error);
  }
  fCopy = pattern;
  std::string error = CopyBytes(in, out);
  close(in);
  if (error.empty() && fchmod(out, status.st_mode & 07777) != 0)
    error = "cannot set the permissions of its copy: " + LastError();
  if (close(out) != 0 && error.empty())
    error = "cannot close its copy: " + LastError();
  if (!error.empty())
    return Fail(error + " (" + fCopy + ")");

  fFile.reset(new TFile(fCopy.c_str(), "UPDATE", "", compression));
  if (fFile->IsZombie() || !fFile->IsWritable())
    return Fail("cannot open its copy " + fCopy + " for update");
  return true;
}

bool KineFileUpdate::Commit()
{
  if (!fFile)
    return false;
  fFile->Close();
  const bool written = !fFile->TestBit(TFile::kWriteError);
  fFile.reset();
  if (!written)
    return Fail("write error in its copy " + fCopy + " (disk full or file-size limit?)");
  if (const std::string error = SyncFile(fCopy); !error.empty())
    return Fail(error);
  if (std::rename(fCopy.c_str(), fTarget.c_str()) != 0)
    return Fail("cannot rename its copy " + fCopy + " over it: " + LastError());
  fCopy.clear();
  return true;
}

bool KineFileUpdate::Fail(const std::string& reason)
{
  ::Error("do_calculation", "Cannot update %s: %s; the file is left as it was.", fName.c_str(),
          reason.c_str());
  RemoveCopy();
  return false;
}

void KineFileUpdate::RemoveCopy()
{
  fFile.reset();
  if (!fCopy.empty())
    unlink(fCopy.c_str());
  fCopy.clear();
}

} // namespace KineCount
