// The SAND II boundaries, the weighting spectrum in group form, the group
// fluxes and the search of an energy in the boundaries.
#include "common/sand_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "libprep/group_collapse.h"

namespace kelo {

// The construction is shared with PLOTIN, which plots on the same boundaries.
void SANDGRID(SANDDATA& sd) { common::SANDGRID(sd.EB); }

void WSPGROUP(SANDDATA& sd) {
  for (std::size_t j = 0; j < static_cast<std::size_t>(kSandGroups); ++j) {
    const float width = sd.EB[j + 1] - sd.EB[j];
    const float scaled = width * sd.WSP[j];
    // A value per MeV near the top of the 32-bit range times a width of up
    // to 1.0E5 eV leaves that range before the factor 1.0E-6 brings it back:
    // such a product is formed in 64 bits. The group flux itself, at most a
    // tenth of the value per MeV, always fits.
    sd.WSP[j] = std::isfinite(scaled) ? scaled * 1.0e-6f
                                      : static_cast<float>(static_cast<double>(width) *
                                                           static_cast<double>(sd.WSP[j]) *
                                                           static_cast<double>(1.0e-6f));
  }
}

float OVERLAP(const SANDDATA& sd, const USERGRP& ug, int j, int k) {
  const float elo = sd.EB[static_cast<std::size_t>(j - 1)];
  const float ehi = sd.EB[static_cast<std::size_t>(j)];
  const float glo = ug.EGRP[static_cast<std::size_t>(k - 1)];
  const float ghi = ug.EGRP[static_cast<std::size_t>(k)];
  const float num = std::min(ehi, ghi) - std::max(elo, glo);
  const float width = ehi - elo;
  return num / width;
}

void GRPFLUX(const SANDDATA& sd, USERGRP& ug) {
  for (int k = 1; k <= ug.NG; ++k) {
    double phi = 0.0;
    const float glo = ug.EGRP[static_cast<std::size_t>(k - 1)];
    const float ghi = ug.EGRP[static_cast<std::size_t>(k)];
    for (int j = 1; j <= kSandGroups; ++j) {
      if (sd.EB[static_cast<std::size_t>(j - 1)] >= ghi) break;
      if (sd.EB[static_cast<std::size_t>(j)] > glo)
        phi += static_cast<double>(sd.WSP[static_cast<std::size_t>(j - 1)]) *
               static_cast<double>(OVERLAP(sd, ug, j, k));
    }
    ug.PHIU[static_cast<std::size_t>(k - 1)] = phi;
  }
}

void GRIDHUNT(const SANDDATA& sd, GridHuntState& state, float X, std::int32_t& J,
              std::int32_t& IFLAG) {
  auto eb = [&sd](int i) { return sd.EB[static_cast<std::size_t>(i - 1)]; };
  constexpr int top = kSandGroups;  // 640: the search works on EB(1..640)
  int jl = state.jl;
  int jh = jl + 1;
  if (jh >= top) {
    if (X >= eb(top)) {
      J = top;
      IFLAG = 1;
      return;
    }
    jl = top - 1;
    jh = top;
  }
  if (eb(jh) > X) {
    // Downwards.
    if (eb(jl) <= X) {
      state.jl = jl;
      J = jl;
      IFLAG = 0;
      return;
    }
    int step = 1;
    jh = jl;
    jl = jh - step;
    while (jl > 1 && eb(jl) > X) {
      step *= 2;
      jh = jl;
      jl = jh - step;
    }
    if (jl <= 1) {
      jl = 1;
      if (X < eb(1)) {
        state.jl = 1;
        J = 1;
        IFLAG = -1;
        return;
      }
    }
  } else {
    // Upwards.
    int step = 1;
    jl = jh;
    jh = jl + step;
    while (jh < top && eb(jh) <= X) {
      step *= 2;
      jl = jh;
      jh = jl + step;
    }
    if (jh >= top) {
      if (X >= eb(top)) {
        state.jl = jl;
        J = top;
        IFLAG = 1;
        return;
      }
      jh = top;
    }
  }
  // Bisection with EB(jl) <= X < EB(jh).
  for (;;) {
    const int jm = (jl + jh) / 2;
    if (jm == jl) break;
    if (eb(jm) <= X)
      jl = jm;
    else
      jh = jm;
  }
  state.jl = jl;
  J = jl;
  IFLAG = 0;
}

}  // namespace kelo
