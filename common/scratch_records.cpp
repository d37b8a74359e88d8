/*
 * Turns the scratch-file records into byte vectors and back, field by field, so host byte order
 * and struct padding never reach a file. Each encoder runs a Packer over the fields and returns
 * its bytes; each decoder checks the length first and only then lets an Unpacker walk the record.
 * Nothing in the bytes marks a field, so encoder and decoder must name the same fields in the same
 * order and widths.
 */
#include "common/scratch_records.h"

#include <bit>
#include <string_view>

namespace common::scratch {

namespace {

// Packs fields one after the other, little-endian whatever the host order.
class Packer {
 public:
  // The size only reserves memory; the record's real length is the sum of the fields appended.
  explicit Packer(std::size_t size) { b_.reserve(size); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  // Fixed width: "AB" at width 8 becomes AB and six blanks, and text past the width is cut.
  void text(std::string_view s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      b_.push_back(static_cast<std::uint8_t>(i < s.size() ? s[i] : ' '));
    }
  }
  // Moves the buffer out, so this must be the last call on a Packer.
  std::vector<std::uint8_t> done() { return std::move(b_); }

 private:
  void u32(std::uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int k = 0; k < 4; ++k) b_.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFFu));
  }
  std::vector<std::uint8_t> b_;
};

// Takes fields one after the other from a record known to be long enough.
class Unpacker {
 public:
  // Keeps a view, not a copy: the record's bytes must outlive the Unpacker.
  explicit Unpacker(std::span<const std::uint8_t> rec) : rec_(rec) {}
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() { return std::bit_cast<float>(u32()); }
  // Trailing blanks stay in the result, which always has width characters.
  std::string text(std::size_t width) {
    std::string s(reinterpret_cast<const char*>(rec_.data() + at_), width);
    at_ += width;
    return s;
  }

 private:
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      v |= static_cast<std::uint32_t>(rec_[at_ + static_cast<std::size_t>(k)]) << (8 * k);
    }
    at_ += 4;
    return v;
  }
  std::span<const std::uint8_t> rec_;
  std::size_t at_ = 0;
};

// The fields SC1HEAD and SC4REQ share, in the order both records hold them:
// DETSIZ(1), DETSIZ(2), COVNAM, COVTHC(1), COVTHC(2), ANISOT.
template <class Record>
void pack_geometry(Packer& p, const Record& r) {
  // 22 bytes in all (4+4+2+4+4+4). The two-byte COVNAM leaves the reals after it off four-byte
  // boundaries, which does no harm as they are handled byte by byte.
  p.f32(r.DETSIZ[0]);
  p.f32(r.DETSIZ[1]);
  p.text(r.COVNAM, 2);
  p.f32(r.COVTHC[0]);
  p.f32(r.COVTHC[1]);
  p.f32(r.ANISOT);
}
template <class Record>
void unpack_geometry(Unpacker& u, Record& r) {
  r.DETSIZ[0] = u.f32();
  r.DETSIZ[1] = u.f32();
  r.COVNAM = u.text(2);
  r.COVTHC[0] = u.f32();
  r.COVTHC[1] = u.f32();
  r.ANISOT = u.f32();
}

}  // namespace

// 8+4+4, the 22 of the geometry and 4 for JFIRST make the 42 bytes of kSc1HeadBytes; a new field
// must change that constant and decode together.
std::vector<std::uint8_t> encode(const SC1HEAD& h) {
  Packer p(kSc1HeadBytes);
  p.text(h.NAME, 8);
  p.i32(h.MAT);
  p.i32(h.MT);
  pack_geometry(p, h);
  p.i32(h.JFIRST);
  return p.done();
}

std::vector<std::uint8_t> encode(const SC2SECT& s) {
  Packer p(kSc2SectBytes);
  p.i32(s.IREC);
  p.i32(s.MAT);
  p.i32(s.MF);
  p.i32(s.MT);
  return p.done();
}

