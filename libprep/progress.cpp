// The banner and the progress screen.
#include "libprep/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace kelo {

namespace {

constexpr char kEsc = '\x1B';
// Code page 437.
constexpr char kLowerHalf = '\xDC';
constexpr char kUpperHalf = '\xDF';
constexpr char kCornerLeft = '\xC0';
constexpr char kCornerRight = '\xD9';
constexpr char kHorizontal = '\xC4';

constexpr std::array<std::string_view, 12> MONTHS = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::string esc(std::string_view rest) {
  std::string s(1, kEsc);
  s += rest;
  return s;
}

// A bracket under a field of the processing line: corner, n lines, corner.
std::string bracket(int n) {
  std::string s(1, kCornerLeft);
  s.append(static_cast<std::size_t>(n), kHorizontal);
  s += kCornerRight;
  return s;
}

// The brackets under the name (8), the detector geometry (sign and two
// numbers, 21), the cover (2), the cover geometry (18) and the anisotropy (6).
std::string bracket_line() {
  return bracket(6) + "  " + bracket(19) + "  " + bracket(0) + "  " + bracket(16) + "  " +
         bracket(4);
}

constexpr std::array<std::string_view, 3> kPassLabels = {
    "(1X,A,\" Pass 1: covers     \",5(10A1,1X))",
    "(1X,A,\" Pass 2: detectors  \",5(10A1,1X))",
    "(1X,A,\" Pass 3: responses  \",5(10A1,1X))",
};
constexpr std::array<std::string_view, 3> kRowSeq = {"[12H", "[13H", "[14H"};
constexpr std::array<std::string_view, 3> kCursorLayout = {
    "(A1,\"[12;\",I2,\"H\")", "(A1,\"[13;\",I2,\"H\")", "(A1,\"[14;\",I2,\"H\")"};

}  // namespace

const std::array<std::string_view, 7> kBannerWord = {
    "KK     KK    EEEEEEEEEE    LL            OOOOOOO",
    "KK    KK     EE            LL           OO     OO",
    "KK  KK       EE            LL           OO     OO",
    "KKKKK        EEEEEEEE      LL           OO     OO",
    "KK  KK       EE            LL           OO     OO",
    "KK    KK     EE            LL           OO     OO",
    "KK     KK    EEEEEEEEEE    LLLLLLLLLL    OOOOOOO",
};

const std::array<std::string_view, 5> kProgressWord = {
    "K   K  EEEEE  L       OOO",  "K  K   E      L      O   O", "KKK    EEEE   L      O   O",
    "K  K   E      L      O   O", "K   K  EEEEE  LLLLL   OOO",
};

// ---------------------------------------------------------------------------
// BANNER

void Banner::read_clock() {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  common::GETDATE(units_.system(), y, mo, d);
  common::GETTIME(units_.system(), h, mi, s);
  year_ = y;
  month_ = mo;
  day_ = d;
  hour_ = h;
  minutes_ = {static_cast<char>('0' + mi / 10), static_cast<char>('0' + mi % 10)};
}

void Banner::BANNER(std::string_view TEXT, int IUNIT) {
  if (IUNIT <= 0) read_clock();
  if (IUNIT < 0) return;
  io::TextUnit& out = units_.text(IUNIT);
  out.record(" \f", false);
  for (int i = 0; i < 17; ++i) out.record("", false);
  for (std::string_view line : kBannerWord) {
    out.record(std::string(17, ' ') + std::string(line), false);
  }
  for (int i = 0; i < 2; ++i) out.record("", false);
  const std::string_view month =
      month_ >= 1 && month_ <= 12 ? MONTHS[static_cast<std::size_t>(month_ - 1)] : "???";
  layout::write(out, "(17X,\"VERSION 95-1\",16X,A3,I3,\",\",I5,I6,\":\",A2)", month, day_, year_,
                hour_, minutes_);
  for (int i = 0; i < 3; ++i) out.record("", false);
  layout::write(out, "(1X,A)", TEXT);
}

// ---------------------------------------------------------------------------
// PROGMAP, TICKER

void ProgressMap::write_row(int ipass, int count) {
  const auto p = static_cast<std::size_t>(ipass - 1);
  const std::span<const char> marks(marks_[p].data(), static_cast<std::size_t>(count));
  layout::write(units_.text(0), kPassLabels[p], esc(kRowSeq[p]), marks);
}

