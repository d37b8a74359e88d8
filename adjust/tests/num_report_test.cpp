// The adjustment report and the result file of a tiny job (one reaction, two
// groups, no cross-section covariance), every line laid out by hand from the
// record layouts. The numbers: PHI = (1, 1) after scaling by FSCALE = 10,
// PARTACT = (0.5, 0.5), AMEAS = 2 with 2 %, FCOV = [[0.01, 0.005],
// [0.005, 0.01]]. Normalisation: F0 = 2, VSUM = 0.0016 + 0.0075, F0REL^2 =
// 0.0004 + 0.0075 = 0.0079 (F0REL 8.89 %), VARF0 = 4 x 0.0079 = 0.0316. The
// normalised spectrum 2 x PHI has the relative covariance of a product of
// independent factors, FCOV' = FCOV + F0REL^2 = [[0.0179, 0.0129], [0.0129,
// 0.0179]] (13.38 %, correlation 0.72067). Flux pass: SCF = 0.0308 per
// group, AFM = 0.0616, VSUM = 0.0632, residual 0, FCOVADJ = FCOV' -
// 0.0308^2 / 0.0632 = [[0.0028899..., -0.0021101...], ...] (5.38 %,
// correlation -0.73018).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adjust/steps.h"
#include "adjust/tests/num_fixture.h"

