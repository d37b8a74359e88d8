// FLUXDIMS: the array limits and the unit table of the adjustment program.
// Change the limits here and rebuild to run larger jobs; every array of the
// job is dimensioned by them.
#pragma once

namespace fluxad {

inline constexpr int MAXD = 25;            // reactions with a measured activity
inline constexpr int MAXG = 60;            // energy groups
inline constexpr int MAXG1 = MAXG + 1;     // group boundaries
inline constexpr int MAXDG = MAXD + MAXG;  // order of the joint problem

// Unit numbers of FLUXAD: the job dialog opens them, the steps read and
// write through them.
namespace unit {
inline constexpr int kConsole = 0;
inline constexpr int kFcov = 1;     // FLUXAD01.SCR
inline constexpr int kFcovAdj = 2;  // FLUXAD02.SCR
inline constexpr int kFcovIn = 3;   // FLUXAD03.SCR
inline constexpr int kLibrary = 4;  // taskname.XSL
inline constexpr int kKeyboard = 5;
inline constexpr int kReport = 6;     // printer, taskname.LPT, or not connected
inline constexpr int kResult = 7;     // taskname.OUT
inline constexpr int kDeck = 8;       // taskname.DAT
inline constexpr int kXsCov = 9;      // FLUXAD09.SCR
inline constexpr int kXs = 10;        // FLUXAD10.SCR
inline constexpr int kDeckCopy = 11;  // FLUXAD11.SCR
inline constexpr int kNull = 13;      // NUL
}  // namespace unit

}  // namespace fluxad
