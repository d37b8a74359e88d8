// Whole KELO jobs checked by what they leave: the covariance path of the main
// program driven by a stand-in covariance module, a request without any
// response in the user's grid, and the job on the real master library
// DOSIM640 against an independent collapse of its MF=3 values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/scratch_records.h"
#include "common/text.h"
#include "common/xsl.h"
#include "libprep/covariance_steps.h"
#include "libprep/detxs.h"
#include "libprep/kelo.h"
#include "libprep/kelodims.h"
#include "libprep/sanddata.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"
#include "testsupport/sand_grid64.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;
using namespace kelomain_test;

// A job in a fresh directory: the files are put there, the answers typed,
// and the run's return code, console, listing and library kept.
struct JobRun {
  fs::path dir = fresh_dir("job");
  std::string screen;
  int rc = -1;

  ~JobRun() {
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
  }
  void put(const std::string& name, const std::string& bytes) const { spit(dir / name, bytes); }
  int run(const std::string& answers, const kelo::CovarianceFactory& make = {}) {
    std::istringstream keyboard(answers);
    std::ostringstream out;
    io::System sys(keyboard, out, golden::fixed_clock, dir);
    rc = make ? kelo::run(sys, make) : kelo::run(sys);
    screen = out.str();
    return rc;
  }
  std::string file(const std::string& name) const { return slurp(dir / name); }
};

// A deck: title, size record, detector records, boundaries, and a flat
// weighting spectrum per MeV unless a spectrum file is to be asked for.
std::string deck(const std::string& title, int nd, const std::vector<std::string>& detectors,
                 const std::vector<double>& bounds, bool with_wsp = true) {
  std::ostringstream d;
  d << title << "\n" << nd << " " << bounds.size() - 1 << "\n";
  for (const auto& r : detectors) d << r << "\n";
  d << "ENLIM\n";
  for (double e : bounds) d << e << " ";
  d << "\n";
  if (with_wsp) {
    d << "WSP\nFLAT\n";
    for (int i = 0; i < 640; ++i) d << "1.0" << (i % 10 == 9 ? "\n" : " ");
  }
  d << "END\n";
  return d.str();
}

// A library block read back from the bytes of the file.
struct Block {
  common::xsl::BlockHead head;
  std::vector<float> xs;
  std::vector<float> rows;  // row after row
  int rec = 0;
};
std::vector<Block> blocks_of(const std::string& lib) {
  const int ng = std::atoi(lib.substr(0, 3).c_str());
  const std::size_t lrecl = static_cast<std::size_t>(common::xsl::LRECL(ng));
  auto at = [&](int r) { return static_cast<std::size_t>(r - 1) * lrecl; };
  std::vector<Block> out;
  const int nblk = i32(lib, at(4));
  int r = 5;
  for (int b = 0; b < nblk; ++b) {
    Block blk;
    blk.rec = r;
    blk.head = common::xsl::decode_blkhead(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(lib.data() + at(r)), 46));
    const int m = blk.head.ithr <= ng ? ng - blk.head.ithr + 1 : 0;
    for (int k = 0; k < m; ++k)
      blk.xs.push_back(f32(lib, at(r + 1) + 4 * static_cast<std::size_t>(k)));
    if (blk.head.icov != 0) {
      for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k)
          blk.rows.push_back(f32(lib, at(r + 2 + i) + 4 * static_cast<std::size_t>(k)));
    }
    out.push_back(blk);
    r = common::xsl::next_block(r, blk.head, ng);
  }
  return out;
}

// No covariance module: a job that gives a request with an MF=33 section its
// plain entry.
std::unique_ptr<kelo::CovarianceSteps> absent(kelo::CovarianceJob&) { return nullptr; }

// ---------------------------------------------------------------------------
// The covariance path, with a stand-in for the covariance module

const char* kCovMaster = R"(
MAT 1325 13027 26.7497
MF3 103 4 0.5
MAT 2631 26056 55.454
MF3 103 4 0.0625
MF33 103
)";

