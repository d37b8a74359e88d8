// Screen carriage control, the keyboard, code page 437 on a UTF-8 screen, and
// guarded().
#include <iconv.h>

#include <string>
#include <utility>
#include <vector>

#include "io_test_support.h"
#include "testsupport/terminal_screen.h"

namespace {

using io_test::failure_of;
using io_test::Machine;

struct Rec {
  std::string text;
  bool open = false;
};

// The screen output of the records, the screen unit closed at the end.
std::string screen_of(const std::vector<Rec>& records, bool utf8 = false) {
  Machine m("", utf8);
  {
    io::Units units(m.sys);
    units.connect_screen(6);
    for (const Rec& r : records) units.text(6).record(r.text, r.open);
    units.close(6);
  }
  return m.screen.str();
}

TEST(Screen, CarriageControl) {
  struct Case {
    const char* name;
    std::vector<Rec> records;
    std::string expected;
  };
  const Case cases[] = {
      {"blank: next line", {{" A"}, {" B"}}, "A\nB\n"},
      {"zero: one empty line first", {{" A"}, {"0B"}}, "A\n\nB\n"},
      {"zero on the first line", {{"0A"}}, "\nA\n"},
      {"one: new page", {{" A"}, {"1B"}}, "A\n\fB\n"},
      {"one on the first line", {{"1A"}}, "\fA\n"},
      {"plus: overprint", {{" A"}, {"+B"}, {" C"}}, "A\rB\nC\n"},
      {"plus on the first line", {{"+A"}}, "A\n"},
      {"other control: next line", {{" A"}, {"XB"}, {"\fC"}}, "A\nB\nC\n"},
      {"empty record is an empty line", {{" A"}, {""}, {" B"}}, "A\n\nB\n"},
      {"blank then form feed shows the form feed", {{" \f"}, {" A"}}, "\f\nA\n"},
      {"ANSI sequences pass", {{" \x1b[2J"}, {"+\x1b[9HX"}}, "\x1b[2J\r\x1b[9HX\n"},
      {"prompt then a record: next line", {{" NAME? ", true}, {" B"}}, "NAME? \nB\n"},
      {"prompt then overprint", {{" 10%", true}, {"+20%", true}}, "10%\r20%\n"},
      {"code page bytes kept on a plain screen", {{" \xF1\xDB"}}, "\xF1\xDB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen_of(c.records), c.expected);
  }
}

TEST(Screen, Utf8Translation) {
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"\xF1", "\u00B1"},
      {"\xB0\xB1\xB2", "\u2591\u2592\u2593"},
      {"\xDB\xDC\xDD\xDE\xDF", "\u2588\u2584\u258C\u2590\u2580"},
      {"\xC4\xB3\xDA\xBF\xC0\xD9", "\u2500\u2502\u250C\u2510\u2514\u2518"},
      {"\xCD\xBA\xC9\xBB\xC8\xBC", "\u2550\u2551\u2554\u2557\u255A\u255D"},
      {"\x80\xFF", "\u00C7\u00A0"},
      {"A1 \x1b[24;1H~", "A1 \x1b[24;1H~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_of({{" " + c.bytes}}, true), c.expected + "\n");
  }
}

// The whole upper half against the C library's own code page 437 tables.
TEST(Screen, Utf8TableMatchesIconv) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter in the C library";
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    std::size_t nin = 1, nout = sizeof out;
    ASSERT_NE(iconv(cd, &pin, &nin, &pout, &nout), static_cast<std::size_t>(-1)) << b;
    const std::string expected(out, static_cast<std::size_t>(pout - out));
    EXPECT_EQ(screen_of({{std::string(" ") + in[0]}}, true), expected + "\n") << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Keyboard, PromptAndReadShareTheLine) {
  Machine m("TASK1\r\nSECOND\n");
  io::Units units(m.sys);
  units.connect_screen(6);
  units.connect_keyboard(5);
  std::string line;

  units.text(6).record(" NAME? ", true);
  ASSERT_TRUE(units.text(5).next_line(line));
  EXPECT_EQ(line, "TASK1");  // CR LF taken off
  EXPECT_EQ(m.screen.str(), "NAME? ");
  // The user's Enter ended the line: no further line feed.
  units.text(6).record(" OK", false);
  EXPECT_EQ(m.screen.str(), "NAME? OK");

  // A record ended normally: the answer goes on the next line.
  ASSERT_TRUE(units.text(5).next_line(line));
  EXPECT_EQ(line, "SECOND");
  EXPECT_EQ(m.screen.str(), "NAME? OK\n");
  units.text(6).record(" DONE", false);
  units.close(6);
  EXPECT_EQ(m.screen.str(), "NAME? OK\nDONE\n");

  EXPECT_EQ(failure_of([&] { units.text(5).next_line(line); }),
            "I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT");
}

