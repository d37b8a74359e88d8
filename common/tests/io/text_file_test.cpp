// Disk text files, the null device and the printer.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "io_test_support.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::slurp;
using io_test::spit;

// Reads from the current position, not from the start, and leaves the unit at the end, having read
// past the last line.
std::vector<std::string> read_all(io::TextUnit& t) {
  std::vector<std::string> lines;
  std::string line;
  while (t.next_line(line)) lines.push_back(line);
  return lines;
}

TEST(TextFile, WriteKeepsColumnOneAndEndsLinesWithCrLf) {
  Machine m;
  {
    io::Units units(m.sys);
    // The trailing blanks are not part of the name; the file is looked up below as OUT.LPT.
    units.open_text(6, "OUT.LPT  ", io::Status::New);
    auto& t = units.text(6);
    t.record(" A", false);
    t.record("0B", false);
    t.record("1", false);
    t.record("", false);
    // The second argument true leaves the line open, so the next record joins it: " NAME: " and
    // "X" make one line.
    t.record(" NAME: ", true);
    t.record("X", false);
    t.record(" LAST", true);  // left open at close: the close ends it
  }
  // Column one is written as it is: the 0 and 1 that a printer would take as carriage control stay
  // in a disk file.
  EXPECT_EQ(slurp(m.file("OUT.LPT")), " A\r\n0B\r\n1\r\n\r\n NAME: X\r\n LAST\r\n");
}

TEST(TextFile, ReadsLfCrLfAndALastLineWithoutLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line end closes a line and does not open another, so "\n" is one empty line and not two. A
  // CR is dropped only directly before the LF; the one after X stays. The byte 1Ah ends the
  // reading and gives no line of its own.
  const Case cases[] = {
      {"LF", "ONE\nTWO\n", {"ONE", "TWO"}},
      {"CR LF", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"mixed, no final line end", "ONE\r\nTWO\nTHREE", {"ONE", "TWO", "THREE"}},
      {"empty file", "", {}},
      {"one empty line", "\n", {""}},
      {"empty lines kept", "A\r\n\r\n\nB\n", {"A", "", "", "B"}},
      {"blanks and a lone CR kept inside", "  X \rY  \r\n", {"  X \rY  "}},
      {"DOS end-of-file byte", "A\r\nB\r\n\x1A", {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    spit(m.file("IN.DAT"), c.bytes);
    io::Units units(m.sys);
    units.open_text(8, "IN.DAT", io::Status::Old);
    EXPECT_EQ(read_all(units.text(8)), c.lines);
    std::string line;
    EXPECT_FALSE(units.text(8).next_line(line));  // stays at the end
  }
}

TEST(TextFile, OldMissingFails) {
  Machine m;
  io::Units units(m.sys);
  EXPECT_EQ(failure_of([&] { units.open_text(8, "NONE.DAT", io::Status::Old); }),
            "I/O FAILURE ON UNIT 8, FILE NONE.DAT: OPEN FAILED: THE FILE DOES NOT EXIST");
  // A failed open leaves nothing behind: the unit stays free and no empty file is made.
  EXPECT_FALSE(units.connected(8));
  EXPECT_FALSE(std::filesystem::exists(m.file("NONE.DAT")));
}

// Positioning: each step's expected file and reads worked out from the
// record starts.
class TextFilePositioning : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three lines of three bytes each. Status::Unknown takes the file as it is and stands at its
    // first line.
    spit(m.file("F.TXT"), "1\r\n2\r\n3\r\n");
    units.open_text(11, "F.TXT", io::Status::Unknown);
  }
  // End of file becomes a text of its own, so it cannot be confused with an empty line.
  std::string next() {
    std::string line;
    return units.text(11).next_line(line) ? line : "<END>";
  }
  std::string bytes() {
    // Written lines may not be on disk before the flush. It does not move the position, which the
    // tests rely on when they go on reading.
    units.text(11).flush();
    return slurp(m.file("F.TXT"));
  }
  Machine m;
  io::Units units{m.sys};
};

TEST_F(TextFilePositioning, BackspaceRereadsTheLastRecord) {
  auto& t = units.text(11);
  EXPECT_EQ(next(), "1");
  EXPECT_EQ(next(), "2");
  t.backspace();
  EXPECT_EQ(next(), "2");
  t.backspace();
  t.backspace();
  EXPECT_EQ(next(), "1");
  t.backspace();
  t.backspace();  // at the start: stays there
  EXPECT_EQ(next(), "1");
  t.rewind();
  EXPECT_EQ(next(), "1");
}