// Records what the main program asks and answers as a module would: one
// referred reaction, a complete section with known GCOV and SIGU, one LB=6
// block in KELO.SC4 (request 2 against request 1).
class FakeCovariance final : public kelo::CovarianceSteps {
 public:
  FakeCovariance(kelo::CovarianceJob& job, int fail_referred, std::vector<std::string>& calls)
      : calls(calls), job_(job), fail_referred_(fail_referred) {}
  void NCREFS(std::int32_t IDX, std::int32_t& N) override {
    calls.push_back("NCREFS " + std::to_string(IDX));
    job_.NCREF[0] = {2631, 102, 77, {}};
    N = 1;
  }
  common::ErrorLevel COVSECT(std::int32_t, std::int32_t IDX, std::int32_t IREC, std::int32_t& ITHR,
                             std::int32_t& ICOV) override {
    calls.push_back("COVSECT " + std::to_string(IDX) + " " + std::to_string(IREC));
    kelo::USERGRP& ug = job_.fine.ug;
    if (IDX == 0) {
      // A referred section adds to GCOV, which must survive to the own one.
      ug.GCOV(3, 3) += 0.004f;
      return common::ErrorLevel(fail_referred_);
    }
    ITHR = 3;
    ICOV = 1;
    ug.SIGU[2] = 0.1f;
    ug.SIGU[3] = 0.2f;
    ug.GCOV(3, 3) += 0.006f;
    ug.GCOV(3, 4) = ug.GCOV(4, 3) = 0.002f;
    ug.GCOV(4, 4) = 0.04f;
    io::SeqUnit& sc4 = job_.fine.units.seq(kelo::kUnitSc4);
    common::scratch::SC4REQ row, col;
    row.IREQ = IDX;
    row.NAME = kelo::Name8::of("FE56P");
    row.ANISOT = 100.0f;
    col.IREQ = 1;
    col.NAME = kelo::Name8::of("AL27P");
    col.ANISOT = 100.0f;
    sc4.write(common::scratch::encode(row));
    sc4.write(common::scratch::encode(col));
    sc4.write(common::scratch::encode(common::scratch::SC4SIZE{1, 1}));
    const std::array<float, 4> grid = {1.0e6f, 2.0e7f, 1.0e6f, 2.0e7f};
    sc4.write(common::scratch::encode_reals(grid));
    const std::array<float, 1> r1 = {0.005f};
    sc4.write(common::scratch::encode_reals(r1));
    return {};
  }
  common::ErrorLevel CORRLIST(std::int32_t ITHR, std::int32_t NG) override {
    calls.push_back("CORRLIST " + std::to_string(ITHR) + " " + std::to_string(NG));
    return {};
  }
  void CROSSCOV(std::int32_t IDX1, std::int32_t IDX2, std::int32_t N1, std::int32_t N2) override {
    std::ostringstream s;
    s << "CROSSCOV " << IDX1 << " " << IDX2 << " " << N1 << " " << N2 << " grid";
    for (int k = 0; k < N1 + N2 + 2; ++k) s << " " << job_.cw.ECOV[static_cast<std::size_t>(k)];
    s << " cwork " << job_.cw.CWORK(1, 1);
    calls.push_back(s.str());
  }

  // Kept by the test: the module ends with the run.
  std::vector<std::string>& calls;

 private:
  kelo::CovarianceJob& job_;
  int fail_referred_;
};

struct CovRun {
  JobRun job;
  std::vector<std::string> calls;
  explicit CovRun(int fail_referred) {
    job.put("MASTER.DAT", master_from_text(kCovMaster));
    job.put("JOB.DAT", deck("COVARIANCE PATH", 2, {"AL27P 1.0E-10", "FE56P 1.0E-10"},
                            {1.0e-10, 1.0e-6, 1.0, 19.8, 20.0}));
    job.run("MASTER\nJOB\nD\nY\n\n", [this, fail_referred](kelo::CovarianceJob& cj) {
      return std::make_unique<FakeCovariance>(cj, fail_referred, calls);
    });
  }
};

