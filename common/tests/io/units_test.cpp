// The unit table and the file names of System.
#include <cstdlib>
#include <string>

#include "io_test_support.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::slurp;
using io_test::spit;

// Units 6 and 9 are opened as a text and a sequential unit, so the wrong-kind cases meet an open
// unit. The expected text names the file when one is connected and gives just the number
// otherwise.
TEST(Units, KindAndConnectionFailures) {
  Machine m;
  io::Units units(m.sys);
  units.open_text(6, "REPORT.LPT", io::Status::New);
  units.open_seq(9, "A.SCR", io::Status::New);
  // The access is held as a lambda that captures the table by reference, so the failing call
  // happens inside failure_of and not while the array is built.
  struct Case {
    const char* name;
    std::function<void()> access;
    std::string message;
  };
  const Case cases[] = {
      {"not connected", [&] { units.text(7); }, "I/O FAILURE ON UNIT 7: THE UNIT IS NOT CONNECTED"},
      {"not connected, any kind", [&] { units.unit(0); },
       "I/O FAILURE ON UNIT 0: THE UNIT IS NOT CONNECTED"},
      {"text as direct", [&] { units.direct(6); },
       "I/O FAILURE ON UNIT 6, FILE REPORT.LPT: THE UNIT IS NOT A DIRECT-ACCESS UNIT"},
      {"seq as text", [&] { units.text(9); },
       "I/O FAILURE ON UNIT 9, FILE A.SCR: THE UNIT IS NOT A TEXT UNIT"},
      {"text as tape", [&] { units.tape(6); },
       "I/O FAILURE ON UNIT 6, FILE REPORT.LPT: THE UNIT IS NOT A LIBRARY UNIT READ BY LINE"},
      {"text as seq", [&] { units.seq(6); },
       "I/O FAILURE ON UNIT 6, FILE REPORT.LPT: THE UNIT IS NOT A SEQUENTIAL RECORD UNIT"},
      {"number out of range", [&] { units.open_null(100); },
       "I/O FAILURE ON UNIT 100: UNIT NUMBER OUTSIDE 0 TO 99"},
      {"beyond the table", [&] { units.text(-1); },
       "I/O FAILURE ON UNIT -1: THE UNIT IS NOT CONNECTED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(c.access), c.message);
  }
  // Unit 6 went through three refused accesses above and must still be connected: a refusal does
  // not close the unit.
  EXPECT_TRUE(units.connected(6));
  EXPECT_FALSE(units.connected(7));
  // Asking about 100 is answered with false, although opening that number fails.
  EXPECT_FALSE(units.connected(100));
  units.close(7);  // not connected: nothing happens
  units.close(6);
  EXPECT_FALSE(units.connected(6));
}

// The first file is read back while the table still lives, so its bytes must be on disk because of
// the reopening and not because of the destructor.
TEST(Units, ReopeningClosesTheOldFileFirst) {
  Machine m;
  io::Units units(m.sys);
  units.open_text(11, "FIRST.TXT", io::Status::New);
  units.text(11).record("KEPT", false);
  units.open_text(11, "SECOND.TXT", io::Status::New);
  EXPECT_EQ(slurp(m.file("FIRST.TXT")), "KEPT\r\n");
  EXPECT_EQ(units.text(11).name(), "SECOND.TXT");
  // A null unit also replaces what was open. SECOND.TXT received no record, yet it must stay after
  // its implied close.
  units.open_null(11);
  EXPECT_EQ(units.text(11).name(), "NUL");
  EXPECT_TRUE(std::filesystem::exists(m.file("SECOND.TXT")));
}

// Status and keep flag are tried together: a scratch file goes even with keep set to true, while a
// New file follows the flag.
TEST(Units, CloseDeletesWhenNotKeptAndScratchAlways) {
  struct Case {
    const char* name;
    io::Status status;
    bool keep, exists_after;
  };
  const Case cases[] = {
      {"kept", io::Status::New, true, true},
      {"not kept", io::Status::New, false, false},
      {"scratch kept", io::Status::Scratch, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Machine and table are made anew for each case, so units 11 to 13 start unconnected.
    Machine m;
    io::Units units(m.sys);
    units.open_text(11, "T.TXT", c.status);
    units.open_direct(12, "D.BIN", 4, c.status);
    units.open_seq(13, "S.SCR", c.status);
    // The same flag goes to a text, a direct-access and a sequential unit, so the three kinds must
    // agree on what a close deletes.
    for (int u : {11, 12, 13}) units.close(u, c.keep);
    for (const char* f : {"T.TXT", "D.BIN", "S.SCR"}) {
      EXPECT_EQ(std::filesystem::exists(m.file(f)), c.exists_after) << f;
    }
  }
  // Destroying the table closes what is open: scratch files go, others stay.
  Machine m;
  {
    // The inner block ends the table's life before the checks; m is declared outside it because
    // its directory is still needed afterwards.
    io::Units units(m.sys);
    units.open_seq(9, "GONE.SCR", io::Status::Scratch);
    units.open_seq(10, "STAY.SCR", io::Status::New);
  }
  EXPECT_FALSE(std::filesystem::exists(m.file("GONE.SCR")));
  EXPECT_TRUE(std::filesystem::exists(m.file("STAY.SCR")));
}

// Names may come padded with blanks, so resolve, exists and remove are each tried with trailing
// blanks and must reach the same file as the bare name.
TEST(SystemNames, ResolveExistsRemove) {
  Machine m;
  EXPECT_EQ(m.sys.resolve("TASK.DAT   "), m.dir / "TASK.DAT");
  EXPECT_EQ(m.sys.resolve("sub/TASK.DAT"), m.dir / "sub" / "TASK.DAT");
  // An absolute name is not placed under the machine's directory, but it loses its trailing blank
  // too.
  EXPECT_EQ(m.sys.resolve("/abs/X.DAT "), std::filesystem::path("/abs/X.DAT"));
  EXPECT_EQ(m.sys.resolve(" LEAD"), m.dir / " LEAD");  // only trailing blanks go

  EXPECT_FALSE(m.sys.exists("TASK.DAT"));
  spit(m.file("TASK.DAT"), "x");
  EXPECT_TRUE(m.sys.exists("TASK.DAT  "));
  // No file was made for these two: device names count as existing, also in lower case and with a
  // colon.
  EXPECT_TRUE(m.sys.exists("NUL"));
  EXPECT_TRUE(m.sys.exists("prn:"));
  m.sys.remove("TASK.DAT ", 8);
  EXPECT_FALSE(m.sys.exists("TASK.DAT"));
  m.sys.remove("TASK.DAT", 8);  // missing: no error
  EXPECT_EQ(m.sys.now().year, 1995);
}

// The environment belongs to the whole process, so the test saves the three variables, changes
// them for each case and puts them back.
TEST(SystemReal, LocaleDecidesUtf8) {
  // A null pointer stands for a variable that is unset, an empty string for one that is set but
  // empty; the table needs both.
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "C", false},
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL first
      {"", "C.Utf-8", "C", true},            // empty counts as unset
      {nullptr, nullptr, nullptr, false},
  };
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // The values are copied because a later setenv may invalidate the pointer that getenv returned.
  // The had flags tell an unset variable from an empty one.
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(vars[i]);
    had[i] = v != nullptr;
    saved[i] = had[i] ? v : "";
  }
  for (const Case& c : cases) {
    // The order must match vars, since the loop below pairs the two arrays by index.
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i] != nullptr) {
        ::setenv(vars[i], values[i], 1);
      } else {
        ::unsetenv(vars[i]);
      }
    }
    // The System is built after the variables are set, so it cannot carry the answer of the case
    // before.
    io::System sys;
    EXPECT_EQ(sys.utf8_console(), c.utf8) << (c.lang ? c.lang : "-");
    EXPECT_EQ(sys.printer_mode(), io::PrinterMode::Auto);
    EXPECT_EQ(sys.workdir(), std::filesystem::current_path());
  }
  // The checks above are EXPECTs, which do not leave the function, so a failed case still gets
  // here and later tests see the old environment.
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      ::setenv(vars[i], saved[i].c_str(), 1);
    } else {
      ::unsetenv(vars[i]);
    }
  }
}

}  // namespace
