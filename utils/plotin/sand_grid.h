// The SAND II boundaries of the weighting spectrum.
#pragma once

#include <array>

#include "utils/plotin/plotin_dims.h"

namespace plotin {

// EB(1..641) in eV: 45 fixed mantissas per decade for ten decades from
// 1.0E-4 eV, then 1.0E6 eV, then steps of 0.1 MeV up to 2.0E7 eV, each value
// formed in 32-bit arithmetic (the library preparation program builds the
// same grid).
void SANDGRID(std::array<float, kSandPoints>& EB);

}  // namespace plotin
