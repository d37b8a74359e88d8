#include "common/text.h"

#include <algorithm>

#include "common/io/io.h"
#include "common/layout/layout.h"

namespace common {

namespace {

constexpr int kLastColumn = 80;

// The character of column col (from 1), a blank beyond the end of the text.
char column(std::string_view line, int col) {
  const auto i = static_cast<std::size_t>(col - 1);
  return i < line.size() ? line[i] : ' ';
}

}  // namespace

int LENTRIM(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

void NORMLINE(std::string& line, int n) {
  const std::size_t count = n <= 0 ? 0 : std::min(line.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < count; ++i) {
    char& c = line[i];
    if (c == ',' || c == '\'') {
      c = ' ';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
}

void NEXTTOKEN(std::string_view line, int& icol, int& len) {
  len = 0;
  int j = std::max(icol, 1);
  while (j <= kLastColumn && column(line, j) == ' ') ++j;
  if (j > kLastColumn) return;
  int k = j + 1;
  while (k <= kLastColumn && column(line, k) != ' ') ++k;
  icol = j;
  len = k - j;
}

void GETDATE(const io::System& sys, int& iyear, int& imonth, int& iday) {
  const io::DateTime now = sys.now();
  iyear = now.year;
  imonth = now.month;
  iday = now.day;
}

void GETTIME(const io::System& sys, int& ihour, int& iminute, int& isecond) {
  const io::DateTime now = sys.now();
  ihour = now.hour;
  iminute = now.minute;
  isecond = now.second;
}

std::string ITOCH3(int n) {
  // An internal write fills the whole 3-character text: the trailing blanks
  // of the layout's X are kept even where a record written to a file would
  // end before them.
  if (n < 10) return pad(layout::format1("(I1,2X)", n), 3);
  if (n < 100) return pad(layout::format1("(I2,1X)", n), 3);
  return pad(layout::format1("(I3)", n), 3);
}

std::string pad(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

}  // namespace common
