/*
 * Counts raised error codes and turns the job's final level into a printed summary and a return
 * code. Two constant tables hold each program's code range, heading and row layouts, and an
 * ErrorLog works on the one it was built with. Steps count codes while the job runs; ERRSUM then
 * takes the level separately, so the counters decide which rows print and the level alone decides
 * the return code. ERRSUM also closes the files, so it belongs after the last write to them.
 */
#include "common/error_log.h"

#include "common/io/io.h"

namespace common {

namespace {

// The code stands twice in each row, as the lookup key and as literal text in the layout, so a
// change must touch both. The single I6 takes the count.
constexpr ErrRow kKeloRows[] = {
    {11, "(\" ??? 11 ???\",I6,\"   UNUSUAL VALUE IN THE USER'S INPUT\")"},
    {12, "(\" ??? 12 ???\",I6,\"   TOO MANY INPUT RECORDS (SKIPPED)\")"},
    {13, "(\" ??? 13 ???\",I6,\"   ERRONEOUS COVER DESCRIPTION \",\"(REQUEST IGNORED)\")"},
    {14, "(\" ??? 14 ???\",I6,\"   THE DETECTOR IS NOT STABLE \",\"(REQUEST IGNORED)\")"},
    {15, "(\" ??? 15 ???\",I6,\"   THE COVER IS NOT STABLE\",\"(REQUEST IGNORED)\")"},
    {21, "(\" ??? 21 ???\",I6,\"   ERRONEOUS FLUXAD INPUT (IGNORED)\")"},
    {22, "(\" ??? 22 ???\",I6,\"   ERRONEOUS USER'S ENERGY GRID \",\"(FATAL ERROR)\")"},
    {23, "(\" ??? 23 ???\",I6,\"   ERRONEOUS FLUXAD INPUT \",\"(FATAL ERROR)\")"},
    {31, "(\" ??? 31 ???\",I6,\"   LACKING FILE MF=3 (REQUEST IGNORED)\")"},
    {32, "(\" ??? 32 ???\",I6,\"   LACKING FILE MF=33 \",\"(REQUEST IGNORED)\")"},
    {33, "(\" ??? 33 ???\",I6,\"   THE FILES MF=3 AND MF=33 ARE \",\"INCONSISTENT\")"},
    {34, "(\" ??? 34 ???\",I6,\"   BAD FILE MF=33 (CORR.COEFF. > 1)\")"},
    {41, "(\" ??? 41 ???\",I6,\"   FATAL DOS ERROR\")"},
    {42, "(\" ??? 42 ???\",I6,\"   FATAL DOS ERROR\")"},
    {43, "(\" ??? 43 ???\",I6,\"   WRONG TASK_NAME (FATAL ERROR)\")"},
    {44, "(\" ??? 44 ???\",I6,\"   FATAL DOS ERROR\")"},
    {45, "(\" ??? 45 ???\",I6,\"   FATAL I/O ERROR USING THE USER'S \",\"INPUT\")"},
    {51, "(\" ??? 51 ???\",I6,\"   UNPROCESSED PROGRAM/LIBRARY ERROR: \",\"I/O BUFFER OVERFLOW\")"},
    {52, "(\" ??? 52 ???\",I6,\"   UNPROCESSED PROGRAM/LIBRARY ERROR: \",\"UNEXPECTED FLAG\")"},
    {53,
     "(\" ??? 53 ???\",I6,\"   UNPROCESSED PROGRAM/LIBRARY ERROR: \",\"WORK MATRIX OVERFLOW\")"},
    {54,
     "(\" ??? 54 ???\",I6,\"   UNPROCESSED PROGRAM/LIBRARY ERROR: \","
     "\"NC-TYPE SUB-SUBSECTION PROBLEMS\")"},
};

// Here the count comes first on the line, under the CASES heading, and the code follows as literal
// text.
constexpr ErrRow kFluxadRows[] = {
    {11, "(I6,5X,\"?11 UNUSUAL VALUE IN THE USER'S INPUT\")"},
    {12, "(I6,5X,\"?12 TOO LOW CHI-SQUARE\")"},
    {13, "(I6,5X,\"?13 TOO HIGH CHI-SQUARE\")"},
    {21, "(I6,5X,\"?21 SINGULAR COVARIANCE MATRIX\")"},
    {30, "(I6,5X,\"?30 ERRONEOUS CORRELATION COEFFICIENT\")"},
    {31, "(I6,5X,\"?31 NUMBER OF DETECTORS INCORRECT (KEYWORD READ)\")"},
    {32, "(I6,5X,\"?32 NUMBER OF DETECTORS INCORRECT (EOF READ)\")"},
    {33, "(I6,5X,\"?33 ILLEGAL COVER DATA\")"},
    {34, "(I6,5X,\"?34 ERRONEOUS REACTION RATE\")"},
    {35, "(I6,5X,\"?35 ERRONEOUS STD OF THE REACTION RATE\")"},
    {36, "(I6,5X,\"?36 ERRONEOUS ENERGY GRID\")"},
    {37, "(I6,5X,\"?37 ERRONEOUS GROUP FLUX\")"},
    {38, "(I6,5X,\"?38 ERRONEOUS STD OF THE GROUP FLUX\")"},
    {39,
     "(I6,5X,\"?39 ERRONEOUS CROSS SECTION LIBRARY OR WRONG DETECTOR DESCRIPTION IN THE "
     "USER'S INPUT)\")"},
    {41, "(I6,5X,\"?41 ERRONEOUS KEYWORD\")"},
    {51, "(I6,5X,\"?51 FATAL DOS ERROR (MISSING DATA SET)\")"},
    {52, "(I6,5X,\"?52 FATAL DOS ERROR (EXISTING DATA SET)\")"},
    {53, "(I6,5X,\"?53 FATAL I/O ERROR USING THE USER'S INPUT\")"},
    {61,
     "(I6,5X,\"?61 INSUFFICIENT MEMORY. MODIFY FLUXDIMS AND COMPILE AND LINK THE CODE. "
     "THEN RUN THE JOB AGAIN.\")"},
};

constexpr std::string_view kKeloHeading =
    "(\" SUMMARY OF ERROR MESSAGES\"//\" ERROR CODE CASES   EXPLANATION\"//)";
constexpr std::string_view kFluxadHeading =
    "(\" SUMMARY OF ERROR MESSAGES\"//\" CASES     EXPLANATION\"//)";

constexpr std::string_view kClass5Notice =
    "(///\" THE CROSS SECTION LIBRARY CONTAINS FORMAT ELEMENTS\""
    "/\" OTHER THAN EXPECTED WHEN THE PROGRAM WAS DEVELOPED.\"//"
    "\" SEND ALL THE PROGRAM AND DATA FILES USED IN THIS JOB\""
    "/\" TO THE ADDRESS GIVEN IN THE HOWTOUSE.TXT FILE.\"//"
    "\" THANK YOU. - THE AUTHORS\")";

constexpr int kScreen = 0;
// The return code of every level above class 5.
constexpr int kIllegalClass = 6;
constexpr int kListing = 6;

}  // namespace

// The upper bound must reach the last row's code: a row beyond it would find a count of 0 and
// never print. The row arrays are static, which keeps the spans valid for the whole run.
const ErrTable KELO_ERRTABLE{11, 54, kKeloHeading, kKeloRows, true};
const ErrTable FLUXAD_ERRTABLE{11, 61, kFluxadHeading, kFluxadRows, false};

// Only a reference is kept, so the table must outlive the log.
ErrorLog::ErrorLog(const ErrTable& table) : table_(table) {}

void ErrorLog::ERRREC(int k) {
  // The table's range is tested first, then the array's own 0 to 99, so even a table with wider
  // bounds could not index outside the counters.
  if (k < table_.lo || k > table_.hi || k < 0 || k > kMaxCode) return;
  ++icount_[static_cast<std::size_t>(k)];
}

int ErrorLog::count(int k) const {
  if (k < table_.lo || k > table_.hi || k < 0 || k > kMaxCode) return 0;
  return icount_[static_cast<std::size_t>(k)];
}

int ErrorLog::ERRSUM(ErrorLevel ier, io::Units& units) {
  io::TextUnit& screen = units.text(kScreen);
  if (ier.value() == 0) {
    // The end text tells the user that every file is complete: each is
    // closed, and its close checked, before it.
    units.close_files();
    // A failed close throws before this line, so the normal end text does not appear after one.
    layout::write(screen, "(\" Stop - Program terminated.\")");
    screen.flush();
    return 0;
  }

  // Chosen before the files are closed, because the summary itself may go to unit 6.
  io::TextUnit& listing = units.connected(kListing) ? units.text(kListing) : screen;
  layout::write(listing, table_.heading);
  for (const ErrRow& row : table_.rows) {
    // A code raised three times prints one row with 3 in its I6 field; a row with count 0 is left
    // out.
    const int n = count(row.code);
    if (n > 0) layout::write(listing, row.layout, n);
  }

  // Integer division truncates like the class of the level: -5 is class 0.
  const int errclass = ier.value() / 10;
  // Depends on the final level, not on the counters: level 53 gives 53 / 10 = 5 and prints the
  // notice if the table asks for it.
  if (errclass == 5 && table_.class5_notice) layout::write(listing, kClass5Notice);
  listing.flush();
  units.close_files();

  // Level 34 gives class 3, so the screen shows 3 and 3 is returned.
  if (errclass >= 1 && errclass <= 5) {
    layout::write(screen, "(\" Return code \",I1)", errclass);
    screen.flush();
    return errclass;
  }
  // Level 61 gives class 6 and level 75 class 7, and both return 6; level 7 gives class 0 and
  // returns 0.
  layout::write(screen, "(\" ILLEGAL IER CODE\")");
  screen.flush();
  // A level of class 6 or above is a real stop (FLUXAD's 61: the job does
  // not fit its arrays): the caller must not take it for a normal end.
  return errclass >= kIllegalClass ? kIllegalClass : 0;
}

}  // namespace common
