// The banner and the progress screen: the records as the layouts give them,
// on a disk unit that keeps every byte, and once through the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/io/io.h"
#include "libprep/progress.h"
#include "libprep/requests.h"
#include "libprep/tests/kelodialog_fixture.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/terminal_screen.h"

namespace {

using kelodialog_test::Job;

const std::string ESC = "\x1B";
std::string rep(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// The records of a disk text file (each ended by CR LF).
std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> r;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) {
      r.push_back(bytes.substr(from) + "<no line end>");
      break;
    }
    r.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return r;
}

// A job whose "screen" unit 0 is a disk file, so that the records can be
// compared byte for byte.
struct Recorded {
  Recorded() { job.units.open_text(kelo::kUnitScreen, "SCREEN.TXT", io::Status::New); }
  std::vector<std::string> take() {
    job.units.text(kelo::kUnitScreen).flush();
    std::vector<std::string> all = records(job.read("SCREEN.TXT"));
    std::vector<std::string> fresh(all.begin() + static_cast<long>(seen), all.end());
    seen = all.size();
    return fresh;
  }
  Job job;
  std::size_t seen = 0;
};

std::string version_record(const char* month, int day, int year, int hour, const char* minutes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%3d,%5d%6d:%s", month, day, year, hour, minutes);
  return rep(17, ' ') + "VERSION 95-1" + rep(16, ' ') + buf;
}

TEST(KeloBanner, DrawingSizes) {
  for (const auto& line : kelo::kBannerWord) {
    EXPECT_GE(line.size(), 47u);
    EXPECT_LE(line.size(), 49u);
  }
  for (const auto& line : kelo::kProgressWord) {
    EXPECT_TRUE(line.size() == 25 || line.size() == 26) << line;
  }
  // Each letter drawn with its own capital, in the order of the word.
  for (auto lines :
       {std::vector<std::string_view>(kelo::kBannerWord.begin(), kelo::kBannerWord.end()),
        std::vector<std::string_view>(kelo::kProgressWord.begin(), kelo::kProgressWord.end())}) {
    for (auto line : lines) {
      std::string order;
      for (char c : line) {
        if (c != ' ' && (order.empty() || order.back() != c)) order += c;
      }
      EXPECT_EQ(order, "KELO") << line;
    }
  }
}

TEST(KeloBanner, RecordsOnTheListing) {
  Recorded r;
  r.job.units.open_text(6, "TASK.PRN", io::Status::New);
  kelo::Banner b(r.job.units);
  b.BANNER(" ", -1);
  b.BANNER("THE JOB TITLE", 6);
  r.job.units.close(6);
  std::string expect = " \f\r\n";
  for (int i = 0; i < 17; ++i) expect += "\r\n";
  for (auto line : kelo::kBannerWord) expect += rep(17, ' ') + std::string(line) + "\r\n";
  expect += "\r\n\r\n";
  expect += version_record("MAR", 7, 1995, 9, "05") + "\r\n";
  expect += "\r\n\r\n\r\n";
  expect += " THE JOB TITLE\r\n";
  EXPECT_EQ(r.job.read("TASK.PRN"), expect);
  EXPECT_EQ(version_record("MAR", 7, 1995, 9, "05"),
            "                 VERSION 95-1                MAR  7, 1995     9:05");
}

TEST(KeloBanner, ClockReadingsAndMinutes) {
  struct Case {
    io::DateTime t;
    std::string shown;  // the end of the version record
  };
  const std::vector<Case> cases = {
      {{1995, 3, 7, 9, 15, 0}, "MAR  7, 1995     9:15"},
      {{1995, 3, 7, 9, 5, 59}, "MAR  7, 1995     9:05"},
      {{2001, 12, 31, 23, 0, 0}, "DEC 31, 2001    23:00"},
      {{2024, 1, 1, 0, 9, 0}, "JAN  1, 2024     0:09"},
  };
  for (const auto& c : cases) {
    Recorded r;
    kelo::Banner b(r.job.units);
    r.job.now = c.t;
    b.BANNER("", 0);
    const auto rec = r.take();
    ASSERT_EQ(rec.size(), 1u + 17 + 7 + 2 + 1 + 3 + 1);
    EXPECT_EQ(rec[27].substr(45), c.shown);
  }
}

