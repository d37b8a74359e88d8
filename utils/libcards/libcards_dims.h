// LIBCARDS's limits and units.
#pragma once

#include <cstddef>

namespace libcards {

// Groups of the library that the arrays hold (ELIB(1..101), XS(1..100)).
inline constexpr int kMaxGroups = 100;
// The task name as typed.
inline constexpr std::size_t kTaskLen = 76;

namespace unit {
inline constexpr int kLibrary = 4;  // taskname.XSL (direct access)
inline constexpr int kKeyboard = 5;
inline constexpr int kConsole = 6;
inline constexpr int kCards = 7;  // taskname.XSX (text)
}  // namespace unit

}  // namespace libcards
