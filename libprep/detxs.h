// The fine-group cross sections of a request: the bare data read from the
// master library (level 0), the cover transmission or the self-shielded
// cross section (level 1) and the cover-shielded cross section (level 2),
// each kept once in the scratch cache KELO.SC1 with its collapse into the
// user's groups; and the response of a request with its limits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/error_level.h"
#include "libprep/group_collapse.h"
#include "libprep/kelodims.h"
#include "libprep/requests.h"
#include "libprep/sanddata.h"
#include "libprep/sc1_cache.h"

namespace io {
class Units;
class TapeUnit;
}  // namespace io
namespace layout {
class Sink;
}
namespace common {
class ErrorLog;
}

namespace kelo {

// What the fine-group steps work on. The main routine owns every part.
struct FineGroupJob {
  io::Units& units;       // the master library, the listing, KELO.SC1 by unit number
  const RequestList& rl;  // the request list after the geometry conversion
  SANDDATA& sd;           // EB, WSP (group fluxes), SIGF, XSF, JFIRST
  USERGRP& ug;            // NG, EGRP (eV), PHIU; RSUM, SIGU of the last collapse
  GridHuntState& hunt;    // GRIDHUNT's saved index
  common::ErrorLog& log;  // the job's error log (code 31 is counted here)
};

// The units used (the unit table of libprep/kelodims.h): kUnitMaster (3, the
// ENDF-6 master library), kUnitList (6, the listing), kUnitSc1 (9, KELO.SC1).

// Makes the missing levels of request IREQ for pass IPASS (1 covers, 2 and 3
// detectors). Returns the level 31 when data are lacking (the message
// written, the code counted): the caller then skips the request.
common::ErrorLevel DETXS(FineGroupJob& job, std::int32_t IPASS, std::int32_t IREQ);

// Reads the MF=3 section of request IDX into XSF(JFIRST..641): MODE 1 the
// cover element's MT 1 section (IPOS(3,IDX)), any other MODE the request's own
// (IPOS(1,IDX)). IZ = material number / 100, IA = mass number (0 for a cover),
// JFIRST = 642 - NP. Returns the level 31 (message written, code counted)
// when the section is lacking, has more than 641 points, or cannot be read as
// laid out; XSF below JFIRST is cleared.
common::ErrorLevel READXS3(FineGroupJob& job, std::int32_t MODE, std::int32_t IDX, std::int32_t& IZ,
                           std::int32_t& IA, std::int32_t& JFIRST);

// The step response of pseudo-detector IDX into XSF(1..640) and its first
// group. False (XSF untouched) when the energy in the name is not a number.
bool STEPRESP(FineGroupJob& job, std::int32_t IDX, std::int32_t& JFIRST);

// The response of request IDX between ELO and EHI (eV) into SIGF: the
// weighting spectrum times the request's level-2 cross section found in the
// cache with FINDDONE (MODE, IDX, 2). J0 = the first fine group of that
// entry; IRES = the fine groups where the running response first exceeds 1,
// 5, 50, 95 and 99 % of its total. A response that is zero in the whole range
// gives all five limits the range's first group; a request without a level-2
// entry gives SIGF = 0, J0 = 641 (no group) and the same limits.
void RESPLIM(FineGroupJob& job, float ELO, float EHI, std::int32_t MODE, std::int32_t IDX,
             std::int32_t& J0, std::array<std::int32_t, kResLimits>& IRES);

// Lists the five response limits of IRES on the listing.
void PRLIMIT(const SANDDATA& sd, layout::Sink& listing,
             const std::array<std::int32_t, kResLimits>& IRES);

// Prints the values V(JFIRST..N) of a level (V holds V(1..) 0-based) with its
// banner, heading and title on the listing.
void PRSAND(layout::Sink& listing, const SANDDATA& sd, std::span<const float> V,
            std::int32_t JFIRST, std::int32_t N, std::int32_t MAT, std::int32_t MT, std::int32_t IZ,
            std::int32_t IA, std::int32_t LEVEL, const Name8& NAME,
            const std::array<float, 2>& DETSIZ, const Cov2& COVNAM,
            const std::array<float, 2>& COVTHC);

// Prints the heading of the covariance processing of a reaction.
void PRCOVHDR(layout::Sink& listing, std::int32_t MAT, std::int32_t MT, std::int32_t IZ,
              std::int32_t IA);

}  // namespace kelo
