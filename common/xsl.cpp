/*
 * Reads and writes the cross-section library record by record, turning headers and values into
 * packed little-endian bytes and back. The small put and get helpers fix the byte order, encode
 * and decode build whole headers from them, and XslFile moves the results through one
 * direct-access unit. Record 4 ties the file together: append_block takes the place of the new
 * block from it, writes the block there, and rewrites record 4 last. Headers and record 4 are
 * checked against the group count and the file size before they are used to find other records.
 */
#include "common/xsl.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/io/io.h"
#include "common/layout/layout.h"

namespace common::xsl {

namespace {

// Little-endian packing of the library's numbers, whatever the host order.
void put_u32(std::uint8_t* p, std::uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  p[0] = static_cast<std::uint8_t>(v & 0xFFu);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFFu);
  p[2] = static_cast<std::uint8_t>((v >> 16) & 0xFFu);
  p[3] = static_cast<std::uint8_t>((v >> 24) & 0xFFu);
}
std::uint32_t get_u32(const std::uint8_t* p) {
  // Each byte is widened to 32 unsigned bits before the shift; a plain byte would be promoted to
  // int, and a top byte of 0x80 or more would run into its sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Signed numbers travel as their unsigned bit pattern, so the -1 of a pseudo-detector becomes four
// bytes FF and comes back as -1.
void put_i32(std::uint8_t* p, std::int32_t v) { put_u32(p, static_cast<std::uint32_t>(v)); }
std::int32_t get_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(get_u32(p)); }
// Copies the bits of the real, not its value: a numeric conversion would lose the fraction.
void put_f32(std::uint8_t* p, float v) { put_u32(p, std::bit_cast<std::uint32_t>(v)); }
float get_f32(const std::uint8_t* p) { return std::bit_cast<float>(get_u32(p)); }

// A text field of fixed width: cut or blank-padded.
void put_text(std::uint8_t* p, std::string_view s, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    p[i] = static_cast<std::uint8_t>(i < s.size() ? s[i] : ' ');
  }
}
std::string get_text(const std::uint8_t* p, std::size_t width) {
  // Trailing blanks are kept, so a decoded text has its full width and compares equal to one held
  // blank-padded in a ReactionId.
  return std::string(reinterpret_cast<const char*>(p), width);
}

// Byte offsets of the reaction that opens both headers.
namespace id {
// The two-character COVNAM puts the reals after it at 18 and 22, not on multiples of 4. The fields
// are therefore packed byte by byte and the struct is never copied as a whole.
constexpr std::size_t NAME = 0, DETSIZ1 = 8, DETSIZ2 = 12, COVNAM = 16, COVTHC1 = 18, COVTHC2 = 22,
                      END = 26;
}
// BLKHEAD byte offsets after the reaction.
namespace blk {
// MAT takes 30 to 33 and MT, which has no name here, 34 to 37. ICOV ends at 46, the size of the
// header.
constexpr std::size_t ANISOT = id::END, MAT = 30, ITHR = 38, ICOV = 42;
}
// REFHEAD byte offsets after the reaction.
namespace ref {
// MAT and MT fill 26 to 33; COVFLAG ends at 38, the size of this record.
constexpr std::size_t MAT = id::END, COVFLAG = 34;
}

void put_reaction(std::uint8_t* b, const ReactionId& r) {
  put_text(&b[id::NAME], r.name, 8);
  put_f32(&b[id::DETSIZ1], r.detsiz[0]);
  put_f32(&b[id::DETSIZ2], r.detsiz[1]);
  put_text(&b[id::COVNAM], r.covnam, 2);
  put_f32(&b[id::COVTHC1], r.covthc[0]);
  put_f32(&b[id::COVTHC2], r.covthc[1]);
}

void get_reaction(const std::uint8_t* b, ReactionId& r) {
  r.name = get_text(&b[id::NAME], 8);
  r.detsiz = {get_f32(&b[id::DETSIZ1]), get_f32(&b[id::DETSIZ2])};
  r.covnam = get_text(&b[id::COVNAM], 2);
  r.covthc = {get_f32(&b[id::COVTHC1]), get_f32(&b[id::COVTHC2])};
}