TEST(KeloCovariancePath, WritesTheCovarianceEntryAndHandsOnTheCrossCovarianceBlocks) {
  CovRun c(0);
  // Request 1 (AL27P) has no MF=33 section, request 2 (FE56P) has one.
  ASSERT_EQ(c.calls.size(), 5u) << ::testing::PrintToString(c.calls);
  EXPECT_EQ(c.calls[0], "NCREFS 2");
  EXPECT_EQ(c.calls[1], "COVSECT 0 77");
  EXPECT_EQ(c.calls[2].rfind("COVSECT 2 ", 0), 0u);
  EXPECT_EQ(c.calls[3], "CORRLIST 3 4");
  EXPECT_EQ(c.calls[4], "CROSSCOV 2 1 1 1 grid 1e+06 2e+07 1e+06 2e+07 cwork 0.005");

  // The MF=33 head record that COVSECT got is the section's first line.
  const std::string master = c.job.file("MASTER.DAT");
  const int p = std::atoi(c.calls[2].substr(10).c_str());
  std::istringstream in(master);
  std::string line;
  for (int n = 1; n <= p; ++n) std::getline(in, line);
  EXPECT_EQ(line.substr(66, 9), "263133103") << "record " << p;

  const auto blocks = blocks_of(c.job.file("JOB.XSL"));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].head.name, "AL27P   ");
  EXPECT_EQ(blocks[0].head.icov, 0);
  const auto& b = blocks[1];
  EXPECT_EQ(b.head.name, "FE56P   ");
  EXPECT_EQ(b.head.mat, 2631);
  EXPECT_EQ(b.head.mt, 103);
  EXPECT_EQ(b.head.ithr, 3);
  EXPECT_EQ(b.head.icov, 1);
  EXPECT_EQ(b.xs, (std::vector<float>{0.1f, 0.2f}));
  // GCOV cleared once per request: the referred section's 0.004 stays.
  EXPECT_EQ(b.rows, (std::vector<float>{0.004f + 0.006f, 0.002f, 0.002f, 0.04f}));
  // Record 4 counts both blocks: 5-6, then 7-10 (header, XSREC, two rows).
  const std::string lib = c.job.file("JOB.XSL");
  EXPECT_EQ(i32(lib, 3 * 54), 2);
  EXPECT_EQ(i32(lib, 3 * 54 + 4), 11);

  const std::string prn = c.job.file("JOB.PRN");
  EXPECT_EQ(
      check_blocks(" " + std::string(38, '=') +
                       " PROCESSING OF THE COVARIANCE FILE OF THE LIBRARY " + std::string(39, '=') +
                       "\n...\n EVALUATED CROSS SECTION OF THE DETECTOR:  FE56P     =  "
                       "0.000E+00  0.000E+00      0.000E+00  0.000E+00  100.0\n...\n\n\n"
                       " CROSS-COVARIANCE MATRIX CALCULATION FOLLOWS FOR:\n\n FE56P     = "
                       "0.000E+00 0.000E+00     0.000E+00 0.000E+00  100.00   AND\n AL27P  "
                       "   = 0.000E+00 0.000E+00     0.000E+00 0.000E+00  100.00\n",
                   prn),
      "");
  // Only AL27P lacks MF=33: code 32 once.
  EXPECT_EQ(c.job.rc, 3);
}

TEST(KeloCovariancePath, AFailedReferredSectionLeavesTheRequestWithoutEntry) {
  CovRun c(51);
  ASSERT_EQ(c.calls.size(), 2u) << ::testing::PrintToString(c.calls);
  EXPECT_EQ(c.calls[1], "COVSECT 0 77");
  const auto blocks = blocks_of(c.job.file("JOB.XSL"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].head.name, "AL27P   ");
  // The level of the module's code decides the return code: class 5.
  EXPECT_EQ(c.job.rc, 5);
}

TEST(KeloCovariancePath, WithoutTheReaderARequestWithCovarianceDataGetsItsPlainEntry) {
  JobRun job;
  job.put("MASTER.DAT", master_from_text(kCovMaster));
  job.put("JOB.DAT",
          deck("PLAIN ENTRIES", 1, {"FE56P 1.0E-10"}, {1.0e-10, 1.0e-6, 1.0, 19.8, 20.0}));
  EXPECT_EQ(job.run("MASTER\nJOB\nD\nN\n\n", absent), 0) << job.screen;
  const auto blocks = blocks_of(job.file("JOB.XSL"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].head.icov, 0);
  EXPECT_EQ(blocks[0].head.mt, 103);
  EXPECT_EQ(job.file("JOB.PRN").find("MF=33 IS LACKING"), std::string::npos);
}

