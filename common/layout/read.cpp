// Input through a layout, and free-form reads.
//
// A numeric field is scanned once: its significant digits are gathered and
// the decimal exponent worked out (point, implied decimals, exponent, scale
// factor); the value is then made exactly when the digits and the power of
// ten are both exact in the target type (one correctly rounded operation),
// and by std::from_chars on the gathered digits otherwise. Either way the
// result is the nearest value of the target type.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/layout/layout.h"
#include "common/layout/program.h"

namespace layout {

namespace {

using detail::GroupStack;
using detail::Op;
using detail::OpKind;
using detail::Program;

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// What a scan of a numeric field found: value = mant x 10^exp10, or, when
// the field has more digits than an integer holds, the digit string.
struct Decimal {
  bool neg = false;
  bool digit = false;      // at least one mantissa digit was written
  std::uint64_t mant = 0;  // the mantissa's digits as an integer
  std::int64_t exp10 = 0;
  bool long_form = false;  // the digits are in `digits` instead of mant
  std::string digits;      // significant digits, at most kMaxDigits
  bool sticky = false;     // a non-zero digit beyond kMaxDigits
  static constexpr std::size_t kMaxDigits = 800;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The exponent after the mantissa: a letter (E, D, Q, either case) with an
// optional sign, or a sign alone, and at least one digit.
bool scan_exponent(const char* p, const char* end, bool zero_blanks, std::int64_t& exp10) {
  char c = *p;
  bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
  if (!letter && c != '+' && c != '-') return false;
  ++p;
  bool neg = c == '-';
  if (letter) {
    // After a letter, ignored blanks may come before the sign.
    if (!zero_blanks) {
      while (p < end && *p == ' ') ++p;
    }
    if (p < end && (*p == '+' || *p == '-')) {
      neg = *p == '-';
      ++p;
    }
  }
  std::int64_t ev = 0;
  bool any = false;
  for (; p < end; ++p) {
    unsigned v = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (v >= 10) {
      if (*p != ' ') return false;
      if (!zero_blanks) continue;
      v = 0;
    }
    any = true;
    if (ev < 100000000) ev = ev * 10 + v;
  }
  if (!any) return false;
  exp10 += neg ? -ev : ev;
  return true;
}

// The mantissa of a field with more digits than 19: every significant
// digit is kept (up to kMaxDigits), so that the conversion sees them all.
const char* scan_long_mantissa(const char* p, const char* end, bool zero_blanks, bool& point,
                               std::int64_t& frac, Decimal& out) {
  out.long_form = true;
  std::int64_t trailing_zeros = 0;  // zeros since the last non-zero digit
  for (; p < end; ++p) {
    char c = *p;
    if (c == ' ') {
      if (!zero_blanks) continue;
      c = '0';
    }
    if (is_digit(c)) {
      out.digit = true;
      if (point) ++frac;
      if (c == '0') {
        if (!out.digits.empty()) ++trailing_zeros;
        continue;
      }
      // A non-zero digit: the zeros before it are significant after all.
      for (; trailing_zeros > 0; --trailing_zeros) {
        if (out.digits.size() < Decimal::kMaxDigits) {
          out.digits.push_back('0');
        } else {
          ++out.exp10;
        }
      }
      if (out.digits.size() < Decimal::kMaxDigits) {
        out.digits.push_back(c);
      } else {
        out.sticky = true;
        ++out.exp10;
      }
    } else if (c == '.') {
      if (point) return nullptr;
      point = true;
    } else {
      break;
    }
  }
  out.exp10 += trailing_zeros;
  return p;
}

// Scans an Fw.d field. Blanks::Null drops blanks; Blanks::Zero reads them
// as zeros (leading ones are harmless either way). Without a point the last
// d digits are decimals; without an exponent the scale factor k divides the
// value by 10^k.
bool scan_real(std::string_view f, int d, Blanks blanks, int k, Decimal& out) {
  const char* p = f.data();
  const char* end = p + f.size();
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == '+' || *p == '-')) {
    out.neg = *p == '-';
    ++p;
  }
  const bool zero_blanks = blanks == Blanks::Zero;
  const char* start = p;
  bool point = false;
  std::int64_t frac = 0;  // digits after the point
  int nd = 0;             // digits in mant, leading zeros included
  std::uint64_t mant = 0;
  for (; p < end; ++p) {
    unsigned v = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (v >= 10) {
      if (*p == ' ') {
        if (!zero_blanks) continue;
        v = 0;
      } else if (*p == '.') {
        if (point) return false;
        point = true;
        continue;
      } else {
        break;
      }
    }
    if (nd == 19) {
      // More digits than an integer holds: start again keeping them all.
      p = start;
      point = false;
      frac = 0;
      p = scan_long_mantissa(p, end, zero_blanks, point, frac, out);
      if (p == nullptr) return false;
      break;
    }
    mant = mant * 10 + v;
    ++nd;
    frac += point ? 1 : 0;
  }
  if (!out.long_form) {
    out.mant = mant;
    out.digit = nd > 0;
  }
  out.exp10 -= point ? frac : d;
  if (p < end) {
    if (!out.digit) return false;  // an exponent needs a number in front
    return scan_exponent(p, end, zero_blanks, out.exp10);
  }
  out.exp10 -= k;
  return true;
}

// The digits with a decimal exponent, as from_chars reads them.
template <class T>
bool convert_slow(const Decimal& dec, T& value) {
  std::string buf;
  std::int64_t e = dec.exp10;
  if (dec.long_form) {
    buf = dec.digits;
    if (dec.sticky) {
      // A trailing 1 stands for the non-zero digits beyond those kept: it
      // breaks a false tie the same way they do.
      buf.push_back('1');
      --e;
    }
  } else {
    buf = std::to_string(dec.mant);
  }
  std::int64_t first = static_cast<std::int64_t>(buf.size()) + e;  // position of the first digit
  T v{};
  if (first > 400) return false;
  if (first < -400) {
    v = T(0);
  } else {
    buf.push_back('e');
    buf += std::to_string(e);
    auto res =
        std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    if (res.ec == std::errc::result_out_of_range) {
      // Out of range one way or the other: the first digit's place says which.
      if (first > 0) return false;
      v = T(0);
    } else if (res.ec != std::errc()) {
      return false;
    }
  }
  value = dec.neg ? -v : v;
  return true;
}

bool convert(const Decimal& dec, double& value) {
  // Mantissa and power of ten both exact: one rounding, so the nearest double.
  if (!dec.long_form && dec.mant <= (std::uint64_t{1} << 53) && dec.exp10 >= -22 &&
      dec.exp10 <= 22) {
    double m = static_cast<double>(dec.mant);
    double v = dec.exp10 >= 0 ? m * kPow10[dec.exp10] : m / kPow10[-dec.exp10];
    value = dec.neg ? -v : v;
    return true;
  }
  if (dec.long_form ? dec.digits.empty() : dec.mant == 0) {
    value = dec.neg ? -0.0 : 0.0;
    return true;
  }
  return convert_slow(dec, value);
}

bool convert(const Decimal& dec, float& value) {
  if (!dec.long_form && dec.mant <= (std::uint64_t{1} << 24) && dec.exp10 >= -10 &&
      dec.exp10 <= 10) {
    float m = static_cast<float>(dec.mant);
    float v = dec.exp10 >= 0 ? m * kPow10f[dec.exp10] : m / kPow10f[-dec.exp10];
    value = dec.neg ? -v : v;
    return true;
  }
  if (dec.long_form ? dec.digits.empty() : dec.mant == 0) {
    value = dec.neg ? -0.0f : 0.0f;
    return true;
  }
  return convert_slow(dec, value);
}

template <class T>
bool read_real(std::string_view field, int d, Blanks blanks, int k, T& value) {
  Decimal dec;
  if (!scan_real(field, d, blanks, k, dec)) return false;
  return convert(dec, value);
}

// An Iw field: optional sign and digits; blanks as for reals.
bool read_int(std::string_view f, Blanks blanks, std::int32_t& value, bool* digit = nullptr) {
  const char* p = f.data();
  const char* end = p + f.size();
  while (p < end && *p == ' ') ++p;
  bool neg = false;
  if (p < end && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    ++p;
  }
  std::int64_t v = 0;
  bool any = false;
  for (; p < end; ++p) {
    char c = *p;
    if (c == ' ') {
      if (blanks == Blanks::Null) continue;
      c = '0';
    }
    if (!is_digit(c)) return false;
    any = true;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return false;
  if (digit != nullptr) *digit = any;
  value = static_cast<std::int32_t>(v);
  return true;
}

// Reads one field into one target. A target of another kind than the code
// is read as well as it can be (a number through A, an integer through F):
// the layouts are the program's own, so this is a slip, not bad input.
bool read_field(std::string_view field, const Op& op, Blanks blanks, int scale, const Target& t) {
  const bool real_code = op.kind == OpKind::Fixed || op.kind == OpKind::Expo ||
                         op.kind == OpKind::DExpo || op.kind == OpKind::General;
  const int d = real_code && op.d > 0 ? op.d : 0;
  switch (t.kind) {
    case Target::Kind::Text:
      *static_cast<std::string*>(t.p) = field;
      if (op.w > 0 && field.size() < static_cast<std::size_t>(op.w)) {
        static_cast<std::string*>(t.p)->append(static_cast<std::size_t>(op.w) - field.size(), ' ');
      }
      return true;
    case Target::Kind::Int32:
      return read_int(field, blanks, *static_cast<std::int32_t*>(t.p));
    case Target::Kind::Real32:
      return read_real(field, d, blanks, scale, *static_cast<float*>(t.p));
    case Target::Kind::Real64:
      return read_real(field, d, blanks, scale, *static_cast<double*>(t.p));
  }
  return false;
}

}  // namespace

bool read_real_field(std::string_view field, int d, Blanks blanks, double& value) {
  return read_real(field, d, blanks, 0, value);
}

bool read_int_field(std::string_view field, Blanks blanks, std::int32_t& value) {
  return read_int(field, blanks, value);
}

bool read_items(std::string_view record, std::string_view layout, Blanks blanks,
                std::span<const Target> targets) {
  detail::ProgramUse use;
  const Program& prog = use.program(layout);
  GroupStack groups(prog);

  const Op* ops = prog.ops.data();
  const std::size_t nops = prog.ops.size();
  const std::size_t n = targets.size();
  const std::size_t size = record.size();
  std::size_t idx = 0;
  std::size_t pc = 0;
  std::size_t pos = 0;
  int scale = 0;

  // One record is all there is: the read ends at the end of the layout or
  // at a '/', and targets beyond that keep their values.
  std::int64_t steps = 0;
  const std::int64_t max_steps = detail::step_limit(n);
  while (pc < nops && idx < n) {
    // A layout past its steps is no layout a record can be read with.
    if (++steps > max_steps) return false;
    const Op& op = ops[pc];
    if (op.is_data()) {
      for (std::int32_t r = 0; r < op.rep && idx < n; ++r) {
        std::size_t w = op.w >= 0 ? static_cast<std::size_t>(op.w) : (size > pos ? size - pos : 0);
        // What lies past the end of the record is no part of the field.
        std::string_view field;
        if (pos < size) field = record.substr(pos, w);
        if (!read_field(field, op, blanks, scale, targets[idx])) return false;
        ++idx;
        pos += w;
      }
      ++pc;
      continue;
    }
    switch (op.kind) {
      case OpKind::Literal:
        pos += static_cast<std::size_t>(op.len) * static_cast<std::size_t>(op.rep);
        break;
      case OpKind::Skip:
        pos += static_cast<std::size_t>(op.d);
        break;
      case OpKind::Back:
        pos = pos > static_cast<std::size_t>(op.d) ? pos - static_cast<std::size_t>(op.d) : 0;
        break;
      case OpKind::Tab:
        pos = op.d > 0 ? static_cast<std::size_t>(op.d) - 1 : 0;
        break;
      case OpKind::Scale:
        scale = op.d;
        break;
      case OpKind::BlankNull:
        blanks = Blanks::Null;
        break;
      case OpKind::BlankZero:
        blanks = Blanks::Zero;
        break;
      case OpKind::Slash:
        return true;
      case OpKind::GroupBegin:
        if (groups.begin(op, pc)) continue;
        break;
      case OpKind::GroupEnd:
        if (groups.end(pc)) continue;
        break;
      default:
        break;
    }
    ++pc;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Free-form reads

namespace {

// Values are separated by blanks, commas and line ends only: a tab or any
// other control character is part of its token (and so no number).
bool is_separator(char c) { return c == ' ' || c == ',' || c == '\r'; }

// A quoted text value: the quotes removed, a doubled quote read as one.
bool unquote(std::string_view tok, std::string& out) {
  char q = tok.front();
  out.clear();
  for (std::size_t i = 1; i < tok.size(); ++i) {
    if (tok[i] == q) {
      if (i + 1 < tok.size() && tok[i + 1] == q) {
        out.push_back(q);
        ++i;
      } else {
        return i + 1 == tok.size();
      }
    } else {
      out.push_back(tok[i]);
    }
  }
  return false;
}

bool take_value(std::string_view tok, const Target& t) {
  switch (t.kind) {
    case Target::Kind::Int32: {
      bool digit = false;
      std::int32_t v = 0;
      if (!read_int(tok, Blanks::Null, v, &digit) || !digit) return false;
      *static_cast<std::int32_t*>(t.p) = v;
      return true;
    }
    case Target::Kind::Real32:
    case Target::Kind::Real64: {
      Decimal dec;
      if (!scan_real(tok, 0, Blanks::Null, 0, dec) || !dec.digit) return false;
      if (t.kind == Target::Kind::Real32) return convert(dec, *static_cast<float*>(t.p));
      return convert(dec, *static_cast<double*>(t.p));
    }
    case Target::Kind::Text:
      if (tok.front() == '\'' || tok.front() == '"')
        return unquote(tok, *static_cast<std::string*>(t.p));
      *static_cast<std::string*>(t.p) = tok;
      return true;
  }
  return false;
}

// The end of a token starting at i: a separator, or for a quoted text the
// closing quote (a doubled quote does not close it).
std::size_t token_end(const std::string& line, std::size_t i) {
  char q = line[i];
  if (q == '\'' || q == '"') {
    std::size_t j = i + 1;
    while (j < line.size()) {
      if (line[j] == q) {
        if (j + 1 < line.size() && line[j + 1] == q) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return j;
  }
  std::size_t j = i;
  while (j < line.size() && !is_separator(line[j])) ++j;
  return j;
}

}  // namespace

FreeStatus read_free_items(LineSource& src, std::span<const Target> targets) {
  std::string line;
  // A read with nothing to take still passes over one line.
  if (!src.next_line(line)) return FreeStatus::End;
  std::size_t i = 0;
  for (const Target& t : targets) {
    for (;;) {
      while (i < line.size() && is_separator(line[i])) ++i;
      if (i < line.size()) break;
      if (!src.next_line(line)) return FreeStatus::End;
      i = 0;
    }
    std::size_t j = token_end(line, i);
    if (!take_value(std::string_view(line).substr(i, j - i), t)) return FreeStatus::Bad;
    i = j;
  }
  return FreeStatus::Ok;
}

}  // namespace layout
