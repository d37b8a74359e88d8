// Whole KELO jobs on the real master library DOSIM640 with the Cf-252
// weighting spectrum: the covariance entries of the reactions whose MF=33
// sections the reader takes (LB=1, 4, 5, 8, and LB=6 between the uranium
// fission sections), and the sections that exceed the reader's buffers
// (code 51) or end the run (code 54).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/xsl.h"
#include "kelocov_support.h"
#include "libprep/kelo.h"

namespace {

namespace fs = std::filesystem;
using kelocov_test::Block;
using kelocov_test::count_lines;
using kelocov_test::find;
using kelocov_test::library;
using kelocov_test::records;
using kelocov_test::slurp;

const fs::path kMaster = fs::path(SHARED_DATA_DIR) / "master/DOSIM640.DAT";
const fs::path kSpectrum = fs::path(SHARED_DATA_DIR) / "spectra/CF252SF.WSP";

// 58 groups: 20 logarithmic from 1.0E-10 MeV (the lowest SAND II
// boundary) to 1 MeV, then 0.5 MeV wide up to 20 MeV, where most of the
// covariance data lie.
std::vector<double> bounds() {
  std::vector<double> e;
  for (int k = 0; k < 20; ++k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4e", 1.0e-10 * std::pow(1.0e10, k / 20.0));
    e.push_back(std::stod(buf));
  }
  for (int k = 0; k <= 38; ++k) e.push_back(1.0 + 0.5 * k);
  return e;
}

struct RealJob : kelocov_test::KeloRun {
  RealJob() : KeloRun("master") {}
  // The tape and the spectrum are linked into the working directory, not
  // copied; the directory file the job builds goes there too.
  // update: the library JOB.XSL is there, and the job adds to it. Each
  // request record is the text given followed by the activity (suffix).
  int run(const std::vector<std::string>& requests, bool debug = true, bool update = false,
          const std::string& suffix = " 1.0E-10") {
    const std::vector<double> e = bounds();
    if (!fs::exists(dir / "MASTER.DAT")) fs::create_symlink(kMaster, dir / "MASTER.DAT");
    if (!fs::exists(dir / "JOB.WSP")) fs::create_symlink(kSpectrum, dir / "JOB.WSP");
    std::ostringstream d;
    d << "COVARIANCE OF REAL REACTIONS\n" << requests.size() << " " << e.size() - 1 << "\n";
    for (const auto& r : requests) d << r << suffix << "\n";
    d << "ENLIM\n";
    for (double x : e) d << x << "\n";
    d << "END\n";
    std::ofstream(dir / "JOB.DAT", std::ios::binary) << d.str();
    // The library question comes only for an existing library, the
    // listing file's after the debugging question for an existing listing
    // (D overwrites it).
    std::string answers = "MASTER\nJOB\n";
    if (update) answers += "U\n";
    answers += std::string("D\n") + (debug ? "Y" : "N") + "\n";
    if (fs::exists(dir / "JOB.PRN")) answers += "D\n";
    return run_with(answers + "\n");
  }
  std::vector<std::string> listing() const { return records(slurp(dir / "JOB.PRN")); }
};

#define NEED_MASTER()                                 \
  if (!fs::exists(kMaster) || !fs::exists(kSpectrum)) \
  GTEST_SKIP() << "the master library or the spectrum is absent: " << kMaster.string()

// Every section within the reader's limits gives a kind-1 entry whose
// matrix is a covariance matrix: symmetric, a non-negative diagonal, and
// correlations within -1 .. +1.
TEST(KelocovRealCovariance, KindOneMatricesAreCovarianceMatrices) {
  NEED_MASTER();
  RealJob job;
  const std::vector<std::string> names = {"FE56P",    "CU63G",    "CU63A",    "CU632",
                                          "4125.004", "4125.016", "7925.001", "U235F",
                                          "U238F",    "U238G",    "U2382"};
  const int rc = job.run(names);
  const auto lst = job.listing();
  EXPECT_EQ(count_lines(lst, "??? 5"), 0) << job.screen;
  EXPECT_EQ(count_lines(lst, "??? 34 ???"), 0);
  EXPECT_LE(rc, 3) << job.screen;
  const auto lib = library(job.dir);
  for (const auto& name : names) {
    const std::string key = (name + "        ").substr(0, 8);
    const Block* b = find(lib, key, 1);
    ASSERT_NE(b, nullptr) << name << " has no covariance entry";
    const std::size_t n = b->rows.size();
    ASSERT_EQ(n, b->xs.size());
    ASSERT_GT(n, 0u) << name;
    double diag_max = 0.0;
    for (std::size_t i = 0; i < n; ++i) diag_max = std::max(diag_max, double(b->rows[i][i]));
    EXPECT_GT(diag_max, 0.0) << name;
    for (std::size_t i = 0; i < n; ++i) {
      const double vi = b->rows[i][i];
      EXPECT_GE(vi, 0.0) << name << " group " << b->head.ithr + int(i);
      for (std::size_t j = 0; j < i; ++j) {
        const double a = b->rows[i][j], c = b->rows[j][i];
        EXPECT_EQ(a, c) << name << " (" << i << "," << j << ")";
        const double vj = b->rows[j][j];
        if (vi > 0.0 && vj > 0.0) {
          EXPECT_LE(std::fabs(a) / std::sqrt(vi * vj), 1.0 + 1e-5)
              << name << " (" << i << "," << j << ")";
        }
      }
    }
  }
  // U-238 fission is correlated with the earlier U-235 fission request; the
  // earlier one finds no later request to refer to.
  int kind2 = 0;
  for (const auto& b : lib) {
    if (b.head.icov != 2) continue;
    ++kind2;
    EXPECT_EQ(b.head.name, "U238F   ");
    EXPECT_EQ(b.ref.name, "U235F   ");
    EXPECT_EQ(b.ref.mat, 9228);
    // The cross-covariance of two fission cross sections in one energy
    // region: the row and column variances bound it.
    const Block* u8 = find(lib, "U238F   ", 1);
    const Block* u5 = find(lib, "U235F   ", 1);
    ASSERT_TRUE(u8 && u5);
    const int off8 = u8->head.ithr - b.head.ithr;
    const int off5 = u5->head.ithr - b.head.ithr;
    double largest = 0.0;
    for (std::size_t i = 0; i < b.rows.size(); ++i)
      for (std::size_t j = 0; j < b.rows.size(); ++j) {
        const int i8 = int(i) - off8, j5 = int(j) - off5;
        const double c = b.rows[i][j];
        largest = std::max(largest, std::fabs(c));
        if (i8 < 0 || j5 < 0) {
          EXPECT_EQ(c, 0.0);
          continue;
        }
        const double v8 = u8->rows[std::size_t(i8)][std::size_t(i8)];
        const double v5 = u5->rows[std::size_t(j5)][std::size_t(j5)];
        EXPECT_LE(std::fabs(c), std::sqrt(v8 * v5) * (1.0 + 1e-4) + 1e-12) << i << "," << j;
      }
    EXPECT_GT(largest, 0.0);
  }
  EXPECT_EQ(kind2, 1);
  // The debugging listing shows the cross-covariance block being made.
  EXPECT_EQ(count_lines(lst, " CROSS-COVARIANCE MATRIX CALCULATION FOLLOWS FOR:"), 1);
}

// The sections the README names as too large for the buffers: code 51, no
// covariance entry, and the job goes on with the next request.
TEST(KelocovRealCovariance, SectionsBeyondTheBuffersRaise51) {
  NEED_MASTER();
  RealJob job;
  // Without debugging output: the messages go to the listing all the same.
  const int rc = job.run({"NA23G", "B10A", "9346.018", "FE56P"}, false);
  EXPECT_EQ(rc, 5) << job.screen;
  const auto lst = job.listing();
  EXPECT_EQ(count_lines(lst, " ??? 51 ??? PROGRAM/LIBRARY ERROR: I/O BUFFER OVERFLOW"), 3);
  // Na-23: 179 energies and 15931 values; B-10 MT107 through its referred
  // MT800 (91 and 4095); Np-237: its LB=6 list of 100 energies and 2401
  // values.
  EXPECT_EQ(count_lines(lst, " NO OF COVARIANCE POINTS= 15931 >  2000"), 1);
  EXPECT_EQ(count_lines(lst, " NO OF COVARIANCE POINTS=  4095 >  2000"), 1);
  EXPECT_EQ(count_lines(lst, " NO OF COVARIANCE POINTS=  2401 >  2000"), 1);
  EXPECT_EQ(count_lines(lst, " NUMBER OF SUBSECTIONS: NL ="), 0);
  const auto lib = library(job.dir);
  for (const char* name : {"NA23G   ", "B10A    ", "9346.018"}) {
    EXPECT_EQ(find(lib, name, 0), nullptr) << name;
    EXPECT_EQ(find(lib, name, 1), nullptr) << name;
  }
  EXPECT_NE(find(lib, "FE56P   ", 1), nullptr);
}

// U-235 capture: its LTY=1 list (ratio to U-235 fission) is taken, the
// LTY=2 list of its second subsection ends the run with return code 5. The
// entries made before stay in the library.
TEST(KelocovRealCovariance, Lty2ListOfU235CaptureEndsTheRun) {
  NEED_MASTER();
  RealJob job;
  const int rc = job.run({"FE56P", "U235G", "CU63G"});
  EXPECT_EQ(rc, 5);
  EXPECT_NE(job.screen.find("Return code 5"), std::string::npos);
  const auto lst = job.listing();
  EXPECT_EQ(count_lines(lst, " STANDARD MATERIAL (MATS)"), 2);
  const auto lib = library(job.dir);
  EXPECT_NE(find(lib, "FE56P   ", 1), nullptr);
  EXPECT_EQ(find(lib, "U235G   ", 1), nullptr);
  EXPECT_EQ(find(lib, "CU63G   ", 1), nullptr);
}

// A run that ends between a request's own block and its cross-covariance
// block (U-238 fission with the earlier U-235 fission) leaves a library in
// which U238F is found. An update with the same deck completes it: the
// library equals, byte for byte, the one a run without the break makes,
// whether the break came before any record of the kind-2 block was written
// or after its records but before record 4 counted it. A further update
// then finds nothing to do.
TEST(KelocovRealCovariance, AnUpdateCompletesACrossCovarianceThatARunLeftUnmade) {
  NEED_MASTER();
  const std::vector<std::string> deck = {"U235F", "U238F"};
  RealJob clean;
  const int rc = clean.run(deck, false);
  ASSERT_LE(rc, 3) << clean.screen;
  const std::string whole = slurp(clean.dir / "JOB.XSL");
  const auto blocks = library(clean.dir);
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_EQ(blocks[2].head.icov, 2);
  const int ng = std::atoi(whole.substr(0, 3).c_str());
  const std::size_t lrecl = static_cast<std::size_t>(common::xsl::LRECL(ng));
  // The record of the kind-2 block: after the two kind-1 blocks.
  int r2 = common::xsl::kFirstBlock;
  for (int b = 0; b < 2; ++b) r2 = common::xsl::next_block(r2, blocks[std::size_t(b)].head, ng);
  ASSERT_LT(static_cast<std::size_t>(r2 - 1) * lrecl, whole.size());
  // Record 4 as it stood after U238F's own block.
  std::string head4(lrecl, '\0');
  const std::int32_t before[2] = {2, r2};
  std::memcpy(head4.data(), before, sizeof before);

  struct Cut {
    const char* what;
    bool records_left;  // the kind-2 block's records written, not counted
  };
  for (const Cut& cut : {Cut{"cut after the kind-1 block", false},
                         Cut{"kind-2 records written, record 4 not", true}}) {
    SCOPED_TRACE(cut.what);
    std::string broken = cut.records_left ? whole : whole.substr(0, std::size_t(r2 - 1) * lrecl);
    broken.replace(3 * lrecl, lrecl, head4);
    RealJob upd;
    std::ofstream(upd.dir / "JOB.XSL", std::ios::binary) << broken;
    EXPECT_EQ(upd.run(deck, false, true), rc) << upd.screen;
    EXPECT_TRUE(slurp(upd.dir / "JOB.XSL") == whole) << "the completed library differs";

    // Complete now: the next update leaves it and prepares nothing.
    EXPECT_EQ(upd.run(deck, false, true), 0) << upd.screen;
    EXPECT_TRUE(slurp(upd.dir / "JOB.XSL") == whole);
    EXPECT_EQ(count_lines(upd.listing(), " EVALUATED CROSS SECTION OF THE DETECTOR:"), 0);
  }
}

// Two boron-10 (n,alpha) requests by number (MT 800, made in the last pass)
// whose detector thicknesses differ by less than the cache tolerates: the
// second finds the first one's fine-group values in the cache and still gets
// an entry of its own, under its own geometry, with the same group cross
// sections.
TEST(KeloRealPasses, ANearTwinOfTheLastPassGetsItsOwnPlainEntry) {
  NEED_MASTER();
  RealJob job;
  const int rc = job.run({"525.800 =0.01 1.0", "525.800 =0.010005 1.0"}, false, false, "");
  EXPECT_EQ(rc, 0) << job.screen;
  const auto lib = library(job.dir);
  ASSERT_EQ(lib.size(), 2u);
  for (const Block& b : lib) {
    EXPECT_EQ(b.head.name, "0525.800");
    EXPECT_EQ(b.head.icov, 0);
    EXPECT_EQ(b.head.mat, 525);
    EXPECT_EQ(b.head.mt, 800);
  }
  EXPECT_EQ(lib[0].head.detsiz[1], 0.01f);
  EXPECT_EQ(lib[1].head.detsiz[1], 0.010005f);
  EXPECT_FALSE(lib[0].xs.empty());
  EXPECT_EQ(lib[1].xs, lib[0].xs);
}

}  // namespace
