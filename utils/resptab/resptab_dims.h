// RESPTAB's limits and units.
#pragma once

namespace resptab {

// Groups of the per-group arrays: the adjustment program writes at most 60.
inline constexpr int kMaxGroups = 60;

namespace unit {
inline constexpr int kConsole = 0;  // prompts and messages
inline constexpr int kLibrary = 4;  // taskname.XSL (direct access)
inline constexpr int kKeyboard = 5;
inline constexpr int kReport = 6;  // the console, the printer PRN or taskname.RSP
inline constexpr int kResult = 7;  // taskname.OUT (text, read only)
}  // namespace unit

}  // namespace resptab
