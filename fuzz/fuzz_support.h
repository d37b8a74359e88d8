// What every fuzz target shares: a private working directory for the files a
// reader needs (one per process, so that parallel fuzzing jobs never meet),
// a System with a fixed clock, an empty keyboard and a discarded screen, and a
// check that stops the run with a message when a reader breaks a promise of
// its interface (the sanitizers catch the crashes, this catches wrong results).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/io/io.h"

namespace fuzz {

// Stops the run: libFuzzer saves the input that got here as a crash.
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::abort();
}
#define FUZZ_CHECK(cond)                                    \
  do {                                                      \
    if (!(cond)) ::fuzz::broken(#cond, __FILE__, __LINE__); \
  } while (0)

class Workspace {
 public:
  static Workspace& get() {
    static Workspace ws;
    return ws;
  }

  const io::System& system() {
    // A reader that writes to the screen must not make the memory grow from
    // one input to the next.
    screen_.str(std::string());
    screen_.clear();
    keyboard_.clear();
    return sys_;
  }
  const std::filesystem::path& dir() const { return dir_; }

  // Writes the bytes as the file name of the working directory.
  void put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    std::ofstream f(dir_ / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) {
      std::fprintf(stderr, "cannot write %s in %s\n", name.c_str(), dir_.c_str());
      std::abort();
    }
  }
  void put(const std::string& name, std::string_view text) const {
    put(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  std::string slurp(const std::string& name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

 private:
  Workspace()
      : dir_(make_dir()),
        sys_(
            keyboard_, screen_, [] { return io::DateTime{1995, 6, 15, 12, 30, 45}; }, dir_) {}
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A run that ends by a crash or a signal leaves its folder behind: the
  // next one removes those of processes that are gone.
  static void remove_stale(const std::filesystem::path& tmp) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(tmp, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("fuzzws_", 0) != 0) continue;
      const std::string pid = name.substr(7, name.find('_', 7) - 7);
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (std::filesystem::exists("/proc/" + pid, ec)) continue;
      std::filesystem::remove_all(e.path(), ec);
    }
  }

  static std::filesystem::path make_dir() {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    remove_stale(tmp);
    std::string templ = (tmp / ("fuzzws_" + std::to_string(::getpid()) + "_XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return templ;
  }

  std::filesystem::path dir_;
  std::istringstream keyboard_;
  std::ostringstream screen_;
  io::System sys_;
};

// Reads the input from its front: the control bytes of a target, then the
// rest as the file or text under test.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  // Up to (not including) the first byte c, which is dropped; all when none.
  std::string_view until(char c) {
    std::size_t k = 0;
    while (k < n_ && p_[k] != static_cast<std::uint8_t>(c)) ++k;
    std::string_view s(reinterpret_cast<const char*>(p_), k);
    const std::size_t used = k < n_ ? k + 1 : k;
    p_ += used;
    n_ -= used;
    return s;
  }
  std::string_view rest() const { return {reinterpret_cast<const char*>(p_), n_}; }
  const std::uint8_t* data() const { return p_; }
  std::size_t size() const { return n_; }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

}  // namespace fuzz
