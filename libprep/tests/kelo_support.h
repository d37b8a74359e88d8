// What the library preparation program's tests share: the files of a test
// (testsupport/test_files.h), the fields and lines of a hand-made ENDF-6
// master library, the machine a test of the steps runs on, and the section
// index KELO.SC2 made from a master library.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/scratch_records.h"
#include "libprep/directory.h"
#include "testsupport/test_files.h"

namespace kelo_test {

using testsupport::crlf_records;
using testsupport::slurp;
using testsupport::spit;

// A fresh working directory of a KELO test.
inline std::filesystem::path fresh_dir(const std::string& tag) {
  return testsupport::fresh_dir("kelo_" + tag);
}

// An ENDF-6 real in 11 columns (" 1.234560+5"; 5 decimals for a two-digit
// exponent).
inline std::string endf_real(double v) {
  if (v == 0.0) return " 0.000000+0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6e", v);
  int ex = std::atoi(std::strchr(buf, 'e') + 1);
  if (std::abs(ex) >= 10) {
    std::snprintf(buf, sizeof buf, "%.5e", v);
    ex = std::atoi(std::strchr(buf, 'e') + 1);
  }
  std::string mant(buf, static_cast<std::size_t>(std::strchr(buf, 'e') - buf));
  std::string s = mant + (ex < 0 ? "-" : "+") + std::to_string(std::abs(ex));
  while (s.size() < 11) s = " " + s;
  return s;
}
// An ENDF-6 integer in 11 columns.
inline std::string endf_int(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%11ld", v);
  return buf;
}
// One 80-column master-library line: 66 data columns, then MAT, MF, MT and
// the sequence number.
inline std::string endf_line(std::string data, int mat, int mf, int mt, int ns) {
  data.resize(66, ' ');
  char tail[24];
  std::snprintf(tail, sizeof tail, "%4d%2d%3d%5d", mat, mf, mt, ns);
  return data + tail;
}

// A machine for a test of KELO's steps: no typed answers, the screen
// captured, the clock at zero, a fresh working directory (removed at the
// end, after the test's own fixture has closed its units) and KELO's error
// log.
struct Machine {
  std::filesystem::path dir;
  std::istringstream keyboard;
  std::ostringstream screen;
  io::System sys;
  io::Units units;
  common::ErrorLog log{common::KELO_ERRTABLE};

  explicit Machine(const std::string& tag)
      : dir(fresh_dir(tag)),
        sys(
            keyboard, screen, [] { return io::DateTime{}; }, dir),
        units(sys) {}
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
};

// KELO.SC2 (unit 10, open) from the scan of the master library on unit 3,
// ended and rewound as the job dialog leaves it.
inline void index_master(io::Units& units) {
  io::SeqUnit& sc2 = units.seq(kelo::kUnitSc2);
  kelo::scan_sections(units.tape(kelo::kUnitMaster),
                      [&](const kelo::SC2SECT& s) { sc2.write(common::scratch::encode(s)); });
  sc2.endfile();
  sc2.rewind();
}

}  // namespace kelo_test