TEST(Keyboard, LastLineWithoutLineEnd) {
  Machine m("A\nB");
  io::Units units(m.sys);
  units.connect_keyboard(5);
  std::string line;
  ASSERT_TRUE(units.text(5).next_line(line));
  EXPECT_EQ(line, "A");
  ASSERT_TRUE(units.text(5).next_line(line));
  EXPECT_EQ(line, "B");
  EXPECT_THROW(units.text(5).next_line(line), io::IoFailure);
}

TEST(Guarded, ReturnCodes) {
  struct Case {
    const char* name;
    std::function<int()> job;
    int rc;
    std::string screen;
  };
  const Case cases[] = {
      {"normal end", [] { return 0; }, 0, ""},
      {"run end", []() -> int { throw io::RunEnd{3}; }, 3, ""},
      {"input/output failure",
       []() -> int {
         throw io::IoFailure("TEST.XSL", 4, "READ OF RECORD 12 BEYOND THE END OF THE FILE");
       },
       1, "I/O FAILURE ON UNIT 4, FILE TEST.XSL: READ OF RECORD 12 BEYOND THE END OF THE FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    EXPECT_EQ(io::guarded(m.sys, c.job), c.rc);
    EXPECT_EQ(m.screen.str(), c.screen);
  }
}

// The keyboard runs dry at a prompt: the message gets a line of its own, and
// the line of the last record is ended once the run is over.
TEST(Guarded, FailureAfterPromptAndOpenLine) {
  Machine m("");
  io::Units units(m.sys);
  units.connect_screen(6);
  units.connect_keyboard(5);
  const int rc = io::guarded(m.sys, [&] {
    units.text(6).record(" NAME? ", true);
    std::string line;
    units.text(5).next_line(line);
    return 0;
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(m.screen.str(),
            "NAME? \nI/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT\n");

  Machine m2;
  io::Units units2(m2.sys);
  units2.connect_screen(6);
  EXPECT_EQ(io::guarded(m2.sys,
                        [&]() -> int {
                          units2.text(6).record(" Return code 2", false);
                          throw io::RunEnd{2};
                        }),
            2);
  EXPECT_EQ(m2.screen.str(), "Return code 2\n");
  units2.close(6);
  EXPECT_EQ(m2.screen.str(), "Return code 2\n");  // ended once only
}

// A page of 80 x 25 at fixed places: drawn only where the terminal holds it,
// never past its edges, never scrolled; elsewhere not a byte of it.
TEST(ScreenForm, OnEachTerminalSize) {
  struct Case {
    const char* name;
    io::Terminal term;
    int rows, columns;  // the screen the output is shown on
    bool drawn;
  };
  const Case cases[] = {
      {"80 x 24", {true, 24, 80}, 24, 80, false},
      {"80 x 25", {true, 25, 80}, 25, 80, true},
      {"100 x 40", {true, 40, 100}, 40, 100, true},
      {"25 rows, 79 columns", {true, 25, 79}, 25, 79, false},
      {"size unknown", {true, 0, 0}, 25, 80, false},
      {"not a terminal", {false, 0, 0}, 25, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream keys;
    std::ostringstream screen;
    const io::System sys(
        keys, screen, [] { return io::DateTime{}; }, ".", false, io::PrinterMode::File, c.term);
    io::Units units(sys);
    units.connect_screen(0);
    units.text(0).record(" BEFORE", false);
    {
      io::ScreenForm form(sys, 25, 80);
      EXPECT_EQ(form.open(), c.drawn);
      EXPECT_EQ(form.live(), c.drawn);
      form.put(2, 1, "FIRST");
      form.put(3, 75, "0123456789");          // cut at column 80
      form.put(4, 1, "A\x1B[2JB\tC\n");       // control bytes shown as blanks
      form.put(25, 1, std::string(80, '='));  // the whole last row
      form.put(26, 1, "BELOW");               // outside the page: dropped
      form.put(5, 81, "RIGHT");
      form.put(0, 1, "ABOVE");
      form.park(40, 100);  // kept within the page
      units.text(0).record(" AFTER", false);
      EXPECT_FALSE(form.live());
      form.put(6, 1, "LATE");  // the page is down: nothing
    }
    const std::string out = screen.str();
    testsupport::TerminalScreen scr(c.rows, c.columns, false);
    scr.feed(out);
    EXPECT_EQ(scr.outside, 0);
    EXPECT_EQ(scr.unknown, 0);
    if (!c.drawn) {
      EXPECT_EQ(out, "BEFORE\nAFTER");
      continue;
    }
    EXPECT_EQ(scr.wraps, 0);
    // The text after the page goes below its lowest row: on a terminal just
    // as tall, by scrolling the whole page up one line.
    const int shift = c.rows == 25 ? 1 : 0;
    EXPECT_EQ(scr.scrolls, shift);
    EXPECT_EQ(scr.row(2 - shift), "FIRST");
    EXPECT_EQ(scr.row(3 - shift), std::string(74, ' ') + "012345");
    EXPECT_EQ(scr.row(4 - shift), "A [2JB C");
    EXPECT_EQ(scr.row(5 - shift), "");
    EXPECT_EQ(scr.row(6 - shift), "");
    EXPECT_EQ(scr.row(25 - shift), std::string(80, '='));
    EXPECT_EQ(scr.row(26 - shift), "AFTER");
    EXPECT_EQ(out.find("BELOW"), std::string::npos);
    EXPECT_EQ(out.find("RIGHT"), std::string::npos);
    EXPECT_EQ(out.find("ABOVE"), std::string::npos);
    EXPECT_EQ(out.find("LATE"), std::string::npos);
  }
}

// The end of the run (guarded) and a keyboard read also leave the page.
TEST(ScreenForm, FailureAndKeyboardStartBelowThePage) {
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "keyboard read" : "failure");
    std::istringstream keys("ANSWER\n");
    std::ostringstream screen;
    const io::System sys(keys, screen, [] { return io::DateTime{}; }, ".", false,
                         io::PrinterMode::File, {true, 30, 80});
    io::ScreenForm form(sys, 25, 80);
    const int rc = io::guarded(sys, [&] {
      io::Units units(sys);
      units.connect_screen(0);
      EXPECT_TRUE(form.open());
      form.put(10, 1, "ROW TEN");
      form.park(3, 40);
      if (read) {
        std::string line;
        units.text(0).next_line(line);
        EXPECT_EQ(line, "ANSWER");
        units.text(0).record(" NEXT", false);
        return 0;
      }
      throw io::IoFailure("F.DAT", 9, "READ FAILED");
    });
    testsupport::TerminalScreen scr(30, 80, false);
    scr.feed(screen.str());
    EXPECT_EQ(scr.row(10), "ROW TEN");
    EXPECT_EQ(scr.row(11), read ? "NEXT" : "I/O FAILURE ON UNIT 9, FILE F.DAT: READ FAILED");
    EXPECT_EQ(scr.row(3), "");
    EXPECT_EQ(rc, read ? 0 : 1);
  }
}

}  // namespace
