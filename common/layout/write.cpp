// Output through a layout: the field codes, positioning, records.
//
// The numbers are converted by std::to_chars with a given precision, which
// rounds the exact binary value to nearest with ties to even, as the C
// library's printf does; the Fortran runtime we must match converts through
// printf, so the digits agree, ties included. What is left here is placing
// those digits: scale factor, optional leading zero, exponent forms, signs
// and asterisks.

#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "common/layout/layout.h"
#include "common/layout/program.h"

namespace layout {

void StringSink::record(std::string_view text, bool open) {
  records.emplace_back(text);
  open_flags.push_back(open);
}

namespace {

using detail::GroupStack;
using detail::Op;
using detail::OpKind;
using detail::Program;

// A character buffer that lives on the stack unless a field is huge.
class Scratch {
 public:
  char* get(std::size_t n) {
    if (n <= sizeof small_) return small_;
    big_.resize(n);
    return big_.data();
  }

 private:
  char small_[400];
  std::string big_;
};

// The record being built, with the current column (0-based). The record's
// length is the furthest column written: positioning past the end alone adds
// nothing, as in Fortran.
class Record {
 public:
  explicit Record(std::string& buf) : buf_(buf) { buf_.clear(); }

  // Room for n characters at the current column; the column moves past them.
  char* place(std::size_t n) {
    std::size_t end = pos_ + n;
    if (end > buf_.size()) buf_.resize(end, ' ');
    char* p = buf_.data() + pos_;
    pos_ = end;
    return p;
  }
  void put(const char* s, std::size_t n) {
    if (n > 0) std::memcpy(place(n), s, n);
  }
  void skip(std::size_t n) { pos_ += n; }
  void back(std::size_t n) { pos_ = pos_ > n ? pos_ - n : 0; }
  void tab(std::size_t col) { pos_ = col > 0 ? col - 1 : 0; }
  void end(Sink& sink, bool open) {
    sink.record(buf_, open);
    buf_.clear();
    pos_ = 0;
  }

