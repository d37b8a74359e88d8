// Scaffolding of the covariance tests: hand-made MF=33 sections on a small
// tape, a job with the units and areas the covariance module works on, the
// scratch cache filled by hand, and readers of the listings and of the
// user's library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/scratch_records.h"
#include "common/xsl.h"
#include "libprep/entries.h"
#include "libprep/group_collapse.h"
#include "libprep/kelo.h"
#include "libprep/kelodims.h"
#include "libprep/mf33_reader.h"
#include "libprep/progress.h"
#include "libprep/sc1_cache.h"
#include "libprep/tests/kelo_support.h"

namespace kelocov_test {

namespace fs = std::filesystem;

using kelo_test::endf_int;
using kelo_test::endf_real;
using kelo_test::fresh_dir;
using kelo_test::slurp;

// Records of a text file written with CR LF line ends.
inline std::vector<std::string> records(const std::string& all) {
  return kelo_test::crlf_records(all);
}

// One MF=33 section being written: the lines' data columns; the tape adds
// MAT, MF, MT and the sequence numbers.
struct Section {
  int mat = 0, mt = 0;
  std::vector<std::string> data;

  // A control or list-head record: C1, C2, L1, L2, N1, N2.
  Section& cont(double c1, double c2, long l1, long l2, long n1, long n2) {
    data.push_back(endf_real(c1) + endf_real(c2) + endf_int(l1) + endf_int(l2) + endf_int(n1) +
                   endf_int(n2));
    return *this;
  }
  // Numbers six to a line.
  Section& values(const std::vector<double>& v) {
    std::string d;
    for (std::size_t i = 0; i < v.size(); ++i) {
      d += endf_real(v[i]);
      if (i % 6 == 5 || i + 1 == v.size()) {
        data.push_back(d);
        d.clear();
      }
    }
    return *this;
  }
  Section& head(long nl, double za = 26056.0) { return cont(za, 55.0, 0, 0, 0, nl); }
  Section& sub(long mat1, long mt1, long nc, long ni, double xmf1 = 0.0, double xlfs1 = 0.0) {
    return cont(xmf1, xlfs1, mat1, mt1, nc, ni);
  }
  // An NI-type list: its head (LT, LB, NT, NP) and its NT numbers.
  Section& ni(long lt, long lb, long np, const std::vector<double>& v) {
    cont(0.0, 0.0, lt, lb, static_cast<long>(v.size()), np);
    return values(v);
  }
  // An NI-type list of pairs (E, F): LB 0, 1, 2, 8.
  Section& pairs(long lb, const std::vector<double>& e, const std::vector<double>& f) {
    std::vector<double> v;
    for (std::size_t i = 0; i < e.size(); ++i) {
      v.push_back(e[i]);
      v.push_back(f[i]);
    }
    return ni(0, lb, static_cast<long>(e.size()), v);
  }
};

// A tape: line 1 the identification, then sections, each ended by SEND.
struct Tape {
  std::vector<std::string> lines{line(" COVARIANCE TEST TAPE", 1, 0, 0, 0)};
  static std::string line(std::string data, int mat, int mf, int mt, int ns) {
    return kelo_test::endf_line(std::move(data), mat, mf, mt, ns);
  }
  // Returns the record of the section's head. Sections must come in
  // ascending (MAT, MF, MT), as the directory lookup expects.
  int add(const Section& s, int mf = 33) {
    const int r = static_cast<int>(lines.size()) + 1;
    int ns = 1;
    for (const auto& d : s.data) lines.push_back(line(d, s.mat, mf, s.mt, ns++));
    lines.push_back(line("", s.mat, mf, 0, 99999));
    return r;
  }
  void save(const fs::path& p) const {
    std::ofstream f(p, std::ios::binary);
    for (const auto& l : lines) f << l << '\n';
    f << line("", -1, 0, 0, 0) << '\n';
  }
};

// The job of the covariance module in a fresh directory: the screen (0), the
// listing (6, LIST.PRN), a debugging listing of its own (13, DBG.TXT), the
// scratch files 9, 10, 12, the tape (3) and the user's library (4).
struct Job : kelo_test::Machine {
  std::unique_ptr<kelo::RequestList> rl = std::make_unique<kelo::RequestList>();
  std::unique_ptr<kelo::SANDDATA> sd = std::make_unique<kelo::SANDDATA>();
  std::unique_ptr<kelo::USERGRP> ug = std::make_unique<kelo::USERGRP>();
  kelo::GridHuntState hunt;
  std::unique_ptr<kelo::COVWORK> cw = std::make_unique<kelo::COVWORK>();
  std::unique_ptr<kelo::NCREFAREA> ncref = std::make_unique<kelo::NCREFAREA>();
  kelo::ProgressMap progress;
  kelo::FineGroupJob fine;
  kelo::CovarianceJob covjob;
  std::unique_ptr<kelo::Mf33Reader> cov;

