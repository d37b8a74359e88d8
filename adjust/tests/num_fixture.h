// Test support for the computing steps: the job's units in a fresh temporary
// directory, the scratch records written the way the deck reader and the
// library lookup lay them out, and the report and result file read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adjust/steps.h"
#include "common/error_log.h"
#include "common/io/io.h"

namespace fluxnum_test {

inline std::filesystem::path make_temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "fluxnum-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  return tmpl;
}

// Little-endian images of the scratch records: FCOVROW (64-bit reals),
// XSROW, XSCODE and XSCOVROW (32-bit reals).
inline std::vector<std::uint8_t> le_doubles(const std::vector<double>& v) {
  std::vector<std::uint8_t> b;
  for (double d : v) {
    std::uint64_t u = 0;
    static_assert(sizeof u == sizeof d);
    std::memcpy(&u, &d, sizeof u);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  return b;
}
inline std::vector<std::uint8_t> le_floats(const std::vector<float>& v) {
  std::vector<std::uint8_t> b;
  for (float f : v) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  return b;
}
inline std::vector<double> from_le_doubles(const std::vector<std::uint8_t>& b) {
  std::vector<double> v(b.size() / 8);
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[k * 8 + static_cast<std::size_t>(i)];
    std::memcpy(&v[k], &u, sizeof u);
  }
  return v;
}

inline std::vector<std::string> split_crlf(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t end = s.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(s.substr(at));
      break;
    }
    lines.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The units of one job: report (6) and result file (7) on disk files, the
// scratch units 1, 2, 3, 9 and 10.
class JobUnits {
 public:
  JobUnits()
      : dir_(make_temp_dir()),
        sys_(
            keyboard_, screen_, [] { return io::DateTime{1995, 3, 7, 9, 5, 0}; }, dir_),
        units_(sys_),
        log_(common::FLUXAD_ERRTABLE) {
    units_.open_text(6, "REPORT.LPT", io::Status::New);
    units_.open_text(7, "RESULT.OUT", io::Status::New);
    for (int u : {1, 2, 3, 9, 10}) {
      units_.open_seq(u, "FLUXAD" + std::string(u < 10 ? "0" : "") + std::to_string(u) + ".SCR",
                      io::Status::Unknown);
    }
  }
  ~JobUnits() {
    for (int u : {1, 2, 3, 6, 7, 9, 10}) units_.close(u);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  JobUnits(const JobUnits&) = delete;
  JobUnits& operator=(const JobUnits&) = delete;

  io::Units& units() { return units_; }
  common::ErrorLog& log() { return log_; }

  // A relative covariance matrix (row-major nested rows) as FCOVROW records.
  void write_fcov(int unit, const std::vector<std::vector<double>>& rows) {
    io::SeqUnit& u = units_.seq(unit);
    u.rewind();
    for (const auto& r : rows) u.write(le_doubles(r));
    u.rewind();
  }
  std::vector<std::vector<double>> read_fcov(int unit, int ng) {
    io::SeqUnit& u = units_.seq(unit);
    u.rewind();
    std::vector<std::vector<double>> rows;
    std::vector<std::uint8_t> b;
    for (int k = 0; k < ng; ++k) {
      if (!u.read(b)) {
        ADD_FAILURE() << "unit " << unit << " ends before row " << k + 1;
        break;
      }
      rows.push_back(from_le_doubles(b));
    }
    u.rewind();
    return rows;
  }
  void write_floats(int unit, const std::vector<float>& v) { units_.seq(unit).write(le_floats(v)); }

  std::vector<std::string> report() { return lines_of(6, "REPORT.LPT"); }
  std::vector<std::string> result() { return lines_of(7, "RESULT.OUT"); }

 private:
  std::vector<std::string> lines_of(int unit, const char* name) {
    units_.text(unit).flush();
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return split_crlf(ss.str());
  }

  std::filesystem::path dir_;
  std::istringstream keyboard_;
  std::ostringstream screen_;
  io::System sys_;
  io::Units units_;
  common::ErrorLog log_;
};

// A value right-aligned in w columns, as the layouts' numeric fields put it.
inline std::string fld(const std::string& v, std::size_t w) {
  return v.size() >= w ? v : std::string(w - v.size(), ' ') + v;
}
inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Element (i, j), from 1, of a dense column-major matrix with n rows.
template <class M>
auto& at(M& a, int n, int i, int j) {
  return a[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
           static_cast<std::size_t>(i - 1)];
}

}  // namespace fluxnum_test