TEST_F(TextFilePositioning, WriteAfterReadsReplacesTheRest) {
  EXPECT_EQ(next(), "1");
  units.text(11).record("X", false);
  EXPECT_EQ(bytes(), "1\r\nX\r\n");
  EXPECT_EQ(next(), "<END>");
  units.text(11).backspace();  // over the end only
  units.text(11).backspace();  // over X
  EXPECT_EQ(next(), "X");
}

// Nothing has been read, so the position is the start and the first write drops all three old
// lines.
TEST_F(TextFilePositioning, WriteAtOpenReplacesTheFile) {
  units.text(11).record("NEW", false);
  EXPECT_EQ(bytes(), "NEW\r\n");
}

TEST_F(TextFilePositioning, EndfileTruncatesAfterTheRecordReadLast) {
  EXPECT_EQ(next(), "1");
  EXPECT_EQ(next(), "2");
  units.text(11).endfile();
  EXPECT_EQ(bytes(), "1\r\n2\r\n");
  EXPECT_EQ(next(), "<END>");
  units.text(11).rewind();
  units.text(11).endfile();
  EXPECT_EQ(bytes(), "");
}

TEST_F(TextFilePositioning, ReadToTheEndThenWriteAppends) {
  while (next() != "<END>") {
  }
  units.text(11).backspace();  // the usual way to append: back over the end
  units.text(11).record("4", false);
  EXPECT_EQ(bytes(), "1\r\n2\r\n3\r\n4\r\n");
  units.text(11).backspace();
  EXPECT_EQ(next(), "4");
}

TEST_F(TextFilePositioning, BackspaceAfterWrites) {
  auto& t = units.text(11);
  t.rewind();
  t.record("A", false);
  t.record("B ", true);
  t.record("C", false);
  // Steps count lines, not calls of record(): "B " was left open and "C" finished it, so both go
  // in one step.
  t.backspace();  // over the one line "B C"
  EXPECT_EQ(next(), "B C");
  // Reading put the unit after "B C" again; the two steps lead over it and over A to the start, so
  // Z replaces everything.
  t.backspace();
  t.backspace();
  t.record("Z", false);
  EXPECT_EQ(bytes(), "Z\r\n");
}

TEST(TextFile, AppendCompletesAnUnendedLastLine) {
  struct Case {
    std::string before, after;
  };
  // The unended last line must be closed before C is added, or the two would run together as "BC".
  // In the second case the CR already there does not lead to a second one, and the bare LF after A
  // is left alone.
  const Case cases[] = {
      {"A\r\nB", "A\r\nB\r\nC\r\n"},
      {"A\nB\r", "A\nB\r\nC\r\n"},
  };
  for (const Case& c : cases) {
    Machine m;
    spit(m.file("F.TXT"), c.before);
    io::Units units(m.sys);
    units.open_text(11, "F.TXT", io::Status::Old);
    EXPECT_EQ(read_all(units.text(11)).size(), 2u);
    // No backspace comes between reading to the end and writing here; the record is still
    // appended.
    units.text(11).record("C", false);
    units.close(11);
    EXPECT_EQ(slurp(m.file("F.TXT")), c.after);
  }
}

TEST(TextFile, ReadOnlyFileReadsAndRefusesWrites) {
  Machine m;
  spit(m.file("RO.DAT"), "ONLY\n");
  ::chmod(m.file("RO.DAT").c_str(), 0444);
  // Root may write whatever the file mode says, and then the refusal below could not happen.
  if (::access(m.file("RO.DAT").c_str(), W_OK) == 0)
    GTEST_SKIP() << "running with rights to write anyway";
  io::Units units(m.sys);
  // The open succeeds without write permission, and reading works; the failure comes with the
  // first write.
  units.open_text(8, "RO.DAT", io::Status::Old);
  EXPECT_EQ(read_all(units.text(8)), std::vector<std::string>{"ONLY"});
  EXPECT_EQ(failure_of([&] { units.text(8).record("X", false); }),
            "I/O FAILURE ON UNIT 8, FILE RO.DAT: WRITE FAILED: THE FILE MAY ONLY BE READ");
}