  static constexpr int kDbg = kelo::kUnitNull;  // the debugging unit, on a file here

  explicit Job(const std::string& tag)
      : Machine(tag),
        progress(units, *rl),
        fine{units, *rl, *sd, *ug, hunt, log},
        covjob{fine, *cw, *ncref, progress},
        cov(std::make_unique<kelo::Mf33Reader>(covjob)) {
    kelo::SANDGRID(*sd);
    units.connect_screen(kelo::kUnitScreen);
    units.open_text(kelo::kUnitList, "LIST.PRN", io::Status::New);
    units.open_text(kDbg, "DBG.TXT", io::Status::New);
    units.open_seq(kelo::kUnitSc1, "KELO.SC1", io::Status::New);
    units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::New);
    units.open_seq(kelo::kUnitSc4, "KELO.SC4", io::Status::New);
  }
  ~Job() {
    for (int u : {3, 4, 6, 9, 10, 12, 13}) units.close(u);
  }

  // The user's groups (boundaries in eV), a weighting spectrum of one unit
  // of group flux in every fine group, the group fluxes, and the range
  // EMIN .. EMAX as the main program sets it.
  void groups(const std::vector<float>& egrp) {
    ug->NG = static_cast<int>(egrp.size()) - 1;
    for (std::size_t k = 0; k < egrp.size(); ++k) ug->EGRP[k] = egrp[k];
    sd->WSP.fill(1.0f);
    kelo::GRPFLUX(*sd, *ug);
    cw->EMIN = std::max(ug->EGRP[0], sd->EB[0]);
    cw->EMAX = std::min(ug->EGRP[egrp.size() - 1], sd->EB[640]);
  }
  // The three groups of most cases: 1.1-2.1, 2.1-3.1, 3.1-4.1 MeV, ten fine
  // groups each, so that every share is a whole number of fine groups.
  void three_groups() { groups({1.1e6f, 2.1e6f, 3.1e6f, 4.1e6f}); }

  // The tape on unit 3 and its directory in KELO.SC2.
  void use_tape(const Tape& t) {
    t.save(dir / "MASTER.DAT");
    units.open_tape(kelo::kUnitMaster, "MASTER.DAT");
    kelo_test::index_master(units);
  }

  // Request slot i without geometry or cover; MF=33 section at ipos33.
  void request(int i, const std::string& name, int mat, int mt, int ipos33 = -1) {
    const auto k = static_cast<std::size_t>(i);
    rl->val.NREQ = std::max(rl->val.NREQ, i);
    rl->nam.NAME[k] = kelo::Name8::of(name);
    rl->nam.COVNAM[k] = kelo::Cov2::of("");
    rl->val.MAT[k] = mat;
    rl->val.MT[k] = mt;
    rl->val.DETSIZ[k] = {0.0f, 0.0f};
    rl->val.COVTHC[k] = {0.0f, 0.0f};
    rl->val.ANISOT[k] = 100.0f;
    rl->val.IPOS[k] = {-1, ipos33, -1};
  }

  // The cache entry of request i's bare cross section (which, without
  // geometry and cover, is also its levels 1 and 2): xs in every fine group
  // from jfirst on, and the level-0 group cross sections sigu0.
  void cache(int i, float xs, int jfirst = 1, float sigu0 = 0.0f) {
    const auto k = static_cast<std::size_t>(i);
    kelo::SC1HEAD h;
    h.NAME = rl->nam.NAME[k];
    h.MAT = rl->val.MAT[k];
    h.MT = rl->val.MT[k];
    h.COVNAM = kelo::Cov2::of("");
    h.JFIRST = jfirst;
    io::SeqUnit& sc1 = units.seq(kelo::kUnitSc1);
    sc1.write(common::scratch::encode(h));
    std::vector<float> v(640, xs);
    kelo::write_sc1fine(sc1, v, jfirst);
    std::vector<float> g(static_cast<std::size_t>(ug->NG), sigu0);
    kelo::write_sc1group(sc1, 1, g, ug->NG);
  }

  // A new user's library on unit 4.
  common::xsl::XslFile library() {
    units.open_direct(kelo::kUnitXsl, "JOB.XSL", common::xsl::LRECL(ug->NG), io::Status::New);
    common::xsl::XslFile x(units.direct(kelo::kUnitXsl), ug->NG);
    std::vector<float> elib(static_cast<std::size_t>(ug->NG + 1), 1.0f);
    x.write_new_library("COVARIANCE TEST", elib);
    return x;
  }

  std::vector<std::string> listing() {
    units.text(kelo::kUnitList).flush();
    return records(slurp(dir / "LIST.PRN"));
  }
  std::vector<std::string> debug() {
    units.text(kDbg).flush();
    return records(slurp(dir / "DBG.TXT"));
  }

