// A run in a folder that may only be read. The tests run as root, for whom
// the permission bits of a folder refuse nothing; so the run goes into a
// child process that, when started as root, gives up root for an ordinary
// user id first, and the folder is made read-only (0555) for that user.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
  bool ran = false;    // false: the child could not take another user id
  std::string why;     // why not
  int rc = -1;         // the run's return code
  std::string screen;  // what the run wrote on its screen
};

// The user id a root test takes for a run that must meet the permission
// bits (the usual "nobody").
inline constexpr uid_t kOrdinaryUser = 65534;

// Runs job in a child process as an ordinary user, with folder read-only for
// that user (0555) during the run; writable lists folders the child must be
// able to write to (given to the ordinary user). job returns the run's code
// and fills the screen text; both come back through a pipe.
inline ChildRun run_in_read_only_folder(const std::filesystem::path& folder,
                                        const std::vector<std::filesystem::path>& writable,
                                        const std::function<int(std::string&)>& job) {
  ChildRun r;
  const bool root = ::geteuid() == 0;
  namespace fs = std::filesystem;
  const fs::perms before = fs::status(folder).permissions();
  fs::permissions(folder, fs::perms(0555));
  if (root) {
    for (const auto& w : writable) {
      if (::chown(w.c_str(), kOrdinaryUser, kOrdinaryUser) != 0) {
        r.why = "chown of " + w.string() + " failed";
        fs::permissions(folder, before);
        return r;
      }
    }
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    r.why = "pipe failed";
    fs::permissions(folder, before);
    return r;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (root && (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)) ::_exit(250);
    // The folder must refuse this process, or the run proves nothing.
    if (::access(folder.c_str(), W_OK) == 0) ::_exit(251);
    std::string screen;
    const int rc = job(screen);
    const std::string msg = std::to_string(rc) + "\n" + screen;
    std::size_t done = 0;
    while (done < msg.size()) {
      const ssize_t n = ::write(fds[1], msg.data() + done, msg.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string all;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  fs::permissions(folder, before);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.why = code == 250   ? "the child could not take an ordinary user id"
            : code == 251 ? "the folder is writable for the child all the same"
                          : "the child ended with status " + std::to_string(status);
    return r;
  }
  const std::size_t nl = all.find('\n');
  if (nl == std::string::npos) {
    r.why = "the child sent no result";
    return r;
  }
  r.ran = true;
  r.rc = std::stoi(all.substr(0, nl));
  r.screen = all.substr(nl + 1);
  return r;
}

}  // namespace testsupport
