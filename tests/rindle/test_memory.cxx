// Memory exhaustion while building hit patterns, pattern graphs and trees,
// each provoked in a forked child under an address-space limit.

#include "Hitpattern.h"
#include "PatternGenerator.h"
#include "PatternTree.h"
#include "TError.h"
#include "TROOT.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Rindle;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kOutOfMemory = 42; // the child caught std::bad_alloc

struct ChildResult {
  int code = -1;   // exit code of the child, or 100 + signal
  std::string err; // what it wrote to standard error
};

size_t AddressSpaceInUse()
{
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// ROOT loads its interpreter and libraries on first use, which must not
// happen inside a limited child.
void InitialiseRoot()
{
  static bool done = false;
  if (done)
    return;
  gROOT->GetVersion();
  ::Info("test_memory", "ROOT initialised before the children are forked");
  done = true;
}

// Runs body in a child whose address space may grow by `extra` bytes.
ChildResult RunWithMemoryLimit(size_t extra, const std::function<int()>& body)
{
  InitialiseRoot();
  int fds[2];
  if (pipe(fds) != 0)
    return {};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    std::freopen("/dev/null", "w", stdout);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + extra;
    setrlimit(RLIMIT_AS, &limit);
    int code = 0;
    try {
      code = body();
    } catch (const std::bad_alloc&) {
      code = kOutOfMemory;
    }
    std::fflush(nullptr);
    _exit(code);
  }
  close(fds[1]);
  ChildResult res;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    res.err.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  res.code = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  return res;
}

// 0: a tree, 1: no tree, kOutOfMemory: exhaustion passed out of Generate
int GenerateOnce()
{
  PatternGenerator gen;
  std::unique_ptr<PatternTree> tree(
    gen.Generate(TreeParam_t(10, 1.0, 1.0, {0, 0.21, 0.47, 0.73, 1})));
  return tree ? 0 : 1;
}

} // namespace

TEST(MemoryExhaustion, PatternTreeArraysAreReportedAndPassedOn)
{
  if (kSanitized)
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
  ChildResult r = RunWithMemoryLimit(64 << 20, [] {
    PatternTree tree(TreeParam_t(10, 1.0, 1.0, {0, 0.5, 1}), 50000000, 50000000);
    return 0;
  });
  EXPECT_EQ(r.code, kOutOfMemory);
  EXPECT_NE(
    r.err.find(
      "Out of memory trying to create 50000000 patterns, 50000000 links. Tree not created."),
    std::string::npos)
    << r.err;
}

TEST(MemoryExhaustion, HitpatternIsReportedAndPassedOn)
{
  if (kSanitized)
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
  ChildResult r = RunWithMemoryLimit(2 << 20, [] {
    Hitpattern hp(16, 16, 1.0);
    return hp.IsError() ? 2 : 0;
  });
  EXPECT_EQ(r.code, kOutOfMemory);
  EXPECT_NE(r.err.find("Out of memory trying to construct new Hitpattern object. Call expert."),
            std::string::npos)
    << r.err;
}

TEST(MemoryExhaustion, GraphBuildPassesOutOfGenerate)
{
  if (kSanitized)
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
  // a hash table of 2^17 slots does not fit into one more MiB
  ChildResult r = RunWithMemoryLimit(1 << 20, [] {
    auto gen = std::make_unique<PatternGenerator>();
    std::unique_ptr<PatternTree> tree(
      gen->Generate(TreeParam_t(14, 1.0, 1.0, {0, 0.21, 0.47, 0.73, 1})));
    return tree ? 0 : 1;
  });
  EXPECT_EQ(r.code, kOutOfMemory) << r.err;
}

TEST(MemoryExhaustion, FlatTreeFailureYieldsNoTree)
{
  if (kSanitized)
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
  // Between the limit where the graph no longer fits (exhaustion passed out)
  // and the one where everything fits (a tree) lies a window in which only the
  // flat tree fails: then Generate reports it and yields no tree.
  ChildResult big = RunWithMemoryLimit(size_t(1) << 30, GenerateOnce);
  ASSERT_EQ(big.code, 0) << big.err;
  size_t lo = 1 << 20, hi = size_t(1) << 30;
  ChildResult found;
  while (hi - lo > 4096) {
    size_t mid = lo + (hi - lo) / 2;
    ChildResult r = RunWithMemoryLimit(mid, GenerateOnce);
    ASSERT_TRUE(r.code == 0 || r.code == 1 || r.code == kOutOfMemory) << r.code << " " << r.err;
    if (r.code == 1) {
      found = r;
      break;
    }
    (r.code == 0 ? hi : lo) = mid;
  }
  ASSERT_EQ(found.code, 1) << "no limit found at which only the flat tree fails";
  EXPECT_NE(found.err.find("Out of memory"), std::string::npos) << found.err;
  EXPECT_NE(found.err.find("Tree not created."), std::string::npos) << found.err;
}