void ProgressMap::PROGMAP(int IPASS, int IREQ, int KIND, std::string_view TEXT) {
  io::TextUnit& con = units_.text(0);
  const int nreq = std::clamp(req_.val.NREQ, 0, kProgMarks);
  if (IPASS == 0) {
    itick_ = -1;
    tlast_ = 0.0f;
    for (int i = 1; i <= kProgMarks; ++i) {
      const bool shown = i == 50 || (i >= 10 && (i % 10 == 0 || i % 10 == 1));
      ruler_[static_cast<std::size_t>(i - 1)] = shown ? static_cast<char>('0' + i / 10) : ' ';
    }
    // Rows 1 to 11: clear screen, the word, the title between two bars of
    // half blocks, the two ruler lines.
    con.record(" " + esc("[2J"), false);
    for (std::string_view line : kProgressWord) {
      con.record(std::string(26, ' ') + std::string(line), false);
    }
    std::string head(1, ' ');
    head.append(80, kLowerHalf);
    head += ' ';
    head += TEXT;
    head += ' ';
    head += esc("[9H");
    head.append(80, kUpperHalf);
    head += esc("[10;20H ");
    for (int g = 0; g < 5; ++g) {
      head.append(ruler_.data() + 10 * g, 10);
      head += ' ';
    }
    con.record(head, false);
    for (int i = 1; i <= kProgMarks; ++i) {
      ruler_[static_cast<std::size_t>(i - 1)] = static_cast<char>('0' + i % 10);
    }
    layout::write(con, "(\" User's request No:  \",5(10A1,1X))",
                  std::span<const char>(ruler_.data(), ruler_.size()));
    for (auto& row : marks_) {
      for (int i = 0; i < nreq; ++i) row[static_cast<std::size_t>(i)] = '.';
    }
    for (int p = 1; p <= kPasses; ++p) write_row(p, nreq);
    layout::write(con,
                  "(1X,A,\"xX  cross sections      cC  covariance matrices\"/"
                  "18X,\"xc  under processing    XC  finished\"///13X,A/"
                  "13X,\"  name          geometry       cover \",\"  cover geometry   anisotropy\"/"
                  "1X,A)",
                  esc("[16;17H "), bracket_line(), std::string(80, kLowerHalf));
    ncol_ = nreq / 10 + nreq + 20;
    return;
  }

  const int pass = IPASS == 2 || IPASS == 3 ? IPASS : 1;
  const int ireq = std::clamp(IREQ, 1, kProgMarks);
  const auto i = static_cast<std::size_t>(ireq);
  const float d1 = req_.val.DETSIZ[i][0];
  layout::write(con, "(1X,A,\"Processing: \",A8,2X,A1,1P,2E10.2,2X,A2,1P,2E10.2,0P,F8.2)",
                esc("[19H"), req_.nam.NAME[i].view(), d1 >= 0.0f ? '=' : '@', std::fabs(d1),
                req_.val.DETSIZ[i][1], req_.nam.COVNAM[i].view(), req_.val.COVTHC[i][0],
                req_.val.COVTHC[i][1], req_.val.ANISOT[i]);
  tlast_ = 0.0f;
  char& m = marks_[static_cast<std::size_t>(pass - 1)][i - 1];
  switch (pass) {
    case 1:
      m = KIND == 3 ? 'X' : 'x';
      break;
    case 2:
      if (KIND == 2) {
        m = 'c';
      } else if (KIND == 3) {
        if (m == 'x') m = 'X';
        if (m == 'c') m = 'C';
      } else {
        m = 'x';
      }
      break;
    default:
      m = KIND == 2 || KIND == 3 ? 'X' : 'x';
      break;
  }
  write_row(pass, ireq);
  cursor_ = layout::format1(kCursorLayout[static_cast<std::size_t>(pass - 1)], kEsc, ncol_);
  layout::write(con, "(1X,A)", cursor_);
}

void ProgressMap::TICKER() {
  int h = 0, mi = 0, s = 0;
  common::GETTIME(units_.system(), h, mi, s);
  const std::int32_t secs = (h * 60 + mi) * 60 + s;
  const auto t = static_cast<float>(secs);
  if (t - tlast_ <= 10.0f) return;
  tlast_ = t;
  io::TextUnit& con = units_.text(0);
  const std::string row = esc("[24;1H ");
  if (itick_ < 0) {
    layout::write(con, "(1X,A,10X,\"WORKING...\",51X,\".\")", row);
    itick_ = 0;
  } else if (itick_ == 0) {
    layout::write(con, "(1X,A,35X,\"WORKING...\",26X,\".\")", row);
    itick_ = 1;
  } else {
    layout::write(con, "(1X,A,62X,\"WORKING...\")", row);
    itick_ = -1;
  }
  layout::write(con, "(1X,A)", cursor_);
}

}  // namespace kelo