// ---------------------------------------------------------------------------
// No response in the user's grid

TEST(KeloEntries, AReactionAboveTheUserGridGetsAnEntryWithoutValues) {
  JobRun job;
  job.put("MASTER.DAT", master_from_text("MAT 1325 13027 26.7497\nMF3 103 4 0.5\n"));
  // The reaction lies in 19.7 to 20 MeV, the grid ends at 19 MeV.
  job.put("JOB.DAT", deck("ABOVE THE GRID", 1, {"AL27P 1.0E-10"}, {1.0e-6, 1.0, 19.0}));
  EXPECT_EQ(job.run("MASTER\nJOB\nD\nN\n\n"), 3) << job.screen;
  const std::string lib = job.file("JOB.XSL");
  const auto blocks = blocks_of(lib);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].head.ithr, 3);  // NG + 1
  EXPECT_TRUE(blocks[0].xs.empty());
  // The XSREC record holds zero bytes only; the block takes two records.
  EXPECT_EQ(lib.substr(5 * 54, 54), std::string(54, '\0'));
  EXPECT_EQ(i32(lib, 3 * 54 + 4), 7);
  EXPECT_EQ(check_blocks("    1   AL27P    1325 103  = 0.000E+00 0.000E+00      0.000E+00 "
                         "0.000E+00  100.00    3      0\n",
                         job.file("JOB.PRN")),
            "");
}

// ---------------------------------------------------------------------------
// Update mode: a run that fails leaves a valid library

// A covariance module whose section reading ends the run: with an
// input/output failure, or on the spot with a return code (as the MF=33
// reader does for the problems it cannot go past).
class EndingCovariance final : public kelo::CovarianceSteps {
 public:
  explicit EndingCovariance(bool io_failure) : io_failure_(io_failure) {}
  void NCREFS(std::int32_t, std::int32_t& N) override { N = 0; }
  common::ErrorLevel COVSECT(std::int32_t, std::int32_t, std::int32_t IREC, std::int32_t&,
                             std::int32_t&) override {
    if (io_failure_) throw io::IoFailure("MASTER.DAT", 3, "READ OF RECORD " + std::to_string(IREC));
    throw io::RunEnd{5};
  }
  common::ErrorLevel CORRLIST(std::int32_t, std::int32_t) override { return {}; }
  void CROSSCOV(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  bool io_failure_;
};

TEST(KeloUpdate, ARunThatEndsHalfwayLeavesTheOldLibraryValid) {
  for (const bool io_failure : {true, false}) {
    JobRun job;
    job.put("MASTER.DAT", master_from_text(kCovMaster));
    testsupport::build_xsl(
        "NG 4\nTITLE OLD\nELIB 1.0E-10 1.0E-6 1.0 19.8 20.0\n"
        "BLOCK <0.5 KIND 0 ITHR 1 MAT -1 MT -1\nXS 1 1 1 1\n",
        job.dir / "JOB.XSL");
    // AL27P gets its entry in pass 2; the run ends at FE56P's covariances.
    job.put("JOB.DAT", deck("FAILING UPDATE", 2, {"AL27P 1.0", "FE56P 1.0"},
                            {1.0e-10, 1.0e-6, 1.0, 19.8, 20.0}));
    job.run("MASTER\nJOB\nU\nD\nN\n\n", [io_failure](kelo::CovarianceJob&) {
      return std::make_unique<EndingCovariance>(io_failure);
    });
    EXPECT_EQ(job.rc, io_failure ? 1 : 5);
    if (io_failure) {
      EXPECT_NE(job.screen.find("I/O FAILURE ON UNIT 3"), std::string::npos);
    }
    // The old block, the one appended before the end, and record 4 naming
    // exactly those two.
    const std::string lib = job.file("JOB.XSL");
    const auto blocks = blocks_of(lib);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].head.name, "<0.5    ");
    EXPECT_EQ(blocks[1].head.name, "AL27P   ");
    EXPECT_EQ(i32(lib, 3 * 54 + 4), 9);
    EXPECT_EQ(lib.size(), 8u * 54u);
  }
}

