#include "common/sand_grid.h"

#include <cstddef>

namespace common {

namespace {

// The mantissas of one decade.
constexpr std::array<float, 45> MANTAB = {
    1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.275f, 1.35f, 1.425f, 1.5f, 1.6f,  1.7f, 1.8f,
    1.9f, 2.0f,  2.1f, 2.2f,  2.3f, 2.4f,   2.55f, 2.7f,   2.8f, 3.0f,  3.2f, 3.4f,
    3.6f, 3.8f,  4.0f, 4.25f, 4.5f, 4.75f,  5.0f,  5.25f,  5.5f, 5.75f, 6.0f, 6.3f,
    6.6f, 6.9f,  7.2f, 7.6f,  8.0f, 8.4f,   8.8f,  9.2f,   9.6f};

// 10.0 to an integer power in 32-bit as an integer power is evaluated:
// repeated products, and one division for a negative power.
float power_of_ten(int n) {
  float p = 1.0f;
  const int m = n < 0 ? -n : n;
  for (int i = 0; i < m; ++i) p *= 10.0f;
  return n < 0 ? 1.0f / p : p;
}

}  // namespace

void SANDGRID(std::array<float, kSandIIPoints>& EB) {
  std::size_t k = 0;
  for (int d = 1; d <= 10; ++d) {
    const float p = power_of_ten(d - 5);
    for (const float m : MANTAB) EB[k++] = m * p;
  }
  EB[450] = 1.0e6f;  // EB(451)
  for (int kk = 452; kk <= kSandIIPoints; ++kk) {
    EB[static_cast<std::size_t>(kk - 1)] = static_cast<float>(kk - 441) * 1.0e5f;
  }
}

}  // namespace common
