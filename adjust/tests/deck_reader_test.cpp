// The deck reader and the library lookup on small decks: what they store,
// what they stage on the scratch units, and which code each bad value gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "adjust/num_scratch.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/xsl.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

// A library of 3 groups with the reactions the decks below name.
const char* kLib3 = R"(
NG 3
TITLE TEST LIBRARY
ELIB 1.0E-6 1.0 5.0 20.0
BLOCK AU197G KIND 1 ITHR 1 DETSIZ 0 0.0025 COVNAM CD COVTHC 0 0.1 MAT 7925 MT 102
XS 10 20 30
ROWS 0.01 0.002 0 0.002 0.04 0 0 0 0.09
BLOCK 9237.102 KIND 0 ITHR 2
XS 5 6
BLOCK NI58P KIND 1 ITHR 3
XS 0.5
ROWS 0.0025
)";

struct DeckRun {
  common::ErrorLevel ier;
  std::string report;
  std::unique_ptr<fluxad::Job> job;
  std::vector<std::vector<float>> xsrows;  // unit 10
  std::vector<std::vector<float>> xscov;   // unit 9, every record
  std::vector<std::vector<double>> fcov1;  // unit 1
  std::vector<std::vector<double>> fcov3;  // unit 3
  int count(int code) const { return log_counts.at(static_cast<std::size_t>(code)); }
  std::vector<int> log_counts = std::vector<int>(100, 0);
};

class DeckReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::fresh_dir("deckreader"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the reader on a deck whose first two records are the title and the
  // size record (read here as the main routine reads them).
  DeckRun read(const std::string& deck, const char* lib = kLib3, int ilog = fluxad::unit::kReport) {
    {
      std::ofstream f(dir_ / "T.DAT", std::ios::binary);
      f << deck;
    }
    testsupport::build_xsl(lib, dir_ / "T.XSL");
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().extension() == ".SCR") fs::remove(e.path());
    }
    std::istringstream keys;
    std::ostringstream screen;
    io::System sys(
        keys, screen, [] { return io::DateTime{}; }, dir_);
    DeckRun r;
    r.job = std::make_unique<fluxad::Job>();
    fluxad::Job& job = *r.job;
    {
      io::Units units(sys);
      units.connect_screen(0);
      units.open_text(6, "REPORT", io::Status::New);
      units.open_null(13);
      for (int u : {1, 2, 3, 9, 10}) {
        units.open_seq(u, "S" + std::to_string(u) + ".SCR", io::Status::Unknown);
      }
      units.open_text(11, "S11.SCR", io::Status::Unknown);
      units.open_text(8, "T.DAT", io::Status::Old);
      job.opt.nglib = common::xsl::XslFile::open_reader(units, 4, "T.XSL").ng();
      job.opt.ilog = ilog;
      std::string title;
      units.text(8).next_line(title);
      std::int32_t nd = 0, ng = 0;
      EXPECT_EQ(layout::read_free(units.text(8), nd, ng), layout::FreeStatus::Ok);
      job.set_sizes(nd, ng);
      common::ErrorLog log(common::FLUXAD_ERRTABLE);
      r.ier = fluxad::READDECK(units, log, job);
      for (int c = 11; c <= 61; ++c) r.log_counts[static_cast<std::size_t>(c)] = log.count(c);

      auto& u10 = units.seq(10);
      u10.rewind();
      std::vector<std::uint8_t> buf;
      while (u10.read(buf)) {
        std::vector<float> v(buf.size() / 4);
        for (std::size_t i = 0; i < v.size(); ++i) std::memcpy(&v[i], &buf[4 * i], 4);
        r.xsrows.push_back(v);
      }
      auto& u9 = units.seq(9);
      u9.rewind();
      while (u9.read(buf)) {
        std::vector<float> v(buf.size() / 4);
        for (std::size_t i = 0; i < v.size(); ++i) std::memcpy(&v[i], &buf[4 * i], 4);
        r.xscov.push_back(v);
      }
      for (int u : {1, 3}) {
        auto& s = units.seq(u);
        s.rewind();
        while (s.read(buf)) {
          std::vector<double> v(buf.size() / 8);
          for (std::size_t i = 0; i < v.size(); ++i) std::memcpy(&v[i], &buf[8 * i], 8);
          (u == 1 ? r.fcov1 : r.fcov3).push_back(v);
        }
      }
    }
    r.report = slurp(dir_ / "REPORT");
    return r;
  }

  fs::path dir_;
};

