#include "common/detector_record.h"

#include <cctype>
#include <cmath>

#include "common/layout/layout.h"
#include "common/text.h"

namespace common {

namespace {

constexpr std::size_t kTokenField = 12;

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
      const DetToken::Kind kind = c == '='   ? DetToken::DetValue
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

}  // namespace common
