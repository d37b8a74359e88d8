// Failed writes at every point where a unit hands its bytes to the system:
// the record written, the flush, the end of file and the close, for each kind
// of file-backed unit. The failure comes from a file that is a link to
// /dev/full (every write to it fails for want of space) or from the injected
// write failure. Each must raise the one failure line with the reason of the
// call that failed, and leave the unit broken: every later write and the
// close raise the failure again, and no byte reaches the file after it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "io_test_support.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::slurp;
using io_test::spit;

constexpr int kUnit = 9;

enum class Kind { Text, Seq, Direct, Printer };
enum class Op { Write, Flush, EndFile, Close };
enum class Source { DevFull, Injected };

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Text:
      return "text";
    case Kind::Seq:
      return "sequential";
    case Kind::Direct:
      return "direct-access";
    case Kind::Printer:
      return "printer";
  }
  return "?";
}
const char* op_name(Op o) {
  switch (o) {
    case Op::Write:
      return "write";
    case Op::Flush:
      return "flush";
    case Op::EndFile:
      return "end of file";
    case Op::Close:
      return "close";
  }
  return "?";
}

// The unit as the test drives it.
struct Driver {
  io::Units& units;
  Kind kind;
  void open(const std::string& name) const {
    switch (kind) {
      case Kind::Text:
        units.open_text(kUnit, name, io::Status::Unknown);
        break;
      // Old: a sequential file made here would be written at once.
      case Kind::Seq:
        units.open_seq(kUnit, name, io::Status::Old);
        break;
      case Kind::Direct:
        units.open_direct(kUnit, name, 16, io::Status::Unknown);
        break;
      case Kind::Printer:
        units.open_printer(kUnit);
        break;
    }
  }
  // A record; `big` makes it longer than any buffer of the C library, so
  // that the write itself must reach the file.
  void write(bool big = false) const {
    const std::size_t n = big ? 200000 : 5;
    switch (kind) {
      case Kind::Text:
      case Kind::Printer:
        units.text(kUnit).record(" " + std::string(n, 'R'), false);
        break;
      case Kind::Seq:
        units.seq(kUnit).write(std::vector<std::uint8_t>(n, 0x52));
        break;
      case Kind::Direct:
        units.direct(kUnit).write(1, std::vector<std::uint8_t>(5, 0x52));
        break;
    }
  }
  void flush() const {
    switch (kind) {
      case Kind::Text:
      case Kind::Printer:
        units.text(kUnit).flush();
        break;
      case Kind::Seq:
        units.seq(kUnit).flush();
        break;
      case Kind::Direct:
        units.direct(kUnit).flush();
        break;
    }
  }
  void endfile() const {
    if (kind == Kind::Seq) {
      units.seq(kUnit).endfile();
    } else {
      units.text(kUnit).endfile();
    }
  }
  void run(Op op, bool big) const {
    switch (op) {
      case Op::Write:
        write(big);
        break;
      case Op::Flush:
        write();
        flush();
        break;
      case Op::EndFile:
        write();
        endfile();
        break;
      case Op::Close:
        write();
        units.close(kUnit);
        break;
    }
  }
};

struct Case {
  Kind kind;
  Op op;
  Source source;
  std::string operation;  // what the failure line says after the file's name
};

