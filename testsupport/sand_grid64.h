// The SAND II boundaries in eV from their decimal definition, in 64 bits:
// 45 mantissas per decade for ten decades from 1.0E-4 eV, then 1.0E6 eV,
// then steps of 0.1 MeV up to 20 MeV (641 values). The reference the tests'
// own collapses use, and the grid of the example master library.
#pragma once

#include <cmath>
#include <vector>

namespace testsupport {

inline std::vector<double> sand_boundaries64() {
  const double man[45] = {1.0, 1.05, 1.1, 1.15, 1.2, 1.275, 1.35, 1.425, 1.5, 1.6,  1.7, 1.8,
                          1.9, 2.0,  2.1, 2.2,  2.3, 2.4,   2.55, 2.7,   2.8, 3.0,  3.2, 3.4,
                          3.6, 3.8,  4.0, 4.25, 4.5, 4.75,  5.0,  5.25,  5.5, 5.75, 6.0, 6.3,
                          6.6, 6.9,  7.2, 7.6,  8.0, 8.4,   8.8,  9.2,   9.6};
  std::vector<double> eb;
  for (int d = 0; d < 10; ++d)
    for (double m : man) eb.push_back(m * std::pow(10.0, d - 4));
  eb.push_back(1.0e6);
  for (int k = 452; k <= 641; ++k) eb.push_back((k - 441) * 1.0e5);
  return eb;
}

}  // namespace testsupport
