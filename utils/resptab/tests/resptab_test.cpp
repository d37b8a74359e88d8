/*
 * Checks the response table from three sides: whole runs against stored expected files, RESPONSE
 * called directly on two groups small enough to work out by hand, and whole runs on finite values
 * near or past the 32-bit limit. The run tests build the library and the result file from short
 * texts in a work directory and let the program read them back. The last two tests hold the
 * result-file builder itself to records written out by hand, because a wrong layout there would
 * look like an error in READOUT or READSPEC.
 */
#include "utils/resptab/resptab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/golden.h"
#include "testsupport/result_file.h"
#include "testsupport/test_files.h"
#include "testsupport/text_inputs.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Whole runs: tests/golden/resptab/<case>/, the library built from lib/*.txt
// and the result file from out/*.txt.

class ResptabGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(ResptabGolden, MatchesExpectedFiles) {
  golden::Options opt;
  // The hook builds both binary-exact inputs in the work directory, so the case directory holds
  // only their text sources.
  opt.prepare = [](const fs::path& case_dir, const fs::path& workdir) {
    testsupport::build_libraries(case_dir / "lib", workdir);
    testsupport::build_results(case_dir / "out", workdir);
  };
  const golden::Outcome out = golden::run_case(GetParam(), resptab::run, opt);
  EXPECT_TRUE(out.ok) << out.report;
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one unique,
// so two case directories must not map to the same name.
INSTANTIATE_TEST_SUITE_P(Cases, ResptabGolden,
                         ::testing::ValuesIn(golden::case_dirs(fs::path(GOLDEN_DIR) / "resptab")),
                         [](const auto& info) { return golden::case_name(info.param); });

// ---------------------------------------------------------------------------
// RESPONSE on two groups, worked out by hand.
//   fluxes 2 and 1, 10 % and 20 %, correlation 0.5:
//     B = [0.04 0.02; 0.02 0.04]
//   cross sections 3 and 4:
//     S = 3 x 2 + 4 x 1 = 10
//     spectrum share  9 x 0.04 + 2 x 12 x 0.02 + 16 x 0.04 = 1.48
//   relative covariance [0.01 0; 0 0.04] (kind 1):
//     COVXS = [0.09 0; 0 0.64], cross-section share 4 x 0.09 + 1 x 0.64 = 1.0

resptab::Spectrum two_group_spectrum() {
  resptab::Spectrum s;
  s.PHI[0] = 2.0f;
  s.PHI[1] = 1.0f;
  // Flux times relative deviation, squared: (2 x 0.1)^2 = 0.04 for group 1 and (1 x 0.2)^2 = 0.04
  // for group 2.
  s.B(1, 1) = 0.04f;
  s.B(2, 2) = 0.04f;
  // 0.5 x 0.2 x 0.2 = 0.02, stored in both triangles because RESPONSE sums over all pairs (i, j);
  // with one of them left at 0.0 the spectrum share would drop from 1.48 to 1.24.
  s.B(1, 2) = 0.02f;
  s.B(2, 1) = 0.02f;
  return s;
}

TEST(Response, SignMarksTheMissingCrossSectionCovariance) {
  struct Case {
    const char* what;
    int icov;
    float xs1, xs2;
    float r, dr;
  };
  // The factor 2 x ICOV - 1 in RESPONSE gives the sign: kind 1 yields 100 x sqrt(2.48) / 10 =
  // 15.75, kind 0 yields -100 x sqrt(1.48) / 10 = -12.17.
  const Case cases[] = {
      {"kind 1: both shares, positive", 1, 3.0f, 4.0f, 10.0f,
       static_cast<float>(100.0 * std::sqrt(2.48) / 10.0)},
      {"kind 0: the spectrum's share alone, negative", 0, 3.0f, 4.0f, 10.0f,
       static_cast<float>(-100.0 * std::sqrt(1.48) / 10.0)},
      {"no response: 0.0, no division", 0, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  const resptab::Spectrum s = two_group_spectrum();
  for (const Case& c : cases) {
    resptab::LibraryBlock blk;
    blk.head.icov = c.icov;
    blk.XS[0] = c.xs1;
    blk.XS[1] = c.xs2;
    // Filled for kind 0 as well, where RESPONSE must ignore it: added by mistake, the
    // cross-section share of 1.0 would turn -12.17 into -15.75.
    blk.COVXS(1, 1) = c.xs1 * c.xs1 * 0.01f;
    blk.COVXS(2, 2) = c.xs2 * c.xs2 * 0.04f;
    // Starting values that no case expects, so the case without response shows that RESPONSE
    // itself stores the zeros.
    float R = -1.0f, DR = -1.0f;
    // A status other than Ok leaves R and DR at 0.0, which the first two cases would catch by
    // value.
    resptab::RESPONSE(2, blk, s, R, DR);
    EXPECT_FLOAT_EQ(R, c.r) << c.what;
    // Inputs such as 0.04f are already rounded, so DR gets an absolute margin, about ten units in
    // the last place of a 32-bit 15.75.
    EXPECT_NEAR(DR, c.dr, 1.0e-5) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Extreme finite inputs, whole runs on a library of three groups with one
// block and a result file whose three spectra are alike. A response that
// fits is printed as the statistics give it (uncorrelated groups of equal
// share: the deviation of one group over the square root of three); a value
// that a 32-bit real cannot hold ends the run with the one-line failure
// naming the file and the place, return code 1. Never NaN or infinity.

TEST(ResptabExtremes, FiniteOutputOrTheFailureLine) {
  struct Case {
    const char* what;
    const char* block;     // the library's one block
    const char* spectrum;  // PHI, STD and CORR of each of the three spectra
    int rc;
    std::string expected;      // a piece of the block's line, or the last console line
    const char* records = "";  // records of the result file replaced after writing
  };
  // R = 3 x 1.0E30; the variance is 3 x 1.0E60 x 0.01 = 3.0E58, far beyond 32 bits, and its root
  // over R is 10 % / sqrt(3) = 5.77 %.
  const std::string r1 = "3.000E+30  5.77";
  // R = 3 x 40 x 4.95E17. Each covariance of 2.45E35 fits 32 bits, but times 40 x 40 it is 3.92E38
  // and does not, so this case needs the 64-bit sums. The deviation -57.74 fills its six columns,
  // hence no blank before it.
  const std::string r2 = "5.940E+19-57.74";
  // The failures arise at different stages. C stops in READSPEC, on unit 7, before a block is
  // read; E stops in LIBBLOCK, which knows no spectrum; D and F stop in RESPONSE, and name INPUT
  // because that spectrum comes first. F has a variance of about 0.03 - 0.06 = -0.03 against a
  // full one of 0.09, far more than rounding. G has 3 x 3 x 3 = 81 for the full one, so up to
  // 8.1E-5 below 0 passes as rounding; its -0.00 is the kind 0 sign on a zero deviation.
  const Case cases[] = {
      {"fluxes of 1.0E30 without deviations, 10 % uncorrelated cross sections",
       "BLOCK A KIND 1 ITHR 1 MAT 100 MT 1\nXS 1 1 1\nROWS 0.01 0 0 0 0.01 0 0 0 0.01\n",
       "PHI 1e30 1e30 1e30\nSTD 0 0 0\n", 0, r1 + " " + r1 + " " + r1},
      {"fluxes of 4.95E17 with deviations of 100 %, cross sections of 40 barn",
       "BLOCK B KIND 0 ITHR 1 MAT 100 MT 1\nXS 40 40 40\n",
       "PHI 4.95e17 4.95e17 4.95e17\nSTD 1 1 1\n", 0, r2 + " " + r2 + " " + r2},
      {"fluxes of 1.0E30 with deviations of 10 %: a covariance of 1.0E58",
       "BLOCK C KIND 0 ITHR 1 MAT 100 MT 1\nXS 1 1 1\n", "PHI 1e30 1e30 1e30\nSTD 0.1 0.1 0.1\n", 1,
       "I/O FAILURE ON UNIT 7, FILE JOB.OUT: THE COVARIANCE OF GROUPS 1 AND 1 IS BEYOND THE "
       "RANGE OF A 32-BIT REAL"},
      {"a cross section of 3.0E38 barn in a flux of 10: a response of 3.0E39",
       "BLOCK D KIND 0 ITHR 1 MAT 100 MT 1\nXS 3e38 0 0\n", "PHI 10 10 10\nSTD 0.1 0.1 0.1\n", 1,
       "I/O FAILURE ON UNIT 4, FILE JOB.XSL: BLOCK AT RECORD 5 (D), THE INPUT SPECTRUM: THE "
       "RESPONSE IS BEYOND THE RANGE OF A 32-BIT REAL"},
      {"cross sections of 1.0E21 barn with 10 %: a covariance of 1.0E40 barn squared",
       "BLOCK E KIND 1 ITHR 1 MAT 100 MT 1\nXS 1e21 1 1\nROWS 0.01 0 0 0 0.01 0 0 0 0.01\n",
       "PHI 1 1 1\nSTD 0.1 0.1 0.1\n", 1,
       "I/O FAILURE ON UNIT 4, FILE JOB.XSL: BLOCK AT RECORD 5: THE COVARIANCE OF GROUPS 1 AND 1 "
       "IS BEYOND THE RANGE OF A 32-BIT REAL"},
      {"three groups each fully anticorrelated with the others: no covariance",
       "BLOCK F KIND 0 ITHR 1 MAT 100 MT 1\nXS 1 1 1\n",
       "PHI 1 1 1\nSTD 0.1 0.1 0.1\nCORR 1 -1 1 -1 -1 1\n", 1,
       "I/O FAILURE ON UNIT 4, FILE JOB.XSL: BLOCK AT RECORD 5 (F), THE INPUT SPECTRUM: THE "
       "VARIANCE OF THE RESPONSE IS NEGATIVE"},
      // The file's correlations of -0.5 exactly (the fixture writes
      // -499999): the variance of equal shares is 0, and the 32-bit
      // covariances leave -1.3E-7 of it.
      {"equal shares with correlations of -0.5: a variance that rounds to just below 0",
       "BLOCK G KIND 0 ITHR 1 MAT 100 MT 1\nXS 15 10 6\n", "PHI 2 3 5\nSTD 0.1 0.1 0.1\n", 0,
       "9.000E+01 -0.00 9.000E+01 -0.00 9.000E+01 -0.00",
       "REPLACE 32 -500000 1000000\nREPLACE 33 -500000 -500000 1000000\n"
       "REPLACE 45 -500000 1000000\nREPLACE 46 -500000 -500000 1000000\n"
       "REPLACE 58 -500000 1000000\nREPLACE 59 -500000 -500000 1000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = testsupport::fresh_dir("resptab_extremes");
    testsupport::build_xsl(
        std::string("NG 3\nTITLE EXTREME VALUES\nELIB 1e-10 1.0 5.0 20.0\n") + c.block,
        dir / "JOB.XSL");
    std::string out = "TITLE EXTREME VALUES\nE 1e-10 1.0 5.0 20.0\n";
    for (const char* tag : {"INPUT", "NORM-D", "OUTPUT"}) {
      out += std::string("SPECTRUM ") + tag + "\n" + c.spectrum;
    }
    // REPLACE counts records of the finished file from 1. With one detector and three groups,
    // correlation rows 2 and 3 of INPUT are records 32 and 33, and each further spectrum lies 13
    // records on. A change to the builder's layout moves these numbers.
    out += c.records;
    testsupport::build_result(out, dir / "JOB.OUT");

    // Task name and disk file. Two answers are enough only while the directory has no JOB.RSP; an
    // old one brings the question whether to replace it.
    std::istringstream keys("JOB\nD\n");
    std::ostringstream screen;
    // The temporary System is destroyed at the end of this statement, before the table is read and
    // the directory removed.
    const int rc = resptab::run(io::System(keys, screen, golden::fixed_clock, dir));
    const std::string rsp = testsupport::slurp(dir / "JOB.RSP");
    fs::remove_all(dir);

    EXPECT_EQ(rc, c.rc);
    for (const std::string& text : {screen.str(), rsp}) {
      EXPECT_EQ(text.find("Inf"), std::string::npos) << text;
      EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
    }
    // A finished run is judged by its table. A failed one is judged by the console, where the
    // added line end pins the message to the end of its line; the closing message must be absent,
    // since job writes it only after closing all units.
    if (c.rc == 0) {
      EXPECT_NE(rsp.find(c.expected), std::string::npos) << rsp;
    } else {
      EXPECT_NE(screen.str().find(c.expected + "\n"), std::string::npos) << screen.str();
      EXPECT_EQ(screen.str().find("Stop - Program terminated."), std::string::npos);
    }
  }
}

// ---------------------------------------------------------------------------
// The result-file fixture against the result file's layouts, written out by
// hand: ND = 1, NG = 2.

TEST(ResultFixture, FollowsTheResultFileLayouts) {
  // The two fixture tests use different directories, so neither can remove the other's file.
  const fs::path dir = fs::temp_directory_path() / "resptab-fixture-test";
  fs::create_directories(dir);
  testsupport::build_result(
      "TITLE TEST JOB\n"
      "DETID AU197G\n AMEAS 1.5E5\n ASTD 0.025\n ACALC 1.4E5\n ACADJ 1.45E5\n UCALC 0.03\n"
      "NG 2\nE 1.0E-10 1.0 20.0\n"
      "SPECTRUM INPUT\n PHI 2.5E8 1.25E7\n STD 0.1 0.2\n CORR 1 -0.3456789 1\n"
      "SPECTRUM NORM-D\n PHI 5.0E8 2.5E7\n STD 0.1 0.2\n CORR 1 0.5 1\n"
      "SPECTRUM OUTPUT\n PHI 4.0E8 2.0E7\n STD 0.05 0.1\n CORR 1 -0.5 1\n",
      dir / "T.OUT");
  const std::string got = testsupport::read_file(dir / "T.OUT");
  fs::remove_all(dir);

  // 8 + 64 = 72 columns, which puts the tag's leading blank in column 73, where find_tag starts to
  // compare.
  const std::string title = "TEST JOB" + std::string(64, ' ');
  // DETID in 60 columns and 20 blanks.
  const std::string id = "AU197G" + std::string(74, ' ');
  const std::string e = "  1.000E-10  1.000E+00  2.000E+01";
  // NORM-D and OUTPUT each head two blocks, one for the detectors and one for the spectrum.
  // READOUT reaches the right ones because it looks for INPUT first and only moves forward.
  // Deviations are in per cent (0.025 becomes 2.50). The correlations are what adding one half and
  // cutting toward zero gives: -345678.9 becomes -345678, -500000 becomes -499999, and 500000
  // stays.
  const std::string lines[] = {
      "FLUXAD/PC VERSION 95-1   MAR  7, 1995     9:05",
      title + " MEAS-D",
      "  1",
      "ACT",
      "  1.500E+05",
      "STD",
      "       2.50",
      "KOR",
      "    1000000",
      "END",
      id,
      "END",
      title + " NORM-D",
      "  1",
      "  1.400E+05",
      id,
      "END",
      title + " OUTPUT",
      "  1",
      "  1.450E+05",
      "       3.00",
      id,
      "END",
      title + " INPUT",
      "  2",
      "SPE",
      "  2.500E+08  1.250E+07",
      "STD",
      "      10.00      20.00",
      "KOR",
      "    1000000",
      "    -345678    1000000",
      "END",
      e,
      "END",
      title + " NORM-D",
      "  2",
      "SPE",
      "  5.000E+08  2.500E+07",
      "STD",
      "      10.00      20.00",
      "KOR",
      "    1000000",
      "     500000    1000000",
      "END",
      e,
      "END",
      title + " OUTPUT",
      "  2",
      "SPE",
      "  4.000E+08  2.000E+07",
      "STD",
      "       5.00      10.00",
      "KOR",
      "    1000000",
      "    -499999    1000000",
      "END",
      e,
      "END",
  };
  std::string want;
  // Every record ends in CR LF, the last one too, so a missing line end also counts as a
  // difference.
  for (const std::string& l : lines) want += l + "\r\n";
  EXPECT_EQ(golden::first_difference(want, got), "");
}

// The defaults, a uniform correlation and NG taken from E: ND = 2, NG = 2;
// the identification records hold 80 columns.
TEST(ResultFixture, DefaultsAndUniformCorrelation) {
  const fs::path dir = fs::temp_directory_path() / "resptab-fixture-defaults";
  fs::create_directories(dir);
  testsupport::build_result(
      "ND 2\nDETID A\nACORR ALL 0.5\nE 1.0 2.0 3.0\n"
      "SPECTRUM INPUT\n CORR ALL 0.25\nSPECTRUM NORM-D\nSPECTRUM OUTPUT\n",
      dir / "D.OUT");
  const std::string got = testsupport::read_file(dir / "D.OUT");
  fs::remove_all(dir);

  const std::string title(72, ' ');
  const std::string ones = "  1.000E+00  1.000E+00";
  // Only the first detector is named in the input; the second gets its name from its number.
  const std::string id1 = "A" + std::string(79, ' '), id2 = "DET2" + std::string(76, ' ');
  // The detector part without given values: activities of 1.0 with 5 %, and 500000 from the
  // uniform correlation of 0.5.
  std::vector<std::string> lines = {
      "FLUXAD/PC VERSION 95-1   MAR  7, 1995     9:05",
      title + " MEAS-D",
      "  2",
      "ACT",
      ones,
      "STD",
      "       5.00       5.00",
      "KOR",
      "    1000000",
      "     500000    1000000",
      "END",
      id1,
      id2,
      "END",
      title + " NORM-D",
      "  2",
      ones,
      id1,
      id2,
      "END",
      title + " OUTPUT",
      "  2",
      ones,
      "       5.00       5.00",
      id1,
      id2,
      "END",
  };
  // The off-diagonal term of row 2, 11 columns wide so that the diagonal can follow directly. Only
  // INPUT is given a correlation, 0.25 x 1.0E6; the other two fall back to 0.
  const std::pair<const char*, const char*> spectra[] = {
      {"INPUT", "     250000"}, {"NORM-D", "          0"}, {"OUTPUT", "          0"}};
  for (const auto& [tag, kor21] : spectra) {
    const std::string block[] = {title + " " + tag,
                                 "  2",
                                 "SPE",
                                 ones,
                                 "STD",
                                 "      10.00      10.00",
                                 "KOR",
                                 "    1000000",
                                 std::string(kor21) + "    1000000",
                                 "END",
                                 "  1.000E+00  2.000E+00  3.000E+00",
                                 "END"};
    // Appended in the order in which READOUT searches for the spectra, behind the detector blocks.
    lines.insert(lines.end(), std::begin(block), std::end(block));
  }
  std::string want;
  for (const std::string& l : lines) want += l + "\r\n";
  EXPECT_EQ(golden::first_difference(want, got), "");
}

}  // namespace
