// The numerical kit between the SAND II structure and the user's groups:
// the SAND II boundaries, the weighting spectrum in group form, the group
// fluxes, the collapse of a fine-group cross section, the search of an energy
// in the boundaries. The response limits (RESPLIM, PRLIMIT) need the scratch
// cache and live in libprep/detxs.h.
#pragma once

#include <cstdint>

#include "libprep/sanddata.h"

namespace io {
class SeqUnit;
}
namespace layout {
class Sink;
}

namespace kelo {

// Fills EB: 45 mantissas per decade for ten decades from 1.0E-4 eV, then
// 1.0E6 eV, then steps of 0.1 MeV up to 2.0E7 eV, each value formed in
// 32-bit arithmetic.
void SANDGRID(SANDDATA& sd);

// The per-MeV conversion of the weighting spectrum into group fluxes (the
// boundaries being in eV): WSP(J) = (EB(J+1) - EB(J)) x WSP(J) x 1.0E-6 in
// 32-bit. Applied once by the main program unless the spectrum came as group
// fluxes (taskname.BUO).
void WSPGROUP(SANDDATA& sd);

// Overlap fraction of fine group J with user group K (both 1-based): the part
// of fine group J that lies inside user group K, formed in 32-bit. Meaningful
// only where the two intervals overlap.
float OVERLAP(const SANDDATA& sd, const USERGRP& ug, int j, int k);

// PHIU(1..NG) from WSP (group fluxes), EB and EGRP (eV).
void GRPFLUX(const SANDDATA& sd, USERGRP& ug);

// Collapses the response SIGF(JTHR..640) into RSUM and SIGU of the user's
// groups. INMEM = 0: the fine values are first taken from the SC1FINE record
// just written or read on the cache (one record back on sc1) and weighted with
// WSP; otherwise SIGF already holds the response. ITHR (output) = 1 + the
// number of leading user groups with zero response. LPRINT lists the group
// cross sections on the listing. A cache record of the wrong length ends the
// run as an input/output failure.
void COLLAPSE(SANDDATA& sd, USERGRP& ug, io::SeqUnit& sc1, layout::Sink& listing, bool LPRINT,
              std::int32_t JTHR, std::int32_t& ITHR, std::int32_t INMEM);

// The fine group J holding energy X (eV): IFLAG = -1 below EB(1) (J = 1),
// 0 inside (EB(J) <= X < EB(J+1)), +1 at or above EB(640) (J = 640). Hunts
// from the index saved in state, then bisects.
void GRIDHUNT(const SANDDATA& sd, GridHuntState& state, float X, std::int32_t& J,
              std::int32_t& IFLAG);

}  // namespace kelo