// Title, size record, three detectors (one more record without activity and
// a pseudo-detector, which do not count), the blocks and END.
std::string small_deck(const std::string& detectors, const std::string& act_block,
                       const std::string& enlim, const std::string& flux,
                       const std::string& flux_block, const std::string& closing = "END\n") {
  return "SMALL DECK\n3 3\n" + detectors + act_block + enlim + flux + flux_block + closing;
}

const std::string kDetectors =
    "au197g 1.2E5 =0.0025 cd 0.1\n"
    "* a comment\n"
    "\n"
    "AU197G =0.0025 CD 0.1\n"  // listed for information only: no activity
    "<0.5 1.0E3\n"             // a pseudo-detector: dropped
    "9237.102 5.0E3\n"
    "NI58P 2.5E2 %5\n";
const std::string kActStd = "STD\n5 4 3\nUPPER\n100 50 100 0 0 100\n";
const std::string kEnlim = "ENLIM\n1.0E-6 1.0 5.0 20.0\n";
const std::string kFlux = "DFIDE\n2.0 1.0 0.5\n";
const std::string kFluxMix = "MIX\nLOWER\n20 1 0.5 0 15 1 0 12 1\n";

TEST_F(DeckReaderTest, StoresTheDeckAndStagesTheLibrary) {
  const DeckRun r = read(small_deck(kDetectors, kActStd, kEnlim, kFlux, kFluxMix));
  const fluxad::Job& job = *r.job;
  EXPECT_EQ(r.ier.value(), 0) << r.report;
  EXPECT_EQ(job.det.ndet, 3);

  EXPECT_EQ(job.detid[0], "AU197G   = 2.500E-03 0.000E+00 CD 1.000E-01 0.000E+00   0.00");
  EXPECT_EQ(job.detid[1], "9237.102 = 0.000E+00 0.000E+00    0.000E+00 0.000E+00   0.00");
  EXPECT_EQ(job.detid[2], "NI58P    = 0.000E+00 0.000E+00    0.000E+00 0.000E+00 500.00");
  EXPECT_EQ(job.ameas[0], 1.2E5);
  EXPECT_EQ(job.ameas[1], 5.0E3);
  EXPECT_EQ(job.ameas[2], 2.5E2);

  // ACOV(J,I) = ACOR(J,I) x ASTD(J) x ASTD(I) / 10000, correlations 1 and 0.5.
  EXPECT_DOUBLE_EQ(job.a0m(1, 1), 25.0 / 10000.0);
  EXPECT_DOUBLE_EQ(job.a0m(1, 2), 0.5 * 5.0 * 4.0 / 10000.0);
  EXPECT_DOUBLE_EQ(job.a0m(2, 1), job.a0m(1, 2));
  EXPECT_EQ(job.a0m(1, 3), 0.0);
  EXPECT_DOUBLE_EQ(job.a0m(3, 3), 9.0 / 10000.0);

  // DFIDE: value x (E(K+1) - E(K)).
  EXPECT_DOUBLE_EQ(job.phi[0], 2.0 * (1.0 - 1.0E-6));
  EXPECT_DOUBLE_EQ(job.phi[1], 1.0 * 4.0);
  EXPECT_DOUBLE_EQ(job.phi[2], 0.5 * 15.0);

  // MIX LOWER: S(1)=20, column 1 rows 1..3 = 1, 0.5, 0; S(2)=15, column 2
  // rows 2..3 = 1, 0; S(3)=12, column 3 row 3 = 1.
  EXPECT_EQ(job.fstd[1], 15.0);
  ASSERT_EQ(r.fcov1.size(), 3u);
  EXPECT_EQ(r.fcov1, r.fcov3);
  EXPECT_DOUBLE_EQ(r.fcov1[0][0], 400.0 / 10000.0);
  EXPECT_DOUBLE_EQ(r.fcov1[0][1], 0.5 * 20.0 * 15.0 / 10000.0);
  EXPECT_DOUBLE_EQ(r.fcov1[1][0], r.fcov1[0][1]);
  EXPECT_DOUBLE_EQ(r.fcov1[2][2], 144.0 / 10000.0);

  // Unit 10: one XSROW per detector, zero below ITHR.
  ASSERT_EQ(r.xsrows.size(), 3u);
  EXPECT_EQ(r.xsrows[0], (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(r.xsrows[1], (std::vector<float>{0, 5, 6}));
  EXPECT_EQ(r.xsrows[2], (std::vector<float>{0, 0, 0.5}));
  // Unit 9: 1.0 + 3 columns + 0.0 + 0.0, 1.0 + 3 zero columns (kind 0) + 0.0,
  // 1.0 + 3 columns.
  ASSERT_EQ(r.xscov.size(), 4u + 2u + 4u + 1u + 4u);
  EXPECT_EQ(r.xscov[0], (std::vector<float>{1.0f}));
  EXPECT_EQ(r.xscov[2], (std::vector<float>{0.002f, 0.04f, 0.0f}));
  EXPECT_EQ(r.xscov[4], (std::vector<float>{0.0f}));
  EXPECT_EQ(r.xscov[5], (std::vector<float>{0.0f}));
  EXPECT_EQ(r.xscov[6], (std::vector<float>{1.0f}));
  EXPECT_EQ(r.xscov[8], (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(r.xscov[10], (std::vector<float>{0.0f}));
  EXPECT_EQ(r.xscov[14], (std::vector<float>{0.0f, 0.0f, 0.0025f}));

  // The library's boundaries for the grid check.
  EXPECT_EQ(job.elib[0], 1.0E-6f);
  EXPECT_EQ(job.elib[3], 20.0f);

  // The input log: its head, every record echoed once more by the detector
  // reader, the pseudo-detector included.
  EXPECT_EQ(r.report.substr(0, 32), "1\r\n\r\n INPUT LOG:\r\n\r\n    3    3\r\n");
  EXPECT_NE(r.report.find("\r\n <0.5 1.0E3" + std::string(70, ' ') + "\r\n"), std::string::npos);
}

TEST_F(DeckReaderTest, EachBadValueGivesItsCodeAndMessage) {
  struct Case {
    const char* what;
    std::string deck;
    int level;
    int code;
    std::string message;
  };
  const std::string d3 = "AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n";
  const Case cases[] = {
      {"a reaction without activity",
       small_deck("AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P\n", kActStd, kEnlim, kFlux,
                  kFluxMix),
       34, 31,
       "            EXPECTED NO OF REACTIONS:   3\r\n            ACTUAL NO OF REACTIONS:     2"},
      {"the same, message 34",
       small_deck("AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P\n", kActStd, kEnlim, kFlux,
                  kFluxMix),
       34, 34, "\r\n  3   " + std::string("NI58P    = 0.000E+00")},
      {"an illegal token",
       small_deck("AU197G 1.2E5 =0.0025 CD 0.1 XYZ\n9237.102 5.0E3\nNI58P 2.5E2\n", kActStd, kEnlim,
                  kFlux, kFluxMix),
       33, 33, " ??? 33 ??? ILLEGAL COVER DATA: XYZ         \r\n"},
      {"a zero activity std",
       small_deck(d3, "STD\n5 0 3\nUPPER\n1 0 1 0 0 1\n", kEnlim, kFlux, kFluxMix), 35, 35,
       "  0.00000\r\n ??? 35 ??? MEANINGLESS ACTIVITY STD!"},
      {"a small activity std",
       small_deck(d3, "STD\n5 5 0.5\nUPPER\n1 0 1 0 0 1\n", kEnlim, kFlux, kFluxMix), 11, 11,
       "  0.50000\r\n ??? 11 ??? CHECK THE ACTIVITY STD VALUE!"},
      {"a correlation of 1.5",
       small_deck(d3, "STD\n5 4 3\nUPPER\n1 1.5 1 0 0 1\n", kEnlim, kFlux, kFluxMix), 30, 30,
       "\r\n  2  1   1.50000 ??? 30 ??? MEANINGLESS CORRELATION COEFFICIENT!"},
      {"equal boundaries", small_deck(d3, kActStd, "ENLIM\n1.0E-6 1.0 1.0 20.0\n", kFlux, kFluxMix),
       36, 36, "\r\n  3  1.000E+00 ??? 36 ??? MEANINGLESS ENERGY!"},
      {"a negative flux", small_deck(d3, kActStd, kEnlim, "DFIDE\n2.0 -1 0.5\n", kFluxMix), 37, 37,
       "\r\n  2 -1.000E+00 ??? 37 ??? MEANINGLESS FLUX!"},
      {"a zero flux std",
       small_deck(d3, kActStd, kEnlim, kFlux, "STD\n20 0 12\nQUADR\n1 0 0 0 1 0 0 0 1\n"), 38, 38,
       "\r\n  2   0.00000 ??? 38 ??? MEANINGLESS FLUX STD!"},
      {"a large flux std",
       small_deck(d3, kActStd, kEnlim, kFlux, "STD\n20 30 12\nQUADR\n1 0 0 0 1 0 0 0 1\n"), 11, 11,
       "\r\n  2  30.00000 ??? 11 ??? CHECK THE FLUX STD VALUE!"},
      {"a detector given in atoms/cm2",
       small_deck("AU197G 1.2E5 =2.5E18 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n", kActStd, kEnlim,
                  kFlux, kFluxMix),
       39, 39,
       " ??? 39 ??? THE CROSS SECTION OF THE   1-THE REACTION CANNOT BE FOUND IN THE LIBRARY"},
      {"a misspelt layout", small_deck(d3, "STD\n5 4 3\nUPPPER\n", kEnlim, kFlux, kFluxMix), 41, 41,
       "\r\n ??? 41 ??? KEYWORD ERROR: UPPPE\r\n"},
      {"no activity block", small_deck(d3, "", kEnlim, kFlux, kFluxMix), 41, 41,
       "\r\n ??? 41 ??? KEYWORD ERROR: ENL\r\n"},
      {"no END", small_deck(d3, kActStd, kEnlim, kFlux, kFluxMix, "WSP\n"), 53, 53,
       " ??? 53 ??? DOS ERROR READING THE USER'S INPUT\r\n"},
      {"a word in a numeric block", small_deck(d3, "STD\n5 4 X\n", kEnlim, kFlux, kFluxMix), 53, 53,
       " ??? 53 ??? DOS ERROR READING THE USER'S INPUT\r\n"},
      {"a library boundary beyond the tolerance",
       small_deck(d3, kActStd, "ENLIM\n1.0011E-6 1.0 5.0 20.0\n", kFlux, kFluxMix), 36, 36,
       "\r\n  1  1.001E-06 ??? 36 ??? MEANINGLESS ENERGY!"},
  };
  for (const Case& c : cases) {
    const DeckRun r = read(c.deck);
    EXPECT_EQ(r.ier.value(), c.level) << c.what << "\n" << r.report;
    EXPECT_GE(r.count(c.code), 1) << c.what;
    EXPECT_NE(r.report.find(c.message), std::string::npos) << c.what << "\n" << r.report;
  }
}

TEST_F(DeckReaderTest, LibraryGridToleranceIsOneInAThousand) {
  const std::string d3 = "AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n";
  const DeckRun r =
      read(small_deck(d3, kActStd, "ENLIM\n1.0009E-6 1.0 5.0 20.0\n", kFlux, kFluxMix));
  EXPECT_EQ(r.ier.value(), 0) << r.report;
}

TEST_F(DeckReaderTest, LibraryBoundaryOfZeroIsReportedNotDividedBy) {
  const std::string d3 = "AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n";
  std::string lib = kLib3;
  lib.replace(lib.find("ELIB 1.0E-6"), 11, "ELIB 0");
  // A deck boundary of 1.0E-6 against it, and a deck boundary of zero too
  // (0 / 0 has no value and would pass any comparison).
  const DeckRun r = read(small_deck(d3, kActStd, kEnlim, kFlux, kFluxMix), lib.c_str());
  EXPECT_EQ(r.ier.value(), 36);
  EXPECT_EQ(r.count(36), 1);
  EXPECT_NE(r.report.find("\r\n  1  1.000E-06 ??? 36 ??? MEANINGLESS ENERGY!"), std::string::npos)
      << r.report;
  const DeckRun z =
      read(small_deck(d3, kActStd, "ENLIM\n0 1.0 5.0 20.0\n", kFlux, kFluxMix), lib.c_str());
  EXPECT_EQ(z.count(36), 2) << z.report;  // the deck's grid test and the library's
}

TEST_F(DeckReaderTest, MessagesStartAPageWhenTheLogIsOff) {
  const std::string d3 = "AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n";
  const DeckRun r =
      read(small_deck(d3, "STD\n0 4 0.5\nUPPER\n1 0 1 0 0 1\n", kEnlim, kFlux, kFluxMix), kLib3,
           fluxad::unit::kNull);
  // One form feed, before the first message only.
  EXPECT_EQ(r.report.substr(0, 3), "\f\r\n");
  EXPECT_EQ(r.report.find('\f', 1), std::string::npos);
  EXPECT_EQ(r.count(35), 1);
  EXPECT_EQ(r.count(11), 1);
}

TEST_F(DeckReaderTest, DetectorRecordsBeyondTheLimitAreCountedNotStored) {
  std::string dets;
  for (int i = 0; i < 27; ++i) dets += "NI58P 1.0\n";
  const DeckRun r = read("MANY\n3 3\n" + dets + kActStd + kEnlim + kFlux + kFluxMix + "END\n");
  EXPECT_EQ(r.job->det.ndet, 27);
  EXPECT_NE(r.report.find("            ACTUAL NO OF REACTIONS:    27"), std::string::npos)
      << r.report;
  EXPECT_EQ(r.count(31), 1);
  // The stored 25 are looked up.
  EXPECT_EQ(r.xsrows.size(), 25u);
}

TEST_F(DeckReaderTest, EndOfTheDeckInTheDetectorSection) {
  const DeckRun r = read("SHORT\n3 3\nAU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\n");
  EXPECT_EQ(r.ier.value(), 53);
  EXPECT_EQ(r.count(32), 1);
  EXPECT_EQ(r.count(53), 1);
  EXPECT_EQ(r.count(34), 1);  // reaction 3 has no activity
  // Not looked up: nothing staged.
  EXPECT_TRUE(r.xsrows.empty());
}

TEST_F(DeckReaderTest, NegativeGeometryIsShownWithTheAtSign) {
  const DeckRun r = read(small_deck("AU197G 1.2E5 @0.5 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n",
                                    kActStd, kEnlim, kFlux, kFluxMix));
  EXPECT_EQ(r.job->detid[0], "AU197G   @ 5.000E-01 0.000E+00 CD 1.000E-01 0.000E+00   0.00");
  EXPECT_EQ(r.job->det.p[0][0], -0.5f);
  // The library keys on the thickness in cm: a negative value finds nothing.
  EXPECT_EQ(r.count(39), 1);
  EXPECT_EQ(r.xsrows.size(), 2u);
}

TEST_F(DeckReaderTest, SizesOfZeroAndBelowReadNoValues) {
  // No lower bound is checked: a size of zero or less reads no values, and
  // the blocks keep only their keyword and layout records.
  for (const char* size : {"0 3", "-2 3"}) {
    const DeckRun r =
        read(std::string("NONE\n") + size + "\nSTD\nUPPER\n" + kEnlim + kFlux + kFluxMix + "END\n");
    EXPECT_EQ(r.job->det.ndet, 0) << size;
    EXPECT_EQ(r.ier.value(), std::string(size) == "0 3" ? 0 : 31) << size << r.report;
    EXPECT_EQ(r.fcov1.size(), 3u) << size;
  }
  const DeckRun g =
      read("NO GROUPS\n3 0\n" + kDetectors + kActStd + "ENLIM\n1.0E-6\nFIGRP\nSTD\nUPPER\nEND\n",
           "NG 0\nELIB 1.0E-6\n");
  EXPECT_TRUE(g.fcov1.empty());
  EXPECT_EQ(g.count(53), 0) << g.report;
  // A deck and a library that agree on a count below zero: no groups either.
  // The gold detector finds its block (ITHR 1 = NG + 1 of no groups) and gets
  // a cross-section record without values; the other two are not found.
  const DeckRun n =
      read("NEGATIVE\n3 -2\n" + kDetectors + kActStd + "ENLIM\nFIGRP\nSTD\nUPPER\nEND\n",
           "NG 1\nELIB 1.0E-6 1.0\nBLOCK AU197G KIND 0 ITHR 1 DETSIZ 0 0.0025 COVNAM CD "
           "COVTHC 0 0.1\nXS 5\nNGTEXT -2\n");
  EXPECT_EQ(n.job->opt.nglib, -2);
  EXPECT_EQ(n.count(39), 2) << n.report;
  ASSERT_EQ(n.xsrows.size(), 1u);
  EXPECT_TRUE(n.xsrows[0].empty());
}

TEST_F(DeckReaderTest, ThresholdGroupOutsideTheGridIsADamagedLibrary) {
  // A block whose first stored group lies outside 1 .. NG + 1 ends the run as
  // an input/output failure naming its header record (5 here), before any of
  // its values are placed; the detectors sought after it are never reached.
  const std::string d3 = "AU197G 1.2E5 =0.0025 CD 0.1\n9237.102 5.0E3\nNI58P 2.5E2\n";
  const struct {
    const char* block;
    const char* operation;
  } cases[] = {
      {"BLOCK XX KIND 1 ITHR 0\nXS 1 1 1 1\nCORREXP 10 0.5\n", "THRESHOLD GROUP 0 OUTSIDE 1 TO 4"},
      {"BLOCK XX KIND 0 ITHR -1\nXS 1 1 1 1 1\n", "THRESHOLD GROUP -1 OUTSIDE 1 TO 4"},
  };
  for (const auto& c : cases) {
    std::string lib = kLib3;
    lib.replace(lib.find("BLOCK AU197G"), 0, c.block);
    try {
      (void)read(small_deck(d3, kActStd, kEnlim, kFlux, kFluxMix), lib.c_str());
      ADD_FAILURE() << c.block << ": no failure";
    } catch (const io::IoFailure& f) {
      EXPECT_EQ(f.unit(), 4) << c.block;
      EXPECT_EQ(f.operation(), std::string("BLOCK AT RECORD 5: ") + c.operation) << c.block;
    }
  }
}

TEST(MatMtName, FourDigitsPointThreeDigits) {
  EXPECT_EQ(fluxad::MATMTNAME(9237, 102), "9237.102");
  EXPECT_EQ(fluxad::MATMTNAME(125, 1), "0125.001");
  EXPECT_EQ(fluxad::MATMTNAME(2631, 16), "2631.016");
}

}  // namespace
