// The records of KELO's binary scratch files, as every program that writes or
// reads them lays them out: the fine-group cache KELO.SC1, the section index
// KELO.SC2 and the cross-covariance blocks KELO.SC4. Each is one record of a
// sequential record file (io::SeqUnit); numbers are little-endian 32-bit
// integers and IEEE single reals, packed; texts are 8-bit characters.
//
//   KELO.SC1, entries of three records:
//     SC1HEAD   42 bytes:  0 NAME (8)   8 MAT   12 MT   16 DETSIZ(1)
//               20 DETSIZ(2)   24 COVNAM (2)   26 COVTHC(1)   30 COVTHC(2)
//               34 ANISOT   38 JFIRST
//     SC1FINE   V(JFIRST .. 640), 32-bit reals (no bytes when JFIRST > 640)
//     SC1GROUP  ITHR (32-bit integer), then SIGU(1 .. NG) (32-bit reals)
//   KELO.SC2, one record per section of the master library:
//     SC2SECT   16 bytes: record number, MAT, MF, MT
//   KELO.SC4, blocks of 4 + N records:
//     SC4REQ    34 bytes:  0 IREQ   4 NAME (8)   12 DETSIZ(1)   16 DETSIZ(2)
//               20 COVNAM (2)   22 COVTHC(1)   26 COVTHC(2)   30 ANISOT
//               (twice: the row request, then the column request)
//     SC4SIZE   8 bytes: N, NCOL
//     SC4GRID   N + NCOL + 2 energies in eV (32-bit reals)
//     SC4ROW    N records of NCOL relative covariances (32-bit reals)
//
// The decoders read a record as an unformatted read of the fields does: a
// record shorter than the fields cannot be read (false), a longer one gives
// its leading bytes. The text scratch file KELO.SC3 holds the deck's lines as
// 72 characters each and needs no coding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_text.h"
#include "common/sand_grid.h"

namespace common::scratch {

inline constexpr std::size_t kSc1HeadBytes = 42;
inline constexpr std::size_t kSc2SectBytes = 16;
inline constexpr std::size_t kSc4ReqBytes = 34;
inline constexpr std::size_t kSc4SizeBytes = 8;
// The fine groups of the SAND II structure that SC1FINE covers.
using common::kSandGroups;

struct SC1HEAD {
  Name8 NAME = Name8::of("");
  std::int32_t MAT = 0;
  std::int32_t MT = 0;
  std::array<float, 2> DETSIZ{};  // atom/barn, cm
  Cov2 COVNAM = Cov2::of("");     // blanks: no cover
  std::array<float, 2> COVTHC{};  // atom/barn, cm
  float ANISOT = 0.0f;
  std::int32_t JFIRST = 1;  // first fine group of the SC1FINE values
};

struct SC2SECT {
  std::int32_t IREC = 0;  // record of the section's first line in the master library
  std::int32_t MAT = 0;
  std::int32_t MF = 0;
  std::int32_t MT = 0;
  friend bool operator==(const SC2SECT&, const SC2SECT&) = default;
};

struct SC4REQ {
  std::int32_t IREQ = 0;  // index of the request in the request list
  Name8 NAME = Name8::of("");
  std::array<float, 2> DETSIZ{};
  Cov2 COVNAM = Cov2::of("");
  std::array<float, 2> COVTHC{};
  float ANISOT = 0.0f;
};

struct SC4SIZE {
  std::int32_t N = 0;     // row intervals (NER - 1)
  std::int32_t NCOL = 0;  // column intervals (NEC - 1)
};

std::vector<std::uint8_t> encode(const SC1HEAD& h);
std::vector<std::uint8_t> encode(const SC2SECT& s);
std::vector<std::uint8_t> encode(const SC4REQ& r);
std::vector<std::uint8_t> encode(const SC4SIZE& s);

bool decode(std::span<const std::uint8_t> rec, SC1HEAD& h);
bool decode(std::span<const std::uint8_t> rec, SC2SECT& s);
bool decode(std::span<const std::uint8_t> rec, SC4REQ& r);
bool decode(std::span<const std::uint8_t> rec, SC4SIZE& s);

// KELO takes a record back only when it has exactly the length of its fields
// (the lister above reads what it can of any record); false otherwise.
bool decode_exact(std::span<const std::uint8_t> rec, SC1HEAD& h);
bool decode_exact(std::span<const std::uint8_t> rec, SC2SECT& s);
bool decode_exact(std::span<const std::uint8_t> rec, SC4REQ& r);
bool decode_exact(std::span<const std::uint8_t> rec, SC4SIZE& s);

// The records of 32-bit reals: SC1FINE, SC4GRID, SC4ROW.
std::vector<std::uint8_t> encode_reals(std::span<const float> values);
// Fills all of values from the record's leading bytes; false when the record
// holds fewer values.
bool decode_reals(std::span<const std::uint8_t> rec, std::span<float> values);
// The same for a record of exactly values.size() reals.
bool decode_reals_exact(std::span<const std::uint8_t> rec, std::span<float> values);

// SC1GROUP: ITHR, then the group values.
std::vector<std::uint8_t> encode_sc1group(std::int32_t ITHR, std::span<const float> sigu);
// Reads ITHR and fills all of sigu; false when the record is shorter.
bool decode_sc1group(std::span<const std::uint8_t> rec, std::int32_t& ITHR, std::span<float> sigu);

}  // namespace common::scratch
