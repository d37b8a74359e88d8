// The correlation listing of a request's covariance matrix and its checks.
#include <gtest/gtest.h>

#include "kelocov_support.h"

namespace {

using kelocov_test::count_lines;
using kelocov_test::Job;

// A job with ng groups of 1 MeV from 1 MeV on and cross section 2 barn.
void setup(Job& job, int ng) {
  std::vector<float> e;
  // Group k runs from k to k+1 MeV, so ng groups need ng + 1 boundaries.
  for (int k = 0; k <= ng; ++k) e.push_back(1.0e6f * static_cast<float>(k + 1));
  job.groups(e);
  job.ug->SIGU.fill(2.0f);
}

// Runs CORRLIST for the job's NG groups and returns only the lines that this call added, by
// skipping those listed before it. The code in ierr is merged by maximum, so an earlier higher
// code survives and the caller must set ierr before the first call.
std::vector<std::string> corrlist(Job& job, int ithr, std::int32_t& ierr) {
  const std::size_t before = job.listing().size();
  ierr = std::max(ierr, job.cov->CORRLIST(ithr, job.ug->NG).value());
  const auto all = job.listing();
  return {all.begin() + static_cast<long>(before), all.end()};
}

// The expected order is ng - ithr + 1, padded with blanks to nine characters: 12 groups from
// threshold group 3 on give 10, hence "(10*10)  ".
struct DimCase {
  int ng, ithr;
  std::string dim;
};

TEST(KelocovCorrlist, MatrixSizeInTheHeading) {
  for (const DimCase& c :
       {DimCase{9, 1, "(9*9)    "}, DimCase{12, 3, "(10*10)  "}, DimCase{100, 1, "(100*100)"}}) {
    Job job("dim");
    setup(job, c.ng);
    // Each group needs a variance above zero here, as a zero one would raise code 33 and ierr
    // would not stay 0.
    for (int k = 1; k <= c.ng; ++k) job.ug->GCOV(k, k) = 0.01f;
    std::int32_t ierr = 0;
    const auto out = corrlist(job, c.ithr, ierr);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[1],
              " XSECTION CORRELATION MATRIX " + c.dim + std::string(10, ' ') + "LOWER TRIANGLE")
        << c.ng;
    EXPECT_EQ(ierr, 0);
    // Row I holds I - ITHR + 1 coefficients, twenty to a line.
    std::size_t lines = 0;
    // Integer division rounding up: with ithr = 1, row 20 gives 39 / 20 = 1 line and row 21 gives
    // 40 / 20 = 2.
    for (int i = c.ithr; i <= c.ng; ++i) lines += static_cast<std::size_t>((i - c.ithr + 20) / 20);
    EXPECT_EQ(out.size(), 7u + lines);
  }
}

// Two groups of 10 % standard deviation with the covariance given.
std::vector<std::string> two_groups(Job& job, float cov, std::int32_t& ierr) {
  setup(job, 2);
  job.ug->GCOV(1, 1) = 0.01f;
  job.ug->GCOV(2, 2) = 0.01f;
  // Both triangles are set to keep the matrix symmetric. Each standard deviation is 0.1, so the
  // listed coefficient is 100 * cov / (0.1 * 0.1).
  job.ug->GCOV(2, 1) = cov;
  job.ug->GCOV(1, 2) = cov;
  return corrlist(job, 1, ierr);
}

TEST(KelocovCorrlist, RowsOfTheLowerTriangle) {
  Job job("rows");
  std::int32_t ierr = 0;
  // -0.005 / 0.01 is -0.5, listed as -50.
  const auto out = two_groups(job, -0.005f, ierr);
  const std::vector<std::string> want = {
      "",
      " XSECTION CORRELATION MATRIX (2*2)              LOWER TRIANGLE",
      "",
      " GROUP  E-LOW   XSECTION   S.DEV.   100*CORR. COEFF.",
      "  NO.   (eV)     (barn)     (%)",
      "",
      "",
      "   1 1.000E+06 2.000E+00   10.00    100",
      "   2 2.000E+06 2.000E+00   10.00    -50 100"};
  EXPECT_EQ(out, want);
  EXPECT_EQ(ierr, 0);
}

