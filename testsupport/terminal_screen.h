// A small model of a terminal of a given size for tests: it takes the bytes
// a program writes to its console and keeps what the screen then shows, and
// notes what a real terminal would have done that a fixed-position page must
// not rely on: a cursor position outside the screen, a line wrapped at the
// right edge, the screen scrolled.
//
// Understood: printable bytes (UTF-8 sequences as one cell when utf8), LF
// (as a terminal with output post-processing shows it: to column 1 of the
// next row), CR, FF (as LF), ESC [ r ; c H, ESC [ r H, ESC [ H and ESC [ 2 J
// (which clears without moving the cursor). Anything else is counted as
// unknown.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns, bool utf8) : rows_(rows), cols_(columns), utf8_(utf8) {
    clear();
  }

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        ++escapes;
        i = escape(bytes, i);
      } else if (b == '\n' || b == '\f') {
        line_feed();
        col_ = 1;
        ++i;
      } else if (b == '\r') {
        col_ = 1;
        pending_wrap_ = false;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        ++unknown;
        ++i;
      } else {
        std::size_t n = 1;
        if (utf8_ && b >= 0xC0) n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        print(bytes.substr(i, n));
        i += n;
      }
    }
  }

  // Row r (from 1) without its trailing blanks.
  std::string row(int r) const {
    std::string s;
    for (const auto& cell : cells_[static_cast<std::size_t>(r - 1)]) s += cell;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The text from column c of row r, n cells.
  std::string at(int r, int c, int n) const {
    std::string s;
    for (int k = c; k < c + n && k <= cols_; ++k) {
      s += cells_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k - 1)];
    }
    return s;
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return col_; }

  int escapes = 0;                   // ESC bytes seen
  int outside = 0;                   // cursor positions asked for beyond the screen
  int wraps = 0;                     // printing went on past the right edge
  int scrolls = 0;                   // the screen moved up a line
  int unknown = 0;                   // sequences or control bytes not understood
  std::vector<std::string> history;  // the rows scrolled off the top

 private:
  void clear() {
    cells_.assign(static_cast<std::size_t>(rows_),
                  std::vector<std::string>(static_cast<std::size_t>(cols_), " "));
  }

  std::size_t escape(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      ++unknown;
      return i + 1;
    }
    std::size_t j = i + 2;
    std::vector<int> args(1, 0);
    bool any = false;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
      if (s[j] == ';') {
        args.push_back(0);
      } else {
        args.back() = args.back() * 10 + (s[j] - '0');
        any = true;
      }
      ++j;
    }
    if (j >= s.size()) {
      ++unknown;
      return j;
    }
    const char final = s[j];
    if (final == 'H') {
      const int r = any ? args[0] : 1;
      const int c = args.size() > 1 && args[1] > 0 ? args[1] : 1;
      if (r < 1 || r > rows_ || c < 1 || c > cols_ || (args.size() > 1 && args[1] == 0)) {
        ++outside;
      }
      row_ = std::clamp(r, 1, rows_);
      col_ = std::clamp(c, 1, cols_);
      pending_wrap_ = false;
    } else if (final == 'J' && args[0] == 2) {
      clear();
    } else {
      ++unknown;
    }
    return j + 1;
  }

  void line_feed() {
    pending_wrap_ = false;
    if (row_ < rows_) {
      ++row_;
      return;
    }
    ++scrolls;
    history.push_back(row(1));
    cells_.erase(cells_.begin());
    cells_.emplace_back(static_cast<std::size_t>(cols_), " ");
  }

  void print(std::string_view cell) {
    if (pending_wrap_) {
      ++wraps;
      line_feed();
      col_ = 1;
    }
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(col_ - 1)] =
        std::string(cell);
    if (col_ == cols_) {
      pending_wrap_ = true;
    } else {
      ++col_;
    }
  }

  int rows_, cols_;
  bool utf8_;
  std::vector<std::vector<std::string>> cells_;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
};

}  // namespace testsupport
