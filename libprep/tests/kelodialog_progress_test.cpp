// The banner and the progress screen: the records as the layouts give them,
// on a disk unit that keeps every byte, and once through the screen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/progress.h"
#include "libprep/requests.h"
#include "libprep/tests/kelodialog_fixture.h"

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

TEST(KeloProgress, SetUpRecords) {
  Recorded r;
  const kelo::RequestList rl = requests(11);
  kelo::ProgressMap pm(r.job.units, rl);
  const std::string title = "JOB TITLE" + rep(71, ' ');
  pm.PROGMAP(0, 0, 0, title);
  const auto rec = r.take();
  std::vector<std::string> expect = {" " + ESC + "[2J"};
  for (auto line : kelo::kProgressWord) expect.push_back(rep(26, ' ') + std::string(line));
  expect.push_back(" " + rep(80, '\xDC') + " " + title + " " + ESC + "[9H" + rep(80, '\xDF') + ESC +
                   "[10;20H " + "         1 1        2 2        3 3        4 4        5 ");
  expect.push_back(" User's request No:  1234567890 1234567890 1234567890 1234567890 1234567890");
  expect.push_back(" " + ESC + "[12H Pass 1: covers     .......... .");
  expect.push_back(" " + ESC + "[13H Pass 2: detectors  .......... .");
  expect.push_back(" " + ESC + "[14H Pass 3: responses  .......... .");
  expect.push_back(" " + ESC + "[16;17H xX  cross sections      cC  covariance matrices");
  expect.push_back(rep(18, ' ') + "xc  under processing    XC  finished");
  expect.push_back("");
  expect.push_back("");
  expect.push_back(rep(13, ' ') + bracket(6) + "  " + bracket(19) + "  " + bracket(0) + "  " +
                   bracket(16) + "  " + bracket(4));
  expect.push_back(rep(13, ' ') +
                   "  name          geometry       cover   cover geometry   anisotropy");
  expect.push_back(" " + rep(80, '\xDC'));
  ASSERT_EQ(rec.size(), expect.size());
  for (std::size_t i = 0; i < rec.size(); ++i) EXPECT_EQ(rec[i], expect[i]) << "record " << i + 1;
  EXPECT_EQ(pm.NCOL(), 32);
  EXPECT_EQ(pm.ITICK(), -1);
  EXPECT_EQ(pm.CURSOR(), "");
}

TEST(KeloProgress, ParkingColumn) {
  struct Case {
    int nreq, ncol;
  };
  for (const Case c : {Case{10, 31}, Case{11, 32}, Case{50, 75}, Case{1, 21}, Case{0, 20}}) {
    Recorded r;
    const kelo::RequestList rl = requests(c.nreq);
    kelo::ProgressMap pm(r.job.units, rl);
    pm.PROGMAP(0, 0, 0, "T");
    EXPECT_EQ(pm.NCOL(), c.ncol) << c.nreq;
    if (c.nreq == 10) {
      EXPECT_EQ(r.take()[8], " " + ESC + "[12H Pass 1: covers     ..........");
    }
    if (c.nreq == 50) {
      EXPECT_EQ(r.take()[9], " " + ESC +
                                 "[13H Pass 2: detectors  .......... .......... "
                                 ".......... .......... ..........");
    }
  }
}

TEST(KeloProgress, UpdateRecords) {
  Recorded r;
  const kelo::RequestList rl = requests(11);
  kelo::ProgressMap pm(r.job.units, rl);
  pm.PROGMAP(0, 0, 0, "T");
  r.take();
  pm.PROGMAP(2, 3, 1, " ");
  const std::vector<std::string> expect = {
      " " + ESC + "[19HProcessing: AU197G    @  1.50E-03  1.00E-02  CD  2.50E-02  5.00E-02  100.00",
      " " + ESC + "[13H Pass 2: detectors  ..x",
      " " + ESC + "[13;32H",
  };
  EXPECT_EQ(r.take(), expect);
  EXPECT_EQ(pm.CURSOR(), ESC + "[13;32H");
  // A detector without cover, zero sizes, request 11 in pass 3.
  pm.PROGMAP(3, 11, 2, " ");
  const auto rec = r.take();
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].substr(6, 23), "Processing: R11" + rep(7, ' ') + "=");
  EXPECT_EQ(rec[1], " " + ESC + "[14H Pass 3: responses  .......... X");
  EXPECT_EQ(rec[2], " " + ESC + "[14;32H");
}

