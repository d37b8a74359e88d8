/*
 * Unpacks matrix values given as an upper triangle, a lower triangle or a full square, and scales
 * them to correlations. The fill routines place the values by column, then either normalising
 * routine mirrors a triangle into a full matrix before dividing. One divides by the first diagonal
 * element, the other by products of standard deviations, and both return the elements outside the
 * tolerance. Matrices are n by n, stored column by column, with indices from 1.
 */
#include "common/deck_matrix.h"

#include <cmath>
#include <string>

#include "common/text.h"

namespace common {

namespace {

// Row r of column i: for n = 3, row 2 of column 3 is element 2 * 3 + 1 = 7.
template <class T>
T& at(std::span<T> c, int n, int r, int i) {
  return c[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) +
           static_cast<std::size_t>(r - 1)];
}

template <class T>
bool fails(T v, bool diagonal) {
  const T one(1);
  return (diagonal && std::fabs(v - one) > T(1.0E-5)) || v < T(-1.00001) || v > T(1.00001);
}

}  // namespace

std::optional<MatLayout> mat_layout(std::string_view key5) {
  const std::string k = pad(key5, 5);
  if (k == "UPPER") return MatLayout::Upper;
  if (k == "LOWER") return MatLayout::Lower;
  if (k == "QUADR") return MatLayout::Quadr;
  return std::nullopt;
}

// For n = 3 a triangle holds 6 values and the square 9. The deviations that fill_mix_from_layout
// takes as well are not counted.
int layout_values(MatLayout lay, int n) {
  if (n <= 0) return 0;
  return lay == MatLayout::Quadr ? n * n : n * (n + 1) / 2;
}

RowRange layout_rows(MatLayout lay, int n, int i) {
  switch (lay) {
    case MatLayout::Upper:
      return {1, i};
    case MatLayout::Lower:
      return {i, n};
    case MatLayout::Quadr:
      break;
  }
  return {1, n};
}

template <class T>
void fill_from_layout(MatLayout lay, int n, std::span<const T> values, std::span<T> c) {
  std::size_t k = 0;
  for (int i = 1; i <= n; ++i) {
    const RowRange rows = layout_rows(lay, n, i);
    // When the values run out early, the remaining elements keep what c held before.
    for (int r = rows.first; r <= rows.last && k < values.size(); ++r) at(c, n, r, i) = values[k++];
  }
}

template <class T>
void fill_mix_from_layout(MatLayout lay, int n, std::span<const T> values, std::span<T> s,
                          std::span<T> c) {
  std::size_t k = 0;
  for (int i = 1; i <= n && k < values.size(); ++i) {
    // Each column is preceded by its deviation: for n = 2 and Upper the order is s1, c11, s2, c12,
    // c22.
    s[static_cast<std::size_t>(i - 1)] = values[k++];
    const RowRange rows = layout_rows(lay, n, i);
    for (int r = rows.first; r <= rows.last && k < values.size(); ++r) at(c, n, r, i) = values[k++];
  }
}

template <class T>
void complete_matrix(MatLayout lay, int n, std::span<T> c) {
  for (int i = 1; i <= n; ++i) {
    if (lay == MatLayout::Upper) {
      for (int r = i + 1; r <= n; ++r) at(c, n, r, i) = at(c, n, i, r);
    } else if (lay == MatLayout::Lower) {
      for (int r = 1; r < i; ++r) at(c, n, r, i) = at(c, n, i, r);
    }
  }
}

template <class T>
std::vector<MatFailure<T>> normalise_correlation(MatLayout lay, int n, std::span<T> c) {
  std::vector<MatFailure<T>> failed;
  complete_matrix(lay, n, c);
  if (n <= 0) return failed;
  // Taken by value, because the first step of the loop turns this element into 1.
  const T c11 = at(c, n, 1, 1);
  if (c11 == T(0)) {
    failed.push_back({1, 1, T(0)});
    return failed;
  }
  for (int i = 1; i <= n; ++i) {
    for (int r = 1; r <= i; ++r) {
      T& e = at(c, n, r, i);
      e = e / c11;
      if (fails(e, r == i)) {
        failed.push_back({i, r, e});
      } else {
        // Only a passing element is mirrored; after a failure the two triangles can differ.
        at(c, n, i, r) = e;
      }
    }
  }
  return failed;
}

template <class T>
void rel_deviations(int n, std::span<const T> c, std::span<T> s) {
  for (int i = 1; i <= n; ++i) {
    const T d = c[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) +
                  static_cast<std::size_t>(i - 1)];
    // A variance of 0.04 gives 0.2. Zero or negative values are passed on unchanged, and
    // normalise_rel then skips their rows and columns.
    s[static_cast<std::size_t>(i - 1)] = d > T(0) ? std::sqrt(d) : d;
  }
}

// The deviations must be taken from the diagonal beforehand, since it is divided here. A
// covariance of 0.02 with deviations 0.1 and 0.4 becomes 0.5.
template <class T>
std::vector<MatFailure<T>> normalise_rel(MatLayout lay, int n, std::span<T> c,
                                         std::span<const T> s) {
  std::vector<MatFailure<T>> failed;
  complete_matrix(lay, n, c);
  for (int i = 1; i <= n; ++i) {
    const T si = s[static_cast<std::size_t>(i - 1)];
    for (int r = 1; r <= i; ++r) {
      const T sr = s[static_cast<std::size_t>(r - 1)];
      // Skipped pairs stay undivided and are not reported as failures.
      if (!(sr > T(0)) || !(si > T(0))) continue;
      T& e = at(c, n, r, i);
      e = e / (sr * si);
      if (fails(e, r == i)) {
        failed.push_back({i, r, e});
      } else {
        at(c, n, i, r) = e;
      }
    }
  }
  return failed;
}

#define COMMON_MATRIX_ROUTINES(T)                                                             \
  template void fill_from_layout<T>(MatLayout, int, std::span<const T>, std::span<T>);        \
  template void fill_mix_from_layout<T>(MatLayout, int, std::span<const T>, std::span<T>,     \
                                        std::span<T>);                                        \
  template void complete_matrix<T>(MatLayout, int, std::span<T>);                             \
  template std::vector<MatFailure<T>> normalise_correlation<T>(MatLayout, int, std::span<T>); \
  template void rel_deviations<T>(int, std::span<const T>, std::span<T>);                     \
  template std::vector<MatFailure<T>> normalise_rel<T>(MatLayout, int, std::span<T>,          \
                                                       std::span<const T>);

COMMON_MATRIX_ROUTINES(float)
COMMON_MATRIX_ROUTINES(double)

#undef COMMON_MATRIX_ROUTINES

}  // namespace common
