// The user's cross-section library taskname.XSL: one definition of the file
// for every program that writes or reads it.
//
// A direct-access file of fixed-length records, record n at byte
// (n - 1) x LRECL, LRECL = max(4 x (NG + 1), 54). Little-endian 32-bit reals
// and integers, packed; texts are 8-bit characters.
//
//   record 1  NGTEXT       NG as (I3), blanks, CR LF in the last two of
//                          min(LRECL, 80) bytes
//   record 2  DESCRIPTION  the first min(LRECL, 80) characters of the title
//   record 3  ELIB         NG + 1 boundaries in MeV (32-bit reals)
//   record 4               NBLK, NXTREC (32-bit integers); empty: 0, 5
//   record 5 ...           the blocks, in the order they were written
//
// A block: BLKHEAD (46 bytes); then XSREC (kinds 0 and 1: the cross sections
// of groups ITHR .. NG) or REFHEAD (kind 2, 38 bytes); then, for kinds 1 and
// 2, NG - ITHR + 1 covariance rows COVROW, row I holding RELCOV(I, J) for
// J = ITHR .. NG. The next block follows at R + 2 (kind 0) or
// R + 2 + (NG - ITHR + 1) (kinds 1 and 2).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace io {
class Units;
class DirectUnit;
}  // namespace io

namespace common::xsl {

// Record length of a library of ng groups.
constexpr int LRECL(int ng) { return 4 * (ng + 1) > 54 ? 4 * (ng + 1) : 54; }

inline constexpr int kFirstBlock = 5;  // record of the first block header
inline constexpr int kBlkHeadBytes = 46;
inline constexpr int kRefHeadBytes = 38;

// Record 4.
struct Head4 {
  std::int32_t nblk = 0;    // NBLK: blocks in the file
  std::int32_t nxtrec = 5;  // NXTREC: the next free record
};

// What makes record 4 impossible for a file of `records` whole records:
// NBLK below 0, NXTREC below 5, NXTREC beyond the record after the last one,
// or more blocks than the records before NXTREC can hold (every block takes
// at least two). Empty when the record can belong to the file.
std::string head4_damage(const Head4& h, std::int64_t records);

// The reaction an entry is made for: the detector's name and geometry and
// its cover's. A block header and the referred-block header open with it; the
// library preparation identifies its requests and its cache entries by it too.
// Texts are held blank-padded at their widths.
struct ReactionId {
  std::string name = std::string(8, ' ');    // NAME, 8 characters
  std::array<float, 2> detsiz{};             // DETSIZ: atom/barn, cm
  std::string covnam = std::string(2, ' ');  // COVNAM, 2 characters; blanks: no cover
  std::array<float, 2> covthc{};             // COVTHC: atom/barn, cm
  friend bool operator==(const ReactionId&, const ReactionId&) = default;
};

// Block header BLKHEAD.
struct BlockHead : ReactionId {
  float anisot = 100.0f;  // ANISOT, %
  std::int32_t mat = 0;   // MAT; -1 for a pseudo-detector
  std::int32_t mt = 0;    // MT; -1 for a pseudo-detector
  std::int32_t ithr = 1;  // ITHR: first stored group; NG + 1 for none
  std::int32_t icov = 0;  // ICOV: block kind 0, 1 or 2
};

// Second record of a kind-2 block: the referred reaction.
struct RefHead : ReactionId {
  std::int32_t mat = 0;
  std::int32_t mt = 0;
  float covflag = 1.0f;  // COVFLAG: 1.0 = covariance rows follow
};

// Byte images of the fixed records (one place per record type).
std::array<std::uint8_t, kBlkHeadBytes> encode(const BlockHead& h);
std::array<std::uint8_t, kRefHeadBytes> encode(const RefHead& r);
BlockHead decode_blkhead(std::span<const std::uint8_t> bytes);  // >= 46 bytes
RefHead decode_refhead(std::span<const std::uint8_t> bytes);    // >= 38 bytes

// Records that a block of this header occupies (BLKHEAD included).
int block_records(const BlockHead& h, int ng);
// The header record of the block after the one whose header is record rec.
inline int next_block(int rec, const BlockHead& h, int ng) { return rec + block_records(h, ng); }

// The library on one direct-access unit of record length LRECL(ng).
class XslFile {
 public:
  // The readers' opening protocol: opens name on the unit with record length
  // 1, reads bytes 1 to 3 and decodes them as (I3), closes the unit and opens
  // the file again with LRECL(NG). A file that is missing, shorter than three
  // bytes or without a number there ends the run as an input/output failure.
  static XslFile open_reader(io::Units& units, int unit, std::string_view name);
  // The writer's opening: the file (created when missing, reused when
  // present) with LRECL(ng).
  static XslFile open_writer(io::Units& units, int unit, std::string_view name, int ng);

  XslFile(io::DirectUnit& u, int ng) : unit_(&u), ng_(ng) {}

  int ng() const { return ng_; }
  int lrecl() const { return LRECL(ng_); }
  io::DirectUnit& unit() const { return *unit_; }

  // Head records.
  void write_ngtext();                             // record 1
  void write_description(std::string_view title);  // record 2 (title blank-padded)
  void write_elib(std::span<const float> elib);    // record 3: NG + 1 values
  void write_head4(const Head4& h);                // record 4 (8 bytes)
  // Records 1 to 4 of a new library: NG, title, boundaries, 0 and 5.
  void write_new_library(std::string_view title, std::span<const float> elib);

  std::string read_ngtext();              // min(LRECL, 80) bytes
  std::string read_description();         // 80 characters, blank-padded
  void read_elib(std::span<float> elib);  // NG + 1 values
  Head4 read_head4();
  // Record 4 of a library that is to be searched or written: one that
  // disagrees with the file's size (head4_damage) is a damaged library and
  // ends the run with the input/output failure naming it, before anything is
  // read or written on its word.
  Head4 read_head4_checked();

  // Block records.
  BlockHead read_blkhead(int rec);
  RefHead read_refhead(int rec);
  // Reads the values of groups ithr .. x.size() stored at rec (an XSREC or
  // COVROW when x holds NG values, group 1 first) into x[ithr - 1 ..]; the
  // elements below are left as they are. Nothing is read when ithr > x.size().
  void read_values(int rec, int ithr, std::span<float> x);
  void write_blkhead(int rec, const BlockHead& h);
  void write_refhead(int rec, const RefHead& r);
  void write_values(int rec, std::span<const float> values);

  // Appending a block: reads record 4, writes the block at NXTREC, counts it
  // and rewrites record 4, so the file is a valid library after every block.
  // xs holds the NG - ITHR + 1 cross sections of groups ITHR .. NG; covrows
  // the NG - ITHR + 1 rows of NG - ITHR + 1 values each, row after row, for
  // kinds 1 and 2 (empty for kind 0). Returns the header's record.
  int append_block(const BlockHead& h, std::span<const float> xs,
                   std::span<const float> covrows = {});
  int append_block(const BlockHead& h, const RefHead& ref, std::span<const float> covrows);

 private:
  io::DirectUnit* unit_;
  int ng_;
};

}  // namespace common::xsl
