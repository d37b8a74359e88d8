#include "common/deck_scanner.h"

#include <cctype>
#include <cmath>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace common {

namespace {

constexpr int kColumns = 80;
constexpr int kCopyColumns = 72;
constexpr std::size_t kTokenField = 12;

// The first non-blank column of an 80-column record, 0 when it is blank.
int first_nonblank(std::string_view rec) {
  const std::size_t i = rec.find_first_not_of(' ');
  return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

// Moves columns i .. 80 to columns 1 .. 81-i and blanks the rest.
void shift_to_column1(std::string& rec, int i) {
  rec.erase(0, static_cast<std::size_t>(i - 1));
  rec.resize(kColumns, ' ');
}

}  // namespace

std::string as80(std::string_view record) { return pad(record, kColumns); }

void NEXTREC(ScanVariant v, io::Units& units, int iu, std::string& line, int ilog, bool& leof) {
  io::TextUnit& in = units.text(iu);
  io::TextUnit& log = units.text(ilog);
  leof = false;
  std::string raw;
  while (true) {
    if (!in.next_line(raw)) {
      leof = true;
      return;
    }
    std::string rec = as80(raw);
    int i = 0;
    if (v == ScanVariant::Fluxad) {
      layout::write(log, "(\" READ IN:     \",'\"',A80,'\"')", rec);
      NORMLINE(rec, kColumns);
      i = first_nonblank(rec);
      if (i == 0 || rec[static_cast<std::size_t>(i - 1)] == '*') continue;
      if (i > 1) shift_to_column1(rec, i);
    } else {
      // The tests are made on the record as read, so a comma or an apostrophe
      // before the first word keeps its column (as a blank after NORMLINE).
      layout::write(log, "(\" READ IN    : \",'\"',A80,'\"')", rec);
      i = first_nonblank(rec);
      if (i == 0 || rec[static_cast<std::size_t>(i - 1)] == '*') continue;
      shift_to_column1(rec, i);
      NORMLINE(rec, kColumns + 1 - i);
    }
    layout::write(log, "(\" REFORMATTED: \",'\"',A80,'\"')", rec);
    line = std::move(rec);
    return;
  }
}

void DECKUNIT(io::Units& units, bool lskip, int iu, int& iuse) {
  iuse = iu;
  if (lskip) return;
  io::TextUnit& in = units.text(iu);
  std::string raw;
  if (!in.next_line(raw)) return;  // nothing to test: the reader meets the end itself
  const std::string rec = as80(raw);
  if (rec.find_first_not_of(' ', kCopyColumns) == std::string::npos) {
    in.backspace();
    return;
  }
  // The copy always starts at its first record, also when the unit was used
  // before (a weighting-spectrum file tested after the deck).
  io::TextUnit& copy = units.text(kDeckCopyUnit);
  copy.rewind();
  copy.record(std::string_view(rec).substr(0, kCopyColumns), false);
  while (in.next_line(raw)) copy.record(pad(raw, kCopyColumns), false);
  copy.endfile();
  copy.rewind();
  iuse = kDeckCopyUnit;
}

// ---------------------------------------------------------------------------
// Detector records

namespace {

bool number_start(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '+';
}

// A number field read with F12.0, both as 64-bit and as 32-bit value (each
// rounded once from the digits, as a read into either kind would).
bool read_number(std::string_view field, DetToken& t) {
  return layout::read(field, "(F12.0)", layout::Blanks::Null, t.value) &&
         layout::read(field, "(F12.0)", layout::Blanks::Null, t.value32);
}

DetToken make_token(std::string_view line, int icol, int len) {
  DetToken t;
  t.icol = icol;
  t.len = len;
  t.text = pad(line.substr(static_cast<std::size_t>(icol - 1), static_cast<std::size_t>(len)),
               kTokenField);
  return t;
}

// A token that stands for a number: read it, or report it as a bad number.
DetToken numeric(DetToken t, DetToken::Kind kind, std::string_view field) {
  if (read_number(field, t)) {
    t.kind = kind;
  } else {
    t.kind = DetToken::BadNumber;
    t.meant = kind;
  }
  return t;
}

}  // namespace

DetRecord classify_detector_record(std::string_view line80) {
  DetRecord rec;
  int icol = 1;
  int len = 0;
  NEXTTOKEN(line80, icol, len);
  if (len == 0) {
    rec.token = pad("", kTokenField);
    rec.name8 = pad("", 8);
    return rec;
  }
  const std::string_view first =
      line80.substr(static_cast<std::size_t>(icol - 1), static_cast<std::size_t>(len));
  rec.token = pad(first, kTokenField);
  rec.name8 = pad(first, 8);
  if ((len == 3 && (first == "STD" || first == "MIX" || first == "REL")) ||
      (len == 5 && first == "ENLIM")) {
    rec.first = DetRecord::EndOfSection;
    return rec;
  }

  const char c0 = first[0];
  if (c0 == '<' || c0 == '>') {
    rec.first = DetRecord::Pseudo;
  } else if (std::isdigit(static_cast<unsigned char>(c0)) != 0) {
    float x = 0.0F;
    // An X beyond the integers has no MAT: it is no number of the form MAT.MT.
    if (layout::read(rec.name8, "(F8.0)", layout::Blanks::Null, x) && std::isfinite(x) &&
        std::fabs(x) < 2147483648.0F) {
      rec.first = DetRecord::MatMt;
      rec.x = x;
      rec.mat = static_cast<int>(x);
      // AMOD and NINT in 32 bits: 9237.102 is 9237.1016 as a 32-bit real.
      rec.mt = static_cast<int>(std::lround(std::fmod(x, 1.0F) * 1000.0F));
    } else {
      rec.first = DetRecord::BadMatMt;
    }
  } else {
    rec.first = DetRecord::Name;
  }

  while (true) {
    icol += len;
    NEXTTOKEN(line80, icol, len);
    if (len == 0) break;
    DetToken t = make_token(line80, icol, len);
    const char c = t.text[0];
    if (number_start(c)) {
      rec.tokens.push_back(numeric(t, DetToken::Activity, t.text));
    } else if (c == '=' || c == '@' || c == '%') {
      std::string field = t.text;
      field[0] = c == '@' ? '-' : ' ';
      const DetToken::Kind kind = c == '=' ? DetToken::DetValue
                                  : c == '@' ? DetToken::DetNegValue
                                             : DetToken::Anisotropy;
      rec.tokens.push_back(numeric(t, kind, field));
    } else if (len <= 2) {
      t.kind = DetToken::Cover;
      t.cover = t.text.substr(0, 2);
      // The cover symbol wants its value as the next token.
      const int symbol_col = icol;
      const int symbol_len = len;
      icol += len;
      NEXTTOKEN(line80, icol, len);
      if (len == 0) {
        rec.tokens.push_back(t);
        DetToken bad = make_token(line80, symbol_col, symbol_len);
        bad.kind = DetToken::IllegalCover;
        rec.tokens.push_back(bad);
        break;
      }
      DetToken next = make_token(line80, icol, len);
      if (number_start(next.text[0])) {
        if (read_number(next.text, next)) {
          t.has_value = true;
          t.value = next.value;
          t.value32 = next.value32;
          rec.tokens.push_back(t);
        } else {
          rec.tokens.push_back(t);
          next.kind = DetToken::BadNumber;
          next.meant = DetToken::Cover;
          rec.tokens.push_back(next);
        }
      } else {
        // Not a number: reported and skipped; the walk goes on after it.
        rec.tokens.push_back(t);
        next.kind = DetToken::IllegalCover;
        rec.tokens.push_back(next);
      }
    } else {
      t.kind = DetToken::IllegalCover;
      rec.tokens.push_back(t);
    }
  }
  return rec;
}

// ---------------------------------------------------------------------------
// Uncertainty matrices

namespace {

template <class T>
T& at(std::span<T> c, int n, int r, int i) {
  return c[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) +
           static_cast<std::size_t>(r - 1)];
}

template <class T>
bool fails(T v, bool diagonal) {
  const T one(1);
  return (diagonal && std::fabs(v - one) > T(1.0E-5)) || v < T(-1.00001) || v > T(1.00001);
}

}  // namespace

