// The error log: one counter per error code of a program's table, the
// counting operation the steps call when they raise a code, and the summary
// that ends every run.
//
// A code is a two-digit number whose tens digit is its class. The summary
// prints the count of every counted code that has a row in the table and
// gives the run's return code: the class of the job's error level, 1 to 5,
// 6 for a level of class 6 or above, 0 for a normal end (and for the levels
// below 10 or negative, which no code of either table gives).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/error_level.h"
#include "common/layout/layout.h"

namespace io {
class Units;
}

namespace common {

// One row of the summary: the code and the layout of its record, which takes
// the count as its one item.
struct ErrRow {
  int code;
  std::string_view layout;
};

// A program's table: the codes lo .. hi have counters, the rows (ascending
// codes) say which of them print and how.
struct ErrTable {
  int lo;
  int hi;
  std::string_view heading;  // the layout of the summary's heading
  std::span<const ErrRow> rows;
  bool class5_notice;  // the library notice after the rows of a class-5 level
};

extern const ErrTable KELO_ERRTABLE;
extern const ErrTable FLUXAD_ERRTABLE;

class ErrorLog {
 public:
  explicit ErrorLog(const ErrTable& table);

  // Counts code k. A code outside the table's range is ignored: every caller
  // passes a constant of its own table, so such a code can only be a slip,
  // and a summary that ends the run is no place to fail.
  void ERRREC(int k);

  // The counter of code k (0 outside the range).
  int count(int k) const;

  // The summary. Level 0: the screen line "Stop - Program terminated." and
  // return code 0, nothing else written. Otherwise the heading and the rows
  // of the counted codes go to unit 6 when it is connected, else to the
  // screen (unit 0), then every unit but the screen and the keyboard is
  // closed (a failed close is the input/output failure), then, for a level of class 1 to 5, "Return
  // code N" on the screen and N returned; any other class shows "ILLEGAL IER CODE" and returns 6
  // for a class of 6 or above, 0 for class 0 or a negative level. It never ends the process itself:
  // the main routine returns the code, and a step that must end the run on the spot throws
  // io::RunEnd{ERRSUM(...)}.
  int ERRSUM(ErrorLevel ier, io::Units& units);

  // Writes a coded message through its layout, counts the code and returns
  // it as a level, so that message, count and level always agree.
  template <class... A>
  ErrorLevel raise(int code, layout::Sink& out, std::string_view layout, const A&... args) {
    layout::write(out, layout, args...);
    ERRREC(code);
    return ErrorLevel(code);
  }

  const ErrTable& table() const { return table_; }

 private:
  // Two-digit codes: a counter for every code a table can name.
  static constexpr int kMaxCode = 99;
  const ErrTable& table_;
  std::array<int, kMaxCode + 1> icount_{};
};

}  // namespace common