  // COVSECT of request idx (0 for a referred section) at record irec.
  struct Result {
    std::int32_t ITHR = 0, ICOV = 0, IER = 0;
  };
  Result covsect(int idx, int irec) {
    Result r;
    r.ITHR = ug->NG + 1;
    r.IER = cov->COVSECT(kDbg, idx, irec, r.ITHR, r.ICOV).value();
    return r;
  }
  // Section s alone on the tape, the MF=33 section of request 1 (of the
  // section's MAT and MT) whose cross section is 1 b in every fine group;
  // then COVSECT of it.
  Result covsect_alone(const Section& s, const std::string& name) {
    Tape t;
    const int rec = t.add(s);
    use_tape(t);
    request(1, name, s.mat, s.mt, rec);
    cache(1, 1.0f);
    return covsect(1, rec);
  }
  float gcov(int i, int j) const { return ug->GCOV(i, j); }
};

// True when the text occurs in one of the records.
inline bool has_line(const std::vector<std::string>& recs, const std::string& text) {
  for (const auto& r : recs)
    if (r == text) return true;
  return false;
}
// The records from the first one that equals want's first, as many as want
// holds (fewer at the end of recs); empty when there is no such record.
inline std::vector<std::string> block_from(const std::vector<std::string>& recs,
                                           const std::vector<std::string>& want) {
  if (want.empty()) return {};
  const auto it = std::find(recs.begin(), recs.end(), want.front());
  const auto n = std::min(static_cast<std::ptrdiff_t>(want.size()), recs.end() - it);
  return {it, it + n};
}
inline int count_lines(const std::vector<std::string>& recs, const std::string& text) {
  int n = 0;
  for (const auto& r : recs)
    if (r.find(text) != std::string::npos) ++n;
  return n;
}

// One block of a user's library as read back: its header, the referred
// reaction's header (kind 2), the group cross sections from ITHR on (kinds 0
// and 1) and the covariance rows (kinds 1 and 2).
// A whole KELO run in a working directory of its own (kept when the test
// failed): the typed answers, the fixed clock of the golden cases, the
// screen it left and its return code.
struct KeloRun {
  fs::path dir;
  std::string screen;
  int rc = -1;

  explicit KeloRun(const std::string& tag) : dir(fresh_dir(tag)) {}
  ~KeloRun() {
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
  }
  int run_with(const std::string& answers) {
    std::istringstream keyboard(answers);
    std::ostringstream out;
    io::System sys(
        keyboard, out, [] { return io::DateTime{1995, 3, 7, 9, 5, 0}; }, dir);
    rc = kelo::run(sys);
    screen = out.str();
    return rc;
  }
};

struct Block {
  common::xsl::BlockHead head;
  common::xsl::RefHead ref;
  std::vector<float> xs;
  std::vector<std::vector<float>> rows;  // (NG - ITHR + 1) rows of as many values
};

// Every block of the library file `name` in dir, in file order.
inline std::vector<Block> library(const fs::path& dir, const std::string& name = "JOB.XSL") {
  std::istringstream kb;
  std::ostringstream scr;
  io::System sys(
      kb, scr, [] { return io::DateTime{}; }, dir);
  io::Units units(sys);
  common::xsl::XslFile x = common::xsl::XslFile::open_reader(units, 4, name);
  const int ng = x.ng();
  std::vector<Block> out;
  int r = common::xsl::kFirstBlock;
  const common::xsl::Head4 h4 = x.read_head4();
  for (int b = 0; b < h4.nblk; ++b) {
    Block blk;
    blk.head = x.read_blkhead(r);
    const int n = ng - blk.head.ithr + 1;
    std::vector<float> all(static_cast<std::size_t>(ng));
    if (blk.head.icov == 2) {
      blk.ref = x.read_refhead(r + 1);
    } else {
      x.read_values(r + 1, blk.head.ithr, all);
      blk.xs.assign(all.begin() + blk.head.ithr - 1, all.end());
    }
    if (blk.head.icov > 0) {
      for (int i = 0; i < n; ++i) {
        x.read_values(r + 2 + i, blk.head.ithr, all);
        blk.rows.emplace_back(all.begin() + blk.head.ithr - 1, all.end());
      }
    }
    out.push_back(blk);
    r = common::xsl::next_block(r, blk.head, ng);
  }
  units.close(4);
  return out;
}

// The first block of the name (8 characters, blank-padded) and kind.
inline const Block* find(const std::vector<Block>& lib, const std::string& name, int icov) {
  for (const auto& b : lib)
    if (b.head.name == name && b.head.icov == icov) return &b;
  return nullptr;
}

}  // namespace kelocov_test