TEST(KeloBanner, MinusOneOnlyReadsTheClock) {
  Job job;
  kelo::Banner b(job.units);
  job.units.open_text(6, "TASK.PRN", io::Status::New);
  b.BANNER(" ", 0);  // 09:05 on the console
  const std::string screen = job.screen.str();
  job.now.hour = 10;
  job.now.minute = 30;
  b.BANNER("ignored", -1);
  EXPECT_EQ(job.screen.str(), screen);  // nothing written
  job.now.hour = 11;
  job.now.minute = 45;
  b.BANNER("T", 6);  // the listing: the clock is not read
  job.units.close(6);
  EXPECT_NE(job.read("TASK.PRN").find("MAR  7, 1995    10:30\r\n"), std::string::npos);
  // The console banner as the screen shows it: column 1 is carriage control.
  std::string expect = "\f" + rep(17, '\n');
  for (auto line : kelo::kBannerWord) expect += "\n" + rep(16, ' ') + std::string(line);
  expect += "\n\n\n" + version_record("MAR", 7, 1995, 9, "05").substr(1) + "\n\n\n\n ";
  EXPECT_EQ(screen, expect);
}

// ---------------------------------------------------------------------------
// The progress screen

kelo::RequestList requests(int nreq) {
  kelo::RequestList rl;
  rl.val.NREQ = nreq;
  for (int i = 1; i <= nreq; ++i) {
    rl.nam.NAME[static_cast<std::size_t>(i)] = kelo::Name8::of("R" + std::to_string(i));
    rl.nam.COVNAM[static_cast<std::size_t>(i)] = kelo::Cov2::of("  ");
    rl.val.ANISOT[static_cast<std::size_t>(i)] = 100.0f;
  }
  rl.nam.NAME[3] = kelo::Name8::of("AU197G");
  rl.val.DETSIZ[3] = {-1.5e-3f, 0.01f};
  rl.nam.COVNAM[3] = kelo::Cov2::of("CD");
  rl.val.COVTHC[3] = {2.5e-2f, 5.0e-2f};
  return rl;
}

std::string bracket(int n) { return "\xC0" + rep(n, '\xC4') + "\xD9"; }

