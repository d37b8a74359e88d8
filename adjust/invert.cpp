// Inversion of the covariance matrices: row scaling, Gauss-Jordan exchange
// steps with full pivoting, and the column scaling that undoes the row
// factors. The row scaling makes the fixed pivot threshold independent of
// the units of the matrix (absolute activity covariances can be 1.0E-30).
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "adjust/steps.h"

namespace fluxad {

namespace {

constexpr double kPivotMin = 1.0E-15;

// Element (i, j), from 1, of a matrix of order n held column by column.
inline double& at(std::span<double> a, int n, int i, int j) {
  return a[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
           static_cast<std::size_t>(i - 1)];
}

}  // namespace

ErrorLevel ROWSCALE(std::span<double> a, std::span<double> rowmax, int n) {
  bool bad = false;
  for (int i = 1; i <= n; ++i) {
    double big = at(a, n, i, 1);
    for (int j = 2; j <= n; ++j) {
      if (at(a, n, i, j) >= big) big = at(a, n, i, j);
    }
    rowmax[static_cast<std::size_t>(i - 1)] = big;
    // Dividing by a factor that is not positive would flip or blow up the
    // row; such a matrix is no covariance matrix, and it is treated as one
    // that cannot be inverted.
    if (!(big > 0.0)) bad = true;
  }
  if (bad) return ErrorLevel(21);
  for (int i = 1; i <= n; ++i) {
    const double f = rowmax[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= n; ++j) at(a, n, i, j) = at(a, n, i, j) / f;
  }
  return ErrorLevel();
}

void COLSCALE(std::span<double> a, std::span<const double> rowmax, int n) {
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      at(a, n, i, j) = at(a, n, i, j) / rowmax[static_cast<std::size_t>(j - 1)];
    }
  }
}

ErrorLevel MATINV(std::span<double> a, int n, std::span<std::int32_t> ipc,
                  std::span<std::int32_t> ipr) {
  auto pc = [&](int k) -> std::int32_t& { return ipc[static_cast<std::size_t>(k - 1)]; };
  auto pr = [&](int k) -> std::int32_t& { return ipr[static_cast<std::size_t>(k - 1)]; };
  for (int i = 1; i <= n; ++i) {
    pc(i) = 0;
    pr(i) = 0;
  }

  // The loops run down the columns (the storage order); every element still
  // gets exactly the operations, in the same order, of the row-wise scheme.
  std::array<double, MAXDG> rmax{};
  std::array<int, MAXDG> j0{};
  double* const m = a.data();
  const auto col = [&](int j) { return m + static_cast<std::ptrdiff_t>(j - 1) * n - 1; };
  for (int step = 1; step <= n; ++step) {
    // Largest remaining element; strict comparisons keep the first row in
    // order, and in it the first column, among equal magnitudes.
    for (int i = 1; i <= n; ++i) {
      rmax[static_cast<std::size_t>(i - 1)] = 0.0;
      j0[static_cast<std::size_t>(i - 1)] = 1;
    }
    for (int j = 1; j <= n; ++j) {
      if (pc(j) != 0) continue;
      const double* cj = col(j);
      for (int i = 1; i <= n; ++i) {
        const double v = std::fabs(cj[i]);
        if (v > rmax[static_cast<std::size_t>(i - 1)]) {
          rmax[static_cast<std::size_t>(i - 1)] = v;
          j0[static_cast<std::size_t>(i - 1)] = j;
        }
      }
    }
    double big = 0.0;
    int p = 0;
    int q = 0;
    for (int i = 1; i <= n; ++i) {
      if (pr(i) != 0) continue;
      if (rmax[static_cast<std::size_t>(i - 1)] > big) {
        big = rmax[static_cast<std::size_t>(i - 1)];
        p = i;
        q = j0[static_cast<std::size_t>(i - 1)];
      }
    }
    if (big < kPivotMin) return ErrorLevel(21);

    // Exchange step on the pivot (p, q).
    double* const cq = col(q);
    for (int k = 1; k <= n; ++k) {
      if (k != q) col(k)[p] = -col(k)[p] / cq[p];
    }
    cq[p] = 1.0 / cq[p];
    for (int k = 1; k <= n; ++k) {
      if (k == q) continue;
      double* const ck = col(k);
      const double apk = ck[p];
      for (int i = 1; i <= n; ++i) {
        if (i != p) ck[i] = apk * cq[i] + ck[i];
      }
    }
    for (int i = 1; i <= n; ++i) {
      if (i != p) cq[i] = cq[p] * cq[i];
    }
    pr(p) = q;
    pc(q) = p;
  }

  // Row p now holds the inverse's row q and column q its column p: put them
  // in place by exchanges.
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= n; ++i) {
      if (pr(i) == k) {
        pr(i) = pr(k);
        pr(k) = k;
        for (int j = 1; j <= n; ++j) std::swap(at(a, n, i, j), at(a, n, k, j));
      }
      if (pc(i) == k) {
        pc(i) = pc(k);
        pc(k) = k;
        for (int j = 1; j <= n; ++j) std::swap(at(a, n, j, i), at(a, n, j, k));
      }
    }
  }
  return ErrorLevel();
}

}  // namespace fluxad