TEST(TextFile, RealDeckWithCrLf) {
  const std::filesystem::path p =
      std::filesystem::path(SHARED_DATA_DIR) / "endf" / "IRDFF-II_Cu063_MAT2925_MF3-MF33_CRLF.endf";
  if (!std::filesystem::exists(p)) GTEST_SKIP() << "shared data absent: " << p;
  const std::string bytes = slurp(p);
  Machine m;
  io::Units units(m.sys);
  units.open_text(8, p.string(), io::Status::Old);
  const auto lines = read_all(units.text(8));
  // Independently: the file's line ends, and its first line.
  EXPECT_EQ(static_cast<long>(lines.size()), std::count(bytes.begin(), bytes.end(), '\n'));
  EXPECT_EQ(lines.front(), bytes.substr(0, bytes.find("\r\n")));
  for (const auto& l : lines) ASSERT_EQ(l.find('\r'), std::string::npos);
}

TEST(Devices, Names) {
  struct Case {
    const char* name;
    bool nul, prn;
  };
  // Case is ignored, and one colon and trailing blanks may follow the name. A leading blank, an
  // extension, a second colon or a further letter makes it an ordinary file name.
  const Case cases[] = {
      {"NUL", true, false},      {"nul", true, false},   {"Nul:  ", true, false},
      {"NUL.DAT", false, false}, {" NUL", false, false}, {"NU", false, false},
      {"PRN", false, true},      {"prn:", false, true},  {"PRN   ", false, true},
      {"PRN::", false, false},   {"PRNT", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(io::is_null_device(c.name), c.nul) << '"' << c.name << '"';
    EXPECT_EQ(io::is_printer_device(c.name), c.prn) << '"' << c.name << '"';
  }
}

TEST(Devices, NullDiscardsAndReadsEnd) {
  Machine m;
  io::Units units(m.sys);
  units.open_text(13, "nul: ", io::Status::New);
  units.text(13).record(" GONE", false);
  std::string line;
  EXPECT_FALSE(units.text(13).next_line(line));
  // Not keeping a file normally deletes it; for the null device there is nothing to delete and no
  // error either.
  units.close(13, false);
  EXPECT_TRUE(std::filesystem::is_empty(m.dir));  // no file made or removed
}

TEST(Devices, PrinterFileInterpretsCarriageControl) {
  Machine m;
  spit(m.file("PRN.TXT"), "OLD CONTENT THAT GOES\n");
  {
    io::Units units(m.sys);
    units.open_text(6, "PRN", io::Status::New);
    auto& p = units.text(6);
    p.record(" \f", false);
    p.record(" TITLE \xF1", false);
    p.record("0A", false);
    p.record("+B", false);
    p.record("1NEXT PAGE", false);
  }
  // Column one decides what comes before the text: blank a new line, 0 one more empty line, + a
  // bare CR to print over the same line, 1 a form feed. The line end is therefore written only
  // when the next record is known: after A comes CR and B, with no LF between. The last line gets
  // its LF at close, and the byte F1h passes unchanged.
  EXPECT_EQ(slurp(m.file("PRN.TXT")), "\f\nTITLE \xF1\n\nA\rB\n\fNEXT PAGE\n");
}

TEST(Devices, PrinterPipesToLprWhenOnThePath) {
  // The default mode of Machine is the printer file; Auto is needed for lpr to be looked for at
  // all.
  Machine m("", false, io::PrinterMode::Auto);
  const auto bin = m.dir / "bin";
  std::filesystem::create_directories(bin);
  const auto spooled = m.dir / "spooled.txt";
  // Stands in for the print command and copies its input to a file the test can read. The chmod
  // below makes it executable.
  spit(bin / "lpr", "#!/bin/sh\ncat > '" + spooled.string() + "'\n");
  ::chmod((bin / "lpr").c_str(), 0755);
  const char* old = std::getenv("PATH");
  // Copied before the first setenv(), since the pointer from getenv() need not stay valid after
  // the variable is changed. PATH belongs to the whole process, so it is put back after each part
  // for the tests that follow.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
  {
    // The closing brace destroys the table and with it ends the pipe. The spooled text is read
    // directly afterwards, so the close has to wait until the command is done.
    io::Units units(m.sys);
    units.open_printer(6);
    units.text(6).record(" SPOOLED", false);
  }
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(slurp(spooled), "SPOOLED\n");
  EXPECT_FALSE(std::filesystem::exists(m.file("PRN.TXT")));

  // Without lpr on the path: the file.
  ::setenv("PATH", bin.parent_path().c_str(), 1);
  {
    io::Units units(m.sys);
    units.open_printer(6);
    units.text(6).record(" FILED", false);
  }
  ::setenv("PATH", saved.c_str(), 1);
  // The parent folder holds the bin folder but no lpr itself, so the same open now writes PRN.TXT,
  // with column one again used up as carriage control.
  EXPECT_EQ(slurp(m.file("PRN.TXT")), "FILED\n");
}

}  // namespace
