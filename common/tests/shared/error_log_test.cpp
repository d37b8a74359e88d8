/*
 * Checks how ErrorLog counts error codes and how its summary ends a run. ERRREC and raise count
 * codes, and ERRSUM prints the rows of the counted ones, writes an end text to the screen and
 * returns the run's return code. The level is handed to ERRSUM apart from the counts, so the tests
 * combine the two freely. The report goes to unit 6 if that is connected and otherwise to the
 * screen. The tests compare report, screen and return code, and check both message tables row by
 * row.
 */
#include "common/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/layout/layout.h"
#include "fixture.h"

namespace {

using common::ErrorLevel;
using common::ErrorLog;
using common::ErrTable;
using shared_test::crlf;

// The summary has the same five-record head shape in both programs, but this one has a column for
// the code; the adjustment program carries the code inside the explanation text.
const std::vector<std::string> kKeloHead = {" SUMMARY OF ERROR MESSAGES", "",
                                            " ERROR CODE CASES   EXPLANATION", "", ""};
const std::vector<std::string> kFluxadHead = {" SUMMARY OF ERROR MESSAGES", "",
                                              " CASES     EXPLANATION", "", ""};
const std::vector<std::string> kNotice = {"",
                                          "",
                                          "",
                                          " THE CROSS SECTION LIBRARY CONTAINS FORMAT ELEMENTS",
                                          " OTHER THAN EXPECTED WHEN THE PROGRAM WAS DEVELOPED.",
                                          "",
                                          " SEND ALL THE PROGRAM AND DATA FILES USED IN THIS JOB",
                                          " TO THE ADDRESS GIVEN IN THE HOWTOUSE.TXT FILE.",
                                          "",
                                          " THANK YOU. - THE AUTHORS"};

// Takes its first argument by value, so the shared heads stay unchanged while a case appends its
// rows to them.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The level in ier need not be among the counted codes: it decides the end text and return code,
// while the counts decide the rows.
struct SummaryCase {
  const char* what;
  const ErrTable* table;
  std::vector<std::pair<int, int>> counted;  // code, times
  int ier;
  std::vector<std::string> report;  // records of unit 6
  std::string screen;
  int rc;
};

// The return code is the tens digit of the level: 13 gives 1, 45 gives 4 and 54 gives 5. Levels of
// class 6 and above give 6, while 5 and -12 give 0, and all of these show "ILLEGAL IER CODE". A
// return code of 0 therefore does not prove a normal end; only level 0 itself prints the "Stop"
// text.
TEST(ErrorSummary, ReportScreenAndReturnCode) {
  const SummaryCase cases[] = {
      {"level 0 lists nothing, even a counted warning",
       &common::KELO_ERRTABLE,
       {{11, 1}},
       0,
       {},
       "Stop - Program terminated.\n",
       0},
      {"rows in code order with their counts",
       &common::KELO_ERRTABLE,
       {{13, 1}, {12, 2}},
       13,
       join(kKeloHead, {" ??? 12 ???     2   TOO MANY INPUT RECORDS (SKIPPED)",
                        " ??? 13 ???     1   ERRONEOUS COVER DESCRIPTION (REQUEST IGNORED)"}),
       "Return code 1\n",
       1},
      {"a lower code counted three times prints first",
       &common::KELO_ERRTABLE,
       {{45, 1}, {11, 3}},
       45,
       join(kKeloHead, {" ??? 11 ???     3   UNUSUAL VALUE IN THE USER'S INPUT",
                        " ??? 45 ???     1   FATAL I/O ERROR USING THE USER'S INPUT"}),
       "Return code 4\n",
       4},
      {"class 5 of the library program adds the notice",
       &common::KELO_ERRTABLE,
       {{54, 1}, {15, 2}},
       54,
       join(join(kKeloHead, {" ??? 15 ???     2   THE COVER IS NOT STABLE(REQUEST IGNORED)",
                             " ??? 54 ???     1   UNPROCESSED PROGRAM/LIBRARY ERROR: "
                             "NC-TYPE SUB-SUBSECTION PROBLEMS"}),
            kNotice),
       "Return code 5\n",
       5},
      {"a counted code above the level prints, an uncounted one below does not",
       &common::KELO_ERRTABLE,
       {{31, 1}},
       22,
       join(kKeloHead, {" ??? 31 ???     1   LACKING FILE MF=3 (REQUEST IGNORED)"}),
       "Return code 2\n",
       2},
      {"class 5 of the adjustment program has no notice",
       &common::FLUXAD_ERRTABLE,
       {{53, 1}},
       53,
       join(kFluxadHead, {"     1     ?53 FATAL I/O ERROR USING THE USER'S INPUT"}),
       "Return code 5\n",
       5},
      {"level 61 is outside the classes, and no normal end",
       &common::FLUXAD_ERRTABLE,
       {{61, 1}, {12, 1}},
       61,
       join(kFluxadHead,
            {"     1     ?12 TOO LOW CHI-SQUARE",
             "     1     ?61 INSUFFICIENT MEMORY. MODIFY FLUXDIMS AND COMPILE AND LINK THE "
             "CODE. THEN RUN THE JOB AGAIN."}),
       "ILLEGAL IER CODE\n",
       6},
      {"any level above class 6 stops with 6 as well",
       &common::FLUXAD_ERRTABLE,
       {},
       99,
       kFluxadHead,
       "ILLEGAL IER CODE\n",
       6},
      {"a level of class 0 other than 0",
       &common::FLUXAD_ERRTABLE,
       {},
       5,
       kFluxadHead,
       "ILLEGAL IER CODE\n",
       0},
      {"a negative level",
       &common::KELO_ERRTABLE,
       {{12, 1}},
       -12,
       join(kKeloHead, {" ??? 12 ???     1   TOO MANY INPUT RECORDS (SKIPPED)"}),
       "ILLEGAL IER CODE\n",
       0},
      {"the count fills its I6 field",
       &common::FLUXAD_ERRTABLE,
       {{12, 123456}},
       12,
       join(kFluxadHead, {"123456     ?12 TOO LOW CHI-SQUARE"}),
       "Return code 1\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shared_test::Machine m;
    // The report is connected for level 0 as well, so that an empty file proves nothing was
    // listed.
    m.units().open_text(6, "REPORT.LST", io::Status::New);
    ErrorLog log(*c.table);
    for (const auto& [code, times] : c.counted) {
      // ERRREC adds one per call, so a count of 123456 takes that many calls. It is the widest
      // number an I6 field can show, and it starts in column 1 of the row.
      for (int k = 0; k < times; ++k) log.ERRREC(code);
    }
    EXPECT_EQ(log.ERRSUM(ErrorLevel(c.ier), m.units()), c.rc);
    // Must come before the report is read: closing the units completes the file.
    EXPECT_EQ(m.close_all_and_screen(), c.screen);
    EXPECT_EQ(m.read_file("REPORT.LST"), crlf(c.report));
  }
}

TEST(ErrorSummary, GoesToTheScreenWithoutAReportUnit) {
  shared_test::Machine m;
  // Unit 6 is never opened here, which is what sends the summary to the screen.
  ErrorLog log(common::FLUXAD_ERRTABLE);
  log.ERRREC(12);
  EXPECT_EQ(log.ERRSUM(ErrorLevel(12), m.units()), 1);
  // Column 1 is carriage control on the screen and is not shown.
  EXPECT_EQ(m.close_all_and_screen(),
            "SUMMARY OF ERROR MESSAGES\n\nCASES     EXPLANATION\n\n\n"
            "    1     ?12 TOO LOW CHI-SQUARE\nReturn code 1\n");
}

// The end text tells the user the run's files are complete: a report that
// cannot be written out (a link to /dev/full) ends the summary with the
// input/output failure before the end text, at a normal end as after errors.
TEST(ErrorSummary, AFailedReportEndsBeforeTheEndText) {
  // The device takes an open but refuses written data for lack of space, which gives a repeatable
  // failure. Systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  const struct {
    int ier;
    const char* operation;
  } cases[] = {{0, "CLOSE FAILED"}, {12, "WRITE FAILED"}};
  // The level decides where the failure shows. Level 0 adds no rows, so the error comes up when
  // the unit is closed; at level 12 it is already reported as a failed write.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ier);
    shared_test::Machine m;
    std::filesystem::create_symlink("/dev/full", m.dir() / "REPORT.LST");
    // The link already exists under this name, so the unit is opened as Unknown, not as New like
    // the other reports.
    m.units().open_text(6, "REPORT.LST", io::Status::Unknown);
    // Gives the report something to write out. At level 0 ERRSUM lists nothing, and without this
    // record there would be no data to fail on.
    layout::write(m.units().text(6), "(\" A REPORT LINE\")");
    ErrorLog log(common::FLUXAD_ERRTABLE);
    if (c.ier > 0) log.ERRREC(c.ier);
    // Stays empty if ERRSUM returns normally, so a missing exception fails the comparison below.
    std::string failure;
    try {
      (void)log.ERRSUM(ErrorLevel(c.ier), m.units());
    } catch (const io::IoFailure& e) {
      failure = e.message();
    }
    EXPECT_EQ(failure, std::string("I/O FAILURE ON UNIT 6, FILE REPORT.LST: ") + c.operation +
                           ": NO SPACE LEFT ON DEVICE");
    const std::string screen = m.close_all_and_screen();
    EXPECT_EQ(screen.find("Stop - Program terminated."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Return code"), std::string::npos) << screen;
  }
}

// Every row of both tables as printed with a count of 7: the code, the count
// under CASES and the text under EXPLANATION.
TEST(ErrorSummary, EveryRowOfBothTables) {
  // Rows stand in the order of the table, by rising code. Codes 41, 42 and 44 share one text, so
  // only the printed code tells them apart.
  const std::vector<std::pair<int, std::string>> kelo = {
      {11, "UNUSUAL VALUE IN THE USER'S INPUT"},
      {12, "TOO MANY INPUT RECORDS (SKIPPED)"},
      {13, "ERRONEOUS COVER DESCRIPTION (REQUEST IGNORED)"},
      {14, "THE DETECTOR IS NOT STABLE (REQUEST IGNORED)"},
      {15, "THE COVER IS NOT STABLE(REQUEST IGNORED)"},
      {21, "ERRONEOUS FLUXAD INPUT (IGNORED)"},
      {22, "ERRONEOUS USER'S ENERGY GRID (FATAL ERROR)"},
      {23, "ERRONEOUS FLUXAD INPUT (FATAL ERROR)"},
      {31, "LACKING FILE MF=3 (REQUEST IGNORED)"},
      {32, "LACKING FILE MF=33 (REQUEST IGNORED)"},
      {33, "THE FILES MF=3 AND MF=33 ARE INCONSISTENT"},
      {34, "BAD FILE MF=33 (CORR.COEFF. > 1)"},
      {41, "FATAL DOS ERROR"},
      {42, "FATAL DOS ERROR"},
      {43, "WRONG TASK_NAME (FATAL ERROR)"},
      {44, "FATAL DOS ERROR"},
      {45, "FATAL I/O ERROR USING THE USER'S INPUT"},
      {51, "UNPROCESSED PROGRAM/LIBRARY ERROR: I/O BUFFER OVERFLOW"},
      {52, "UNPROCESSED PROGRAM/LIBRARY ERROR: UNEXPECTED FLAG"},
      {53, "UNPROCESSED PROGRAM/LIBRARY ERROR: WORK MATRIX OVERFLOW"},
      {54, "UNPROCESSED PROGRAM/LIBRARY ERROR: NC-TYPE SUB-SUBSECTION PROBLEMS"},
  };
  // The texts repeat the code after a question mark because the rows of this table have no code
  // column of their own.
  const std::vector<std::pair<int, std::string>> fluxad = {
      {11, "?11 UNUSUAL VALUE IN THE USER'S INPUT"},
      {12, "?12 TOO LOW CHI-SQUARE"},
      {13, "?13 TOO HIGH CHI-SQUARE"},
      {21, "?21 SINGULAR COVARIANCE MATRIX"},
      {30, "?30 ERRONEOUS CORRELATION COEFFICIENT"},
      {31, "?31 NUMBER OF DETECTORS INCORRECT (KEYWORD READ)"},
      {32, "?32 NUMBER OF DETECTORS INCORRECT (EOF READ)"},
      {33, "?33 ILLEGAL COVER DATA"},
      {34, "?34 ERRONEOUS REACTION RATE"},
      {35, "?35 ERRONEOUS STD OF THE REACTION RATE"},
      {36, "?36 ERRONEOUS ENERGY GRID"},
      {37, "?37 ERRONEOUS GROUP FLUX"},
      {38, "?38 ERRONEOUS STD OF THE GROUP FLUX"},
      {39,
       "?39 ERRONEOUS CROSS SECTION LIBRARY OR WRONG DETECTOR DESCRIPTION IN THE USER'S "
       "INPUT)"},
      {41, "?41 ERRONEOUS KEYWORD"},
      {51, "?51 FATAL DOS ERROR (MISSING DATA SET)"},
      {52, "?52 FATAL DOS ERROR (EXISTING DATA SET)"},
      {53, "?53 FATAL I/O ERROR USING THE USER'S INPUT"},
      {61,
       "?61 INSUFFICIENT MEMORY. MODIFY FLUXDIMS AND COMPILE AND LINK THE CODE. THEN RUN "
       "THE JOB AGAIN."},
  };
  struct Table {
    const ErrTable* table;
    const std::vector<std::pair<int, std::string>>* rows;
    bool kelo;
  };
  for (const Table& t : {Table{&common::KELO_ERRTABLE, &kelo, true},
                         Table{&common::FLUXAD_ERRTABLE, &fluxad, false}}) {
    // Also catches a row added to a table but not to this list, and keeps the index below within
    // both.
    ASSERT_EQ(t.table->rows.size(), t.rows->size());
    for (std::size_t i = 0; i < t.rows->size(); ++i) {
      const auto& [code, text] = (*t.rows)[i];
      EXPECT_EQ(t.table->rows[i].code, code);
      // The count stands in a six-column field, so 7 prints as five blanks and the digit. In the
      // library program it follows the code, in the adjustment program it opens the row.
      const std::string expected =
          t.kelo ? " ??? " + std::to_string(code) + " ???     7   " + text : "     7     " + text;
      EXPECT_EQ(layout::format1(t.table->rows[i].layout, 7), expected);
    }
  }
  // These limits bound the codes that are counted and match the first and last row. A new row
  // outside them needs the limit moved too, or its code would not be counted.
  EXPECT_EQ(common::KELO_ERRTABLE.lo, 11);
  EXPECT_EQ(common::KELO_ERRTABLE.hi, 54);
  EXPECT_EQ(common::FLUXAD_ERRTABLE.lo, 11);
  EXPECT_EQ(common::FLUXAD_ERRTABLE.hi, 61);
}

TEST(ErrorLog, CountsOnlyCodesOfItsRange) {
  ErrorLog kelo(common::KELO_ERRTABLE);
  ErrorLog fluxad(common::FLUXAD_ERRTABLE);
  // The same codes go to both logs to show that the ranges are separate: 55 and 61 lie above the
  // limit of 54 but within the one of 61. Codes outside a range, such as 10, -1 and 100, are
  // ignored and read back as a count of 0.
  for (int code : {10, 11, 11, 20, 54, 55, 61, 62, -1, 100}) {
    kelo.ERRREC(code);
    fluxad.ERRREC(code);
  }
  EXPECT_EQ(kelo.count(11), 2);
  EXPECT_EQ(kelo.count(20), 1);  // a code without a row still has its counter
  EXPECT_EQ(kelo.count(54), 1);
  EXPECT_EQ(kelo.count(55), 0);
  EXPECT_EQ(kelo.count(61), 0);
  EXPECT_EQ(kelo.count(10), 0);
  EXPECT_EQ(fluxad.count(55), 1);
  EXPECT_EQ(fluxad.count(61), 1);
  EXPECT_EQ(fluxad.count(62), 0);
  EXPECT_EQ(fluxad.count(-1), 0);
  EXPECT_EQ(fluxad.count(100), 0);
}

TEST(ErrorLog, RaiseWritesCountsAndReturnsTheLevel) {
  ErrorLog log(common::FLUXAD_ERRTABLE);
  layout::StringSink out;
  // Starts as level 0, and each raise is merged into it.
  ErrorLevel ier;
  ier |= log.raise(21, out, "(\" ??? 21 ??? THE WEIGHTING MATRIX IS SINGULAR.\")");
  // The slash at the head of the layout ends a record before anything is written, which gives the
  // empty record. Then 4 fills three columns and 9.99 prints as 9.99000 in ten.
  ier |= log.raise(11, out, "(/I3,F10.5,\" ??? 11 ??? CHECK THE FLUX STD VALUE!\")", 4, 9.99);
  EXPECT_EQ(out.records,
            (std::vector<std::string>{" ??? 21 ??? THE WEIGHTING MATRIX IS SINGULAR.", "",
                                      "  4   9.99000 ??? 11 ??? CHECK THE FLUX STD "
                                      "VALUE!"}));
  // The later 11 does not lower the level. The operator is no bitwise or, which would turn 21 and
  // 11 into 31.
  EXPECT_EQ(ier.value(), 21);
  EXPECT_EQ(log.count(21), 1);
  EXPECT_EQ(log.count(11), 1);
}

TEST(ErrorSummary, ListingOnTheNullDeviceEndsARunFromAStep) {
  // The summary goes to the null device, not to the screen; a step that must
  // end the run on the spot hands the summary's code on.
  shared_test::Machine m;
  // A unit on the null device still counts as connected, so the summary does not fall back to the
  // screen.
  m.units().open_null(6);
  ErrorLog log(common::KELO_ERRTABLE);
  log.ERRREC(54);
  // The summary runs first, while the exception object is being built; guarded then turns the
  // RunEnd into an ordinary return value.
  const int rc = io::guarded(
      m.sys(), [&]() -> int { throw io::RunEnd{log.ERRSUM(ErrorLevel(54), m.units())}; });
  EXPECT_EQ(rc, 5);
  // The end text reaches the screen even though the listing was discarded.
  EXPECT_EQ(m.close_all_and_screen(), "Return code 5\n");
}

}  // namespace