// ---------------------------------------------------------------------------
// The real master library

const fs::path kMaster = fs::path(SHARED_DATA_DIR) / "master";
const fs::path kSpectra = fs::path(SHARED_DATA_DIR) / "spectra";

using testsupport::sand_boundaries64;

// An ENDF-6 number of 11 columns, with or without the letter E.
double endf_number(std::string f) {
  f.erase(std::remove(f.begin(), f.end(), ' '), f.end());
  if (f.empty()) return 0.0;
  for (std::size_t i = 1; i < f.size(); ++i) {
    if ((f[i] == '+' || f[i] == '-') && f[i - 1] != 'E' && f[i - 1] != 'e') {
      f.insert(i, "E");
      break;
    }
  }
  return std::stod(f);
}

// The master library's MF=3 section (mat, mt) as group values: sigma(J) for
// J = 1 .. 640 (0 below the section's first group); AWR of its head.
struct Section {
  std::vector<double> sigma = std::vector<double>(640, 0.0);
  double awr = 0.0;
  bool found = false;
};
Section mf3(const std::vector<std::string>& lines, int mat, int mt) {
  Section s;
  for (std::size_t r = 0; r + 1 < lines.size(); ++r) {
    const std::string& l = lines[r];
    if (l.size() < 75 || std::atoi(l.substr(66, 4).c_str()) != mat ||
        std::atoi(l.substr(70, 2).c_str()) != 3 || std::atoi(l.substr(72, 3).c_str()) != mt)
      continue;
    s.found = true;
    s.awr = endf_number(l.substr(11, 11));
    const int np = std::atoi(lines[r + 1].substr(55, 11).c_str());
    for (int i = 0; i < np; ++i) {
      const std::string& d = lines[r + 3 + static_cast<std::size_t>(i / 3)];
      const int j = 641 - np + i + 1;  // point number, from 1
      if (j <= 640)
        s.sigma[static_cast<std::size_t>(j - 1)] =
            endf_number(d.substr(static_cast<std::size_t>(22 * (i % 3) + 11), 11));
    }
    break;
  }
  return s;
}

struct Collapse {
  std::vector<double> eb = sand_boundaries64();
  std::vector<double> flux;  // group fluxes of the weighting spectrum
  std::vector<double> egrp;  // user boundaries, eV
  std::vector<double> groups(const std::vector<double>& sigma) const {
    std::vector<double> out;
    for (std::size_t k = 0; k + 1 < egrp.size(); ++k) {
      double num = 0.0, den = 0.0;
      for (std::size_t j = 0; j < 640; ++j) {
        const double lo = std::max(eb[j], egrp[k]), hi = std::min(eb[j + 1], egrp[k + 1]);
        if (hi <= lo) continue;
        const double f = (hi - lo) / (eb[j + 1] - eb[j]);
        num += f * flux[j] * sigma[j];
        den += f * flux[j];
      }
      out.push_back(den > 0.0 ? num / den : 0.0);
    }
    return out;
  }
};

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

