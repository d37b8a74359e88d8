// The inversion sequence: row scaling, Gauss-Jordan with full pivoting, and
// the column scaling back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "adjust/steps.h"

namespace fluxad {
namespace {

using Mat = std::vector<double>;  // column by column

double& el(Mat& a, int n, int i, int j) {
  return a[static_cast<std::size_t>((j - 1) * n + (i - 1))];
}

// The three routines in the order both callers use them.
ErrorLevel invert(Mat& a, int n) {
  std::vector<double> rowmax(static_cast<std::size_t>(n));
  std::vector<std::int32_t> ipc(static_cast<std::size_t>(n)), ipr(static_cast<std::size_t>(n));
  ErrorLevel ier = ROWSCALE(a, rowmax, n);
  if (ier.at_least(20)) return ier;
  ier |= MATINV(a, n, ipc, ipr);
  if (ier.at_least(20)) return ier;
  COLSCALE(a, rowmax, n);
  return ier;
}

// Row-major literals are easier to read; matrices are stored by column.
Mat by_rows(int n, std::initializer_list<double> rows) {
  Mat a(static_cast<std::size_t>(n * n));
  auto it = rows.begin();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) el(a, n, i, j) = *it++;
  }
  return a;
}

struct KnownInverse {
  const char* what;
  int n;
  Mat a;
  Mat inverse;
};

TEST(Inversion, KnownInverses) {
  const KnownInverse cases[] = {
      {"order 1", 1, by_rows(1, {4.0}), by_rows(1, {0.25})},
      {"zero diagonal, own inverse", 2, by_rows(2, {0, 1, 1, 0}), by_rows(2, {0, 1, 1, 0})},
      {"2x2 covariance", 2, by_rows(2, {2, 1, 1, 2}),
       by_rows(2, {2.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3})},
      {"not symmetric", 2, by_rows(2, {1, 2, 3, 4}), by_rows(2, {-2, 1, 1.5, -0.5})},
      {"tiny diagonal (needs the row scaling)", 2, by_rows(2, {1.0E-30, 0, 0, 4.0E-30}),
       by_rows(2, {1.0E30, 0, 0, 2.5E29})},
      {"anti-diagonal pivots, unscrambled", 3, by_rows(3, {0, 0, 3, 0, 2, 0, 1, 0, 0}),
       by_rows(3, {0, 0, 1, 0, 0.5, 0, 1.0 / 3, 0, 0})},
      {"3x3 tridiagonal", 3, by_rows(3, {2, -1, 0, -1, 2, -1, 0, -1, 2}),
       by_rows(3, {0.75, 0.5, 0.25, 0.5, 1.0, 0.5, 0.25, 0.5, 0.75})},
  };
  for (const auto& c : cases) {
    Mat a = c.a;
    EXPECT_EQ(invert(a, c.n).value(), 0) << c.what;
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_NEAR(a[k], c.inverse[k], 1e-14 * std::fabs(c.inverse[k]) + 1e-14 * (c.inverse[k] == 0))
          << c.what << " element " << k;
    }
  }
}

TEST(Inversion, SingularAndNonCovarianceMatricesFail) {
  struct Case {
    const char* what;
    int n;
    Mat a;
  } cases[] = {
      {"all ones", 2, by_rows(2, {1, 1, 1, 1})},
      {"rank 2 of 3", 3, by_rows(3, {0, 1, 1, 1, 0, 1, 1, 1, 2})},
      {"zero matrix (row maximum 0)", 1, by_rows(1, {0.0})},
      {"negative row maximum", 2, by_rows(2, {-1, -2, -2, -1})},
      {"pivot just below 1.0E-15 after scaling", 2, by_rows(2, {1, 1, 1, 1 + 0.5E-15})},
  };
  for (auto& c : cases) EXPECT_EQ(invert(c.a, c.n).value(), 21) << c.what;
}

