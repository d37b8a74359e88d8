// SCRLIST's units and buffer sizes.
#pragma once

#include "common/sand_grid.h"

namespace scrlist {

namespace unit {
inline constexpr int kLog = 1;  // KELOSCR.LOG (text, column 1 is data)
inline constexpr int kKeyboard = 5;
inline constexpr int kConsole = 6;
inline constexpr int kSc1 = 9;   // KELO.SC1 (sequential records)
inline constexpr int kSc2 = 10;  // KELO.SC2 (sequential records)
inline constexpr int kSc3 = 11;  // KELO.SC3 (text)
inline constexpr int kSc4 = 12;  // KELO.SC4 (sequential records)
}  // namespace unit

// V(1..641): the SC1FINE, SC1GROUP and SC4GRID values.
inline constexpr int kMaxValues = common::kSandIIPoints;
// ROW(1..2000): one SC4ROW.
inline constexpr int kMaxRow = 2000;
// Columns of a KELO.SC3 line.
inline constexpr int kSc3Width = 72;

}  // namespace scrlist
