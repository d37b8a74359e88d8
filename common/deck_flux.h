// The flux block of the input deck, shared by both deck readers: its unit
// keyword and the conversion of the values read into group fluxes.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace common {

enum class FluxUnit { DFIDE, DFIDU, FIGRP };

// DFIDE, DFIDU or FIGRP in the first 5 columns of a keyword record.
std::optional<FluxUnit> flux_unit(std::string_view key5);

struct FluxConversion {
  std::vector<int> nonpositive;  // groups K (from 1) whose value was zero or less
  std::vector<int> skipped;      // DFIDU groups with a boundary of zero or less:
                                 // the logarithm has no value, phi stays as read
};

// Converts the ng values of phi into group fluxes over the boundaries e
// (ng + 1, MeV): DFIDE times E(K+1) - E(K), DFIDU times LN(E(K+1) / E(K)),
// FIGRP unchanged. Only positive values are converted.
template <class T>
FluxConversion convert_flux(FluxUnit unit, int ng, std::span<const T> e, std::span<T> phi);

}  // namespace common