// MAT and MT, which both headers hold one after the other.
template <class Head>
void put_mat_mt(std::uint8_t* p, const Head& h) {
  // A template because mat and mt are declared separately in the two header types, not in their
  // common base.
  put_i32(p, h.mat);
  put_i32(p + 4, h.mt);
}
template <class Head>
void get_mat_mt(const std::uint8_t* p, Head& h) {
  h.mat = get_i32(p);
  h.mt = get_i32(p + 4);
}

}  // namespace

std::array<std::uint8_t, kBlkHeadBytes> encode(const BlockHead& h) {
  std::array<std::uint8_t, kBlkHeadBytes> b{};
  put_reaction(b.data(), h);
  put_f32(&b[blk::ANISOT], h.anisot);
  put_mat_mt(&b[blk::MAT], h);
  put_i32(&b[blk::ITHR], h.ithr);
  put_i32(&b[blk::ICOV], h.icov);
  return b;
}

std::array<std::uint8_t, kRefHeadBytes> encode(const RefHead& r) {
  std::array<std::uint8_t, kRefHeadBytes> b{};
  put_reaction(b.data(), r);
  put_mat_mt(&b[ref::MAT], r);
  put_f32(&b[ref::COVFLAG], r.covflag);
  return b;
}

BlockHead decode_blkhead(std::span<const std::uint8_t> b) {
  BlockHead h;
  get_reaction(b.data(), h);
  h.anisot = get_f32(&b[blk::ANISOT]);
  get_mat_mt(&b[blk::MAT], h);
  h.ithr = get_i32(&b[blk::ITHR]);
  h.icov = get_i32(&b[blk::ICOV]);
  return h;
}

RefHead decode_refhead(std::span<const std::uint8_t> b) {
  RefHead r;
  get_reaction(b.data(), r);
  get_mat_mt(&b[ref::MAT], r);
  r.covflag = get_f32(&b[ref::COVFLAG]);
  return r;
}

int block_records(const BlockHead& h, int ng) {
  // Kind 0 has no covariance rows: just the header and the cross sections.
  if (h.icov == 0) return 2;
  // Computed wide: a header decoded from a damaged file may hold any ITHR.
  const std::int64_t rows = std::int64_t{ng} - h.ithr + 1;
  // Header, second record and one record per row: NG = 100 and ITHR = 98 give 2 + 3 = 5. ITHR = NG
  // + 1 gives no rows and 2 records. The clamp keeps the result between 2 and NG + 2 whatever ITHR
  // holds, so next_block always moves forward.
  return static_cast<int>(std::clamp<std::int64_t>(2 + rows, 2, 2 + std::int64_t{ng}));
}

// ---------------------------------------------------------------------------

XslFile XslFile::open_reader(io::Units& units, int unit, std::string_view name) {
  // With a record length of 1, record n is byte n. The true record length depends on NG, which is
  // not known until these bytes have been read.
  units.open_direct(unit, name, 1, io::Status::Old);
  io::DirectUnit& one = units.direct(unit);
  char text[3];
  for (int n = 1; n <= 3; ++n) {
    std::uint8_t byte = 0;
    one.read(n, std::span<std::uint8_t>(&byte, 1));
    text[n - 1] = static_cast<char>(byte);
  }
  std::int32_t ng = 0;
  if (!layout::read(std::string_view(text, 3), "(I3)", layout::Blanks::Null, ng)) {
    one.fail("reading the group count (I3) in bytes 1 to 3");
  }
  // The unit has to be released before it can be opened again with the record length that NG
  // gives.
  units.close(unit, true);
  units.open_direct(unit, name, LRECL(ng), io::Status::Old);
  return XslFile(units.direct(unit), ng);
}

XslFile XslFile::open_writer(io::Units& units, int unit, std::string_view name, int ng) {
  units.open_direct(unit, name, LRECL(ng), io::Status::Unknown);
  return XslFile(units.direct(unit), ng);
}

void XslFile::write_ngtext() {
  // LRECL is at least 54, so l lies between 54 and 80 and the CR and LF at l - 2 and l - 1 can
  // never fall on the three digits.
  const std::size_t l = static_cast<std::size_t>(std::min(lrecl(), 80));
  std::vector<std::uint8_t> rec(l, static_cast<std::uint8_t>(' '));
  const std::string ng3 = layout::format1("(I3)", ng_);
  for (std::size_t i = 0; i < 3 && i < ng3.size(); ++i) rec[i] = static_cast<std::uint8_t>(ng3[i]);
  rec[l - 2] = 0x0D;
  rec[l - 1] = 0x0A;
  unit_->write(1, rec);
}

