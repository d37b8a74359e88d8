// A fixed-length text field (CHARACTER*N) as the programs and their binary
// records hold it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// N bytes, zero bytes until written. Converts to std::string_view of all N
// bytes, so it goes straight into an A edit of a layout.
template <std::size_t N>
struct FixedText {
  std::array<char, N> c{};

  // Blank-padded or cut to N characters.
  void assign(std::string_view s) {
    for (std::size_t i = 0; i < N; ++i) c[i] = i < s.size() ? s[i] : ' ';
  }
  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  static FixedText of(std::string_view s) {
    FixedText t;
    t.assign(s);
    return t;
  }
  std::string_view view() const { return {c.data(), N}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  char operator[](std::size_t i) const { return c[i]; }
  char& operator[](std::size_t i) { return c[i]; }
  bool blank() const {
    for (char ch : c)
      if (ch != ' ') return false;
    return true;
  }
  friend bool operator==(const FixedText&, const FixedText&) = default;
  friend bool operator==(const FixedText& a, std::string_view s) { return a.view() == s; }
};

// A reaction or entry name, and an element symbol (a cover's).
using Name8 = FixedText<8>;
using Cov2 = FixedText<2>;

}  // namespace common
