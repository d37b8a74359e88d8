// Test support for the computing steps: the job's units in a fresh temporary
// directory, the scratch records written the way the deck reader and the
// library lookup lay them out, and the report and result file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "adjust/steps.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "testsupport/test_files.h"

namespace fluxnum_test {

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

// The units of one job: report (6) and result file (7) on disk files, the
// scratch units 1, 2, 3, 9 and 10.
class JobUnits {
 public:
  JobUnits()
      : dir_(testsupport::fresh_dir("fluxnum")),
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
    return testsupport::crlf_records(testsupport::slurp(dir_ / name));
  }

  std::filesystem::path dir_;
  std::istringstream keyboard_;
  std::ostringstream screen_;
  io::System sys_;
  io::Units units_;
  common::ErrorLog log_;
};

// One job of SOLVE: its units and the areas it works on, set by the test
// (the matrices at order ND). solve() makes one pass (lf0: the
// normalisation pass) with NG + 1 boundaries.
struct SolveJob {
  JobUnits job;
  fluxad::DetIds detid{};
  fluxad::DVec ameas{}, acalc{}, acadj{};
  fluxad::DDMat a0m{};
  fluxad::GVec phi{}, phiadj{};
  fluxad::DGMat partact{};
  fluxad::G1Vec e{};
  fluxad::SolveWork sw;
  double f0 = 0.0;

  common::ErrorLevel solve(std::string_view title, int nd, int ng, bool lf0, double fscale,
                           double rinf) {
    a0m.shape(nd);
    partact.shape(nd);
    const fluxad::SolveData data{title, nd,  ng,      fscale, rinf,   detid, ameas, a0m,
                                 e,     phi, partact, acalc,  phiadj, acadj, f0};
    return fluxad::SOLVE(job.units(), job.log(), lf0, data, sw);
  }
};

// A value right-aligned in w columns, as the layouts' numeric fields put it.
inline std::string fld(const std::string& v, std::size_t w) {
  return v.size() >= w ? v : std::string(w - v.size(), ' ') + v;
}
inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Element (i, j), from 1, of a matrix of the program held at order n.
template <class T, std::size_t R, std::size_t C>
T& at(fluxad::ColMatrix<T, R, C>& a, int n, int i, int j) {
  a.shape(n);
  return a(i, j);
}

}  // namespace fluxnum_test
