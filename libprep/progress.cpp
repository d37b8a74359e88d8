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

// Writes the program's banner and keeps a console map of which request each pass has reached. The
// banner code reads the system clock on some calls and reuses that reading on the others, so
// several units can show the same date and time. The map lives in an array of marks that updates
// change and a row writer turns into text, drawn at a fixed row while the screen form is live and
// otherwise written as a plain line. A set-up call has to come before the updates if the page is
// to be drawn. The ticker shares the cursor column and parking row with the updates, so it can put
// the cursor back after drawing.
constexpr char kEsc = '\x1B';
// Code page 437.
constexpr char kLowerHalf = '\xDC';
constexpr char kUpperHalf = '\xDF';
constexpr char kCornerLeft = '\xC0';
constexpr char kCornerRight = '\xD9';
constexpr char kHorizontal = '\xC4';

constexpr std::array<std::string_view, 12> MONTHS = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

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
  // A bracket is n + 2 wide. The two blanks before the last two brackets lie over the leading part
  // of the number fields: the cover geometry prints as 2E10.2, 20 columns, of which the bracket
  // marks the last 18.
  return bracket(6) + "  " + bracket(19) + "  " + bracket(0) + "  " + bracket(16) + "  " +
         bracket(4);
}

// A pass row as the screen shows it from column 1 (and, behind a blank of
// carriage control, as a plain line).
constexpr std::array<std::string_view, 3> kPassLabels = {
    "(1X,\" Pass 1: covers     \",5(10A1,1X))",
    "(1X,\" Pass 2: detectors  \",5(10A1,1X))",
    "(1X,\" Pass 3: responses  \",5(10A1,1X))",
};
// The rows 12, 13 and 14 written out here must stay equal to pass_row(1) to pass_row(3).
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
  // Two explicit digits keep the leading zero: minute 5 becomes "05", where an integer field would
  // print a blank and a 5.
  minutes_ = {static_cast<char>('0' + mi / 10), static_cast<char>('0' + mi % 10)};
}

void Banner::BANNER(std::string_view TEXT, int IUNIT) {
  // The clock is read before the early return, so a negative unit still refreshes the stored date.
  // A positive unit skips the reading and prints the stored one.
  if (IUNIT <= 0) read_clock();
  if (IUNIT < 0) return;
  io::TextUnit& out = units_.text(IUNIT);
  out.record(common::kPageBreak, false);
  for (int i = 0; i < 17; ++i) out.record("", false);
  for (std::string_view line : kBannerWord) {
    out.record(std::string(17, ' ') + std::string(line), false);
  }
  for (int i = 0; i < 2; ++i) out.record("", false);
  const std::string_view month =
      month_ >= 1 && month_ <= 12 ? MONTHS[static_cast<std::size_t>(month_ - 1)] : "???";
  // After the 17 blanks the fields add up to 49 characters, so the minutes end under the right
  // edge of the widest block-letter line.
  layout::write(out, "(17X,\"VERSION 95-1\",16X,A3,I3,\",\",I5,I6,\":\",A2)", month, day_, year_,
                hour_, minutes_);
  for (int i = 0; i < 3; ++i) out.record("", false);
  layout::write(out, "(1X,A)", TEXT);
}

// ---------------------------------------------------------------------------
// PROGMAP, TICKER

namespace {

constexpr int kFormRows = 25;
constexpr int kFormColumns = 80;
constexpr int kRowProcessing = 19;
constexpr int kRowTicker = 24;
int pass_row(int ipass) { return 11 + ipass; }

}  // namespace

ProgressMap::ProgressMap(io::Units& units, const RequestList& requests)
    : units_(units), req_(requests), form_(units.system(), kFormRows, kFormColumns) {
  for (auto& row : marks_) row.fill(' ');
  ruler_.fill(' ');
}

// Expects ipass 1 to 3 and count 0 to kProgMarks, neither checked here; the callers clamp them.
// The layout stops when the marks run out, so a short count gives a short row.
void ProgressMap::show_row(int ipass, int count) {
  const auto p = static_cast<std::size_t>(ipass - 1);
  const std::span<const char> marks(marks_[p].data(), static_cast<std::size_t>(count));
  if (form_.live()) {
    // The blank of carriage control is not shown.
    form_.put(pass_row(ipass), 1, layout::format1(kPassLabels[p], marks).substr(1));
  } else {
    layout::write(units_.text(0), kPassLabels[p], marks);
  }
}

