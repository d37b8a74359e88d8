// Runs a piece of a test in a child process whose address space may grow by
// a fixed amount only, so that a reader that would take memory without end
// ends in the child (by std::bad_alloc or a signal) instead of exhausting
// the machine.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace testsupport {

// Exit codes of the child besides f's own.
constexpr int kNoLimit = 90;      // the limit could not be set
constexpr int kOutOfMemory = 92;  // f ended by an exception (std::bad_alloc and the like)
constexpr int kSignalBase = 100;  // 100 + the signal that ended the child

// f() in a child whose address space may grow by at most `grow` bytes over
// what it has at the fork: the child's exit code (f's return value), or one
// of the codes above. Under the address sanitizer, whose shadow memory no
// such limit allows, the child runs without it.
inline int with_bounded_memory(const std::function<int()>& f, long grow = 64L << 20) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
#ifndef __SANITIZE_ADDRESS__
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                         static_cast<rlim_t>(grow);
    const rlimit rl{limit, limit};
    if (pages <= 0 || ::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(kNoLimit);
#endif
    int rc = 91;
    try {
      rc = f();
    } catch (...) {
      rc = kOutOfMemory;
    }
    std::fflush(nullptr);
    ::_exit(rc);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace testsupport
