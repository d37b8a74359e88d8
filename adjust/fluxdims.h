// FLUXDIMS: the array limits of the adjustment program. Change them here and
// rebuild to run larger jobs; every array of the job is dimensioned by them.
#pragma once

namespace fluxad {

inline constexpr int MAXD = 25;            // reactions with a measured activity
inline constexpr int MAXG = 60;            // energy groups
inline constexpr int MAXG1 = MAXG + 1;     // group boundaries
inline constexpr int MAXDG = MAXD + MAXG;  // order of the joint problem

}  // namespace fluxad
