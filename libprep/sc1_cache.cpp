// The scratch cache KELO.SC1: record coding and the search for a level made
// earlier in the run.
#include "libprep/sc1_cache.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/io/io.h"
#include "common/scratch_records.h"

namespace kelo {
namespace {

// Relative test of value 1 (skipped when the request's is 0), absolute test
// of value 2, in 32-bit as the values are stored.
bool close1(float entry, float req) {
  return req == 0.0f || std::fabs(entry / req - 1.0f) <= 0.001f;
}

void skip_record(io::SeqUnit& sc1, std::vector<std::uint8_t>& buf) {
  if (!sc1.read(buf)) sc1.fail("READ: A CACHE ENTRY ENDS BEFORE ITS THIRD RECORD");
}

}  // namespace

Sc1Key sc1_key(const RequestList& rl, int IDX) {
  const auto i = static_cast<std::size_t>(IDX);
  Sc1Key k;
  static_cast<common::xsl::ReactionId&>(k) = reaction(rl, IDX);
  k.MAT = rl.val.MAT[i];
  k.MT = rl.val.MT[i];
  return k;
}

bool sc1_pair_match(const std::array<float, 2>& entry, const std::array<float, 2>& req) {
  return close1(entry[0], req[0]) && std::fabs(entry[1] - req[1]) <= 0.001f;
}

std::int32_t FINDDONE(io::SeqUnit& sc1, std::int32_t MODE, const Sc1Key& key, std::int32_t LEVEL,
                      bool LGEOM) {
  sc1.rewind();
  std::vector<std::uint8_t> buf;
  SC1HEAD h;
  for (;;) {
    if (!sc1.read(buf)) {
      sc1.backspace();  // back over the end: the next write appends
      return 0;
    }
    if (!common::scratch::decode_exact(buf, h))
      sc1.fail("READ: A RECORD OF " + std::to_string(buf.size()) +
               " BYTES WHERE A CACHE ENTRY HEAD OF 42 BYTES BELONGS");
    bool match;
    const bool level0 = LEVEL <= 0 || !LGEOM;
    // A cover's entries carry a blank name (and MAT = MT = 0), a detector's
    // never do: a cover search must not take a detector's level 2 for a
    // transmission, and a detector of MAT 0 and MT 0 (a name that did not
    // resolve) must not take a cover's values for its own cross section.
    const bool cover_entry = h.NAME.blank();
    if (MODE <= 1) {
      match = cover_entry && h.COVNAM == key.covnam &&
              (level0 ? h.COVTHC[0] == 0.0f : sc1_pair_match(h.COVTHC, key.covthc));
    } else {
      match =
          !cover_entry && (MODE == 2 ? (h.MAT == key.MAT && h.MT == key.MT) : h.NAME == key.name);
      if (match) {
        if (level0) {
          match = h.DETSIZ[0] == 0.0f && h.COVTHC[0] == 0.0f;
        } else {
          match = sc1_pair_match(h.DETSIZ, key.detsiz);
          if (match && LEVEL == 1)
            match = h.COVTHC[0] == 0.0f;
          else if (match)
            match = h.COVNAM == key.covnam && sc1_pair_match(h.COVTHC, key.covthc);
        }
      }
    }
    if (match) return h.JFIRST;
    skip_record(sc1, buf);
    skip_record(sc1, buf);
  }
}

std::int32_t FINDDONE(io::SeqUnit& sc1, const RequestList& rl, std::int32_t MODE, std::int32_t IDX,
                      std::int32_t LEVEL, bool LGEOM) {
  return FINDDONE(sc1, MODE, sc1_key(rl, IDX), LEVEL, LGEOM);
}

void write_sc1fine(io::SeqUnit& sc1, std::span<const float> values, std::int32_t JFIRST) {
  if (JFIRST < 1) JFIRST = 1;
  const std::size_t n =
      JFIRST > kSandGroups ? 0 : static_cast<std::size_t>(kSandGroups + 1 - JFIRST);
  sc1.write(common::scratch::encode_reals(
      n == 0 ? std::span<const float>() : values.subspan(static_cast<std::size_t>(JFIRST - 1), n)));
}

void read_sc1fine(io::SeqUnit& sc1, std::span<float> values, std::int32_t JFIRST) {
  std::vector<std::uint8_t> b;
  const std::int32_t first = JFIRST < 1 ? 1 : JFIRST;
  const std::size_t n = first > kSandGroups ? 0 : static_cast<std::size_t>(kSandGroups + 1 - first);
  if (!sc1.read(b)) sc1.fail("READ: THE FINE-GROUP RECORD OF A CACHE ENTRY IS MISSING");
  if (b.size() != 4 * n)
    sc1.fail("READ: A FINE-GROUP RECORD OF " + std::to_string(b.size()) + " BYTES WHERE " +
             std::to_string(4 * n) + " BELONG");
  if (n > 0)
    common::scratch::decode_reals(b, values.subspan(static_cast<std::size_t>(first - 1), n));
}

void write_sc1group(io::SeqUnit& sc1, std::int32_t ITHR, std::span<const float> sigu,
                    std::int32_t NG) {
  sc1.write(common::scratch::encode_sc1group(
      ITHR, sigu.first(NG > 0 ? static_cast<std::size_t>(NG) : 0)));
}

void read_sc1group(io::SeqUnit& sc1, std::int32_t& ITHR, std::span<float> sigu, std::int32_t NG) {
  std::vector<std::uint8_t> b;
  const auto n = static_cast<std::size_t>(NG);
  if (!sc1.read(b)) sc1.fail("READ: THE GROUP RECORD OF A CACHE ENTRY IS MISSING");
  if (b.size() != 4 + 4 * n)
    sc1.fail("READ: A GROUP RECORD OF " + std::to_string(b.size()) + " BYTES WHERE " +
             std::to_string(4 + 4 * n) + " BELONG");
  common::scratch::decode_sc1group(b, ITHR, sigu.first(n));
}

}  // namespace kelo
