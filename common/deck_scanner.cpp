#include "common/deck_scanner.h"

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace common {

namespace {

constexpr int kColumns = 80;
constexpr int kCopyColumns = 72;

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

}  // namespace common
