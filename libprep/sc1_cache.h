// The scratch cache KELO.SC1: the fine-group values of every level made for
// a request, each entry three sequential records (SC1HEAD, SC1FINE,
// SC1GROUP), appended in the order they are made and never changed.
//
// Records are little-endian and packed, with the byte offsets below; they are
// coded by common/scratch_records.h, which the scratch-file lister shares.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/scratch_records.h"
#include "libprep/requests.h"
#include "libprep/sanddata.h"

namespace io {
class SeqUnit;
}

namespace kelo {

// The entries' head record, coded with the other scratch records.
using common::scratch::SC1HEAD;

// The identification of a request as far as the cache compares it: the
// request list's fields after the geometry conversion.
struct Sc1Key : common::xsl::ReactionId {
  std::int32_t MAT = 0;
  std::int32_t MT = 0;
};
// The key of request IDX of the list.
Sc1Key sc1_key(const RequestList& rl, int IDX);

// The pair test: value 1 (atom/barn) relative within 0.1 % unless the
// request's is 0, value 2 (cm) absolute within 0.001.
bool sc1_pair_match(const std::array<float, 2>& entry, const std::array<float, 2>& req);

// Searches the cache from its first record for an entry of LEVEL matching
// key: MODE 1 or less compares the cover, 2 MAT and MT, 3 or more NAME;
// LGEOM false forces the level-0 test. MODE 1 or less sees only the covers'
// entries (blank NAME), 2 or more only the detectors' (a NAME). Returns the
// entry's first group with the file at the entry's SC1FINE record, or 0 with
// the file at its end (the end mark). A record that is not laid out as an
// entry ends the run as an input/output failure.
std::int32_t FINDDONE(io::SeqUnit& sc1, std::int32_t MODE, const Sc1Key& key, std::int32_t LEVEL,
                      bool LGEOM);
// The same for request IDX of the list.
std::int32_t FINDDONE(io::SeqUnit& sc1, const RequestList& rl, std::int32_t MODE, std::int32_t IDX,
                      std::int32_t LEVEL, bool LGEOM);

// SC1FINE: V(JFIRST..640) as 32-bit reals (no data bytes for JFIRST > 640).
// values holds V(1..640) (0-based storage); only JFIRST..640 is written.
void write_sc1fine(io::SeqUnit& sc1, std::span<const float> values, std::int32_t JFIRST);
// Reads the next record as SC1FINE of first group JFIRST into
// values(JFIRST..640); values below JFIRST are left alone. A missing record or
// one of the wrong length ends the run as an input/output failure.
void read_sc1fine(io::SeqUnit& sc1, std::span<float> values, std::int32_t JFIRST);

// SC1GROUP: ITHR then SIGU(1..NG), 32-bit.
void write_sc1group(io::SeqUnit& sc1, std::int32_t ITHR, std::span<const float> sigu,
                    std::int32_t NG);
// Reads the next record as SC1GROUP of NG groups into ITHR, sigu(1..NG).
void read_sc1group(io::SeqUnit& sc1, std::int32_t& ITHR, std::span<float> sigu, std::int32_t NG);

}  // namespace kelo
