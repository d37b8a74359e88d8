// The request list reader: the detector section of the deck becomes the
// request list (REQVAL, REQNAM), each reaction name is resolved into ENDF-6
// numbers and master-library positions, and the geometry of every request is
// converted at the end of the section.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/error_level.h"
#include "libprep/kelodims.h"
#include "libprep/requests.h"

namespace io {
class Units;
}
namespace common {
class ErrorLog;
}

namespace kelo {

// What the deck-reading steps work on; the main routine owns every part. The
// master library (unit 3), KELO.SC2 (unit 10) and the listing (unit 6) are
// reached through units, by the unit table of libprep/kelodims.h.
struct DeckJob {
  io::Units& units;
  common::ErrorLog& log;
  RequestList& rl;
};

// READDET: reads the detector section from unit IUNIT (echo on ILOG), fills
// the request list, sets RNAME(K), AMEAS(K) (index K - 1) of the counted
// reactions K = 1 .. NREAC (RNAME(1 .. ND) blank and AMEAS(1 .. ND) 0 where
// not reached; at most kMaxReac entries are written), converts every
// request's geometry and returns the level raised (12, 13, 14, 15, 22; 45
// when a number token of a record cannot be read, the reading then ending
// at once). On return the keyword record that ended the section is the next
// record of IUNIT (unless the file ended first).
common::ErrorLevel READDET(DeckJob& job, std::int32_t ILOG, std::int32_t IUNIT, std::int32_t ND,
                           std::span<float> AMEAS, std::span<Name8> RNAME);

// RESOLVREQ: resolves a reaction name or a cover symbol into MAT and MT and
// the record numbers IPOS1 (MF=3 of MAT, MT), IPOS2 (MF=33) and IPOS3 (MF=3
// MT=1). Positions and MAT are left as they were when the name does not
// resolve or no material has its ZA; MT keeps what the name gave.
void RESOLVREQ(io::Units& units, std::string_view NAME, std::int32_t& IPOS1, std::int32_t& IPOS2,
               std::int32_t& IPOS3, std::int32_t& MAT, std::int32_t& MT);

// The positions of a MAT.MT number: KELO.SC2 from its first record, records of
// this MAT with this MT: MF=3 gives IPOS1, MF=33 IPOS2 (a later record
// overrides an earlier one).
void MATMTPOS(io::Units& units, std::int32_t MAT, std::int32_t MT, std::int32_t& IPOS1,
              std::int32_t& IPOS2);

}  // namespace kelo