void XslFile::write_description(std::string_view title) {
  const std::size_t l = static_cast<std::size_t>(std::min(lrecl(), 80));
  std::vector<std::uint8_t> rec(l);
  put_text(rec.data(), title, l);
  unit_->write(2, rec);
}

void XslFile::write_elib(std::span<const float> elib) {
  // elib must hold at least NG + 1 values; further ones are ignored.
  write_values(3, elib.first(static_cast<std::size_t>(ng_ + 1)));
}

void XslFile::write_head4(const Head4& h) {
  // Only the first 8 bytes of the record carry data; read_head4 asks for the same 8.
  std::array<std::uint8_t, 8> b{};
  put_i32(&b[0], h.nblk);
  put_i32(&b[4], h.nxtrec);
  unit_->write(4, b);
}

void XslFile::write_new_library(std::string_view title, std::span<const float> elib) {
  write_ngtext();
  write_description(title);
  write_elib(elib);
  // A default Head4 means no blocks and the first one to go in record 5, directly after this
  // record.
  write_head4(Head4{});
}

std::string XslFile::read_ngtext() {
  const std::size_t l = static_cast<std::size_t>(std::min(lrecl(), 80));
  std::vector<std::uint8_t> rec(l);
  unit_->read(1, rec);
  return get_text(rec.data(), l);
}

std::string XslFile::read_description() {
  const std::size_t l = static_cast<std::size_t>(std::min(lrecl(), 80));
  std::vector<std::uint8_t> rec(l);
  unit_->read(2, rec);
  std::string s = get_text(rec.data(), l);
  // The record may be shorter than 80 characters: for NG = 10 it has 54, and 26 blanks are added.
  s.resize(80, ' ');
  return s;
}

void XslFile::read_elib(std::span<float> elib) {
  read_values(3, 1, elib.first(static_cast<std::size_t>(ng_ + 1)));
}

Head4 XslFile::read_head4() {
  std::array<std::uint8_t, 8> b{};
  unit_->read(4, b);
  return Head4{get_i32(&b[0]), get_i32(&b[4])};
}

std::string head4_damage(const Head4& h, std::int64_t records) {
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  if (h.nblk < 0) return "NBLK = " + n(h.nblk) + " BELOW 0";
  if (h.nxtrec < kFirstBlock) return "NXTREC = " + n(h.nxtrec) + " BELOW " + n(kFirstBlock);
  // records + 1 is still valid: it is where the next block goes when the last one ends the file.
  if (h.nxtrec > records + 1) {
    return "NXTREC = " + n(h.nxtrec) + " BEYOND THE END OF THE FILE (" + n(records) + " RECORDS)";
  }
  // Three blocks need six records, so NXTREC must be at least 11; at 10 the test is 6 > 5 and the
  // record is rejected. The doubling is done in 64 bits because a damaged NBLK could overflow 32.
  if (std::int64_t{h.nblk} * 2 > std::int64_t{h.nxtrec} - kFirstBlock) {
    return "NBLK = " + n(h.nblk) + " BLOCKS IN " + n(std::int64_t{h.nxtrec} - kFirstBlock) +
           " RECORDS";
  }
  return {};
}

Head4 XslFile::read_head4_checked() {
  const Head4 h = read_head4();
  const std::string damage = head4_damage(h, unit_->records());
  if (!damage.empty()) unit_->fail("RECORD 4 OF A DAMAGED LIBRARY: " + damage);
  return h;
}

BlockHead XslFile::read_blkhead(int rec) {
  std::array<std::uint8_t, kBlkHeadBytes> b{};
  unit_->read(rec, b);
  BlockHead h = decode_blkhead(b);
  // Every writer stores a threshold group of 1 to NG + 1; anything else
  // cannot be laid out (its row count would be meaningless): the library is
  // damaged.
  if (h.ithr < 1 || h.ithr > ng_ + 1) {
    unit_->fail("BLOCK AT RECORD " + std::to_string(rec) + ": THRESHOLD GROUP " +
                std::to_string(h.ithr) + " OUTSIDE 1 TO " + std::to_string(ng_ + 1));
  }
  return h;
}

