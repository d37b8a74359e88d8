// The screen form: a page drawn at explicit cursor positions on a terminal
// that holds it.
#include <algorithm>
#include <ostream>
#include <string>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io {

namespace {

std::string cursor_to(int row, int column) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

ScreenForm::~ScreenForm() {
  if (live()) detail::leave_form(sys_);
}

bool ScreenForm::open() {
  if (!sys_.terminal().holds(rows_, columns_)) return false;
  ConsoleState& st = sys_.console_state();
  // A form that is still up goes down first; its line end is not owed on a
  // cleared screen.
  st.form = nullptr;
  st.form_bottom = 1;
  st.line = LineState::Fresh;
  sys_.screen() << "\x1B[H\x1B[2J";
  sys_.screen().flush();
  st.form = this;
  return true;
}

bool ScreenForm::live() const { return sys_.console_state().form == this; }

void ScreenForm::put(int row, int column, std::string_view text) {
  if (!live() || row < 1 || row > rows_ || column < 1 || column > columns_) return;
  text = text.substr(0, static_cast<std::size_t>(columns_ - column + 1));
  std::string out = cursor_to(row, column);
  const bool utf8 = sys_.utf8_console();
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // A control byte (an escape in a deck title, a tab) would move the
    // cursor off its place: it is shown as a blank.
    if (b < 0x20 || b == 0x7F) {
      out += ' ';
    } else if (utf8) {
      out += detail::cp437_utf8(b);
    } else {
      out += c;
    }
  }
  ConsoleState& st = sys_.console_state();
  st.form_bottom = std::max(st.form_bottom, row);
  sys_.screen() << out;
  sys_.screen().flush();
}

void ScreenForm::park(int row, int column) {
  if (!live()) return;
  sys_.screen() << cursor_to(std::clamp(row, 1, rows_), std::clamp(column, 1, columns_));
  sys_.screen().flush();
}

namespace detail {

void leave_form(const System& sys) {
  ConsoleState& st = sys.console_state();
  if (st.form == nullptr) return;
  st.form = nullptr;
  sys.screen() << cursor_to(std::max(st.form_bottom, 1), 1);
  // The cursor stands on the form's lowest row: the next record's line end
  // takes it below, scrolling the whole form up on a terminal just as tall.
  st.line = LineState::Written;
}

}  // namespace detail
}  // namespace io