// The map as the layout places it on the screen: the title between the bars
// of rows 7 and 9, the rulers on rows 10 and 11 with the digits from column
// 21, the pass rows 12 to 14, the legend on rows 16 and 17 from column 18,
// the processing line on row 19 over the brackets of row 20, the field names
// on row 21 and a bar on row 22.
std::string pass_row(int pass, const std::string& marks) {
  const char* labels[] = {" Pass 1: covers     ", " Pass 2: detectors  ", " Pass 3: responses  "};
  std::string s = labels[pass - 1];
  for (std::size_t i = 0; i < marks.size(); ++i) {
    s += marks[i];
    if (i % 10 == 9) s += ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One job's progress events: request 3 made in pass 1 and (cross section and
// covariance) in pass 2; request 4 fails in pass 2; request 5 has no
// covariance data; request 11 is a response of pass 3; the ticker runs; the
// passes end.
void scripted_run(Job& job, kelo::ProgressMap& pm) {
  pm.PROGMAP(0, 0, 0, "JOB TITLE");
  pm.PROGMAP(1, 3, 1, " ");
  pm.PROGMAP(1, 3, 3, " ");
  pm.PROGMAP(2, 3, 1, " ");
  pm.PROGMAP(2, 3, 3, " ");
  pm.PROGMAP(2, 3, 2, " ");
  pm.TICKER();
  pm.PROGMAP(2, 3, 3, " ");
  pm.PROGMAP(2, 4, 1, " ");
  pm.failed(2, 4);
  pm.PROGMAP(2, 5, 2, " ");
  pm.without_covariance(2, 5);
  pm.PROGMAP(3, 11, 1, " ");
  pm.PROGMAP(3, 11, 3, " ");
  job.now.second = 30;
  pm.TICKER();
  pm.finish();
  job.units.text(kelo::kUnitScreen).record(" THE END", false);
}

const std::string kFinal1 = "..X........";
const std::string kFinal2 = "..C.X......";
const std::string kFinal3 = "..........X";

TEST(KeloProgress, MapOnEachTerminalSize) {
  struct Case {
    const char* name;
    io::Terminal term;
    int rows, columns;  // the screen the output is shown on
    bool map;
  };
  const Case cases[] = {
      {"80 x 24", {true, 24, 80}, 24, 80, false},
      {"80 x 25", {true, 25, 80}, 25, 80, true},
      {"100 x 40", {true, 40, 100}, 40, 100, true},
      {"79 x 50", {true, 50, 79}, 50, 79, false},
      {"size unknown", {true, 0, 0}, 25, 80, false},
      {"not a terminal", {false, 0, 0}, 25, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job("", false, c.term);
    const kelo::RequestList rl = requests(11);
    kelo::ProgressMap pm(job.units, rl);
    scripted_run(job, pm);
    testsupport::TerminalScreen scr(c.rows, c.columns, false);
    scr.feed(job.screen.str());
    EXPECT_EQ(scr.outside, 0);
    EXPECT_EQ(scr.wraps, 0);
    EXPECT_EQ(scr.unknown, 0);
    if (!c.map) {
      EXPECT_EQ(job.screen.str().find('\x1B'), std::string::npos);
      // One line for each pass and request at its first event, then the rows
      // as the passes left them.
      EXPECT_EQ(job.screen.str(), pass_row(1, "..x") + "\n" + pass_row(2, "..x") + "\n" +
                                      pass_row(2, "..Cx") + "\n" + pass_row(2, "..C.c") + "\n" +
                                      pass_row(3, "..........x") + "\n" + pass_row(1, kFinal1) +
                                      "\n" + pass_row(2, kFinal2) + "\n" + pass_row(3, kFinal3) +
                                      "\nTHE END");
      continue;
    }
    EXPECT_EQ(scr.scrolls, 0);
    EXPECT_EQ(scr.row(1), "");
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(scr.row(2 + r),
                rep(25, ' ') + std::string(kelo::kProgressWord[static_cast<std::size_t>(r)]));
    }
    EXPECT_EQ(scr.row(7), rep(80, '\xDC'));
    EXPECT_EQ(scr.row(8), " JOB TITLE");
    EXPECT_EQ(scr.row(9), rep(80, '\xDF'));
    EXPECT_EQ(scr.row(10), rep(29, ' ') + "1 1        2 2        3 3        4 4        5");
    EXPECT_EQ(scr.row(11),
              "User's request No:  1234567890 1234567890 1234567890 1234567890 1234567890");
    EXPECT_EQ(scr.row(12), pass_row(1, kFinal1));
    EXPECT_EQ(scr.row(13), pass_row(2, kFinal2));
    EXPECT_EQ(scr.row(14), pass_row(3, kFinal3));
    EXPECT_EQ(scr.row(15), "");
    EXPECT_EQ(scr.row(16), rep(17, ' ') + "xX  cross sections      cC  covariance matrices");
    EXPECT_EQ(scr.row(17), rep(17, ' ') + "xc  under processing    XC  finished");
    EXPECT_EQ(scr.row(18), "");
    EXPECT_EQ(scr.row(19),
              "Processing: R11       =  0.00E+00  0.00E+00      0.00E+00  0.00E+00  100.00");
    EXPECT_EQ(scr.row(20), rep(12, ' ') + bracket(6) + "  " + bracket(19) + "  " + bracket(0) +
                               "  " + bracket(16) + "  " + bracket(4));
    // The name stands over its bracket, columns 13 to 20.
    EXPECT_EQ(scr.row(19).substr(12, 8), "R11     ");
    EXPECT_EQ(scr.row(21),
              rep(12, ' ') + "  name          geometry       cover   cover geometry   anisotropy");
    EXPECT_EQ(scr.row(22), rep(80, '\xDC'));
    EXPECT_EQ(scr.row(23), "");
    // The ticker's second place, then the text after the map below it.
    EXPECT_EQ(scr.row(24), rep(36, ' ') + "WORKING..." + rep(26, ' ') + ".");
    EXPECT_EQ(scr.row(25), "THE END");
    for (int r = 1; r <= c.rows; ++r) {
      if (r > 25) {
        EXPECT_EQ(scr.row(r), "") << "row " << r;
      }
      if (c.columns > 80) {
        EXPECT_EQ(scr.at(r, 81, c.columns - 80), rep(c.columns - 80, ' ')) << "row " << r;
      }
    }
  }
}

TEST(KeloProgress, ParkingColumn) {
  struct Case {
    int nreq, ncol;
  };
  for (const Case c : {Case{10, 31}, Case{11, 32}, Case{50, 75}, Case{1, 21}, Case{0, 20}}) {
    Job job("", false, {true, 25, 80});
    const kelo::RequestList rl = requests(c.nreq);
    kelo::ProgressMap pm(job.units, rl);
    pm.PROGMAP(0, 0, 0, "T");
    EXPECT_EQ(pm.NCOL(), c.ncol) << c.nreq;
    if (c.nreq == 0) continue;
    pm.PROGMAP(2, c.nreq, 1, " ");
    testsupport::TerminalScreen scr(25, 80, false);
    scr.feed(job.screen.str());
    // Parked in the pass row at column NCOL.
    EXPECT_EQ(scr.cursor_row(), 13);
    EXPECT_EQ(scr.cursor_column(), c.ncol);
  }
}
// Besides the events 1 to 3 (and others) of PROGMAP, the end of a step:
constexpr int kFailed = 100;        // failed()
constexpr int kNoCovariance = 101;  // without_covariance()

TEST(KeloProgress, MarksByPassAndEvent) {
  struct Case {
    int pass;
    std::vector<int> kinds;
    int row;  // the row the marks land in
    char mark;
  };
  const std::vector<Case> cases = {
      {2, {1, 3}, 2, 'X'},
      {2, {2, 3}, 2, 'C'},
      {2, {3}, 2, '.'},
      {2, {1, 2, 3}, 2, 'C'},
      {2, {2, 1}, 2, 'x'},
      {2, {5}, 2, 'x'},
      {1, {1}, 1, 'x'},
      {1, {2}, 1, 'x'},
      {1, {3}, 1, 'X'},
      {3, {1}, 3, 'x'},
      {3, {2}, 3, 'X'},
      {3, {3}, 3, 'X'},
      {3, {2, 1}, 3, 'x'},
      {0, {}, 1, '.'},
      {7, {3}, 1, 'X'},
      {-1, {1}, 1, 'x'},
      // A failed step leaves nothing made: the full stop, whatever came
      // before in the pass.
      {1, {1, kFailed}, 1, '.'},
      {2, {1, kFailed}, 2, '.'},
      {2, {1, 3, 2, kFailed}, 2, '.'},
      {2, {2, kFailed}, 2, '.'},
      // No covariance data: the cross section made, and nothing left "under
      // processing", whether it was made in this pass or came from the cache.
      {2, {1, 3, 2, kNoCovariance}, 2, 'X'},
      {2, {2, kNoCovariance}, 2, 'X'},
      {7, {1, kFailed}, 1, '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pass " << c.pass << ", " << c.kinds.size() << " events");
    Recorded r;
    const kelo::RequestList rl = requests(5);
    kelo::ProgressMap pm(r.job.units, rl);
    pm.PROGMAP(0, 0, 0, "T");
    for (int k : c.kinds) {
      if (k == kFailed) {
        pm.failed(c.pass, 4);
      } else if (k == kNoCovariance) {
        pm.without_covariance(c.pass, 4);
      } else {
        pm.PROGMAP(c.pass, 4, k, " ");
      }
    }
    EXPECT_EQ(pm.mark(c.row, 4), c.mark);
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(pm.mark(p, 3), '.');  // other requests keep their marks
      if (p != c.row) {
        EXPECT_EQ(pm.mark(p, 4), '.');
      }
    }
  }
}

TEST(KeloProgress, TickerPlacesAndPauses) {
  Job job("", false, {true, 25, 80});
  const kelo::RequestList rl = requests(11);
  kelo::ProgressMap pm(job.units, rl);
  job.now = {1995, 3, 7, 9, 5, 0};
  pm.PROGMAP(0, 0, 0, "T");
  pm.PROGMAP(1, 1, 1, " ");
  // Columns 1 to 73 of row 24: each place blanks the one before.
  const std::vector<std::string> places = {
      rep(11, ' ') + "WORKING..." + rep(51, ' ') + ".",
      rep(36, ' ') + "WORKING..." + rep(26, ' ') + ".",
      rep(63, ' ') + "WORKING...",
  };
  for (const auto& p : places) EXPECT_EQ(p.size(), 73u);
  const std::string row24 = ESC + "[24;1H";
  const std::string park = ESC + "[12;32H";
  // Called once a second: shown at 0 s (first call after an update) and then
  // every 11 s, through the three places, the cursor parked again each time.
  std::string expect;
  std::size_t seen = job.screen.str().size();
  for (int s = 0; s <= 44; ++s) {
    job.now.second = s % 60;
    job.now.minute = 5 + s / 60;
    pm.TICKER();
    if (s % 11 == 0) expect += row24 + places[static_cast<std::size_t>((s / 11) % 3)] + park;
  }
  EXPECT_EQ(job.screen.str().substr(seen), expect);
  // An update makes the next call show at once.
  pm.PROGMAP(1, 2, 3, " ");
  seen = job.screen.str().size();
  job.now.second = 45;
  pm.TICKER();
  EXPECT_EQ(job.screen.str().substr(seen), row24 + places[2] + park);
  testsupport::TerminalScreen scr(25, 80, false);
  scr.feed(job.screen.str());
  EXPECT_EQ(scr.row(24), places[2]);
  EXPECT_EQ(scr.outside + scr.wraps + scr.scrolls + scr.unknown, 0);
}

TEST(KeloProgress, TickerKeepsTimeButWritesNothingWithoutTheMap) {
  for (const io::Terminal term : {io::Terminal{true, 24, 80}, io::Terminal{false, 0, 0}}) {
    Job job("", false, term);
    const kelo::RequestList rl = requests(3);
    kelo::ProgressMap pm(job.units, rl);
    pm.PROGMAP(0, 0, 0, "T");
    pm.PROGMAP(1, 1, 1, " ");
    const std::string before = job.screen.str();
    for (int s = 0; s <= 20; ++s) {
      job.now.second = s;
      pm.TICKER();
    }
    EXPECT_EQ(job.screen.str(), before);
    // Two displays (at 0 s and 11 s) that were not shown.
    EXPECT_EQ(pm.TLAST(), static_cast<float>((9 * 60 + 5) * 60 + 11));
    EXPECT_EQ(pm.ITICK(), 1);
  }
}

TEST(KeloProgress, TickerSilentAcrossMidnight) {
  Job job("", false, {true, 25, 80});
  const kelo::RequestList rl = requests(3);
  kelo::ProgressMap pm(job.units, rl);
  pm.PROGMAP(0, 0, 0, "T");
  job.now = {1995, 3, 7, 23, 59, 55};
  pm.PROGMAP(1, 1, 1, " ");
  pm.TICKER();
  EXPECT_EQ(pm.TLAST(), 86395.0f);
  std::size_t seen = job.screen.str().size();
  job.now = {1995, 3, 8, 0, 0, 30};
  pm.TICKER();
  job.now = {1995, 3, 8, 0, 5, 0};
  pm.TICKER();
  EXPECT_EQ(job.screen.str().size(), seen);
  pm.PROGMAP(1, 2, 1, " ");
  seen = job.screen.str().size();
  pm.TICKER();
  EXPECT_NE(job.screen.str().find("WORKING...", seen), std::string::npos);
}

TEST(KeloProgress, ScreenShowsCodePage437AsUtf8) {
  Job job("", true, {true, 25, 80});
  const kelo::RequestList rl = requests(2);
  kelo::ProgressMap pm(job.units, rl);
  pm.PROGMAP(0, 0, 0, "T");
  const std::string s = job.screen.str();
  std::string lower, upper;
  for (int i = 0; i < 80; ++i) {
    lower += "\u2584";
    upper += "\u2580";
  }
  testsupport::TerminalScreen scr(25, 80, true);
  scr.feed(s);
  EXPECT_EQ(scr.wraps + scr.scrolls + scr.outside + scr.unknown, 0);
  EXPECT_EQ(scr.row(7), lower);
  EXPECT_EQ(scr.row(9), upper);
  EXPECT_EQ(scr.at(20, 13, 8), "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2518");
  EXPECT_EQ(scr.row(22), lower);
  EXPECT_EQ(s.find('\xDC'), std::string::npos);  // no raw code page 437 byte left
}

// The listing on the console: no set-up, and no cursor sequence goes into
// the listing; each pass and request still shows one line.
TEST(KeloProgress, UpdatesWithoutSetUpArePlainLines) {
  Job job("", false, {true, 50, 132});
  const kelo::RequestList rl = requests(4);
  kelo::ProgressMap pm(job.units, rl);
  pm.PROGMAP(2, 2, 1, " ");
  pm.PROGMAP(2, 2, 3, " ");
  pm.PROGMAP(2, 2, 2, " ");
  job.now.second = 40;
  pm.TICKER();
  pm.PROGMAP(2, 3, 1, " ");
  pm.finish();
  EXPECT_FALSE(pm.drawn());
  EXPECT_EQ(job.screen.str(), " Pass 2: detectors   x\n Pass 2: detectors   cx");
}

// Text on the console after the map starts below it, and the map does not
// come back over that text.
TEST(KeloProgress, ConsoleTextAfterTheMapGoesBelowIt) {
  Job job("", false, {true, 30, 80});
  const kelo::RequestList rl = requests(11);
  kelo::ProgressMap pm(job.units, rl);
  pm.PROGMAP(0, 0, 0, "T");
  pm.PROGMAP(2, 1, 1, " ");
  EXPECT_TRUE(pm.drawn());
  job.units.text(kelo::kUnitScreen).record(" I/O FAILURE ON UNIT 9", false);
  EXPECT_FALSE(pm.drawn());
  const std::size_t seen = job.screen.str().size();
  pm.PROGMAP(2, 2, 1, " ");
  job.now.second = 50;
  pm.TICKER();
  EXPECT_EQ(job.screen.str().substr(seen), "\n Pass 2: detectors  xx");
  testsupport::TerminalScreen scr(30, 80, false);
  scr.feed(job.screen.str());
  EXPECT_EQ(scr.row(13), pass_row(2, "x.........."));
  EXPECT_EQ(scr.row(22), rep(80, '\xDC'));
  EXPECT_EQ(scr.row(23), "I/O FAILURE ON UNIT 9");
  EXPECT_EQ(scr.row(24), pass_row(2, "xx"));
  EXPECT_EQ(scr.scrolls + scr.wraps + scr.outside, 0);
}

// ---------------------------------------------------------------------------
// A whole run of the program in a terminal: tmux gives it a pane of a given
// size, and the pane's whole history is read back once the program ended.

using kelodialog_test::slurp;
using kelodialog_test::spit;

std::string command_output(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    r.push_back(line);
  }
  return r;
}

// The pane's history and screen after the program in dir ran to its end
// with its answers from keyboard.txt, on a terminal of columns x rows.
std::string run_in_tmux(const std::filesystem::path& dir, int columns, int rows) {
  const std::string sock = "kelo-progress-" + std::to_string(::getpid());
  const std::string tmux = "tmux -u -L " + sock + " -f " + (dir / "tmux.conf").string();
  spit(dir / "tmux.conf", "set -g remain-on-exit on\nset -g history-limit 20000\n");
  const std::string cmd =
      "cd '" + dir.string() + "' && LC_ALL=C.UTF-8 '" PROGRAM_FILE "' < keyboard.txt";
  std::system((tmux + " new-session -d -s kelo -x " + std::to_string(columns) + " -y " +
               std::to_string(rows) + " \"" + cmd + "\" >/dev/null 2>&1")
                  .c_str());
  for (int i = 0; i < 300; ++i) {
    if (command_output(tmux + " display -p -t kelo '#{pane_dead}' 2>/dev/null") == "1\n") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string screen = command_output(tmux + " capture-pane -p -S - -E - -t kelo 2>/dev/null");
  std::system((tmux + " kill-server >/dev/null 2>&1").c_str());
  return screen;
}

bool lower_case_mark(const std::string& row) {
  return row.size() > 20 && row.substr(20).find_first_of("xc") != std::string::npos;
}

TEST(KeloProgress, WholeRunInATerminal) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::filesystem::path golden = std::filesystem::path(GOLDEN_DIR) / "kelo" / "all_kinds";
  kelodialog_test::TempDir tmp;
  spit(tmp.path / "MASTER.DAT", kelomain_test::master_from_text(slurp(golden / "master.txt")));
  spit(tmp.path / "JOB.DAT", slurp(golden / "in" / "JOB.DAT"));
  spit(tmp.path / "keyboard.txt", slurp(golden / "keyboard.txt"));
  const std::string title = " EVERY KIND OF REQUEST";
  const char* keep = std::getenv("KELO_TMUX_SCREENS");  // where to leave the screens read

  for (const int rows : {24, 25}) {
    SCOPED_TRACE(::testing::Message() << "80 x " << rows);
    std::filesystem::remove(tmp.path / "JOB.XSL");
    std::filesystem::remove(tmp.path / "JOB.PRN");
    const std::string screen = run_in_tmux(tmp.path, 80, rows);
    if (keep != nullptr) {
      spit(std::filesystem::path(keep) / ("tmux-80x" + std::to_string(rows) + ".txt"), screen);
    }
    const std::vector<std::string> lines = lines_of(screen);
    ASSERT_NE(std::find(lines.begin(), lines.end(), "Return code 3"), lines.end()) << screen;
    std::vector<std::size_t> ruler, pass2, processing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("User's request No:", 0) == 0) ruler.push_back(i);
      if (lines[i].rfind(" Pass 2: detectors", 0) == 0) pass2.push_back(i);
      if (lines[i].find("Processing:") != std::string::npos) processing.push_back(i);
    }
    if (rows == 25) {
      // The map once, whole, each row where the layout puts it, the marks
      // as the passes left them.
      ASSERT_EQ(ruler.size(), 1u) << screen;
      const std::size_t r = ruler[0];  // row 11
      ASSERT_GT(r, 10u);
      EXPECT_EQ(lines[r - 3], title);
      EXPECT_EQ(lines[r - 1], rep(29, ' ') + "1 1        2 2        3 3        4 4        5");
      EXPECT_EQ(lines[r - 10], "");  // the cleared row 1, then the word on rows 2 to 6
      EXPECT_EQ(lines[r - 9], rep(25, ' ') + std::string(kelo::kProgressWord[0]));
      EXPECT_EQ(lines[r - 5], rep(25, ' ') + std::string(kelo::kProgressWord[4]));
      EXPECT_EQ(lines[r + 1], " Pass 1: covers     XX........ .......... ....");
      EXPECT_EQ(lines[r + 2], " Pass 2: detectors  XXXXX.XXXX XXXX.....X ....");
      EXPECT_EQ(lines[r + 3], " Pass 3: responses  .......... ....XXXXX. XX..");
      EXPECT_EQ(lines[r + 5], rep(17, ' ') + "xX  cross sections      cC  covariance matrices");
      EXPECT_EQ(lines[r + 6], rep(17, ' ') + "xc  under processing    XC  finished");
      EXPECT_EQ(lines[r + 8].rfind("Processing: >1.0", 0), 0u) << lines[r + 8];
      EXPECT_EQ(processing, std::vector<std::size_t>{r + 8});
      EXPECT_EQ(
          lines[r + 10],
          rep(12, ' ') + "  name          geometry       cover   cover geometry   anisotropy");
      EXPECT_EQ(pass2, std::vector<std::size_t>{r + 2});
    } else {
      // No map: one plain line per pass and request, then the rows as the
      // passes left them.
      EXPECT_TRUE(ruler.empty()) << screen;
      EXPECT_TRUE(processing.empty()) << screen;
      ASSERT_FALSE(pass2.empty());
      EXPECT_EQ(lines[pass2.front()], " Pass 2: detectors  x");
      EXPECT_EQ(lines[pass2.back()], " Pass 2: detectors  XXXXX.XXXX XXXX.....X ....");
      EXPECT_EQ(lines[pass2.back() - 1], " Pass 1: covers     XX........ .......... ....");
      EXPECT_EQ(lines[pass2.back() + 1], " Pass 3: responses  .......... ....XXXXX. XX..");
      EXPECT_FALSE(lower_case_mark(lines[pass2.back()]));
    }
  }

  // Into a file: not one escape byte.
  std::filesystem::remove(tmp.path / "JOB.XSL");
  std::filesystem::remove(tmp.path / "JOB.PRN");
  const std::string cmd =
      "cd '" + tmp.path.string() + "' && '" PROGRAM_FILE "' < keyboard.txt > console.txt 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 3);
  const std::string log = slurp(tmp.path / "console.txt");
  EXPECT_NE(log.find(" Pass 3: responses  .......... ....XXXXX. XX.."), std::string::npos);
  EXPECT_EQ(log.find('\x1B'), std::string::npos);
}

}  // namespace