RefHead XslFile::read_refhead(int rec) {
  std::array<std::uint8_t, kRefHeadBytes> b{};
  unit_->read(rec, b);
  return decode_refhead(b);
}

void XslFile::read_values(int rec, int ithr, std::span<float> x) {
  // Record 3 holds NG + 1 values from its start; the other value records
  // hold the groups ITHR .. NG. Both are read into x from index ithr - 1 on.
  const int last = static_cast<int>(x.size());
  // A threshold beyond the last group means there is nothing to read; x stays as it was.
  if (ithr < 1 || ithr > last) return;
  // With x of 100 values and ithr = 98, three values are read into x[97] to x[99].
  const std::size_t count = static_cast<std::size_t>(last - ithr + 1);
  // A value record holds at most NG + 1 <= 101 values (the longest record).
  std::array<std::uint8_t, 4 * 101> buf{};
  // Must come before first() below, which may not be asked for more bytes than the buffer has.
  if (count > 101) unit_->fail("READ OF RECORD " + std::to_string(rec) + ": TOO MANY VALUES");
  const std::span<std::uint8_t> b = std::span(buf).first(4 * count);
  unit_->read(rec, b);
  float* out = x.data() + (ithr - 1);
  // On a little-endian host the file's bytes already are the reals in memory, so one copy does the
  // work of the loop in the other branch.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, b.data(), 4 * count);  // the file's byte order
  } else {
    for (std::size_t k = 0; k < count; ++k) out[k] = get_f32(&b[4 * k]);
  }
}

void XslFile::write_blkhead(int rec, const BlockHead& h) {
  const auto b = encode(h);
  unit_->write(rec, b);
}

void XslFile::write_refhead(int rec, const RefHead& r) {
  const auto b = encode(r);
  unit_->write(rec, b);
}

void XslFile::write_values(int rec, std::span<const float> values) {
  // An empty span still leads to a write of the record, as happens for a block with ITHR = NG + 1.
  std::vector<std::uint8_t> b(4 * values.size());
  for (std::size_t k = 0; k < values.size(); ++k) put_f32(&b[4 * k], values[k]);
  unit_->write(rec, b);
}

int XslFile::append_block(const BlockHead& h, std::span<const float> xs,
                          std::span<const float> covrows) {
  Head4 h4 = read_head4_checked();
  const int r = h4.nxtrec;
  // Number of stored groups, and so also the number of rows and the length of each: NG = 100 and
  // ITHR = 98 give 3. Zero when nothing is stored.
  const std::size_t m = h.ithr <= ng_ ? static_cast<std::size_t>(ng_ - h.ithr + 1) : 0;
  write_blkhead(r, h);
  // The min keeps first() within xs when fewer values were passed than the header calls for.
  write_values(r + 1, xs.first(std::min(m, xs.size())));
  if (h.icov != 0) {
    for (std::size_t i = 0; i < m; ++i) {
      // covrows needs m x m values. With m = 3, row i = 1 starts at value 3 and goes to record r +
      // 3.
      write_values(r + 2 + static_cast<int>(i), covrows.subspan(i * m, m));
    }
  }
  h4.nblk += 1;
  h4.nxtrec = next_block(r, h, ng_);
  // Written last on purpose: if a write above ends the run, record 4 still holds the old count and
  // the old free record, and the unfinished block is not part of the library.
  write_head4(h4);
  return r;
}

// For blocks whose second record is the referred reaction instead of cross sections. h.icov must
// not be 0: the rows are written whatever it holds, but next_block counts them only when it is
// nonzero, and the next block would otherwise start on top of them.
int XslFile::append_block(const BlockHead& h, const RefHead& refh, std::span<const float> covrows) {
  Head4 h4 = read_head4_checked();
  const int r = h4.nxtrec;
  const std::size_t m = h.ithr <= ng_ ? static_cast<std::size_t>(ng_ - h.ithr + 1) : 0;
  write_blkhead(r, h);
  write_refhead(r + 1, refh);
  for (std::size_t i = 0; i < m; ++i) {
    write_values(r + 2 + static_cast<int>(i), covrows.subspan(i * m, m));
  }
  h4.nblk += 1;
  // The same count as the rows written above: a header at record 5 with three rows gives 5 + 2 + 3
  // = 10.
  h4.nxtrec = next_block(r, h, ng_);
  write_head4(h4);
  return r;
}

}  // namespace common::xsl
