// The SAND II energy grid: the fine structure on which the library
// preparation program works and on which PLOTIN plots the weighting
// spectrum.
#pragma once

#include <array>

namespace common {

// The 640 groups of the SAND II structure and their 641 boundaries.
inline constexpr int kSandGroups = 640;
inline constexpr int kSandIIPoints = kSandGroups + 1;

// EB(1..641) in eV: 45 fixed mantissas per decade for ten decades from
// 1.0E-4 eV, then 1.0E6 eV, then steps of 0.1 MeV up to 2.0E7 eV, each value
// formed in 32-bit arithmetic.
void SANDGRID(std::array<float, kSandIIPoints>& EB);

}  // namespace common
