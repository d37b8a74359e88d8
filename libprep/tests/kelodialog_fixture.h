// Scaffolding of the dialog, directory and progress-screen tests: a machine
// with a scripted keyboard, a captured screen, a clock the test sets, a
// temporary working directory, and the units the dialog expects connected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "libprep/dialog.h"
#include "libprep/tests/kelo_support.h"

namespace kelodialog_test {

// A working directory of its own, removed when the test ends (declared
// first in a fixture, so that it goes after every unit is closed).
struct TempDir {
  TempDir() : path(kelo_test::fresh_dir("dialog")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

using kelo_test::endf_line;
using kelo_test::slurp;
using kelo_test::spit;

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The small tape of the directory tests. Record 1 carries letters in the
// MAT/MF/MT columns, so a build that read it would fail. Sections start at
// records 2, 6, 9, 13, 15 and 20; records 4, 5, 8, 11, 12, 14, 17 to 19 and
// 22 to 24 end sections, files and materials; record 25 ends the tape and
// record 26 after it is never looked at.
inline std::vector<std::string> small_tape() {
  std::vector<std::string> t;
  t.push_back(std::string(66, ' ').replace(1, 14, "SMALL TEST TAP") + "XXXXXXXXXXXXXX");
  t.push_back(endf_line(" 1.000000+5 9.900000+1", 100, 1, 451, 1));  // 2
  t.push_back(endf_line(" text", 100, 1, 451, 2));                   // 3
  t.push_back(endf_line("", 100, 1, 0, 99999));                      // 4 SEND
  t.push_back(endf_line("", 100, 0, 0, 0));                          // 5 FEND
  t.push_back(endf_line(" 1.000000+5", 100, 3, 1, 1));               // 6
  t.push_back(endf_line(" 2.000000+5", 100, 3, 1, 2));               // 7
  t.push_back(endf_line("", 100, 3, 0, 99999));                      // 8 SEND
  t.push_back(endf_line(" 1.000000+5", 100, 3, 2, 1));               // 9
  t.push_back(endf_line(" 3.000000+5", 100, 3, 2, 2));               // 10
  t.push_back(endf_line("", 100, 3, 0, 99999));                      // 11 SEND
  t.push_back(endf_line("", 100, 0, 0, 0));                          // 12 FEND
  t.push_back(endf_line(" 1.000000+5", 100, 33, 1, 1));              // 13
  t.push_back(endf_line("", 100, 33, 0, 99999));                     // 14 SEND
  t.push_back(endf_line(" 1.000000+5", 100, 33, 1, 1));              // 15 same triple again
  t.push_back(endf_line(" 4.000000+5", 100, 33, 1, 2));              // 16
  t.push_back(endf_line("", 100, 33, 0, 99999));                     // 17 SEND
  t.push_back(endf_line("", 100, 0, 0, 0));                          // 18 FEND
  t.push_back(endf_line("", 0, 0, 0, 0));                            // 19 MEND
  t.push_back(endf_line(" 2.000000+5", 200, 3, 1, 1));               // 20
  // The same triple written with a leading zero: no new section.
  std::string r21 = endf_line(" 5.000000+5", 200, 3, 1, 2);
  r21[66] = '0';
  t.push_back(r21);                                        // 21
  t.push_back(endf_line("", 200, 3, 0, 99999));            // 22 SEND
  t.push_back(endf_line("", 200, 0, 0, 0));                // 23 FEND
  t.push_back(endf_line("", 0, 0, 0, 0));                  // 24 MEND
  t.push_back(endf_line("", -1, 0, 0, 0));                 // 25 TEND
  t.push_back(endf_line(" after the end", 300, 3, 1, 1));  // 26
  return t;
}

// The directory of small_tape(), worked out from the line numbers above.
inline const char* small_tape_dir() {
  return "     2  100  1 451\r\n"
         "     6  100  3   1\r\n"
         "     9  100  3   2\r\n"
         "    13  100 33   1\r\n"
         "    15  100 33   1\r\n"
         "    20  200  3   1\r\n";
}

// A machine for one job: scripted keyboard, captured screen, a clock the test
// sets, the working directory; units 0 (screen) and 5 (keyboard) connected.
struct Job {
  explicit Job(const std::string& keys = "", bool utf8 = false, io::Terminal terminal = {})
      : keyboard(keys),
        sys(
            keyboard, screen, [this] { return now; }, tmp.path, utf8, io::PrinterMode::File,
            terminal),
        units(sys),
        log(common::KELO_ERRTABLE),
        dlg(units, log) {
    units.connect_screen(kelo::kUnitScreen);
    units.connect_keyboard(kelo::kUnitKeyboard);
  }
  std::filesystem::path file(const std::string& name) const { return tmp.path / name; }
  void put(const std::string& name, const std::string& bytes) const { spit(file(name), bytes); }
  bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }
  std::string read(const std::string& name) const { return slurp(file(name)); }

  TempDir tmp;
  io::DateTime now{1995, 3, 7, 9, 5, 0};
  std::istringstream keyboard;
  std::ostringstream screen;
  io::System sys;
  io::Units units;
  common::ErrorLog log;
  kelo::JobDialog dlg;
};

// The deck of the dialog tests: title, size record (ND = 2, NG as given).
inline std::string deck(int ng, const std::string& title = "TEST DECK TITLE") {
  return title + "\n 2 " + std::to_string(ng) + "\nEND\n";
}

}  // namespace kelodialog_test
