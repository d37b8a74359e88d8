// Shared test scaffolding of the fine-group tests: a temporary working
// directory with the units the fine-group steps use, a small ENDF-6 tape
// writer, and readers of the listing and of the cache.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "libprep/detxs.h"
#include "libprep/group_collapse.h"
#include "libprep/requests.h"
#include "libprep/sanddata.h"
#include "libprep/sc1_cache.h"
#include "libprep/tests/kelo_support.h"

namespace kelogrid_test {

using kelo_test::endf_int;
using kelo_test::endf_line;
using kelo_test::endf_real;
using kelo_test::fresh_dir;

// A tape being written: line 1 is the identification; sections are added
// and their first record number returned.
struct Tape {
  std::vector<std::string> lines{endf_line(" TEST TAPE", 1, 0, 0, 0)};

  // An MF=3 section with the pairs (energy, value) as given.
  int add_mf3(int mat, int mt, double za, double awr, const std::vector<double>& e,
              const std::vector<double>& v) {
    const int r = static_cast<int>(lines.size()) + 1;
    const int np = static_cast<int>(v.size());
    int ns = 1;
    lines.push_back(endf_line(
        endf_real(za) + endf_real(awr) + endf_int(0) + endf_int(0) + endf_int(0) + endf_int(0), mat,
        3, mt, ns++));
    lines.push_back(endf_line(
        endf_real(0) + endf_real(0) + endf_int(0) + endf_int(0) + endf_int(1) + endf_int(np), mat,
        3, mt, ns++));
    lines.push_back(endf_line(endf_int(np) + endf_int(1), mat, 3, mt, ns++));
    std::string d;
    for (int i = 0; i < np; ++i) {
      d += endf_real(e[static_cast<std::size_t>(i)]) + endf_real(v[static_cast<std::size_t>(i)]);
      if (i % 3 == 2 || i == np - 1) {
        lines.push_back(endf_line(d, mat, 3, mt, ns++));
        d.clear();
      }
    }
    lines.push_back(endf_line("", mat, 3, 0, 99999));
    return r;
  }
  // The same on the last np SAND II points, energies taken from eb.
  int add_sand(int mat, int mt, double za, const kelo::SANDDATA& sd, const std::vector<double>& v) {
    std::vector<double> e;
    const std::size_t np = v.size();
    for (std::size_t i = 0; i < np; ++i) e.push_back(sd.EB[641 - np + i]);
    return add_mf3(mat, mt, za, 1.0, e, v);
  }
  void save(const std::filesystem::path& p) const {
    std::ofstream f(p, std::ios::binary);
    for (const auto& l : lines) f << l << '\n';
  }
};

// The units of a job in a fresh directory: KELO.SC1 (9), the listing (6) and,
// after use_tape, the master library (3).
struct Job : kelo_test::Machine {
  kelo::RequestList rl;
  kelo::SANDDATA sd;
  kelo::USERGRP ug;
  kelo::GridHuntState hunt;
  kelo::FineGroupJob job{units, rl, sd, ug, hunt, log};

  explicit Job(const std::string& tag) : Machine(tag) {
    kelo::SANDGRID(sd);
    units.open_seq(kelo::kUnitSc1, "KELO.SC1", io::Status::New);
    units.open_text(kelo::kUnitList, "LIST.PRN", io::Status::New);
  }
  ~Job() {
    for (int u : {3, 6, 9}) units.close(u);
  }
  void use_tape(const Tape& t) {
    t.save(dir / "MASTER.DAT");
    units.open_tape(kelo::kUnitMaster, "MASTER.DAT");
  }
  // The listing so far, one string per record (CR LF removed).
  std::vector<std::string> listing() {
    units.text(kelo::kUnitList).flush();
    return kelo_test::crlf_records(kelo_test::slurp(dir / "LIST.PRN"));
  }
  // Number of records of KELO.SC1 (the file is rewound; callers search again).
  int sc1_records() {
    auto& sc1 = units.seq(kelo::kUnitSc1);
    sc1.rewind();
    std::vector<std::uint8_t> b;
    int n = 0;
    while (sc1.read(b)) ++n;
    sc1.backspace();
    return n;
  }
  // Request slot i.
  void request(int i, const std::string& name, int mat, int mt, std::array<float, 2> det,
               const std::string& cov, std::array<float, 2> covthc, int ipos1, int ipos3) {
    const auto k = static_cast<std::size_t>(i);
    rl.val.NREQ = std::max(rl.val.NREQ, i);
    rl.nam.NAME[k] = kelo::Name8::of(name);
    rl.nam.COVNAM[k] = kelo::Cov2::of(cov);
    rl.val.MAT[k] = mat;
    rl.val.MT[k] = mt;
    rl.val.DETSIZ[k] = det;
    rl.val.COVTHC[k] = covthc;
    rl.val.ANISOT[k] = 100.0f;
    rl.val.IPOS[k] = {ipos1, -1, ipos3};
  }
  // The fine values of the entry FINDDONE finds, V(1..640) with zeros below
  // its first group; first = 0 when there is none.
  std::vector<float> entry(int mode, int idx, int level, int& first) {
    auto& sc1 = units.seq(kelo::kUnitSc1);
    first = kelo::FINDDONE(sc1, rl, mode, idx, level, true);
    std::vector<float> v(640, 0.0f);
    if (first > 0) kelo::read_sc1fine(sc1, v, first);
    return v;
  }
};

}  // namespace kelogrid_test
