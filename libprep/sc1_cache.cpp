// The scratch cache KELO.SC1: record coding and the search for a level made
// earlier in the run.
#include "libprep/sc1_cache.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "common/io/io.h"

namespace kelo {
namespace {

void put_i32(std::vector<std::uint8_t>& b, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void put_f32(std::vector<std::uint8_t>& b, float v) { put_i32(b, std::bit_cast<std::int32_t>(v)); }
template <std::size_t N>
void put_text(std::vector<std::uint8_t>& b, const FixedText<N>& t) {
  for (std::size_t i = 0; i < N; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

std::int32_t get_i32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}
float get_f32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::bit_cast<float>(get_i32(b, at));
}
template <std::size_t N>
void get_text(std::span<const std::uint8_t> b, std::size_t at, FixedText<N>& t) {
  for (std::size_t i = 0; i < N; ++i) t[i] = static_cast<char>(b[at + i]);
}

// Relative test of value 1 (skipped when the request's is 0), absolute test
// of value 2, in 32-bit as the values are stored.
bool close1(float entry, float req) {
  return req == 0.0f || std::fabs(entry / req - 1.0f) <= 0.001f;
}

void skip_record(io::SeqUnit& sc1, std::vector<std::uint8_t>& buf) {
  if (!sc1.read(buf)) sc1.fail("READ: A CACHE ENTRY ENDS BEFORE ITS THIRD RECORD");
}

}  // namespace

std::vector<std::uint8_t> encode_sc1head(const SC1HEAD& h) {
  std::vector<std::uint8_t> b;
  b.reserve(kSc1HeadBytes);
  put_text(b, h.NAME);
  put_i32(b, h.MAT);
  put_i32(b, h.MT);
  put_f32(b, h.DETSIZ[0]);
  put_f32(b, h.DETSIZ[1]);
  put_text(b, h.COVNAM);
  put_f32(b, h.COVTHC[0]);
  put_f32(b, h.COVTHC[1]);
  put_f32(b, h.ANISOT);
  put_i32(b, h.JFIRST);
  return b;
}

bool decode_sc1head(std::span<const std::uint8_t> rec, SC1HEAD& h) {
  if (rec.size() != static_cast<std::size_t>(kSc1HeadBytes)) return false;
  get_text(rec, 0, h.NAME);
  h.MAT = get_i32(rec, 8);
  h.MT = get_i32(rec, 12);
  h.DETSIZ[0] = get_f32(rec, 16);
  h.DETSIZ[1] = get_f32(rec, 20);
  get_text(rec, 24, h.COVNAM);
  h.COVTHC[0] = get_f32(rec, 26);
  h.COVTHC[1] = get_f32(rec, 30);
  h.ANISOT = get_f32(rec, 34);
  h.JFIRST = get_i32(rec, 38);
  return true;
}

Sc1Key sc1_key(const RequestList& rl, int IDX) {
  const auto i = static_cast<std::size_t>(IDX);
  Sc1Key k;
  k.NAME = rl.nam.NAME[i];
  k.MAT = rl.val.MAT[i];
  k.MT = rl.val.MT[i];
  k.DETSIZ = rl.val.DETSIZ[i];
  k.COVNAM = rl.nam.COVNAM[i];
  k.COVTHC = rl.val.COVTHC[i];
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
    if (!decode_sc1head(buf, h))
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
      match = cover_entry && h.COVNAM == key.COVNAM &&
              (level0 ? h.COVTHC[0] == 0.0f : sc1_pair_match(h.COVTHC, key.COVTHC));
    } else {
      match = !cover_entry &&
              (MODE == 2 ? (h.MAT == key.MAT && h.MT == key.MT) : h.NAME == key.NAME);
      if (match) {
        if (level0) {
          match = h.DETSIZ[0] == 0.0f && h.COVTHC[0] == 0.0f;
        } else {
          match = sc1_pair_match(h.DETSIZ, key.DETSIZ);
          if (match && LEVEL == 1)
            match = h.COVTHC[0] == 0.0f;
          else if (match)
            match = h.COVNAM == key.COVNAM && sc1_pair_match(h.COVTHC, key.COVTHC);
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
  std::vector<std::uint8_t> b;
  if (JFIRST < 1) JFIRST = 1;
  for (std::int32_t j = JFIRST; j <= kSandGroups; ++j)
    put_f32(b, values[static_cast<std::size_t>(j - 1)]);
  sc1.write(b);
}

void read_sc1fine(io::SeqUnit& sc1, std::span<float> values, std::int32_t JFIRST) {
  std::vector<std::uint8_t> b;
  const std::int32_t first = JFIRST < 1 ? 1 : JFIRST;
  const std::size_t n = first > kSandGroups ? 0 : static_cast<std::size_t>(641 - first);
  if (!sc1.read(b)) sc1.fail("READ: THE FINE-GROUP RECORD OF A CACHE ENTRY IS MISSING");
  if (b.size() != 4 * n)
    sc1.fail("READ: A FINE-GROUP RECORD OF " + std::to_string(b.size()) + " BYTES WHERE " +
             std::to_string(4 * n) + " BELONG");
  for (std::size_t i = 0; i < n; ++i)
    values[static_cast<std::size_t>(first - 1) + i] = get_f32(b, 4 * i);
}

void write_sc1group(io::SeqUnit& sc1, std::int32_t ITHR, std::span<const float> sigu,
                    std::int32_t NG) {
  std::vector<std::uint8_t> b;
  put_i32(b, ITHR);
  for (std::int32_t k = 0; k < NG; ++k) put_f32(b, sigu[static_cast<std::size_t>(k)]);
  sc1.write(b);
}

void read_sc1group(io::SeqUnit& sc1, std::int32_t& ITHR, std::span<float> sigu, std::int32_t NG) {
  std::vector<std::uint8_t> b;
  const auto n = static_cast<std::size_t>(NG);
  if (!sc1.read(b)) sc1.fail("READ: THE GROUP RECORD OF A CACHE ENTRY IS MISSING");
  if (b.size() != 4 + 4 * n)
    sc1.fail("READ: A GROUP RECORD OF " + std::to_string(b.size()) + " BYTES WHERE " +
             std::to_string(4 + 4 * n) + " BELONG");
  ITHR = get_i32(b, 0);
  for (std::size_t k = 0; k < n; ++k) sigu[k] = get_f32(b, 4 + 4 * k);
}

}  // namespace kelo
