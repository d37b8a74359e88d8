/*
 * Recognises the unit keyword of a flux block and turns the values read into group fluxes in
 * place. Groups that cannot be converted are reported by number in the result instead of stopping
 * the loop.
 */
#include "common/deck_flux.h"

#include <cmath>
#include <string>

#include "common/text.h"

namespace common {

std::optional<FluxUnit> flux_unit(std::string_view key5) {
  const std::string k = pad(key5, 5);
  if (k == "DFIDE") return FluxUnit::DFIDE;
  if (k == "DFIDU") return FluxUnit::DFIDU;
  if (k == "FIGRP") return FluxUnit::FIGRP;
  return std::nullopt;
}

template <class T>
FluxConversion convert_flux(FluxUnit unit, int ng, std::span<const T> e, std::span<T> phi) {
  FluxConversion out;
  for (int k = 1; k <= ng; ++k) {
    T& v = phi[static_cast<std::size_t>(k - 1)];
    // Written as a negation so that a NaN is listed here too instead of being multiplied.
    if (!(v > T(0))) {
      out.nonpositive.push_back(k);
      continue;
    }
    const T lo = e[static_cast<std::size_t>(k - 1)];
    const T hi = e[static_cast<std::size_t>(k)];
    switch (unit) {
      case FluxUnit::DFIDE:
        v = v * (hi - lo);
        break;
      case FluxUnit::DFIDU:
        // The first group may start at 0, where the quotient would be infinite. With bounds 1 and
        // 2 a value of 3 becomes 3 * ln 2, about 2.08.
        if (lo > T(0) && hi > T(0)) {
          v = v * std::log(hi / lo);
        } else {
          out.skipped.push_back(k);
        }
        break;
      case FluxUnit::FIGRP:
        break;
    }
  }
  return out;
}

template FluxConversion convert_flux<float>(FluxUnit, int, std::span<const float>,
                                            std::span<float>);
template FluxConversion convert_flux<double>(FluxUnit, int, std::span<const double>,
                                             std::span<double>);

}  // namespace common