TEST(KeloProgress, MarksByPassAndEvent) {
  struct Case {
    int pass;
    std::vector<int> kinds;
    int row;  // the row the marks land in
    char mark;
  };
  const std::vector<Case> cases = {
      {2, {1, 3}, 2, 'X'}, {2, {2, 3}, 2, 'C'}, {2, {3}, 2, '.'}, {2, {1, 2, 3}, 2, 'C'},
      {2, {2, 1}, 2, 'x'}, {2, {5}, 2, 'x'},    {1, {1}, 1, 'x'}, {1, {2}, 1, 'x'},
      {1, {3}, 1, 'X'},    {3, {1}, 3, 'x'},    {3, {2}, 3, 'X'}, {3, {3}, 3, 'X'},
      {3, {2, 1}, 3, 'x'}, {0, {}, 1, '.'},     {7, {3}, 1, 'X'}, {-1, {1}, 1, 'x'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pass " << c.pass);
    Recorded r;
    const kelo::RequestList rl = requests(5);
    kelo::ProgressMap pm(r.job.units, rl);
    pm.PROGMAP(0, 0, 0, "T");
    for (int k : c.kinds) pm.PROGMAP(c.pass, 4, k, " ");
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
  Recorded r;
  const kelo::RequestList rl = requests(11);
  kelo::ProgressMap pm(r.job.units, rl);
  r.job.now = {1995, 3, 7, 9, 5, 0};
  pm.PROGMAP(0, 0, 0, "T");
  pm.PROGMAP(1, 1, 1, " ");
  r.take();
  const std::string row = " " + ESC + "[24;1H ";
  const std::string park = " " + ESC + "[12;32H";
  const std::vector<std::string> places = {
      row + rep(10, ' ') + "WORKING..." + rep(51, ' ') + ".",
      row + rep(35, ' ') + "WORKING..." + rep(26, ' ') + ".",
      row + rep(62, ' ') + "WORKING...",
  };
  for (const auto& p : places) EXPECT_EQ(p.size(), 1u + 8 + 72);  // columns 1 to 73 of the screen
  // Called once a second: shown at 0 s (first call after an update) and then
  // every 11 s, through the three places.
  std::vector<std::string> expect;
  for (int s = 0; s <= 44; ++s) {
    r.job.now.second = s % 60;
    r.job.now.minute = 5 + s / 60;
    pm.TICKER();
    if (s % 11 == 0) {
      expect.push_back(places[static_cast<std::size_t>((s / 11) % 3)]);
      expect.push_back(park);
    }
  }
  EXPECT_EQ(r.take(), expect);
  // An update makes the next call show at once.
  pm.PROGMAP(1, 2, 3, " ");
  r.take();
  r.job.now.second = 45;
  pm.TICKER();
  EXPECT_EQ(r.take(), (std::vector<std::string>{places[2], park}));
}

TEST(KeloProgress, TickerSilentAcrossMidnight) {
  Recorded r;
  const kelo::RequestList rl = requests(3);
  kelo::ProgressMap pm(r.job.units, rl);
  pm.PROGMAP(0, 0, 0, "T");
  r.job.now = {1995, 3, 7, 23, 59, 55};
  pm.PROGMAP(1, 1, 1, " ");
  pm.TICKER();
  r.take();
  EXPECT_EQ(pm.TLAST(), 86395.0f);
  r.job.now = {1995, 3, 8, 0, 0, 30};
  pm.TICKER();
  r.job.now = {1995, 3, 8, 0, 5, 0};
  pm.TICKER();
  EXPECT_TRUE(r.take().empty());
  pm.PROGMAP(1, 2, 1, " ");
  r.take();
  pm.TICKER();
  EXPECT_EQ(r.take().size(), 2u);
}

TEST(KeloProgress, ScreenShowsCodePage437AsUtf8) {
  Job job("", true);
  const kelo::RequestList rl = requests(2);
  kelo::ProgressMap pm(job.units, rl);
  pm.PROGMAP(0, 0, 0, "T");
  const std::string s = job.screen.str();
  std::string lower, upper;
  for (int i = 0; i < 80; ++i) {
    lower += "\u2584";
    upper += "\u2580";
  }
  EXPECT_EQ(s.substr(0, 4), ESC + "[2J");
  EXPECT_NE(s.find("\n" + lower + " T " + ESC + "[9H" + upper + ESC + "[10;20H "),
            std::string::npos);
  const std::string brackets = "\n" + rep(12, ' ') + "\u2514" +
                               std::string("\u2500\u2500\u2500\u2500\u2500\u2500") +
                               "\u2518  \u2514";
  EXPECT_NE(s.find(brackets), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - lower.size() - 1), "\n" + lower);
  EXPECT_EQ(s.find('\xDC'), std::string::npos);  // no raw code page 437 byte left
}

}  // namespace
