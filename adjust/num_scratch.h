// Scratch records of the adjustment's sequential files as the computing steps
// read and write them: FCOVROW (NG 64-bit reals), XSROW and XSCOVROW (NG
// 32-bit reals) and XSCODE (one 32-bit real), little-endian and packed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "common/io/io.h"

namespace fluxad::scratch {

// The record counts of these files follow from ND and NG, so a record that
// is missing or shorter than its list means a damaged scratch file: an
// input/output failure of the run.
inline void next_record(io::SeqUnit& u, std::vector<std::uint8_t>& buf, std::size_t bytes) {
  if (!u.read(buf)) u.fail("READ OF A RECORD BEYOND THE END OF THE FILE");
  if (buf.size() < bytes) u.fail("READ OF A RECORD SHORTER THAN ITS LIST");
}

// One buffer for every record read: the solution reads thousands of rows.
inline std::vector<std::uint8_t>& record_buffer() {
  thread_local std::vector<std::uint8_t> buf;
  return buf;
}

inline void read_doubles(io::SeqUnit& u, std::span<double> out) {
  std::vector<std::uint8_t>& buf = record_buffer();
  next_record(u, buf, out.size() * 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), buf.data(), out.size() * 8);
    return;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = (v << 8) | buf[i * 8 + static_cast<std::size_t>(b)];
    out[i] = std::bit_cast<double>(v);
  }
}

inline void read_floats(io::SeqUnit& u, std::span<float> out) {
  std::vector<std::uint8_t>& buf = record_buffer();
  next_record(u, buf, out.size() * 4);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), buf.data(), out.size() * 4);
    return;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | buf[i * 4 + static_cast<std::size_t>(b)];
    out[i] = std::bit_cast<float>(v);
  }
}

inline void write_doubles(io::SeqUnit& u, std::span<const double> in) {
  std::vector<std::uint8_t> buf(in.size() * 8);
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::uint64_t v = std::bit_cast<std::uint64_t>(in[i]);
    for (std::size_t b = 0; b < 8; ++b) buf[i * 8 + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  u.write(buf);
}

}  // namespace fluxad::scratch