std::optional<MatLayout> mat_layout(std::string_view key5) {
  const std::string k = pad(key5, 5);
  if (k == "UPPER") return MatLayout::Upper;
  if (k == "LOWER") return MatLayout::Lower;
  if (k == "QUADR") return MatLayout::Quadr;
  return std::nullopt;
}

int layout_values(MatLayout lay, int n) {
  if (n <= 0) return 0;
  return lay == MatLayout::Quadr ? n * n : n * (n + 1) / 2;
}

RowRange layout_rows(MatLayout lay, int n, int i) {
  switch (lay) {
    case MatLayout::Upper:
      return {1, i};
    case MatLayout::Lower:
      return {i, n};
    case MatLayout::Quadr:
      break;
  }
  return {1, n};
}

template <class T>
void fill_from_layout(MatLayout lay, int n, std::span<const T> values, std::span<T> c) {
  std::size_t k = 0;
  for (int i = 1; i <= n; ++i) {
    const RowRange rows = layout_rows(lay, n, i);
    for (int r = rows.first; r <= rows.last && k < values.size(); ++r) at(c, n, r, i) = values[k++];
  }
}

template <class T>
void fill_mix_from_layout(MatLayout lay, int n, std::span<const T> values, std::span<T> s,
                          std::span<T> c) {
  std::size_t k = 0;
  for (int i = 1; i <= n && k < values.size(); ++i) {
    s[static_cast<std::size_t>(i - 1)] = values[k++];
    const RowRange rows = layout_rows(lay, n, i);
    for (int r = rows.first; r <= rows.last && k < values.size(); ++r) at(c, n, r, i) = values[k++];
  }
}

