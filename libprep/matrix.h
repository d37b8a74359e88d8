// The column-major matrices of KELO's work areas (GCOV, CWORK), addressed as
// the algorithms write them: element (I, J) counted from 1, I running fastest.
#pragma once

#include <array>
#include <cstddef>

namespace kelo {

// A DIM x DIM matrix of 32-bit reals. Element (i, j) stands at
// (i - 1) + DIM x (j - 1) whatever part of the matrix is in use.
template <int DIM>
struct Matrix1 {
  std::array<float, static_cast<std::size_t>(DIM) * DIM> a{};

  float& operator()(int i, int j) { return a[index(i, j)]; }
  float operator()(int i, int j) const { return a[index(i, j)]; }
  void fill(float v) { a.fill(v); }

 private:
  static constexpr std::size_t index(int i, int j) {
    return static_cast<std::size_t>((i - 1) + DIM * (j - 1));
  }
};

}  // namespace kelo