std::vector<std::uint8_t> encode(const SC4REQ& r) {
  Packer p(kSc4ReqBytes);
  p.i32(r.IREQ);
  p.text(r.NAME, 8);
  pack_geometry(p, r);
  return p.done();
}

std::vector<std::uint8_t> encode(const SC4SIZE& s) {
  Packer p(kSc4SizeBytes);
  p.i32(s.N);
  p.i32(s.NCOL);
  return p.done();
}

bool decode(std::span<const std::uint8_t> rec, SC1HEAD& h) {
  // Tested before any field is assigned, so a refused record leaves h as it was.
  if (rec.size() < kSc1HeadBytes) return false;
  Unpacker u(rec);
  h.NAME = u.text(8);
  h.MAT = u.i32();
  h.MT = u.i32();
  unpack_geometry(u, h);
  h.JFIRST = u.i32();
  return true;
}

bool decode(std::span<const std::uint8_t> rec, SC2SECT& s) {
  if (rec.size() < kSc2SectBytes) return false;
  Unpacker u(rec);
  s.IREC = u.i32();
  s.MAT = u.i32();
  s.MF = u.i32();
  s.MT = u.i32();
  return true;
}

bool decode(std::span<const std::uint8_t> rec, SC4REQ& r) {
  if (rec.size() < kSc4ReqBytes) return false;
  Unpacker u(rec);
  r.IREQ = u.i32();
  r.NAME = u.text(8);
  unpack_geometry(u, r);
  return true;
}

bool decode(std::span<const std::uint8_t> rec, SC4SIZE& s) {
  if (rec.size() < kSc4SizeBytes) return false;
  Unpacker u(rec);
  s.N = u.i32();
  s.NCOL = u.i32();
  return true;
}

// A 43-byte record passes decode but fails here; the size test comes first, so h is then
// untouched.
bool decode_exact(std::span<const std::uint8_t> rec, SC1HEAD& h) {
  return rec.size() == kSc1HeadBytes && decode(rec, h);
}
bool decode_exact(std::span<const std::uint8_t> rec, SC2SECT& s) {
  return rec.size() == kSc2SectBytes && decode(rec, s);
}
bool decode_exact(std::span<const std::uint8_t> rec, SC4REQ& r) {
  return rec.size() == kSc4ReqBytes && decode(rec, r);
}
bool decode_exact(std::span<const std::uint8_t> rec, SC4SIZE& s) {
  return rec.size() == kSc4SizeBytes && decode(rec, s);
}

std::vector<std::uint8_t> encode_reals(std::span<const float> values) {
  Packer p(4 * values.size());
  for (float v : values) p.f32(v);
  return p.done();
}

bool decode_reals(std::span<const std::uint8_t> rec, std::span<float> values) {
  // Whole reals available: 10 bytes hold 2, so a request for 3 is refused. Dividing the size
  // avoids the overflow that multiplying the count could bring.
  if (rec.size() / 4 < values.size()) return false;
  Unpacker u(rec);
  for (float& v : values) v = u.f32();
  return true;
}

bool decode_reals_exact(std::span<const std::uint8_t> rec, std::span<float> values) {
  return rec.size() == 4 * values.size() && decode_reals(rec, values);
}

std::vector<std::uint8_t> encode_sc1group(std::int32_t ITHR, std::span<const float> sigu) {
  Packer p(4 + 4 * sigu.size());
  p.i32(ITHR);
  for (float v : sigu) p.f32(v);
  return p.done();
}

bool decode_sc1group(std::span<const std::uint8_t> rec, std::int32_t& ITHR, std::span<float> sigu) {
  // The test for 4 bytes must come first, since the unsigned subtraction would wrap on a shorter
  // record. With 12 bytes, (12-4)/4 allows up to 2 group values.
  if (rec.size() < 4 || (rec.size() - 4) / 4 < sigu.size()) return false;
  Unpacker u(rec);
  ITHR = u.i32();
  for (float& v : sigu) v = u.f32();
  return true;
}

}  // namespace common::scratch
