// Every array limit of KELO, the library preparation program, in one place.
// Change a limit here and every store that depends on it follows.
#pragma once

#include <cstddef>

namespace kelo {

// --- the unit table -----------------------------------------------------
inline constexpr int kUnitScreen = 0;    // console screen: prompts, progress screen
inline constexpr int kUnitDir = 2;       // base.FCD or base.DIR (text)
inline constexpr int kUnitMaster = 3;    // MASTERLIB, the ENDF-6 tape (direct access by line)
inline constexpr int kUnitXsl = 4;       // taskname.XSL (direct access, LRECL bytes)
inline constexpr int kUnitKeyboard = 5;  // keyboard: the answers
inline constexpr int kUnitList = 6;      // the listing: PRN, taskname.PRN or typed; screen for S
inline constexpr int kUnitWsp = 7;       // taskname.WSP, taskname.BUO or typed (WSPDLG)
inline constexpr int kUnitDeck = 8;      // taskname.DAT or typed
inline constexpr int kUnitSc1 = 9;       // scratch KELO.SC1 (sequential records)
inline constexpr int kUnitSc2 = 10;      // scratch KELO.SC2: the directory (SC2SECT)
inline constexpr int kUnitSc3 = 11;      // scratch KELO.SC3: DECKCOPY (text)
inline constexpr int kUnitSc4 = 12;      // scratch KELO.SC4 (sequential records)
inline constexpr int kUnitNull = 13;     // null device NUL: debugging output not wanted

// --- the request list ---------------------------------------------------
// Requests the list holds (slots 1 .. kMaxReq are requests; slot 0 exists and
// is never written by the deck reader).
inline constexpr int kMaxReq = 50;
inline constexpr std::size_t kReqSlots = kMaxReq + 1;  // slots 0 .. 50
// Counted reactions whose name and activity are kept (RNAME, AMEAS).
inline constexpr int kMaxReac = 50;
// Length of a request name, a cover symbol, a deck token.
inline constexpr std::size_t kNameLen = 8;
inline constexpr std::size_t kCovLen = 2;
inline constexpr std::size_t kTokenLen = 12;

// --- the input deck -----------------------------------------------------
inline constexpr std::size_t kDeckCols = 80;  // columns of a deck record
inline constexpr std::size_t kCopyCols = 72;  // columns of the deck copy KELO.SC3
inline constexpr std::size_t kTitleLen = 80;  // deck title, spectrum title
// The main program's stores handed to the deck reader.
inline constexpr std::size_t kRnameStore = 51;  // RNAME names
inline constexpr std::size_t kActStore = 100;   // AMEAS, ASTD values
// ACOR holds an ND x ND matrix for every ND the request list can hold, so
// that any activity correlation matrix of an acceptable deck is tested.
inline constexpr std::size_t kAcorStore = static_cast<std::size_t>(kMaxReac) * kMaxReac;

// --- the user's groups --------------------------------------------------
inline constexpr int kMaxGroups = 100;                     // NG
inline constexpr std::size_t kMaxBounds = kMaxGroups + 1;  // EGRP, NG + 1 boundaries
inline constexpr std::size_t kFluxStore = kMaxGroups;      // PHI, FSTD
inline constexpr std::size_t kFcorStore = static_cast<std::size_t>(kMaxGroups) * kMaxGroups;

// --- the SAND II structure ----------------------------------------------
// Its sizes (kSandPoints = 641 boundaries, kSandGroups = 640 groups) stand
// with the structure itself in libprep/sanddata.h.

// --- element tables -----------------------------------------------------
inline constexpr int kSymbols = 103;      // SYMTAB, Z = 1 .. 103
inline constexpr int kTabElements = 92;   // RHOTAB, AWTAB, ISOTAB, Z = 1 .. 92
inline constexpr int kAbunEntries = 354;  // ABUNTAB

// --- the user's library -------------------------------------------------
// Record length of taskname.XSL: max(4 x (NG + 1), 54) bytes, so at most 404.
inline constexpr int kMinLrecl = 54;
inline constexpr int kMaxLrecl = 4 * (kMaxGroups + 1);

// --- covariance processing ----------------------------------------------
inline constexpr int kMaxNcref = 50;      // NCREF entries (referred reactions)
inline constexpr int kMaxSameReact = 50;  // LIST of SAMEREACT
inline constexpr int kEcovMax = 641;      // ECOV energies of one list
inline constexpr int kFlistMax = 2000;    // FLIST numbers of one list
inline constexpr int kCworkMax = 150;     // CWORK is kCworkMax x kCworkMax
inline constexpr int kResLimits = 5;      // IRES: the 1, 5, 50, 95, 99 % response limits

// --- progress screen ----------------------------------------------------
inline constexpr int kProgMarks = 50;  // marks per pass row (one per request)
inline constexpr int kPasses = 3;

// --- geometry -----------------------------------------------------------
// The largest given detector or cover number taken as a thickness in cm; a
// larger one is an areal density in atoms per cm2.
inline constexpr float kMaxThickness = 999.999f;

}  // namespace kelo
