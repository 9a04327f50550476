#ifndef Corvane_tests_ChildProcess_h
#define Corvane_tests_ChildProcess_h

/// A program of the project run as a child process of a test, as a script
/// runs it: arguments, standard input from a file, standard output and
/// error into files, extra environment variables, a working directory and
/// a limit on the size of the files it writes; its exit status, or the
/// signal that ended it.

#include "FileContents.h"

#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct ChildOptions {
  std::string dir;                 // where stdout.txt and stderr.txt take the output
  std::string workDir;             // the child's working directory, empty: the test's
  std::string input = "/dev/null"; // standard input
  std::vector<std::pair<std::string, std::string>> env; // set or replaced
  rlim_t fileSizeLimit = 0;                             // bytes, 0 for none
};

struct ChildResult {
  int exitCode = -1; // -1 when it did not exit normally
  int signal = 0;    // the signal that ended it, 0 when it exited
  std::string out, err;
};

/// Starts the program; returns its process id.  Everything the child needs
/// is made before the fork: the child only redirects and executes.
inline pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                        const ChildOptions& opt)
{
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& var : opt.env)
      replaced |= entry.compare(0, var.first.size() + 1, var.first + "=") == 0;
    if (!replaced)
      env.push_back(entry);
  }
  for (const auto& var : opt.env)
    env.push_back(var.first + "=" + var.second);
  std::vector<char*> envp, argv;
  for (auto& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string outName = opt.dir + "/stdout.txt", errName = opt.dir + "/stderr.txt";

  const pid_t pid = fork();
  if (pid == 0) {
    if (opt.fileSizeLimit) {
      const rlimit limit = {opt.fileSizeLimit, opt.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!opt.workDir.empty() && chdir(opt.workDir.c_str()) != 0)
      _exit(126);
    const int in = open(opt.input.c_str(), O_RDONLY);
    const int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0)
      _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

inline ChildResult WaitChild(pid_t pid, const ChildOptions& opt)
{
  int status = 0;
  waitpid(pid, &status, 0);
  ChildResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  r.out = FileText(opt.dir + "/stdout.txt");
  r.err = FileText(opt.dir + "/stderr.txt");
  return r;
}

inline ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                            const ChildOptions& opt)
{
  return WaitChild(StartChild(program, args, opt), opt);
}

#endif
