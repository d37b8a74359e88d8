// The library preparation program's operations on the user's library
// taskname.XSL (unit 4; layout in common/xsl.h): the search for a block equal
// to a request, the plain cross-section entry of a request, and the listing
// of the whole library.
#pragma once

#include <cstdint>
#include <functional>

#include "common/xsl.h"
#include "libprep/detxs.h"
#include "libprep/requests.h"

namespace io {
class Units;
class TapeUnit;
}  // namespace io
namespace layout {
class Sink;
}

namespace kelo {

// True when the block header is equal to request IREQ: a block whose MAT and
// MT are both negative (a pseudo-detector) by its NAME, any other by MAT and
// MT; then DETSIZ, COVNAM, COVTHC and ANISOT, all exactly (reals by value,
// the two cover characters as they stand).
bool block_matches(const common::xsl::BlockHead& h, const RequestList& rl, std::int32_t IREQ);

// ENTRYFIND: searches the library on unit 4 (NG groups), from record 4
// afresh, for the first block equal to request IREQ. NEW: no such block;
// IREC: its header record, 0 when NEW.
void ENTRYFIND(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t IREQ,
               bool& NEW, std::int32_t& IREC);

// Whether the library holds the cross-covariance entry (a kind-2 block) of
// request IROW's rows with the columns of the reaction whose block header is
// col: a block of kind 2 equal to request IROW whose referred reaction
// carries col's NAME, DETSIZ, COVNAM, COVTHC, MAT and MT.
bool CROSSFIND(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t IROW,
               const common::xsl::BlockHead& col);

// The reactions whose cross-covariance with its own reaction the MF=33
// section at master record IREC gives in LB=6 lists that the covariance
// steps take (MF1 3, rows and columns, another MAT or MT): emit(MAT1, MT1)
// for each such list, in section order. The section is only looked
// through: a record that does not read ends the look quietly (the
// covariance steps report what is wrong with a section when they process
// it).
void cross_covariance_refs(io::TapeUnit& tape, std::int32_t IREC,
                           const std::function<void(std::int32_t, std::int32_t)>& emit);

// The block header of request IREQ's entry with the given MAT, MT, ITHR and
// ICOV (the request's NAME, DETSIZ with its sign, COVNAM, COVTHC, ANISOT).
common::xsl::BlockHead request_blkhead(const RequestList& rl, std::int32_t IREQ, std::int32_t MAT,
                                       std::int32_t MT, std::int32_t ITHR, std::int32_t ICOV);

// The heading of a request's library entry on the listing:
// "EVALUATED CROSS SECTION OF THE DETECTOR:" with its identification.
void write_entry_heading(layout::Sink& out, const RequestList& rl, std::int32_t IREQ);

// XSENTRY: the response of request IREQ's cached level-2 cross section in
// the range EMIN .. EMAX (eV), its limits and its group cross sections on
// the listing, and one appended block of kind 0. The level-2 entry is sought
// by NAME, and for a request of a material without one under its name by
// MAT and MT (the key under which pass 2 shares levels). J0: the first fine
// group of the cached values; ITHR: the threshold group written (NG + 1 when
// every group is zero).
void XSENTRY(FineGroupJob& job, float EMIN, float EMAX, std::int32_t IREQ, std::int32_t& J0,
             std::int32_t& ITHR);

// LIBLIST: lists the library on unit 4 (NG groups) on the listing (unit 6).
void LIBLIST(io::Units& units, std::int32_t NG);

}  // namespace kelo