class KeloRealData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kMaster / "DOSIM640.DAT") || !fs::exists(kSpectra / "CF252SF.WSP"))
      GTEST_SKIP() << "the shared master library " << kMaster / "DOSIM640.DAT"
                   << " or spectrum is absent: no run on real data";
  }

  // Runs the job on the tape (linked into the job's directory, so that the
  // directory file is built there) with the Cf-252 spectrum typed in.
  void run_on(JobRun& job, const std::string& tape, const kelo::CovarianceFactory& make = {}) {
    fs::create_symlink(kMaster / tape, job.dir / "DOSIM640.DAT");
    job.put("JOB.DAT", deck("DOSIMETRY REACTIONS ON DOSIM640", static_cast<int>(kCounted),
                            kRequests, kBounds, false));
    job.run("DOSIM640\nJOB\nD\nN\n\n" + (kSpectra / "CF252SF.WSP").string() + "\n", make);
  }

  static inline const std::vector<std::string> kRequests = {"AU197G 1.0",
                                                            "AU197G =0.0025 1.0",
                                                            "AU197G =0.005 AL 0.1 1.0",
                                                            "AU197G =0.0025 CD 0.1 1.0",
                                                            "AL27P 1.0",
                                                            "AL27A 1.0",
                                                            "FE56P 1.0",
                                                            "CU63G 1.0",
                                                            "CU63A 1.0",
                                                            "CU632 1.0",
                                                            "NB932 1.0",
                                                            "MN55G 1.0",
                                                            "SC45G 1.0",
                                                            "U235F 1.0",
                                                            "U238F 1.0",
                                                            "U238G 1.0",
                                                            "NP237F 1.0",
                                                            "<0.5",
                                                            ">1.0"};
  static constexpr std::size_t kCounted = 17;
  static inline const std::vector<double> kBounds = {
      1.0e-10, 1.0e-8, 1.0e-7, 5.0e-7, 1.0e-6, 1.0e-5, 1.0e-4, 1.0e-3, 1.0e-2, 0.1,  0.5, 1.0,
      2.0,     3.0,    4.0,    5.0,    6.0,    8.0,    10.0,   12.0,   14.0,   17.0, 20.0};
};