TEST(WriteFailure, EveryUnitKindAndOperationRaisesTheFailure) {
  const std::string full = "NO SPACE LEFT ON DEVICE";
  const std::vector<Case> cases = {
      {Kind::Text, Op::Write, Source::DevFull, "WRITE FAILED: " + full},
      {Kind::Text, Op::Flush, Source::DevFull, "WRITE FAILED: " + full},
      {Kind::Text, Op::EndFile, Source::DevFull, "END OF FILE FAILED: " + full},
      {Kind::Text, Op::Close, Source::DevFull, "CLOSE FAILED: " + full},
      {Kind::Text, Op::Write, Source::Injected, "WRITE FAILED: INJECTED"},
      {Kind::Text, Op::Flush, Source::Injected, "WRITE FAILED: INJECTED"},
      {Kind::Text, Op::EndFile, Source::Injected, "END OF FILE FAILED: INJECTED"},
      {Kind::Text, Op::Close, Source::Injected, "CLOSE FAILED: INJECTED"},
      {Kind::Seq, Op::Flush, Source::DevFull, "WRITE FAILED: " + full},
      {Kind::Seq, Op::EndFile, Source::DevFull, "END OF FILE FAILED: " + full},
      {Kind::Seq, Op::Close, Source::DevFull, "CLOSE FAILED: " + full},
      {Kind::Seq, Op::Write, Source::Injected, "WRITE OF RECORD 1 FAILED: INJECTED"},
      {Kind::Seq, Op::Flush, Source::Injected, "WRITE FAILED: INJECTED"},
      {Kind::Seq, Op::EndFile, Source::Injected, "END OF FILE FAILED: INJECTED"},
      {Kind::Seq, Op::Close, Source::Injected, "CLOSE FAILED: INJECTED"},
      {Kind::Direct, Op::Write, Source::DevFull, "WRITE OF RECORD 1 FAILED: " + full},
      {Kind::Direct, Op::Write, Source::Injected, "WRITE OF RECORD 1 FAILED: INJECTED"},
      {Kind::Direct, Op::Flush, Source::Injected, "WRITE FAILED: INJECTED"},
      {Kind::Direct, Op::Close, Source::Injected, "CLOSE FAILED: INJECTED"},
      {Kind::Printer, Op::Write, Source::DevFull, "WRITE TO THE PRINTER FAILED: " + full},
      {Kind::Printer, Op::Flush, Source::DevFull, "WRITE TO THE PRINTER FAILED: " + full},
      {Kind::Printer, Op::Close, Source::DevFull, "WRITE TO THE PRINTER FAILED: " + full},
  };
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.kind)) + " unit, " + op_name(c.op) +
                 (c.source == Source::DevFull ? " on /dev/full" : " injected"));
    Machine m;
    const std::string name = c.kind == Kind::Printer ? "PRN.TXT" : "F.DAT";
    const std::string shown = c.kind == Kind::Printer ? "PRN" : "F.DAT";
    if (c.source == Source::DevFull) {
      std::filesystem::create_symlink("/dev/full", m.file(name));
    } else {
      spit(m.file(name), "");
      const auto at = c.op == Op::Write ? io::WriteFault::At::Record : io::WriteFault::At::Sync;
      m.sys.inject_write_failure(1, "", at);
    }
    std::string after_failure;
    {
      io::Units units(m.sys);
      const Driver d{units, c.kind};
      d.open(name);
      const std::string line = "I/O FAILURE ON UNIT 9, FILE " + shown + ": " + c.operation;
      EXPECT_EQ(failure_of([&] { d.run(c.op, c.source == Source::DevFull); }), line);
      if (c.source == Source::Injected) {
        EXPECT_TRUE(m.sys.write_fault()->fired);
        after_failure = slurp(m.file(name));
      }
      if (c.op == Op::Close) {
        EXPECT_FALSE(units.connected(kUnit));  // gone all the same
      } else {
        // Broken: the next write and the close raise the same failure.
        EXPECT_EQ(failure_of([&] { d.write(); }), line);
        EXPECT_EQ(failure_of([&] { units.close(kUnit); }), line);
        EXPECT_FALSE(units.connected(kUnit));
      }
    }
    if (c.source == Source::Injected) {
      EXPECT_EQ(slurp(m.file(name)), after_failure) << "bytes reached the file after the failure";
    }
  }
}

// A unit that is not written to has nothing to fail at its close, and a file
// that may only be read is closed without a word: the checks above are no
// false alarms on the paths every run takes.
TEST(WriteFailure, CleanClosesStayQuiet) {
  Machine m;
  spit(m.file("IN.DAT"), "LINE\r\n");
  io::Units units(m.sys);
  units.open_text(kUnit, "IN.DAT", io::Status::Old);
  std::string line;
  ASSERT_TRUE(units.text(kUnit).next_line(line));
  units.text(kUnit).flush();
  EXPECT_EQ(failure_of([&] { units.close(kUnit); }), "");
  units.open_text(kUnit, "OUT.DAT", io::Status::New);
  units.text(kUnit).record(" OPEN", true);  // the line left open is ended by the close
  EXPECT_EQ(failure_of([&] { units.close(kUnit); }), "");
  EXPECT_EQ(slurp(m.file("OUT.DAT")), " OPEN\r\n");
  EXPECT_EQ(slurp(m.file("IN.DAT")), "LINE\r\n");
}

// A write after reads goes out before the next read: its failure is told as
// the failed write it is, not as a failure to read.
TEST(WriteFailure, DeferredWriteFailsAsAWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  Machine m;
  std::filesystem::create_symlink("/dev/full", m.file("F.DAT"));
  io::Units units(m.sys);
  units.open_text(kUnit, "F.DAT", io::Status::Unknown);
  units.text(kUnit).record(" R", false);
  units.text(kUnit).rewind();
  std::string line;
  EXPECT_EQ(failure_of([&] { units.text(kUnit).next_line(line); }),
            "I/O FAILURE ON UNIT 9, FILE F.DAT: WRITE FAILED: NO SPACE LEFT ON DEVICE");
}

// A print spooler that takes the job and then refuses it has not printed
// it: the close of the printer says so.
TEST(WriteFailure, SpoolerThatRefusesTheJob) {
  Machine m("", false, io::PrinterMode::Auto);
  const auto bin = m.dir / "bin";
  std::filesystem::create_directories(bin);
  spit(bin / "lpr", "#!/bin/sh\ncat > /dev/null\nexit 3\n");
  ASSERT_EQ(::chmod((bin / "lpr").c_str(), 0755), 0);
  const char* old = std::getenv("PATH");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
  std::string failure;
  {
    io::Units units(m.sys);
    units.open_printer(6);
    units.text(6).record(" REFUSED", false);
    failure = failure_of([&] { units.close(6); });
  }
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(failure,
            "I/O FAILURE ON UNIT 6, FILE PRN: CLOSE OF THE PRINTER FAILED: THE PRINT SPOOLER "
            "ENDED WITH CODE 3");
}

}  // namespace