// The limit itself belongs to the valid range: 0.01 / (0.1 * 0.1) is 100 %.
TEST(KelocovCorrlist, CoefficientOfExactlyHundredIsAccepted) {
  Job job("c100");
  std::int32_t ierr = 0;
  (void)two_groups(job, 0.01f, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(job.log.count(34), 0);
}

TEST(KelocovCorrlist, CoefficientsOutOfRangeRaise34Once) {
  Job job("c101");
  setup(job, 3);
  for (int k = 1; k <= 3; ++k) job.ug->GCOV(k, k) = 0.01f;
  // Two bad coefficients, one beyond each limit and in different rows, must still give a single
  // message.
  job.ug->GCOV(2, 1) = 0.0101f;   // 101
  job.ug->GCOV(3, 1) = -0.0102f;  // -102
  std::int32_t ierr = 0;
  const auto out = corrlist(job, 1, ierr);
  EXPECT_EQ(ierr, 34);
  EXPECT_EQ(job.log.count(34), 1);
  EXPECT_EQ(job.log.count(33), 0);
  // The value out of range is printed as it is, not cut to 100. Index 8 is row 2, after seven
  // heading lines and row 1.
  EXPECT_EQ(out[8], "   2 2.000E+06 2.000E+00   10.00    101 100");
  const std::vector<std::string> tail = {
      "",
      "",
      " ERROR IN THE MASTER CROSS SECTION LIBRARY.",
      "",
      "",
      " ??? 34 ??? BAD COVARIANCE INFORMATION IN FILE MF=33",
      "",
      " THE CORRELATION COEFFICIENTS OUT OF RANGE -100...+100 HAVE NO MEANING."};
  EXPECT_EQ(std::vector<std::string>(out.end() - 8, out.end()), tail);
}

// A group that the covariance data leave out: 0.00 %, zero coefficients,
// and code 33 once.
TEST(KelocovCorrlist, ZeroStandardDeviationRaises33Once) {
  Job job("sd0");
  setup(job, 3);
  // A variance of 0.04 is 20 % for group 1. Groups 2 and 3 keep no variance, yet code 33 is
  // counted once for both.
  job.ug->GCOV(1, 1) = 0.04f;
  std::int32_t ierr = 0;
  const auto out = corrlist(job, 1, ierr);
  EXPECT_EQ(ierr, 33);
  EXPECT_EQ(job.log.count(33), 1);
  // Even the diagonal coefficient is 0 here, not 100, since there is no deviation to divide by.
  EXPECT_EQ(out[8], "   2 2.000E+06 2.000E+00    0.00      0   0");
  EXPECT_EQ(count_lines(out,
                        " ??? 33 ??? THE COVARIANCE INFORMATION IN FILE MF=33 DOES NOT COVER "
                        "THE WHOLE ENERGY RANGE OF THE FILE MF=3"),
            1);
  EXPECT_EQ(count_lines(out, " THE 00.00 % STANDARD DEVIATION HAS NO MEANING."), 1);
}

// Twenty coefficients on the first line, twenty on each further line under
// them, and no empty line after a full one.
TEST(KelocovCorrlist, LongRowsGoOnUnderTheFirstCoefficient) {
  Job job("long");
  setup(job, 40);
  // Equal variances and covariances make every coefficient 100.
  for (int i = 1; i <= 40; ++i)
    for (int j = 1; j <= 40; ++j) job.ug->GCOV(i, j) = 0.01f;
  std::int32_t ierr = 0;
  const auto out = corrlist(job, 1, ierr);
  // Rows 1 .. 20 take one line, rows 21 .. 40 two.
  ASSERT_EQ(out.size(), 7u + 20 + 2 * 20);
  std::string hundreds;
  for (int k = 0; k < 19; ++k) hundreds += " 100";
  EXPECT_EQ(out[7 + 19], "  20 2.000E+07 2.000E+00   10.00    100" + hundreds);
  EXPECT_EQ(out[7 + 20], "  21 2.100E+07 2.000E+00   10.00    100" + hundreds);
  // The 21st coefficient stands alone, its 36 blanks putting it in the columns of the first one
  // above.
  EXPECT_EQ(out[7 + 21], std::string(36, ' ') + "100");
  // Row 40 fills its second line exactly, so an extra empty line would show up as the last one.
  EXPECT_EQ(out.back(), std::string(36, ' ') + "100" + hundreds);
}

}  // namespace
