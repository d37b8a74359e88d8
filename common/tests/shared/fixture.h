// A machine for the tests of the shared routines: a scripted keyboard, a
// captured screen, the fixed clock 7 March 1995 09:05:00 and a fresh working
// directory, with the screen connected as unit 0.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"

namespace shared_test {

class Machine {
 public:
  explicit Machine(io::DateTime clock = io::DateTime{1995, 3, 7, 9, 5, 0}) {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("shared_tests_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    sys_ = std::make_unique<io::System>(
        keyboard_, screen_, [clock] { return clock; }, dir_);
    units_ = std::make_unique<io::Units>(*sys_);
    units_->connect_screen(0);
  }
  ~Machine() {
    units_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  io::Units& units() { return *units_; }
  const io::System& sys() const { return *sys_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Closes every unit (so that files are complete and the screen's last line
  // is ended) and returns what the screen showed.
  std::string close_all_and_screen() {
    units_.reset();
    return screen_.str();
  }

  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream f(dir_ / name, std::ios::binary);
    f << bytes;
  }
  // The records joined with CR LF, each ended by it.
  void write_lines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    write_file(name, bytes);
  }
  std::string read_file(const std::string& name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path dir_;
  std::istringstream keyboard_;
  std::ostringstream screen_;
  std::unique_ptr<io::System> sys_;
  std::unique_ptr<io::Units> units_;
};

// Records as a disk text file holds them.
inline std::string crlf(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) out += r + "\r\n";
  return out;
}

}  // namespace shared_test