namespace fluxad {
namespace {

using fluxnum_test::blanks;
using fluxnum_test::fld;
using fluxnum_test::JobUnits;

// The string is exactly 60 columns wide and the expected output depends on its positions: columns
// 1 to 8 appear as "AU197G  " and columns 32 and 33 as "CD" in the activity and response tables.
// Changing the spacing here changes those tables and the identification records.
const std::string kDetid = "AU197G   = 1.000E-02 0.000E+00 CD 1.000E-01 0.000E+00   0.00";
const std::string kTitle = "TINY TEST JOB";
// The sign is a single byte and so fills one column. A two-byte UTF-8 spelling would no longer
// match the report lines, which are compared byte by byte.
const std::string kPm = "\xF1";

// SetUp fills the state that both passes share: the scratch units in job and the arrays inherited
// from SolveJob. The flux pass works on what the normalisation pass left there, so a test calls
// solve(true, ...) before solve(false, ...).
class TinyJob : public ::testing::Test, public fluxnum_test::SolveJob {
 protected:
  // The inputs must agree with each other: the partial activities add up to ACALC (0.5 + 0.5 = 1),
  // A0M is absolute, so 2 % of 2.0 gives 0.04^2 = 0.0016, and two groups need three energy bounds.
  void SetUp() override {
    // Units 1 and 3 start with the same relative flux covariance. The normalisation pass changes
    // unit 1 (0.01 becomes 0.0179, 0.005 becomes 0.0129), yet the INPUT block of the result file
    // still expects the 10.00 % and the correlation 0.5 written here.
    job.write_fcov(1, {{0.01, 0.005}, {0.005, 0.01}});
    job.write_fcov(3, {{0.01, 0.005}, {0.005, 0.01}});
    // One reaction has one pair, and the 0.0 codes it as having no covariance rows. The
    // cross-section and nonlinear contributions are therefore zero in the report.
    job.write_floats(9, {0.0f});
    detid[0] = kDetid;
    ameas[0] = 2.0;
    a0m.a[0] = 0.0016;
    phi[0] = phi[1] = 1.0;
    partact.a[0] = partact.a[1] = 0.5;
    acalc[0] = 1.0;
    e[0] = 0.5;
    e[1] = 2.0;
    e[2] = 8.0;
  }
  // Fixes one reaction, two groups and FSCALE = 10; lf0 = true selects the normalisation pass,
  // false the flux pass. The base class must be named because this overload hides the one with six
  // parameters.
  ErrorLevel solve(bool lf0, double rinf) { return SolveJob::solve(kTitle, 1, 2, lf0, 10.0, rinf); }
};

// Both passes write to the same report, so one list covers them in call order. The derived figures
// hang together: changing one input in SetUp moves the factor, its limits, the deviations and the
// correlations.
TEST_F(TinyJob, ReportOfBothPasses) {
  EXPECT_EQ(solve(true, 1.0).value(), 0);
  EXPECT_EQ(solve(false, 1.0).value(), 0);
  // Heading shared by the four covariance tables of the calculated activities.
  const std::string pct = blanks(9) + "%" + blanks(10) + "CORRELATION MATRIX";
  // Some values not worked out elsewhere: the limits of F0 are 1 -/+ 2 x 0.0889 = 0.822 and 1.178,
  // the flux multiplier is FSCALE x F0 = 10 x 2 = 20, the deviation ratio is 5.38 / 13.38 = 0.402,
  // and DPHI/DE is 2 / (2 - 0.5) = 1.333 and 2 / (8 - 2) = 0.3333. Correlations are printed times
  // 1000; -729 is -730.18 plus 0.5, cut toward zero.
  const std::vector<std::string> expected = {
      // normalisation pass
      "",
      " OPTIMAL NORMALIZATION FACTOR (F0) =" + fld("2.000", 33) + " " + kPm + fld("8.89", 6) + " %",
      " LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("0.822", 29),
      " UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("1.178", 29),
      // flux pass: factor and chi-square
      "",
      "",
      " INPUT FLUX SCALED & NORMALIZED BY MULTIPLICATION WITH" + fld("2.000E+01", 15),
      "",
      " LINEARIZED ESTIMATE ON THE MINIMUM CHI-SQUARE/N:" + fld("0.000", 20),
      " N (DEGREE OF FREEDOM):" + fld("1", 46),
      " LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("0.000", 29),
      " UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("10000000000.000", 29),
      // activity table
      "",
      "",
      " DOSIMETRY DATA",
      "",
      " DETECTOR ACTIVITIES",
      "",
      blanks(7) + "MEASURED    " + kPm + " %" + blanks(23) + "C A L C U L A T E D" + blanks(20) +
          "CHI" + blanks(6) + "CODE",
      blanks(30) + "BEFORE   DIFF %  CONF" + blanks(8) + "AFTER   DIFF %  CONF",
      "  1" + fld("2.000E+00", 12) + fld("2.00", 8) + fld("2.000E+00", 14) + fld("0.00", 7) +
          fld("0.00", 7) + fld("2.000E+00", 14) + fld("0.00", 7) + fld("0.00", 7) +
          fld("0.000", 10) + blanks(3) + "AU197G  " + " CD",
      "",
      " INPUT CORRELATION MATRIX",
      "",
      fld("1", 6) + fld("1000", 6),
      // covariances of the calculated activities: sqrt(0.0616) / 2 = 12.41 %
      "",
      "",
      "",
      " RELATIVE COV. MATRIX OF ACTIVITIES",
      "",
      pct,
      "",
      "  1" + fld("12.41", 8) + fld("1000", 6),
      "",
      " CONTRIBUTION DUE TO INPUT FLUX COV. MATRIX",
      "",
      pct,
      "",
      "  1" + fld("12.41", 8) + fld("1000", 6),
      "",
      " CONTRIBUTION DUE TO INPUT X-SEC. COV. MATRIX",
      "",
      pct,
      "",
      "  1" + fld("0.00", 8) + fld("0", 6),
      "",
      "",
      " CONTRIBUTION DUE TO NONLINEAR TERMS",
      " (SUM OF COV(FLUX)*COV(X-SECT) TERMS)",
      "",
      pct,
      "",
      "  1" + fld("0.00", 8) + fld("0", 6),
      // group fluxes: 5.38 % after, sqrt(0.0179) = 13.38 % before
      "",
      "",
      " GROUP FLUXES",
      "",
      "   G      ENERGY           NEW           OLD   RATIO  STD DEV % NEW     OLD*  RATIO      "
      "ADJUSTMENT (CONF)",
      "",
      "   1" + fld("5.000E-01", 12) + fld("2.000E+00", 14) + fld("2.000E+00", 14) +
          fld("1.000", 8) + blanks(10) + fld("5.38", 5) + blanks(3) + fld("13.38", 5) +
          fld("0.402", 8) + fld("0.00", 19),
      "   2" + fld("2.000E+00", 12) + fld("2.000E+00", 14) + fld("2.000E+00", 14) +
          fld("1.000", 8) + blanks(10) + fld("5.38", 5) + blanks(3) + fld("13.38", 5) +
          fld("0.402", 8) + fld("0.00", 19),
      fld("8.000E+00", 16),
      "",
      " * UNCERTAINTY OF THE OPTIMAL NORMALIZATION INCLUDED",
      // integrals: sqrt(0.2464) / 4 = 12.41 %, sqrt(0.0062380) / 4 = 1.97 %
      "",
      " INTEGRALS OF SPECTRA",
      "",
      " OLD SPECTRUM " + fld("4.000E+00", 12) + " " + kPm + " " + fld("12.41", 7) + " %",
      " NEW SPECTRUM " + fld("4.000E+00", 12) + " " + kPm + " " + fld("1.97", 7) + " %",
      // other forms: lethargies -ln 0.5, -ln 2, -ln 8; DPHI/DU = 2 / ln 4
      "",
      "",
      " OTHER FORMS OF THE OUTPUT SPECTRUM",
      "   G      ENERGY    REL.GR.     DPHI/DE    INTEGRAL    " + kPm +
          " %      REL.INT.   LETHARGY    DPHI/DU",
      "",
      "   1" + fld("5.000E-01", 12) + fld("0.50000", 11) + fld("1.333E+00", 12) +
          fld("4.000E+00", 12) + fld("1.97", 10) + fld("1.00000", 11) + fld("0.69315", 11) +
          fld("1.443E+00", 11),
      "   2" + fld("2.000E+00", 12) + fld("0.50000", 11) + fld("3.333E-01", 12) +
          fld("2.000E+00", 12) + fld("5.38", 10) + fld("0.50000", 11) + fld("-0.69315", 11) +
          fld("1.443E+00", 11),
      fld("8.000E+00", 16) + fld("0.00000", 11) + fld("0.000E+00", 12) + fld("0.000E+00", 12) +
          fld("0.00000", 21) + fld("-2.07944", 11) + fld("0.000E+00", 11),
      // relative response: (1 + 1) / 2 above E(1), 1 / 2 above E(2)
      "",
      "",
      " RELATIVE RESPONSE VS NEUTRON ENERGY",
      "",
      "    G    ENERGY     D E T E C T O R S",
      "",
      "",
      blanks(20) + "AU197G  ",
      blanks(20) + "CD",
      "",
      "    1" + fld("5.000E-01", 11) + fld("1.00000", 11),
      "    2" + fld("2.000E+00", 11) + fld("0.50000", 11),
      fld("8.000E+00", 16) + fld("0.00000", 11),
      "",
      // flux correlations: 0.0129 / 0.0179 and -0.0021101 / 0.0028899
      "",
      "",
      "",
      " NORMALIZED INPUT FLUX CORRELATION MATRIX",
      "",
      fld("1", 6) + fld("1000", 6),
      fld("2", 6) + fld("721", 6) + fld("1000", 6),
      "",
      "",
      "",
      " OUTPUT FLUX CORRELATION MATRIX",
      "",
      fld("1", 6) + fld("1000", 6),
      fld("2", 6) + fld("-729", 6) + fld("1000", 6),
  };
  // The length check does not stop the test, and the loop ends at the shorter list. A missing or
  // extra line is thus reported together with the first line that no longer matches, without
  // reading past either end.
  const auto rep = job.report();
  EXPECT_EQ(rep.size(), expected.size());
  for (std::size_t i = 0; i < std::min(rep.size(), expected.size()); ++i) {
    EXPECT_EQ(rep[i], expected[i]) << "report line " << i + 1;
  }
}

// Checks the complete result file, so the order of the blocks counts as well as their contents:
// three activity blocks, then three spectrum blocks, with nothing before, between or after them.
TEST_F(TinyJob, ResultFileBlocks) {
  EXPECT_EQ(solve(true, 1.0).value(), 0);
  EXPECT_EQ(solve(false, 1.0).value(), 0);
  // The title is padded to 72 columns, which puts the block tag at column 74 after one blank.
  const std::string t = kTitle + blanks(72 - kTitle.size());
  // Two groups have three bounds, so this record holds one value more than the flux records.
  const std::string energies = fld("5.000E-01", 11) + fld("2.000E+00", 11) + fld("8.000E+00", 11);
  // Identification records: the 60 columns of DETID and 20 blanks.
  const std::string id80 = kDetid + blanks(80 - kDetid.size());
  // The 12.41 in the OUTPUT block is the deviation of the calculated activity, sqrt(0.0616) / 2,
  // whereas the 2.00 under MEAS-D is that of the measurement.
  std::vector<std::string> expected = {
      t + " MEAS-D",
      "  1",
      "ACT",
      fld("2.000E+00", 11),
      "STD",
      fld("2.00", 11),
      "KOR",
      fld("1000000", 11),
      "END",
      id80,
      "END",
      t + " NORM-D",
      "  1",
      fld("2.000E+00", 11),
      id80,
      "END",
      t + " OUTPUT",
      "  1",
      fld("2.000E+00", 11),
      fld("12.41", 11),
      id80,
      "END",
  };
  // The spectrum blocks: both groups carry the same flux and deviation; kor
  // is the correlation of the two groups (x 1E6).
  auto spectrum = [&](const std::string& tag, const char* spe, const char* dev, const char* kor) {
    // KOR is the lower triangle including the diagonal, one record per group: one value for group
    // 1, two for group 2. The output correlation is -0.7301796, and -730179 is -730179.6 plus 0.5,
    // cut toward zero, the same rounding as in the report.
    return std::vector<std::string>{t + " " + tag,
                                    "  2",
                                    "SPE",
                                    fld(spe, 11) + fld(spe, 11),
                                    "STD",
                                    fld(dev, 11) + fld(dev, 11),
                                    "KOR",
                                    fld("1000000", 11),
                                    fld(kor, 11) + fld("1000000", 11),
                                    "END",
                                    energies,
                                    "END"};
  };
  // The input spectrum back on the deck's level: 2 / (10 x 2).
  for (const auto& block : {spectrum("INPUT", "1.000E-01", "10.00", "500000"),
                            spectrum("NORM-D", "2.000E+00", "13.38", "720670"),
                            spectrum("OUTPUT", "2.000E+00", "5.38", "-730179")}) {
    expected.insert(expected.end(), block.begin(), block.end());
  }
  // The whole vectors are compared, so a surplus record at the end fails too.
  EXPECT_EQ(job.result(), expected);
  // PHI is back on the normalised level after the INPUT block.
  EXPECT_DOUBLE_EQ(phi[0], 2.0);
}

// With rinf = 0 the factor F0 and its 8.89 % are still printed, but the uncertainty must not enter
// the flux covariance.
TEST_F(TinyJob, NeglectedNormalisationUncertainty) {
  EXPECT_EQ(solve(true, 0.0).value(), 0);
  // Read between the two passes, so that it holds the lines of the normalisation pass alone.
  const auto head = job.report();
  const std::vector<std::string> expected = {
      "",
      " OPTIMAL NORMALIZATION FACTOR (F0) =" + fld("2.000", 33) + " " + kPm + fld("8.89", 6) + " %",
      " LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("0.822", 29),
      " UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("1.178", 29),
      "",
      "",
      " WARNING. UPON THE USER'S REQUEST THE UNCERTAINTY WILL BE NEGLECTED IN THE ADJUSTMENT "
      "PROCEDURE",
  };
  EXPECT_EQ(head, expected);
  // Unit 1 must hold exactly the numbers from SetUp. With rinf = 1 the pass would have left 0.0179
  // and 0.0129 here, which is 0.0079 more in each element.
  EXPECT_EQ(job.read_fcov(1, 2), (std::vector<std::vector<double>>{{0.01, 0.005}, {0.005, 0.01}}));
  EXPECT_EQ(solve(false, 0.0).value(), 0);
  const auto rep = job.report();
  // The footnote under the group fluxes has two wordings. Exactly one NEGLECTED and no INCLUDED
  // shows that the flux pass also followed rinf.
  int neglected = 0;
  for (const auto& l : rep) {
    if (l == " * UNCERTAINTY OF THE OPTIMAL NORMALIZATION NEGLECTED") ++neglected;
    EXPECT_NE(l, " * UNCERTAINTY OF THE OPTIMAL NORMALIZATION INCLUDED");
  }
  EXPECT_EQ(neglected, 1);
}

}  // namespace
}  // namespace fluxad
