// Input targets of every kind for the layout readers, chosen by a pattern so
// that one fuzz input decides which kinds a read fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/layout/layout.h"

namespace fuzz {

struct TargetSet {
  static constexpr std::size_t kMax = 16;
  std::array<std::int32_t, kMax> i{};
  std::array<float, kMax> f{};
  std::array<double, kMax> d{};
  std::array<std::string, kMax> s{};
  std::vector<layout::Target> list;

  // pattern: 0 reals of 64 bits, 1 of 32 bits, 2 integers, 3 texts, 4 the
  // four kinds in turn, 5 texts and 64-bit reals in turn.
  TargetSet(unsigned pattern, std::size_t count) {
    if (count > kMax) count = kMax;
    for (std::size_t k = 0; k < count; ++k) {
      unsigned kind = 0;
      switch (pattern % 6) {
        case 0:
          kind = 2;
          break;
        case 1:
          kind = 1;
          break;
        case 2:
          kind = 0;
          break;
        case 3:
          kind = 3;
          break;
        case 4:
          kind = static_cast<unsigned>(k % 4);
          break;
        default:
          kind = k % 2 == 0 ? 3 : 2;
          break;
      }
      switch (kind) {
        case 0:
          list.push_back(layout::in(i[k]));
          break;
        case 1:
          list.push_back(layout::in(f[k]));
          break;
        case 2:
          list.push_back(layout::in(d[k]));
          break;
        default:
          list.push_back(layout::in(s[k]));
          break;
      }
    }
  }
};

}  // namespace fuzz