TEST(Inversion, RowScalingIsWhatLetsTinyCovariancesInvert) {
  Mat a = by_rows(2, {1.0E-30, 0, 0, 4.0E-30});
  std::vector<std::int32_t> ipc(2), ipr(2);
  EXPECT_EQ(MATINV(a, 2, ipc, ipr).value(), 21);

  Mat b = by_rows(2, {3, 1, 2, 5});
  std::vector<double> rowmax(2);
  EXPECT_EQ(ROWSCALE(b, rowmax, 2).value(), 0);
  EXPECT_EQ(rowmax[0], 3.0);  // the signed largest element of each row
  EXPECT_EQ(rowmax[1], 5.0);
  EXPECT_EQ(el(b, 2, 1, 2), 1.0 / 3);
  EXPECT_EQ(el(b, 2, 2, 1), 2.0 / 5);
}

// The pivots taken before a failure show the search order: the largest
// remaining element, the first row and then the first column among equals.
TEST(Inversion, PivotOrderSeenInThePartlyTransformedMatrix) {
  {
    // Largest element first: (2, 2) holding 4, not (1, 1).
    Mat a = by_rows(3, {1, 2, 0, 2, 4, 0, 0, 0, 0});
    std::vector<std::int32_t> ipc(3), ipr(3);
    EXPECT_EQ(MATINV(a, 3, ipc, ipr).value(), 21);
    EXPECT_EQ(ipr, (std::vector<std::int32_t>{0, 2, 0}));
    EXPECT_EQ(ipc, (std::vector<std::int32_t>{0, 2, 0}));
  }
  {
    // (3, 3) = 2 first; then a tie of 0.5 magnitudes among rows 1, 2 and
    // columns 1, 2 goes to (1, 1); the last element left is 0.
    Mat a = by_rows(3, {0, 1, 1, 1, 0, 1, 1, 1, 2});
    std::vector<std::int32_t> ipc(3), ipr(3);
    EXPECT_EQ(MATINV(a, 3, ipc, ipr).value(), 21);
    EXPECT_EQ(ipr, (std::vector<std::int32_t>{1, 0, 3}));
    EXPECT_EQ(ipc, (std::vector<std::int32_t>{1, 0, 3}));
    EXPECT_EQ(a, by_rows(3, {-2, 1, 1, -1, 0, 1, 1, -1, 0}));
  }
  {
    // All ones: (1, 1) first, leaving 0 in (2, 2).
    Mat a = by_rows(2, {1, 1, 1, 1});
    std::vector<std::int32_t> ipc(2), ipr(2);
    EXPECT_EQ(MATINV(a, 2, ipc, ipr).value(), 21);
    EXPECT_EQ(ipr, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(a, by_rows(2, {1, -1, 1, 0}));
  }
  {
    // After a successful inversion every row and column is back in place.
    Mat a = by_rows(3, {0, 0, 3, 0, 2, 0, 1, 0, 0});
    std::vector<std::int32_t> ipc(3), ipr(3);
    EXPECT_EQ(MATINV(a, 3, ipc, ipr).value(), 0);
    EXPECT_EQ(ipr, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(ipc, (std::vector<std::int32_t>{1, 2, 3}));
  }
}

// Random covariance matrices up to the program's largest order, on very
// different scales: the product with the computed inverse is the unit matrix.
TEST(Inversion, RandomCovarianceTimesInverseIsUnit) {
  std::mt19937_64 rng(1995);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {2, 3, 7, 25, MAXDG}) {
    for (double scale : {1.0E-30, 1.0, 1.0E20}) {
      Mat b(static_cast<std::size_t>(n * n));
      for (double& x : b) x = u(rng);
      Mat a(static_cast<std::size_t>(n * n), 0.0);
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          double s = i == j ? n : 0.0;
          for (int k = 1; k <= n; ++k) s += el(b, n, i, k) * el(b, n, j, k);
          el(a, n, i, j) = s * scale;
        }
      }
      Mat inv = a;
      ASSERT_EQ(invert(inv, n).value(), 0) << n;
      double worst = 0.0;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          double s = 0.0;
          for (int k = 1; k <= n; ++k) s += el(a, n, i, k) * el(inv, n, k, j);
          worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
        }
      }
      EXPECT_LT(worst, 1e-12) << "order " << n << " scale " << scale;
    }
  }
}

}  // namespace
}  // namespace fluxad