TEST_F(KeloRealData, LibraryAgreesWithAnIndependentCollapseOfTheTape) {
  // Plain entries only, so that every block holds the collapse of the
  // fine-group values made here (the covariance entries are another
  // module's).
  JobRun job;
  run_on(job, "DOSIM640.DAT", absent);
  // Code 32 for every request without MF=33 data, 31 for the CD cover (no
  // cadmium on the tape): level 32.
  EXPECT_EQ(job.rc, 3) << job.screen;

  const std::vector<std::string> tape = read_lines(kMaster / "DOSIM640.DAT");
  Collapse c;
  {
    std::ifstream w(kSpectra / "CF252SF.WSP");
    std::string title;
    std::getline(w, title);
    for (std::size_t j = 0; j < 640; ++j) {
      double v = 0.0;
      w >> v;
      c.flux.push_back(v * (c.eb[j + 1] - c.eb[j]) * 1.0e-6);
    }
  }
  for (double e : kBounds) c.egrp.push_back(e * 1.0e6);
  const int ng = static_cast<int>(kBounds.size()) - 1;

  const std::string lib = job.file("JOB.XSL");
  const auto blocks = blocks_of(lib);
  // Every request but the CD-covered one; pass 2 first, then the
  // pseudo-detectors.
  const std::vector<std::string> names = {"AU197G", "AU197G", "AU197G", "AL27P",  "AL27A", "FE56P",
                                          "CU63G",  "CU63A",  "CU632",  "NB932",  "MN55G", "SC45G",
                                          "U235F",  "U238F",  "U238G",  "NP237F", "<0.5",  ">1.0"};
  ASSERT_EQ(blocks.size(), names.size());
  for (std::size_t b = 0; b < names.size(); ++b) {
    EXPECT_EQ(blocks[b].head.name, common::pad(names[b], 8)) << "block " << b + 1;
    EXPECT_EQ(blocks[b].head.icov, 0);
    EXPECT_EQ(blocks[b].head.anisot, 100.0f);
  }
  EXPECT_EQ(i32(lib, 3 * static_cast<std::size_t>(common::xsl::LRECL(ng))), 18);

  auto check = [&](const Block& blk, const std::vector<double>& sigma, const std::string& what) {
    const std::vector<double> want = c.groups(sigma);
    int ithr = ng + 1;
    for (int k = 0; k < ng; ++k) {
      if (want[static_cast<std::size_t>(k)] > 0.0) {
        ithr = k + 1;
        break;
      }
    }
    EXPECT_EQ(blk.head.ithr, ithr) << what;
    ASSERT_EQ(blk.xs.size(), static_cast<std::size_t>(ng - blk.head.ithr + 1)) << what;
    for (int k = blk.head.ithr; k <= ng; ++k) {
      const double w = want[static_cast<std::size_t>(k - 1)];
      const double g = blk.xs[static_cast<std::size_t>(k - blk.head.ithr)];
      EXPECT_NEAR(g, w, 1e-5 * std::fabs(w) + 1e-30) << what << ", group " << k;
    }
  };

  // Bare reactions without geometry: the tape's values collapsed.
  const struct {
    std::size_t block;
    int mat, mt;
  } bare[] = {{0, 7925, 102}, {3, 1325, 103}, {4, 1325, 107},  {5, 2631, 103},  {6, 2925, 102},
              {7, 2925, 107}, {8, 2925, 16},  {9, 4125, 16},   {10, 2525, 102}, {11, 2125, 102},
              {12, 9228, 18}, {13, 9237, 18}, {14, 9237, 102}, {15, 9346, 18}};
  for (const auto& r : bare) {
    const Section s = mf3(tape, r.mat, r.mt);
    ASSERT_TRUE(s.found) << r.mat << " " << r.mt;
    EXPECT_EQ(blocks[r.block].head.mat, r.mat);
    EXPECT_EQ(blocks[r.block].head.mt, r.mt);
    check(blocks[r.block], s.sigma, "MAT " + std::to_string(r.mat) + " MT " + std::to_string(r.mt));
  }

  // A gold foil of 0.0025 cm, self-shielded; the same foil of 0.005 cm under
  // 0.1 cm of aluminium (MAT 1300 MT 1, its AWR for the cover's atoms).
  const Section au = mf3(tape, 7925, 102);
  const Section al = mf3(tape, 1300, 1);
  ASSERT_TRUE(al.found);
  auto shielded = [&](double size) {
    std::vector<double> s = au.sigma;
    for (double& v : s) {
      const double x = v * size;
      if (x > 0.0) v = v * (1.0 - std::exp(-x)) / x;
    }
    return s;
  };
  const double size1 = 19.3 / 196.967 * 0.0025 * 0.6023;
  EXPECT_NEAR(blocks[1].head.detsiz[0], size1, 1e-6 * size1);
  check(blocks[1], shielded(size1), "AU197G =0.0025");
  const double size2 = 19.3 / 196.967 * 0.005 * 0.6023;
  const double sizec = 2.698 / al.awr * 0.1 * 0.6023;
  EXPECT_NEAR(blocks[2].head.covthc[0], sizec, 1e-6 * sizec);
  std::vector<double> covered = shielded(size2);
  for (std::size_t j = 0; j < 640; ++j) covered[j] *= std::exp(-al.sigma[j] * sizec);
  check(blocks[2], covered, "AU197G =0.005 AL 0.1");

  // The pseudo-detectors: the step responses below 0.5 MeV (a boundary) and
  // above 1 MeV.
  std::vector<double> below(640, 0.0), above(640, 0.0);
  for (std::size_t j = 0; j < 640; ++j) {
    below[j] = c.eb[j + 1] <= 0.5e6 * (1 + 1e-9) ? 1.0 : 0.0;
    above[j] = c.eb[j] >= 1.0e6 * (1 - 1e-9) ? 1.0 : 0.0;
  }
  check(blocks[16], below, "<0.5");
  check(blocks[17], above, ">1.0");

  // The listing names the missing cover element.
  EXPECT_NE(job.file("JOB.PRN").find(" ??? 31 ??? FILE MF=3 IS LACKING, MAT = 4800 MT =  1"),
            std::string::npos);
}

TEST_F(KeloRealData, TheCrLfTapeGivesTheSameLibrary) {
  if (!fs::exists(kMaster / "DOSIM640-CRLF.DAT")) GTEST_SKIP() << "no CR LF copy of the tape";
  JobRun lf, crlf;
  run_on(lf, "DOSIM640.DAT");
  run_on(crlf, "DOSIM640-CRLF.DAT");
  EXPECT_EQ(lf.rc, crlf.rc);
  const std::string a = lf.file("JOB.XSL"), b = crlf.file("JOB.XSL");
  EXPECT_GT(a.size(), 4u * 96u);
  EXPECT_TRUE(a == b) << "the libraries differ";
  // The directory files name the same records.
  EXPECT_EQ(lf.file("DOSIM640.DIR"), crlf.file("DOSIM640.DIR"));
}

}  // namespace