void ProgressMap::PROGMAP(int IPASS, int IREQ, int KIND, std::string_view TEXT) {
  const int nreq = std::clamp(req_.val.NREQ, 0, kProgMarks);
  if (IPASS == 0) {
    set_up_ = true;
    itick_ = -1;
    tlast_ = 0.0f;
    for (auto& row : told_) row.fill(false);
    // Tens digits stand only on both sides of each gap between groups of ten: positions 10 and 11
    // get '1', 20 and 21 get '2', and 50 gets '5'.
    for (int i = 1; i <= kProgMarks; ++i) {
      const bool shown = i == 50 || (i >= 10 && (i % 10 == 0 || i % 10 == 1));
      ruler_[static_cast<std::size_t>(i - 1)] = shown ? static_cast<char>('0' + i / 10) : ' ';
    }
    for (auto& row : marks_) {
      for (int i = 0; i < nreq; ++i) row[static_cast<std::size_t>(i)] = '.';
    }
    // The label fills 20 columns and a blank follows each ten marks. With 12 requests this gives 1
    // + 12 + 20 = 33, the column of the twelfth mark.
    ncol_ = nreq / 10 + nreq + 20;
    if (!form_.open()) return;
    // Rows 2 to 6 the word, 7 and 9 the bars of half blocks around the
    // title on row 8, 10 and 11 the rulers, 12 to 14 the pass rows, 16 and
    // 17 the legend, 20 and 21 the field guide under the processing line of
    // row 19, 22 a bar.
    for (std::size_t r = 0; r < kProgressWord.size(); ++r) {
      form_.put(2 + static_cast<int>(r), 26, kProgressWord[r]);
    }
    form_.put(7, 1, std::string(80, kLowerHalf));
    form_.put(8, 1, " " + std::string(TEXT) + " ");
    form_.put(9, 1, std::string(80, kUpperHalf));
    std::string tens(1, ' ');
    for (int g = 0; g < 5; ++g) {
      tens.append(ruler_.data() + 10 * g, 10);
      tens += ' ';
    }
    form_.put(10, 20, tens);
    // The ruler buffer is reused for the units digits, so this must follow the copy of the tens
    // above.
    for (int i = 1; i <= kProgMarks; ++i) {
      ruler_[static_cast<std::size_t>(i - 1)] = static_cast<char>('0' + i % 10);
    }
    form_.put(11, 1,
              layout::format1("(\"User's request No:  \",5(10A1,1X))",
                              std::span<const char>(ruler_.data(), ruler_.size())));
    for (int p = 1; p <= kPasses; ++p) show_row(p, nreq);
    form_.put(16, 17, " xX  cross sections      cC  covariance matrices");
    form_.put(17, 18, "xc  under processing    XC  finished");
    form_.put(20, 13, bracket_line());
    form_.put(21, 13, "  name          geometry       cover   cover geometry   anisotropy");
    form_.put(22, 1, std::string(80, kLowerHalf));
    return;
  }

  const int pass = IPASS == 2 || IPASS == 3 ? IPASS : 1;
  const int ireq = std::clamp(IREQ, 1, kProgMarks);
  const auto i = static_cast<std::size_t>(ireq);
  // TICKER compares the time of day with this value, so after a reset to 0 its next call shows the
  // text at once, except in the first ten seconds of the day.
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
        // The finished mark depends on what the request was last doing: x becomes X and c becomes
        // C, while a full stop stays as it is.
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
  cursor_ = layout::format1(kCursorLayout[static_cast<std::size_t>(pass - 1)], kEsc, ncol_);
  park_row_ = pass_row(pass);
  if (!form_.live()) {
    // Later events of the same request and pass change the mark without another line; finish()
    // writes the final state.
    bool& told = told_[static_cast<std::size_t>(pass - 1)][i - 1];
    if (!told) show_row(pass, ireq);
    told = true;
    return;
  }
  const float d1 = req_.val.DETSIZ[i][0];
  // A negative first detector size prints as '@' with its magnitude. The 0P cancels the scale
  // factor 1P, which would otherwise print the F8.2 anisotropy ten times too large.
  form_.put(kRowProcessing, 1,
            layout::format1("(\"Processing: \",A8,2X,A1,1P,2E10.2,2X,A2,1P,2E10.2,0P,F8.2)",
                            req_.nam.NAME[i].view(), d1 >= 0.0f ? '=' : '@', std::fabs(d1),
                            req_.val.DETSIZ[i][1], req_.nam.COVNAM[i].view(), req_.val.COVTHC[i][0],
                            req_.val.COVTHC[i][1], req_.val.ANISOT[i]));
  show_row(pass, ireq);
  form_.park(park_row_, ncol_);
}

// Overwrites the mark whatever it was. Without a live map nothing is written here, and the change
// shows in the next plain row that reaches this request.
void ProgressMap::settle(int ipass, int ireq, char m) {
  const int pass = ipass == 2 || ipass == 3 ? ipass : 1;
  const int i = std::clamp(ireq, 1, kProgMarks);
  marks_[static_cast<std::size_t>(pass - 1)][static_cast<std::size_t>(i - 1)] = m;
  if (!form_.live()) return;
  show_row(pass, i);
  form_.park(pass_row(pass), ncol_);
}

void ProgressMap::failed(int ipass, int ireq) { settle(ipass, ireq, '.'); }

void ProgressMap::without_covariance(int ipass, int ireq) { settle(ipass, ireq, 'X'); }

void ProgressMap::finish() {
  if (!set_up_) return;
  if (form_.live()) {
    units_.system().end_screen_line();
    return;
  }
  const int nreq = std::clamp(req_.val.NREQ, 0, kProgMarks);
  for (int p = 1; p <= kPasses; ++p) show_row(p, nreq);
}

void ProgressMap::TICKER() {
  int h = 0, mi = 0, s = 0;
  common::GETTIME(units_.system(), h, mi, s);
  // At most 86399, which a float holds exactly.
  const std::int32_t secs = (h * 60 + mi) * 60 + s;
  const auto t = static_cast<float>(secs);
  if (t - tlast_ <= 10.0f) return;
  tlast_ = t;
  std::string_view place;
  // The state runs -1, 0, 1 and back to -1, putting the text at columns 12, 37 and 64. It advances
  // even when no map is drawn, because the live test comes later.
  if (itick_ < 0) {
    place = "(1X,10X,\"WORKING...\",51X,\".\")";
    itick_ = 0;
  } else if (itick_ == 0) {
    place = "(1X,35X,\"WORKING...\",26X,\".\")";
    itick_ = 1;
  } else {
    place = "(1X,62X,\"WORKING...\")";
    itick_ = -1;
  }
  // Each place covers columns 1 to 73 of the bottom row, blanking the
  // text at the place before.
  if (!form_.live()) return;
  form_.put(kRowTicker, 1, layout::format1(place));
  // The row is 0 until the first update, and then there is no pass row to return the cursor to.
  if (park_row_ > 0) form_.park(park_row_, ncol_);
}

}  // namespace kelo