 private:
  std::string& buf_;
  std::size_t pos_ = 0;
};

void stars(Record& rec, int w) {
  if (w > 0) std::memset(rec.place(static_cast<std::size_t>(w)), '*', static_cast<std::size_t>(w));
}

// Right-aligns a text in w columns (w < 0: at its own length; a longer text is
// cut to its first w characters).
void put_text(Record& rec, std::string_view s, int w) {
  if (w < 0 || static_cast<std::size_t>(w) == s.size()) {
    rec.put(s.data(), s.size());
    return;
  }
  std::size_t uw = static_cast<std::size_t>(w);
  if (s.size() > uw) {
    rec.put(s.data(), uw);
    return;
  }
  char* p = rec.place(uw);
  std::size_t pad = uw - s.size();
  std::memset(p, ' ', pad);
  std::memcpy(p + pad, s.data(), s.size());
}

// Infinity and NaN as the Fortran runtime writes them: the long word when
// it fits, else the short one, right-aligned; asterisks when neither fits.
void put_infnan(Record& rec, double x, int w) {
  if (w <= 0) w = std::isnan(x) ? 3 : (std::signbit(x) ? 9 : 8);
  if (std::isnan(x)) {
    if (w < 3) return stars(rec, w);
    return put_text(rec, "NaN", w);
  }
  bool neg = std::signbit(x);
  int room = w - (neg ? 1 : 0);
  if (room < 3) return stars(rec, w);
  if (neg) return put_text(rec, room >= 8 ? "-Infinity" : "-Inf", w);
  put_text(rec, room >= 8 ? "Infinity" : "Inf", w);
}

// Places a number made of: sign, integer digits, point, fraction digits
// (after frac_zeros leading zeros), exponent text. A zero goes before the
// point when there are no integer digits and a column is free for it.
struct Parts {
  bool neg = false;
  const char* ip = "";  // integer digits
  int ni = 0;
  int frac_zeros = 0;   // zeros right after the point
  const char* fp = "";  // then these fraction digits
  int nf = 0;
  const char* ex = "";  // exponent text
  int nex = 0;
};

void put_parts(Record& rec, const Parts& n, int w) {
  int content = (n.neg ? 1 : 0) + n.ni + 1 + n.frac_zeros + n.nf + n.nex;
  bool lead;
  int blanks;
  if (w <= 0) {
    // Minimal width: no optional zero unless the number would be a bare point.
    lead = n.ni == 0 && n.frac_zeros + n.nf == 0;
    blanks = 0;
    w = content + (lead ? 1 : 0);
  } else {
    blanks = w - content;
    lead = n.ni == 0 && blanks > 0;
    if (lead) --blanks;
    if (blanks < 0 || w == 1 || (w == 2 && n.neg)) return stars(rec, w);
  }
  char* p = rec.place(static_cast<std::size_t>(w));
  std::memset(p, ' ', static_cast<std::size_t>(blanks));
  p += blanks;
  if (n.neg) *p++ = '-';
  if (lead) *p++ = '0';
  std::memcpy(p, n.ip, static_cast<std::size_t>(n.ni));
  p += n.ni;
  *p++ = '.';
  std::memset(p, '0', static_cast<std::size_t>(n.frac_zeros));
  p += n.frac_zeros;
  std::memcpy(p, n.fp, static_cast<std::size_t>(n.nf));
  p += n.nf;
  std::memcpy(p, n.ex, static_cast<std::size_t>(n.nex));
}

// The significant digits of a (>= 0, finite) rounded to n digits (n >= 1)
// into dig; returns the decimal exponent of the first digit (a = d.ddd x 10^x).
int sci_digits(double a, int n, char* dig, Scratch& scratch) {
  std::size_t size = static_cast<std::size_t>(n) + 16;
  char* buf = scratch.get(size);
  auto r = std::to_chars(buf, buf + size, a, std::chars_format::scientific, n - 1);
  // buf holds d[.ddd]e(+|-)xx[x]
  dig[0] = buf[0];
  const char* q = buf + 1;
  if (n > 1) {
    std::memcpy(dig + 1, buf + 2, static_cast<std::size_t>(n - 1));
    q = buf + 1 + n;
  }
  // q points at 'e'
  int x = 0;
  std::from_chars(q + 2, r.ptr, x);
  return q[1] == '-' ? -x : x;
}

void put_fixed(Record& rec, double x, int w, int d, int k) {
  if (!std::isfinite(x)) return put_infnan(rec, x, w);
  if (d < 0) d = 0;
  Parts n;
  n.neg = std::signbit(x);
  double a = std::fabs(x);
  Scratch scratch;
  int prec = d + k;
  char* dig;
  int ndig;  // digits in dig; the last d of them are the fraction
  int ni;
  if (prec >= 0) {
    // Rounded at d + k decimals, then the point moves k places.
    std::size_t size =
        330 + static_cast<std::size_t>(prec) + static_cast<std::size_t>(k < 0 ? -k : 0);
    char* buf = scratch.get(size);
    std::size_t zeros = k < 0 ? static_cast<std::size_t>(-k) : 0;
    // Room in front for the zeros a negative scale factor may need.
    char* s = buf + zeros;
    auto r = std::to_chars(s, buf + size, a, std::chars_format::fixed, prec);
    int nint = static_cast<int>(r.ptr - s);
    if (prec > 0) {
      nint -= prec + 1;
      std::memmove(s + nint, s + nint + 1, static_cast<std::size_t>(prec));
    }
    ndig = nint + prec;
    ni = nint + k;
    dig = s;
    if (ni < 0) {
      dig -= -ni;
      std::memset(dig, '0', static_cast<std::size_t>(-ni));
      ndig += -ni;
      ni = 0;
    }
  } else {
    // A scale factor below -d: the value is rounded to a multiple of 10^q
    // before the point moves, which the fixed conversion cannot do; count
    // those multiples from the scientific digits instead.
    int q = -prec;
    dig = scratch.get(static_cast<std::size_t>(d) + 360);
    Scratch conv;
    ndig = 0;
    if (a != 0.0) {
      char probe[24];
      int x10 = sci_digits(a, 18, probe, conv);
      int sig = x10 + 1 - q;
      if (sig >= 1) {
        // Units of 10^q, rounded.
        int x2 = sci_digits(a, sig, dig, conv);
        ndig = sig;
        if (x2 > x10) dig[ndig++] = '0';  // rounded up to the next power of ten
      } else if (sig == 0) {
        // Less than one unit: it rounds to one unit above one half of it (a
        // tie rounds to the even zero).
        char half[48];
        sci_digits(a, 41, half, conv);
        bool above = half[0] > '5';
        if (half[0] == '5') {
          for (int j = 1; j < 41 && !above; ++j) above = half[j] != '0';
        }
        if (above) dig[ndig++] = '1';
      }
    }
    if (ndig == 0) dig[ndig++] = '0';
    if (ndig < d + 1) {
      int pad = d + 1 - ndig;
      std::memmove(dig + pad, dig, static_cast<std::size_t>(ndig));
      std::memset(dig, '0', static_cast<std::size_t>(pad));
      ndig = d + 1;
    }
    ni = ndig - d;
  }
  while (ni > 0 && *dig == '0') {
    ++dig;
    --ni;
    --ndig;
  }
  n.ip = dig;
  n.ni = ni;
  n.fp = dig + ni;
  n.nf = d;
  put_parts(rec, n, w);
}

void put_expo(Record& rec, double x, int w, int d, int e, int k, char letter) {
  if (!std::isfinite(x)) return put_infnan(rec, x, w);
  if (d < 0) d = 0;
  // The scale factor must leave at least one significant digit.
  if (k <= -d || k >= d + 2) return stars(rec, w);
  int nsig = k > 0 ? d + 1 : d + k;
  Parts n;
  n.neg = std::signbit(x);
  double a = std::fabs(x);
  Scratch scratch;
  char small[64];
  char* dig = nsig + 1 <= static_cast<int>(sizeof small)
                  ? small
                  : scratch.get(static_cast<std::size_t>(nsig) + 1);
  Scratch scratch2;
  int expo = 0;
  if (a == 0.0) {
    std::memset(dig, '0', static_cast<std::size_t>(nsig));
  } else {
    expo = sci_digits(a, nsig, dig, scratch2) + 1 - k;
  }
  if (k > 0) {
    n.ip = dig;
    n.ni = k;
    n.fp = dig + k;
    n.nf = d - k + 1;
  } else {
    n.frac_zeros = -k;
    n.fp = dig;
    n.nf = nsig;
  }
  // The letter, the sign and the digits; Ew.dEe asks for e digits, however
  // many that is.
  char small_ex[24];
  std::string big_ex;
  char* ex = small_ex;
  if (e + 2 > static_cast<int>(sizeof small_ex)) {
    big_ex.resize(static_cast<std::size_t>(e) + 2);
    ex = big_ex.data();
  }
  int ae = expo < 0 ? -expo : expo;
  int ndx = ae >= 1000 ? 4 : ae >= 100 ? 3 : ae >= 10 ? 2 : 1;
  if (ae >= 10000) ndx = 5;
  int len = 0;
  char sign = expo < 0 ? '-' : '+';
  int width;
  if (e > 0) {
    if (ndx > e) return stars(rec, w);
    ex[len++] = letter;
    ex[len++] = sign;
    width = e;
  } else {
    // Two digits after the letter; three digits take the letter's place.
    if (ae > 999) return stars(rec, w);
    if (ae <= 99) ex[len++] = letter;
    ex[len++] = sign;
    width = ae <= 99 ? 2 : 3;
  }
  for (int j = width - 1; j >= 0; --j) {
    ex[len + j] = static_cast<char>('0' + ae % 10);
    ae /= 10;
  }
  len += width;
  n.ex = ex;
  n.nex = len;
  put_parts(rec, n, w);
}

void put_int(Record& rec, std::int64_t v, int w, int m) {
  bool neg = v < 0;
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char digits[24];
  int nd = static_cast<int>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
  if (m == 0 && mag == 0) nd = 0;  // Iw.0 writes a zero as blanks
  int zeros = m > nd ? m - nd : 0;
  int len = (neg ? 1 : 0) + zeros + nd;
  if (w < 0 || w == 0) w = len > 0 ? len : 1;
  if (len > w) return stars(rec, w);
  char* p = rec.place(static_cast<std::size_t>(w));
  std::memset(p, ' ', static_cast<std::size_t>(w - len));
  p += w - len;
  if (neg) *p++ = '-';
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  std::memcpy(p + zeros, digits, static_cast<std::size_t>(nd));
}

void put_logical(Record& rec, bool v, int w) {
  if (w <= 0) w = 1;
  char* p = rec.place(static_cast<std::size_t>(w));
  std::memset(p, ' ', static_cast<std::size_t>(w - 1));
  p[w - 1] = v ? 'T' : 'F';
}

// Gw.d: fixed form with the exponent's columns left blank when the value's
// magnitude suits d significant digits, else Ew.d. The boundaries are
// computed as the Fortran runtime computes them, in floating point, so that
// values next to a boundary fall on the same side.
void put_general(Record& rec, double x, int w, int d, int e, int k) {
  if (!std::isfinite(x)) return put_infnan(rec, x, w);
  double a = std::fabs(x);
  auto pow10 = [](int n) {
    double r = 1.0;
    for (int j = 0; j < (n >= 0 ? n : -n); ++j) r *= 10.0;
    return n >= 0 ? r : 1.0 / r;
  };
  double exp_d = pow10(d);
  double r_sc = 1.0 - 0.5 / exp_d;
  if ((a > 0.0 && (a < 0.1 * r_sc || 0.5 >= exp_d - a)) || d == 0) {
    return put_expo(rec, x, w, d, e, k, 'E');
  }
  int pad = e > 0 ? e + 2 : 4;
  if (pad >= w) pad = w - 1;
  if (pad < 0) pad = 0;
  int decimals;
  if (a == 0.0) {
    decimals = d - 1;
  } else {
    int t = 0;
    while (t < d && !(a < pow10(t) * r_sc)) ++t;
    decimals = d - t;
  }
  // The fixed part and its blanks are one field: asterisks fill all of it.
  std::string probe_buf;
  Record probe(probe_buf);
  put_fixed(probe, x, w - pad, decimals, 0);
  if (!probe_buf.empty() && probe_buf.find_first_not_of('*') == std::string::npos) {
    return stars(rec, w);
  }
  rec.put(probe_buf.data(), probe_buf.size());
  if (pad > 0)
    std::memset(rec.place(static_cast<std::size_t>(pad)), ' ', static_cast<std::size_t>(pad));
}

// A number in text form, for a text code given a number (a programming
// slip that should still show the value).
std::string_view number_text(const Item& it, char* buf, std::size_t size) {
  switch (it.kind) {
    case Item::Kind::Int:
      return {buf, static_cast<std::size_t>(std::to_chars(buf, buf + size, it.i).ptr - buf)};
    case Item::Kind::Real:
      return {buf, static_cast<std::size_t>(std::to_chars(buf, buf + size, it.r).ptr - buf)};
    case Item::Kind::Logical:
      return it.i != 0 ? "T" : "F";
    case Item::Kind::Text:
      break;
  }
  return it.s;
}

double as_real(const Item& it) {
  return it.kind == Item::Kind::Real ? it.r : static_cast<double>(it.i);
}

std::int64_t as_int(const Item& it) {
  if (it.kind != Item::Kind::Real) return it.i;
  double t = std::trunc(it.r);
  if (!(t > -9.2e18 && t < 9.2e18)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// Writes one item through one data code. A code given an item of another
// kind writes it as best it can (a number through F as a real, a text
// through a numeric code as a text) rather than stopping the program.
void put_item(Record& rec, const Op& op, const Item& it, int scale) {
  if (it.kind == Item::Kind::Text && op.kind != OpKind::Text) {
    return put_text(rec, it.s, op.w);
  }
  switch (op.kind) {
    case OpKind::Int:
      if (it.kind == Item::Kind::Real && !std::isfinite(it.r))
        return stars(rec, op.w > 0 ? op.w : 1);
      return put_int(rec, as_int(it), op.w, op.d);
    case OpKind::Fixed:
      return put_fixed(rec, as_real(it), op.w, op.d, scale);
    case OpKind::Expo:
      return put_expo(rec, as_real(it), op.w, op.d, op.e, scale, 'E');
    case OpKind::DExpo:
      return put_expo(rec, as_real(it), op.w, op.d, op.e, scale, 'D');
    case OpKind::General:
      if (it.kind == Item::Kind::Int) return put_int(rec, it.i, op.w, -1);
      if (it.kind == Item::Kind::Logical) return put_logical(rec, it.i != 0, op.w);
      return put_general(rec, it.r, op.w, op.d, op.e, scale);
    case OpKind::Text: {
      if (it.kind == Item::Kind::Text) return put_text(rec, it.s, op.w);
      char buf[40];
      return put_text(rec, number_text(it, buf, sizeof buf), op.w);
    }
    case OpKind::Logical:
      return put_logical(rec, it.kind == Item::Kind::Real ? it.r != 0.0 : it.i != 0, op.w);
    default:
      return;
  }
}

// Record buffers for the writes in progress on this thread (a sink may
// itself write through a layout while it takes a record). A deque, so that
// a new buffer leaves those in use where they are.
class BufferPool {
 public:
  std::string& acquire() {
    if (depth_ == bufs_.size()) bufs_.emplace_back();
    return bufs_[depth_++];
  }
  void release() { --depth_; }

 private:
  std::deque<std::string> bufs_;
  std::size_t depth_ = 0;
};

class PoolLease {
 public:
  explicit PoolLease(BufferPool& pool) : pool_(pool), buf_(pool.acquire()) {}
  ~PoolLease() { pool_.release(); }
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;
  std::string& buf() { return buf_; }

 private:
  BufferPool& pool_;
  std::string& buf_;
};

}  // namespace

void write_items(Sink& sink, std::string_view layout, std::span<const Item> items) {
  detail::ProgramUse use;
  const Program& prog = use.program(layout);
  thread_local BufferPool pool;
  PoolLease lease(pool);
  Record rec(lease.buf());

  GroupStack groups(prog);

  const Op* ops = prog.ops.data();
  const std::size_t nops = prog.ops.size();
  const std::size_t nitems = items.size();
  std::size_t idx = 0;
  std::size_t pc = 0;
  int scale = 0;
  bool took_item = false;  // since the layout started or last went round
  std::int64_t steps = 0;
  const std::int64_t max_steps = detail::step_limit(nitems);

  for (;;) {
    // A layout past its steps stops as if its items had run out.
    if (++steps > max_steps) goto done;
    if (pc == nops) {
      // A layout without data codes cannot take the items: stop rather
      // than go round for ever.
      if (idx == nitems || !took_item) break;
      rec.end(sink, false);
      took_item = false;
      pc = prog.revert;
      continue;
    }
    const Op& op = ops[pc];
    if (op.is_data()) {
      for (std::int32_t r = 0; r < op.rep; ++r) {
        if (idx == nitems) goto done;
        put_item(rec, op, items[idx++], scale);
      }
      if (op.rep > 0) took_item = true;
      ++pc;
      continue;
    }
    switch (op.kind) {
      case OpKind::Literal:
        for (std::int32_t r = 0; r < op.rep; ++r) {
          steps += 1 + op.len;
          if (steps > max_steps) goto done;
          rec.put(prog.texts.data() + op.link, static_cast<std::size_t>(op.len));
        }
        break;
      case OpKind::Skip:
        // Columns passed over count: a record is as long as they make it.
        steps += op.d;
        rec.skip(static_cast<std::size_t>(op.d));
        break;
      case OpKind::Tab:
        rec.tab(static_cast<std::size_t>(op.d));
        break;
      case OpKind::Back:
        rec.back(static_cast<std::size_t>(op.d));
        break;
      case OpKind::Scale:
        scale = op.d;
        break;
      case OpKind::Slash:
        for (std::int32_t r = 0; r < op.rep; ++r) {
          if (++steps > max_steps) goto done;
          rec.end(sink, false);
        }
        break;
      case OpKind::Colon:
        if (idx == nitems) goto done;
        break;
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
done:
  rec.end(sink, prog.leave_open);
}

}  // namespace layout
