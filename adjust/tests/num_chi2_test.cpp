// Chi-square limits and the consistency check at its four stages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adjust/steps.h"
#include "adjust/tests/num_fixture.h"

namespace fluxad {
namespace {

using fluxnum_test::at;
using fluxnum_test::fld;
using fluxnum_test::JobUnits;

// The table holds 32-bit reals: the expected values are worked out from the
// printed decimals, so they agree to the 32-bit rounding.
TEST(Chi2Lim, TableEdgesAndInterpolation) {
  struct Case {
    int n;
    double low, up;
  } cases[] = {
      {-3, 0.0, 1.0E10},
      {0, 0.0, 1.0E10},
      {1, 0.0, 1.0E10},
      {2, 0.023, 3.781},
      {3, 0.068, 3.184},
      {20, 0.472, 1.726},
      {21, 0.482, 1.707},
      {22, 0.492, 1.688},
      {29, 0.5465, 1.591},
      {30, 0.553, 1.580},
      {31, 0.5586, 1.5704},
      {40, 0.605, 1.495},
      {41, 0.6086, 1.4893},
      {60, 0.669, 1.397},
      {61, 0.67105, 1.39415},
      {85, 0.716, 1.3305},
      {100, 0.734, 1.302},
      {101, 0.73408, 1.30068},
      // the lower value at 125 is kept as the table has it
      {125, 0.736, 1.269},
      {126, 0.73788, 1.26900 - 0.025 / 25},
      {149, 0.78112, 1.245},
      {150, 0.783, 1.244},
      {151, 0.783, 1.244},
      {400, 0.783, 1.244},
  };
  for (const auto& c : cases) {
    ChiLim lim{-1, -1};
    CHI2LIM(c.n, lim);
    EXPECT_NEAR(lim[0], c.low, 1e-6) << "n = " << c.n;
    EXPECT_NEAR(lim[1], c.up, 1e-6 * c.up) << "n = " << c.n;
  }
  // At a tabulated n the stored 32-bit value itself comes back, widened.
  ChiLim lim{};
  CHI2LIM(150, lim);
  EXPECT_EQ(lim[0], static_cast<double>(0.783f));
  EXPECT_EQ(lim[1], static_cast<double>(1.244f));
  CHI2LIM(40, lim);
  EXPECT_EQ(lim[0], static_cast<double>(0.605f));
}

TEST(Chisqn, ResidualsAgainstTheirCovariance) {
  // V = [[4, 2], [2, 3]], D = (1, 2): D' V^-1 D = (3 - 8 + 16) / 8 = 11/8.
  std::vector<double> v{4, 2, 2, 3};
  std::vector<double> w(4), rowmax(2), d{1, 2};
  std::vector<std::int32_t> ipc(2), ipr(2);
  double chi2n = -1;
  EXPECT_EQ(CHISQN(2, d, v, w, ipc, ipr, rowmax, chi2n).value(), 0);
  EXPECT_NEAR(chi2n, 11.0 / 8 / 2, 1e-15);
  EXPECT_NEAR(w[0], 3.0 / 8, 1e-15);
  EXPECT_NEAR(w[1], -2.0 / 8, 1e-15);

  std::vector<double> sing{1, 1, 1, 1};
  chi2n = -1;
  EXPECT_EQ(CHISQN(2, d, sing, w, ipc, ipr, rowmax, chi2n).value(), 21);
  EXPECT_EQ(chi2n, -1);  // not set on failure
}

// A small job for the consistency check: ND = 2, NG = 2.
class Conschk : public ::testing::Test {
 protected:
  void SetUp() override {
    ameas[0] = 100;
    ameas[1] = 200;
    // absolute: 2 % and 2 %, no correlation
    at(a0m, 2, 1, 1) = 4.0;
    at(a0m, 2, 2, 2) = 16.0;
    phi[0] = 1.0;
    phi[1] = 2.0;
    job.write_fcov(1, {{0.01, 0.0}, {0.0, 0.04}});
  }
  ErrorLevel run(int stage, const DVec& cx, const GVec& phix, int ndof) {
    ChiLim lim{};
    CHI2LIM(ndof, lim);
    return CONSCHK(job.units(), job.log(), {2, 2, 4, ameas, a0m, phi, lim}, cx, phix, work, ndof,
                   stage);
  }
  JobUnits job;
  DVec ameas{}, cx{};
  DDMat a0m{};
  GVec phi{}, phix{};
  ConsWork work;
};

TEST_F(Conschk, Stage1UsesRelativeResidualsAndRaisesNothing) {
  DDMat rel{};
  at(rel, 2, 1, 1) = 0.0004;
  at(rel, 2, 2, 2) = 0.0004;
  a0m = rel;
  cx[0] = 102;  // +2 %
  cx[1] = 196;  // -2 %
  EXPECT_EQ(run(1, cx, phix, 2).value(), 0);
  // chi-square (1 + 1) / 2; then a zero residual: below the lower limit,
  // which stage 1 prints but does not raise
  cx[0] = 100;
  cx[1] = 200;
  EXPECT_EQ(run(1, cx, phix, 2).value(), 0);
  EXPECT_EQ(job.log().count(12), 0);
  const std::vector<std::string> expected = {
      "",
      " CHI-SQUARE/N BEFORE SCALING:" + fld("1.000", 40),
      " N (DEGREE OF FREEDOM):" + fld("2", 46),
      " LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("0.023", 29),
      " UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("3.781", 29),
      "",
      " CHI-SQUARE/N BEFORE SCALING:" + fld("0.000", 40),
      " N (DEGREE OF FREEDOM):" + fld("2", 46),
      " LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("0.023", 29),
      " UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("3.781", 29),
  };
  EXPECT_EQ(job.report(), expected);
}

TEST_F(Conschk, Stage2WarnsBelowAndAboveTheLimits) {
  struct Case {
    double c1, c2;
    int level;
    const char* chi;
  } cases[] = {
      {102, 196, 0, "1.000"},    // inside 0.023 .. 3.781
      {100, 200, 12, "0.000"},   // too low
      {110, 160, 13, "62.500"},  // (25 + 100) / 2: too high
  };
  for (const auto& c : cases) {
    cx[0] = c.c1;
    cx[1] = c.c2;
    EXPECT_EQ(run(2, cx, phix, 2).value(), c.level) << c.chi;
  }
  EXPECT_EQ(job.log().count(12), 1);
  EXPECT_EQ(job.log().count(13), 1);
  const auto rep = job.report();
  ASSERT_EQ(rep.size(), 17u);
  EXPECT_EQ(rep[1],
            " CHI-SQUARE/N AFTER SCALING, BEFORE OPTIMAL NORMALIZATION:" + fld("1.000", 11));
  EXPECT_EQ(rep[10], " ??? 12 ??? WARNING. THE CHI-SQUARE IS TOO LOW!");
  EXPECT_EQ(rep[12],
            " CHI-SQUARE/N AFTER SCALING, BEFORE OPTIMAL NORMALIZATION:" + fld("62.500", 11));
  EXPECT_EQ(rep[16], " ??? 13 ??? WARNING. THE CHI-SQUARE IS TOO HIGH!");
}

TEST_F(Conschk, OneDegreeOfFreedomAndAValueOnTheLimit) {
  // ND = 1: limits 0 and 1.0E10; a zero chi-square equals the lower limit
  // and raises nothing.
  DVec one{};
  one[0] = 100;
  ChiLim lim{};
  CHI2LIM(1, lim);
  EXPECT_EQ(CONSCHK(job.units(), job.log(), {1, 2, 3, ameas, a0m, phi, lim}, one, phix, work, 1, 2)
                .value(),
            0);
  const auto rep = job.report();
  ASSERT_EQ(rep.size(), 5u);
  EXPECT_EQ(rep[4], " UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("10000000000.000", 29));
}

TEST_F(Conschk, Stages3And4TestActivitiesAndSpectrumTogether) {
  // Correlated flux covariance: FCOV = [[0.01, 0.01], [0.01, 0.04]]
  // (correlation 0.5), inverse [[0.04, -0.01], [-0.01, 0.01]] / 0.0003.
  job.write_fcov(1, {{0.01, 0.01}, {0.01, 0.04}});
  cx[0] = 102;  // activity part of the chi-square: 1 + 1 = 2
  cx[1] = 196;
  phix = phi;  // stage 3: the spectrum residuals are zero
  EXPECT_EQ(run(3, cx, phix, 4).value(), 0);
  // stage 4: relative spectrum residuals (0.1, 0.2) add
  // (0.04 x 0.01 - 2 x 0.01 x 0.02 + 0.01 x 0.04) / 0.0003 = 4/3,
  // so the chi-square per degree of freedom is (2 + 4/3) / 4
  phix[0] = 1.1;
  phix[1] = 2.4;
  EXPECT_EQ(run(4, cx, phix, 4).value(), 0);
  const auto rep = job.report();
  ASSERT_EQ(rep.size(), 10u);
  EXPECT_EQ(rep[1], " CHI-SQUARE/N AFTER NORMALIZATION, BEFORE ADJUSTMENT:" + fld("0.500", 16));
  EXPECT_EQ(rep[2], " N (DEGREE OF FREEDOM):" + fld("4", 46));
  EXPECT_EQ(rep[3], " LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:" + fld("0.115", 29));
  EXPECT_EQ(rep[6], " CHI-SQUARE/N AFTER ADJUSTMENT:" + fld("0.833", 38));
}

TEST_F(Conschk, SingularCovarianceGivesTheFailureReport) {
  at(a0m, 2, 1, 2) = 8.0;  // correlation 1 with variances 4 and 16
  at(a0m, 2, 2, 1) = 8.0;
  cx[0] = 102;
  cx[1] = 196;
  EXPECT_EQ(run(2, cx, phix, 2).value(), 21);
  // the joint matrix of stage 3 with a flux block of correlation 1
  at(a0m, 2, 1, 2) = 0.0;
  at(a0m, 2, 2, 1) = 0.0;
  job.write_fcov(1, {{0.01, 0.01}, {0.01, 0.01}});
  phix = phi;
  EXPECT_EQ(run(3, cx, phix, 4).value(), 21);
  EXPECT_EQ(job.log().count(21), 2);
  const std::vector<std::string> expected = {
      " ??? 21 ??? CONSISTENCY CHECK FAILED.",
      "            THE COVARIANCE MATRIX OF THE MEASURED ACTIVITIES:",
      "   4.000E+00",
      "   8.000E+00   1.600E+01",
      " ??? 21 ??? CONSISTENCY CHECK FAILED.",
      "            THE COVARIANCE MATRIX OF THE MEASURED ACTIVITIES AND THE SPECTRUM:",
      "   4.000E+00",
      "   0.000E+00   1.600E+01",
      "   0.000E+00   0.000E+00   1.000E-02",
      "   0.000E+00   0.000E+00   1.000E-02   1.000E-02",
  };
  EXPECT_EQ(job.report(), expected);
}

}  // namespace
}  // namespace fluxad
