// PLOTIN's limits and units.
#pragma once

#include "common/sand_grid.h"

namespace plotin {

// Groups of the result-file spectra and of the library (Y, XS, E hold one
// more point than groups).
inline constexpr int kMaxGroups = 100;
inline constexpr int kMaxPoints = kMaxGroups + 1;
// Entries of REACTAB, the table of library blocks.
inline constexpr int kMaxBlocks = 100;
// Entries of MATZATAB, the table read from MATZA.DAT.
inline constexpr int kMaxMatza = 100;
// The SAND II structure of the weighting spectrum.
using common::kSandGroups;
inline constexpr int kSandPoints = kSandGroups + 1;

// Columns of the typed task, of a file name and of a text record.
inline constexpr int kTaskWidth = 76;
inline constexpr int kNameWidth = 80;
inline constexpr int kLineWidth = 80;
// Characters of the task's base name.
inline constexpr int kBaseWidth = 8;

namespace unit {
inline constexpr int kMatza = 1;    // MATZA.DAT (text, read once)
inline constexpr int kLibrary = 4;  // taskname.XSL (direct access)
inline constexpr int kKeyboard = 5;
inline constexpr int kConsole = 6;
inline constexpr int kNdf = 7;    // taskname.NDF (text, written)
inline constexpr int kInput = 8;  // taskname.OUT, .DAT or .WSP, one at a time
}  // namespace unit

}  // namespace plotin
