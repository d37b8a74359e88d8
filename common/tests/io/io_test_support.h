// A scratch machine for the platform-layer tests: a scripted keyboard, a
// captured screen, a fixed clock and a working directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/io/io.h"
#include "testsupport/test_files.h"

namespace io_test {

inline std::filesystem::path fresh_dir() {
  static int serial = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = info != nullptr ? std::string(info->test_suite_name()) + "_" + info->name()
                                    : std::string("io");
  for (char& c : tag) {
    if (c == '/') c = '_';
  }
  auto dir = std::filesystem::temp_directory_path() / ("io_tests_" + std::to_string(::getpid()) +
                                                       "_" + std::to_string(++serial) + "_" + tag);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

using testsupport::slurp;
using testsupport::spit;

struct Machine {
  explicit Machine(const std::string& keys = "", bool utf8 = false,
                   io::PrinterMode printer = io::PrinterMode::File)
      : keyboard(keys),
        dir(fresh_dir()),
        sys(
            keyboard, screen, [] { return io::DateTime{1995, 3, 7, 14, 5, 9}; }, dir, utf8,
            printer) {}
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path file(const std::string& name) const { return dir / name; }

  std::istringstream keyboard;
  std::ostringstream screen;
  std::filesystem::path dir;
  io::System sys;
};

// Runs f and returns the message of the IoFailure it raises ("" if none).
template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const io::IoFailure& e) {
    return e.message();
  }
  return "";
}

}  // namespace io_test
