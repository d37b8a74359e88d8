// The console presentation of KELO: the banner (program word in block
// letters, version, date and time), shown on the console at the start and at
// the top and end of the listing, and the progress screen: a full-screen map
// drawn with ANSI cursor sequences and code page 437 block characters, one
// row of marks per pass and one mark per request, the line naming the request
// in work, and the "WORKING..." ticker on the bottom line.
//
// The records carry code page 437 bytes (DCh lower half block, DFh upper half
// block, C0h / C4h / D9h box corners and line); the screen unit shows them as
// UTF-8 where the locale asks for it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/io/io.h"
#include "libprep/kelodims.h"
#include "libprep/requests.h"

namespace kelo {

// The block-letter drawings of the program word.
extern const std::array<std::string_view, 7> kBannerWord;    // lines of 47 to 49 characters
extern const std::array<std::string_view, 5> kProgressWord;  // lines of 25 or 26 characters

// BANNER keeps the date and time of its last clock reading between calls.
class Banner {
 public:
  explicit Banner(io::Units& units) : units_(units) {}

  // IUNIT < 0: read the clock and keep it, write nothing. IUNIT = 0: read
  // the clock, keep it and write the banner on the console. IUNIT > 0: write
  // the banner on unit IUNIT with the date and time of the last reading. The
  // first call of a run has IUNIT <= 0.
  void BANNER(std::string_view TEXT, int IUNIT);

 private:
  void read_clock();
  io::Units& units_;
  std::int32_t year_ = 0, month_ = 1, day_ = 0, hour_ = 0;
  std::string minutes_ = "00";
};

// The progress screen module: PROGMAP draws and updates the map, TICKER
// shows the "WORKING..." text between units of long work.
//
// The map is a page of 80 x 25 drawn at explicit cursor positions, and only
// on a terminal that holds it (io::ScreenForm). Everywhere else (a smaller
// terminal, a pipe or a log file, and the listing shown on the console,
// where no set-up is made) nothing of the page is drawn and no cursor
// sequence written: the first update of each request in each pass writes
// its pass row as the map would show it then, one plain line, and the
// ticker stays silent.
//
// The marks: x and c while the cross section or the covariance matrix of a
// request is made, X and C once made; a full stop where nothing was made in
// the pass. A request whose step failed goes back to the full stop, and one
// whose reaction has no covariance data ends with its cross section's X, so
// that no lower-case mark ("under processing") is left when the work is
// over.
class ProgressMap {
 public:
  // The marks are blanks until the set-up puts a full stop at every request
  // (updates without a set-up, when the listing is on the console, show only
  // the marks they made).
  ProgressMap(io::Units& units, const RequestList& requests);

  // IPASS = 0: set-up for the request list's NREQ requests, TEXT the job
  // title (IREQ, KIND unused). IPASS = 1, 2, 3 (any other value counts as
  // 1): update for request IREQ with event KIND (1 cross section under
  // processing, 2 covariance under processing, 3 finished); TEXT unused.
  void PROGMAP(int IPASS, int IREQ, int KIND, std::string_view TEXT);
  // Shows "WORKING..." at the next of three places on row 24 when more than
  // 10 seconds passed since the last display (or the last update).
  void TICKER();

  // The step of request ireq in pass ipass ended with an error: nothing of
  // it was made, and its mark is the full stop again.
  void failed(int ipass, int ireq);
  // The request's reaction has no covariance data: its entry is the cross
  // section alone, and its mark the finished cross section's X.
  void without_covariance(int ipass, int ireq);
  // The passes are over: the map goes down (the cursor below it), or, where
  // plain lines stand in for it, the three rows with their last marks are
  // written. Nothing without a set-up.
  void finish();

  // The mark of request ireq (1 .. 50) in pass ipass (1 .. 3).
  char mark(int ipass, int ireq) const {
    return marks_[static_cast<std::size_t>(ipass - 1)][static_cast<std::size_t>(ireq - 1)];
  }
  int NCOL() const { return ncol_; }
  int ITICK() const { return itick_; }
  float TLAST() const { return tlast_; }
  const std::string& CURSOR() const { return cursor_; }
  // The map is drawn on the screen (a set-up on a terminal of 80 x 25 or
  // more, nothing else written on the console since).
  bool drawn() const { return form_.live(); }

 private:
  // The pass's row with its first count marks: on the map, or as a plain line.
  void show_row(int ipass, int count);
  void settle(int ipass, int ireq, char m);
  io::Units& units_;
  const RequestList& req_;
  io::ScreenForm form_;
  std::array<std::array<char, kProgMarks>, kPasses> marks_{};
  std::array<std::array<bool, kProgMarks>, kPasses> told_{};  // plain line written
  std::array<char, kProgMarks> ruler_{};
  bool set_up_ = false;
  std::int32_t ncol_ = 0;
  std::string cursor_;  // empty until the first update
  int park_row_ = 0;    // the row of CURSOR
  float tlast_ = 0.0f;
  std::int32_t itick_ = 0;  // 0 when the program starts, -1 after set-up
};

}  // namespace kelo