template <class T>
void complete_matrix(MatLayout lay, int n, std::span<T> c) {
  for (int i = 1; i <= n; ++i) {
    if (lay == MatLayout::Upper) {
      for (int r = i + 1; r <= n; ++r) at(c, n, r, i) = at(c, n, i, r);
    } else if (lay == MatLayout::Lower) {
      for (int r = 1; r < i; ++r) at(c, n, r, i) = at(c, n, i, r);
    }
  }
}

template <class T>
std::vector<MatFailure<T>> normalise_correlation(MatLayout lay, int n, std::span<T> c) {
  std::vector<MatFailure<T>> failed;
  complete_matrix(lay, n, c);
  if (n <= 0) return failed;
  const T c11 = at(c, n, 1, 1);
  if (c11 == T(0)) {
    failed.push_back({1, 1, T(0)});
    return failed;
  }
  for (int i = 1; i <= n; ++i) {
    for (int r = 1; r <= i; ++r) {
      T& e = at(c, n, r, i);
      e = e / c11;
      if (fails(e, r == i)) {
        failed.push_back({i, r, e});
      } else {
        at(c, n, i, r) = e;
      }
    }
  }
  return failed;
}

template <class T>
void rel_deviations(int n, std::span<const T> c, std::span<T> s) {
  for (int i = 1; i <= n; ++i) {
    const T d = c[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) +
                  static_cast<std::size_t>(i - 1)];
    s[static_cast<std::size_t>(i - 1)] = d > T(0) ? std::sqrt(d) : d;
  }
}

template <class T>
std::vector<MatFailure<T>> normalise_rel(MatLayout lay, int n, std::span<T> c,
                                         std::span<const T> s) {
  std::vector<MatFailure<T>> failed;
  complete_matrix(lay, n, c);
  for (int i = 1; i <= n; ++i) {
    const T si = s[static_cast<std::size_t>(i - 1)];
    for (int r = 1; r <= i; ++r) {
      const T sr = s[static_cast<std::size_t>(r - 1)];
      if (!(sr > T(0)) || !(si > T(0))) continue;
      T& e = at(c, n, r, i);
      e = e / (sr * si);
      if (fails(e, r == i)) {
        failed.push_back({i, r, e});
      } else {
        at(c, n, i, r) = e;
      }
    }
  }
  return failed;
}

// ---------------------------------------------------------------------------
// Flux block

std::optional<FluxUnit> flux_unit(std::string_view key5) {
  const std::string k = pad(key5, 5);
  if (k == "DFIDE") return FluxUnit::DFIDE;
  if (k == "DFIDU") return FluxUnit::DFIDU;
  if (k == "FIGRP") return FluxUnit::FIGRP;
  return std::nullopt;
}

template <class T>
FluxConversion convert_flux(FluxUnit unit, int ng, std::span<const T> e, std::span<T> phi) {
  FluxConversion out;
  for (int k = 1; k <= ng; ++k) {
    T& v = phi[static_cast<std::size_t>(k - 1)];
    if (!(v > T(0))) {
      out.nonpositive.push_back(k);
      continue;
    }
    const T lo = e[static_cast<std::size_t>(k - 1)];
    const T hi = e[static_cast<std::size_t>(k)];
    switch (unit) {
      case FluxUnit::DFIDE:
        v = v * (hi - lo);
        break;
      case FluxUnit::DFIDU:
        if (lo > T(0) && hi > T(0)) {
          v = v * std::log(hi / lo);
        } else {
          out.skipped.push_back(k);
        }
        break;
      case FluxUnit::FIGRP:
        break;
    }
  }
  return out;
}

#define COMMON_MATRIX_ROUTINES(T)                                                            \
  template void fill_from_layout<T>(MatLayout, int, std::span<const T>, std::span<T>);      \
  template void fill_mix_from_layout<T>(MatLayout, int, std::span<const T>, std::span<T>,   \
                                        std::span<T>);                                       \
  template void complete_matrix<T>(MatLayout, int, std::span<T>);                           \
  template std::vector<MatFailure<T>> normalise_correlation<T>(MatLayout, int, std::span<T>); \
  template void rel_deviations<T>(int, std::span<const T>, std::span<T>);                   \
  template std::vector<MatFailure<T>> normalise_rel<T>(MatLayout, int, std::span<T>,        \
                                                       std::span<const T>);                  \
  template FluxConversion convert_flux<T>(FluxUnit, int, std::span<const T>, std::span<T>);

COMMON_MATRIX_ROUTINES(float)
COMMON_MATRIX_ROUTINES(double)

#undef COMMON_MATRIX_ROUTINES

}  // namespace common
