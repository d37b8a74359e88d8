// Test scaffolding of the deck-reader tests: a job in a fresh directory with
// the units the deck reader uses, a small master library with its section
// index KELO.SC2, and readers of the listing and the input log.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/scratch_records.h"
#include "libprep/directory.h"
#include "libprep/request_list.h"
#include "libprep/requests.h"
#include "libprep/tests/kelo_support.h"

namespace kelodeck_test {

using kelo_test::fresh_dir;

// One 80-column master-library line: 66 data columns, MAT, MF, MT, sequence.
inline std::string tape_line(const std::string& data, int mat, int mf, int mt, int ns) {
  return kelo_test::endf_line(data, mat, mf, mt, ns);
}
// A number in 11 columns (the fields of a head record).
inline std::string field(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%11.5E", v);
  return b;
}

// A small master library: each section is a head record (ZA, AWR) and one
// more line, followed by a section end. The index KELO.SC2 is made from the
// sections' first records, in ascending (MAT, MF, MT) order.
struct Master {
  std::vector<std::string> lines{tape_line(" TEST TAPE", 1, 0, 0, 0)};
  std::vector<kelo::SC2SECT> index;

  int add(int mat, int mf, int mt, double za, double awr) {
    const int r = static_cast<int>(lines.size()) + 1;
    lines.push_back(tape_line(field(za) + field(awr), mat, mf, mt, 1));
    lines.push_back(tape_line(field(0.0) + field(0.0), mat, mf, mt, 2));
    lines.push_back(tape_line("", mat, mf, 0, 99999));
    index.push_back({r, mat, mf, mt});
    return r;
  }
  // A material: its MT=451 head and the MF=3 (and MF=33) sections of mts.
  void material(int mat, double za, double awr, const std::vector<int>& mf3,
                const std::vector<int>& mf33 = {}) {
    add(mat, 1, 451, za, awr);
    for (int mt : mf3) add(mat, 3, mt, za, awr);
    for (int mt : mf33) add(mat, 33, mt, za, awr);
  }
  // The record of section (mat, mf, mt), -1 when absent.
  int rec(int mat, int mf, int mt) const {
    for (const auto& s : index)
      if (s.MAT == mat && s.MF == mf && s.MT == mt) return s.IREC;
    return -1;
  }
};

// The materials most tests need. Gold, cadmium and the rest with the MF=3
// sections the requests of the tests name.
inline Master standard_master() {
  Master m;
  m.material(225, 2003.0, 2.9890, {1, 203});               // He-3
  m.material(325, 3006.0, 5.9634, {1, 205});               // Li-6
  m.material(525, 5010.0, 9.9269, {1, 207});               // B-10
  m.material(1325, 13027.0, 26.750, {1, 107});             // Al-27
  m.material(2600, 26000.0, 55.367, {1, 102});             // natural iron
  m.material(2725, 27059.0, 58.426, {1, 102}, {102});      // Co-59
  m.material(2825, 28058.0, 57.438, {1, 28, 103}, {103});  // Ni-58
  m.material(4325, 43099.0, 98.0, {1, 102});               // Tc-99
  m.material(4800, 48000.0, 111.44, {1});                  // natural cadmium
  m.material(7925, 79197.0, 195.27, {1, 102}, {102});      // Au-197
  m.material(8800, 88000.0, 224.0, {1});                   // natural radium
  m.material(9228, 92235.0, 233.02, {1, 18}, {18});        // U-235
  m.material(9231, 92236.0, 234.02, {1, 102});             // U-236
  return m;
}

// The units of a deck-reading job: the listing (6), the null device (13),
// the master library (3), KELO.SC2 (10), the deck (8), its copy (11) and an
// input log on unit 14 for the tests that look at it.
struct Job : kelo_test::Machine {
  kelo::RequestList rl;
  kelo::DeckJob job{units, log, rl};
  Master master;

  static constexpr int kLogUnit = 14;

  explicit Job(const std::string& tag, Master m = standard_master())
      : Machine(tag), master(std::move(m)) {
    units.open_text(kelo::kUnitList, "LIST.PRN", io::Status::New);
    units.open_null(kelo::kUnitNull);
    units.open_text(kLogUnit, "INPUT.LOG", io::Status::New);
    {
      std::ofstream f(dir / "MASTER.DAT", std::ios::binary);
      for (const auto& l : master.lines) f << l << "\r\n";
    }
    units.open_tape(kelo::kUnitMaster, "MASTER.DAT");
    std::vector<kelo::SC2SECT> idx = master.index;
    std::sort(idx.begin(), idx.end(), [](const kelo::SC2SECT& a, const kelo::SC2SECT& b) {
      return std::tie(a.MAT, a.MF, a.MT) < std::tie(b.MAT, b.MF, b.MT);
    });
    units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::New);
    auto& sc2 = units.seq(kelo::kUnitSc2);
    for (const auto& s : idx) {
      const auto b = common::scratch::encode(s);
      sc2.write(b);
    }
    sc2.endfile();
    sc2.rewind();
  }
  // A job on a real master library: KELO.SC2 from its directory scan.
  Job(const std::string& tag, const std::filesystem::path& tape) : Machine(tag) {
    units.open_text(kelo::kUnitList, "LIST.PRN", io::Status::New);
    units.open_null(kelo::kUnitNull);
    units.open_text(kLogUnit, "INPUT.LOG", io::Status::New);
    units.open_tape(kelo::kUnitMaster, tape.string());
    units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::New);
    kelo_test::index_master(units);
  }
  ~Job() {
    for (int u : {3, 6, 8, 10, 11, 13, 14}) units.close(u);
  }

  // Writes the deck and opens it on unit 8; skip_head reads the title and
  // size records as the job dialog does before the deck reader.
  void deck(const std::string& text, bool skip_head = false) {
    {
      std::ofstream f(dir / "TEST.DAT", std::ios::binary);
      f << text;
    }
    units.open_text(kelo::kUnitDeck, "TEST.DAT", io::Status::Old);
    units.open_text(kelo::kUnitSc3, "KELO.SC3", io::Status::New);
    if (skip_head) {
      std::string s;
      units.text(kelo::kUnitDeck).next_line(s);
      units.text(kelo::kUnitDeck).next_line(s);
    }
  }

  static std::vector<std::string> lines_of(const std::filesystem::path& p) {
    return kelo_test::crlf_records(kelo_test::slurp(p));
  }
  std::vector<std::string> listing() {
    units.text(kelo::kUnitList).flush();
    return lines_of(dir / "LIST.PRN");
  }
  std::vector<std::string> input_log() {
    units.text(kLogUnit).flush();
    return lines_of(dir / "INPUT.LOG");
  }
  // The records of the listing holding text.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& l : listing())
      if (l.find("???") != std::string::npos) out.push_back(l);
    return out;
  }
};

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace kelodeck_test
