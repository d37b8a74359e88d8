// The request list of KELO: one slot per detector record of the deck, the
// shared area in two parts REQVAL (numbers) and REQNAM (texts), and the small
// name services every later step uses (element symbols, reaction letters,
// entry names, reaction labels).
//
// Indexing: slot I of the list is index I of every field array (slots 0 .. 50,
// slot 0 never written by the deck reader). The pairs and the triple are
// 0-based inside a slot: value 1 of DETSIZ is DETSIZ[I][0], IPOS(3,I) is
// IPOS[I][2].
//
// Everything starts as zero bytes (a name never written holds NULs, not
// blanks), as the area is when the program starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fixed_text.h"
#include "common/xsl.h"
#include "libprep/kelodims.h"

namespace kelo {

using common::Cov2;
using common::FixedText;
using common::Name8;
static_assert(sizeof(Name8) == kNameLen && sizeof(Cov2) == kCovLen);

// REQVAL: the numbers of the request list.
struct REQVAL {
  // Number of requests in the list, 0 .. 50.
  std::int32_t NREQ = 0;
  // ENDF-6 material number; -1 for a pseudo-detector; 0 while the name is not
  // resolved.
  std::array<std::int32_t, kReqSlots> MAT{};
  // ENDF-6 reaction number; -1 for a pseudo-detector; 1 for a natural element;
  // 203 .. 207 gas production.
  std::array<std::int32_t, kReqSlots> MT{};
  // Detector geometry. While the deck is read: [0] the number of the "=" token
  // (negated for "@"), [1] = 0. After CONVGEOM: [0] the detector "size" in
  // atom/barn, [1] its thickness (or diameter) in cm.
  std::array<std::array<float, 2>, kReqSlots> DETSIZ{};
  // Cover geometry. While the deck is read: [0] the number after the cover
  // symbol, [1] = 0. After CONVGEOM: [0] the cover "size" in atom/barn, [1]
  // its thickness in cm.
  std::array<std::array<float, 2>, kReqSlots> COVTHC{};
  // Anisotropy in percent; always 100.0.
  std::array<float, kReqSlots> ANISOT{};
  // Record numbers in the master library of the first line of a section:
  // [0] MF=3 of (MAT, MT), [1] MF=33 of (MAT, MT), [2] MF=3 MT=1 of the cover's
  // element (for a request whose own MT is 1: of its own material).
  // -1 = no such section.
  std::array<std::array<std::int32_t, 3>, kReqSlots> IPOS{};
  // 0: the request is in the work. Otherwise the request was taken out of the
  // work when its geometry could not be converted, and the value is the code
  // of that failure: 14 (detector element without a density), 15 (cover
  // element without a density), 31 (the detector's MF=3 section or the
  // cover's MF=3 MT=1 section is lacking). A request taken out gets no entry
  // in any pass; its DETSIZ and COVTHC keep the deck's values. Codes 14 and 15
  // have been counted and raised by the deck reader; for 31 the deck reader
  // writes the message only (a level of 31 at the deck would stop the job),
  // and the pass that would have made the request's cross section raises and
  // counts the 31 instead of preparing it.
  std::array<std::int32_t, kReqSlots> IGNCOD{};
};

// REQNAM: the texts of the request list.
struct REQNAM {
  // The request's name as the deck wrote it (first token, cut to 8
  // characters), or the entry name XSNAME gives for a MAT.MT number.
  std::array<Name8, kReqSlots> NAME{};
  // Cover element symbol; two blanks = no cover.
  std::array<Cov2, kReqSlots> COVNAM{};
};

// The whole shared area, owned by the main routine.
struct RequestList {
  REQVAL val;
  REQNAM nam;
};

// The reaction of slot i: its name, its cover's symbol (all their bytes) and
// the two geometries.
common::xsl::ReactionId reaction(const RequestList& rl, int i);

// The identification of a request: the key of a library entry and of a cache
// entry, the seven fields two requests must share (exactly) to be twins.
struct ReqIdent : common::xsl::ReactionId {
  float ANISOT = 0.0f;
  friend bool operator==(const ReqIdent&, const ReqIdent&) = default;
};

// The identification of slot i.
ReqIdent ident(const RequestList& rl, int i);
// True when slots i and j are twins: the seven fields equal, texts character
// by character and reals by value.
bool same_ident(const RequestList& rl, int i, int j);

// ---------------------------------------------------------------------------
// Name services

// SYMTAB: the 103 element symbols, Z = 1 .. 103 at index Z - 1; a one-letter
// symbol is followed by a blank.
extern const std::array<Cov2, kSymbols> SYMTAB;

// ELSYMB mode 1: the atomic number of the two-character symbol (both
// characters compared exactly), -1 when absent.
std::int32_t ZOFSYMB(std::string_view sym);
// ELSYMB: mode 1 sets IZ from SYM (ZOFSYMB); any other mode sets SYM =
// SYMTAB(IZ) for 1 <= IZ <= 103, else "??".
void ELSYMB(std::int32_t MODE, Cov2& SYM, std::int32_t& IZ);

// MTLETTER: mode 1 sets MT from the reaction letter C of LETTAB (-1 when
// absent); any other mode sets C to the letter of MT ("?" when absent).
void MTLETTER(std::int32_t MODE, char& C, std::int32_t& MT);
// The MT of reaction letter C (MTLETTER mode 1).
std::int32_t MTOFLET(char C);
// The MT of a gas-production suffix (the text after the minus sign), or -1.
std::int32_t GASMT(std::string_view SUFFIX);

// PARSENAME: splits a reaction name into ZA (1000 Z + A) and MT; IPERR -1 (dash
// form, symbol known), 0 (resolved), 1 (letter unknown, or dash form with an
// unknown symbol), 2 (symbol unknown), 3 (both unknown, or an unknown symbol
// alone). ZA and MT are left as they were where the result code says so.
// A mass-number part that is not an unsigned number gives IPERR 1 (the name
// stays unresolved).
void PARSENAME(std::string_view NAME, float& ZA, std::int32_t& MT, std::int32_t& IPERR);

// XSNAME: the 8-character entry name of (MAT, MT): the name of the first slot
// 1 .. 50 with this pair whose name begins with a letter, else the (I4,".",I3)
// text with blanks made "0".
Name8 XSNAME(const RequestList& rl, std::int32_t MAT, std::int32_t MT);

// MTLABEL: the three-character label printed after "(N," for MT.
std::string MTLABEL(std::int32_t MT);

// A pseudo-detector's sign and energy from its name: the sign character
// (NAME(1:1)) and the energy written after it in MeV (read (A1,F7.0)),
// returned in eV. An energy outside the SAND II grid (1.0E-4 eV .. 20 MeV) is
// clamped to the grid's ends, so the step response stays a fraction of one
// group. False when the text after the sign is not a number.
bool PSEUDOEN(const Name8& NAME, char& sign, float& e_ev);

inline constexpr float kGridLowEv = 1.0E-4f;
inline constexpr float kGridHighEv = 2.0E7f;

}  // namespace kelo
