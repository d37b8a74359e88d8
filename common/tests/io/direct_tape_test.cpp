// Direct-access files and the master library read by line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "io_test_support.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::slurp;
using io_test::spit;

// The iterator range carries the length, so zero bytes inside the string would be copied like the
// others.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Direct, ZeroFillAndExtension) {
  Machine m;
  {
    // The unit table lives in a block of its own so that its destructor has closed the file before
    // slurp() compares the bytes. The Machine outlives it because the table works on m.sys.
    io::Units units(m.sys);
    units.open_direct(4, "TEST.XSL", 8, io::Status::New);
    auto& d = units.direct(4);
    EXPECT_EQ(d.lrecl(), 8);
    EXPECT_EQ(d.records(), 0);
    d.write(1, bytes_of("ABC"));
    EXPECT_EQ(d.records(), 1);
    // The file grows by one record at a time: a record further out is
    // refused, and the file keeps its size, however far out it lies.
    for (const int n : {3, 1000000, 2147483647}) {
      // With one record in the file only record 2 could be added, so 3 is the nearest refused
      // number. The largest int is there for the position arithmetic: 2147483647 times 8 bytes
      // does not fit in 32 bits.
      EXPECT_EQ(failure_of([&] { d.write(n, bytes_of("12345678")); }),
                "I/O FAILURE ON UNIT 4, FILE TEST.XSL: WRITE OF RECORD " + std::to_string(n) +
                    " BEYOND THE END OF THE FILE (1 RECORDS)");
      EXPECT_EQ(d.records(), 1);
    }
    d.write(2, {});  // an empty record: zeros
    d.write(3, bytes_of("12345678"));
    EXPECT_EQ(d.records(), 3);
    d.write(1, bytes_of("Z"));  // rewritten shorter: the rest zero again
    // Filled with EEh so that the zeros compared below can only come from the read, not from the
    // vector's own initial values.
    std::vector<std::uint8_t> r(8, 0xEE);
    d.read(2, r);
    EXPECT_EQ(r, std::vector<std::uint8_t>(8, 0));
    std::vector<std::uint8_t> head(3);
    d.read(3, head);  // the first bytes of a record
    EXPECT_EQ(head, bytes_of("123"));
  }
  // The lengths are given because the text holds zero bytes; a plain literal would end after the
  // Z. Three records of 8 bytes make 24, and no B or C of the first "ABC" survives in record 1.
  EXPECT_EQ(slurp(m.file("TEST.XSL")),
            std::string("Z\0\0\0\0\0\0\0", 8) + std::string(8, '\0') + "12345678");
}

TEST(Direct, ReopenOldAndStatuses) {
  Machine m;
  // Ten bytes at record length 4 give 10 / 4 = 2 records; the two bytes "CC" are not counted, and
  // record 3 cannot be read although it has begun.
  spit(m.file("LIB.XSL"), "AAAABBBBCC");  // two whole records and a part
  io::Units units(m.sys);
  units.open_direct(4, "LIB.XSL", 4, io::Status::Old);
  EXPECT_EQ(units.direct(4).records(), 2);
  std::vector<std::uint8_t> r(4);
  units.direct(4).read(2, r);
  EXPECT_EQ(r, bytes_of("BBBB"));

  struct Case {
    int n;
    std::string message;
  };
  // Numbers past the end and numbers below 1 are told apart: 3 and 12 are beyond the end, while 0
  // is no record number at all.
  const Case cases[] = {
      {3, "I/O FAILURE ON UNIT 4, FILE LIB.XSL: READ OF RECORD 3 BEYOND THE END OF THE FILE"},
      {12, "I/O FAILURE ON UNIT 4, FILE LIB.XSL: READ OF RECORD 12 BEYOND THE END OF THE FILE"},
      {0, "I/O FAILURE ON UNIT 4, FILE LIB.XSL: READ OF RECORD 0: NO SUCH RECORD NUMBER"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_of([&] { units.direct(4).read(c.n, r); }), c.message);
  // Data that is too long is refused, not cut: five bytes do not go into a record of four. Shorter
  // data is filled up instead.
  EXPECT_EQ(
      failure_of([&] { units.direct(4).write(1, bytes_of("12345")); }),
      "I/O FAILURE ON UNIT 4, FILE LIB.XSL: WRITE OF RECORD 1: LONGER THAN THE RECORD LENGTH 4");

  // Unit 4 is still connected here and at the next open; opening it again needs no close() in
  // between.
  units.open_direct(4, "LIB.XSL", 4, io::Status::Unknown);  // reused as it is
  EXPECT_EQ(units.direct(4).records(), 2);
  units.open_direct(4, "LIB.XSL", 4, io::Status::New);  // replaced
  EXPECT_EQ(units.direct(4).records(), 0);
  units.close(4);
  EXPECT_EQ(slurp(m.file("LIB.XSL")), "");
  EXPECT_EQ(failure_of([&] { units.open_direct(4, "NONE.XSL", 4, io::Status::Old); }),
            "I/O FAILURE ON UNIT 4, FILE NONE.XSL: OPEN FAILED: THE FILE DOES NOT EXIST");
}

// Blanks are added before the cut, so substr() has at least 80 characters to take from: "A"
// becomes A and 79 blanks, and a line of 95 keeps its first 80.
std::string cols80(const std::string& s) { return (s + std::string(80, ' ')).substr(0, 80); }

TEST(Tape, LinesAs80Columns) {
  const std::string longline(95, 'L');
  // 66 filler columns and 14 for the numbers fill the line exactly, so in the CR LF case the CR
  // stands in column 81 and must not show up in the text.
  const std::string full = std::string(66, 'F') + "2631 3  1    1";  // 80 columns
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // as the unit must return them
  };
  // A final line end does not start another line: "A\nB\n" is two lines. Without one the rest
  // still counts, so "\n\r\nX" is three lines, the first two blank.
  const Case cases[] = {
      {"LF", "A\nB\n", {cols80("A"), cols80("B")}},
      {"CR LF", full + "\r\n" + "B\r\n", {full, cols80("B")}},
      {"long lines cut", longline + "\n" + full + "\n", {std::string(80, 'L'), full}},
      {"no final line end", "A\nLAST", {cols80("A"), cols80("LAST")}},
      {"empty lines", "\n\r\nX", {cols80(""), cols80(""), cols80("X")}},
      {"75 columns", std::string(75, '7') + "\n", {std::string(75, '7') + "     "}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    spit(m.file("TAPE.ENDF"), c.bytes);
    io::Units units(m.sys);
    units.open_tape(20, "TAPE.ENDF");
    auto& t = units.tape(20);
    const auto n = static_cast<std::int64_t>(c.lines.size());
    // Backwards first: the index must grow to a line asked for out of order.
    for (std::int64_t i = n; i >= 1; --i) {
      // Lines are numbered from 1 and the vector from 0, hence i - 1.
      EXPECT_EQ(std::string(t.line(i)), c.lines[static_cast<std::size_t>(i - 1)]) << "line " << i;
    }
    EXPECT_TRUE(n == 0 || t.has_line(n));
    EXPECT_FALSE(t.has_line(n + 1));
    EXPECT_FALSE(t.has_line(0));
    EXPECT_EQ(t.lines(), n);
    // Asking past the end is a failure with the line number in it, unlike has_line(), which just
    // answers false. For the empty file this is already record 1.
    EXPECT_EQ(failure_of([&] { t.line(n + 1); }),
              "I/O FAILURE ON UNIT 20, FILE TAPE.ENDF: READ OF RECORD " + std::to_string(n + 1) +
                  " BEYOND THE END OF THE FILE");
  }
}

TEST(Tape, MissingFileFails) {
  Machine m;
  io::Units units(m.sys);
  // The open itself must fail; a missing tape is not left to be found by the first line().
  EXPECT_EQ(failure_of([&] { units.open_tape(20, "NO.ENDF"); }),
            "I/O FAILURE ON UNIT 20, FILE NO.ENDF: OPEN FAILED: THE FILE DOES NOT EXIST");
}

// A real tape of each line-end kind against an independent split of its bytes.
TEST(Tape, RealTapes) {
  const char* names[] = {"ENDF-B-VIII.0_Na023_MAT1125_75col.endf",
                         "IRDF-2002_spectra_10MAT_MT261_CRLF.endf",
                         "ENDF-B-VIII.0_B010_MAT525.endf"};
  for (const char* name : names) {
    const auto p = std::filesystem::path(SHARED_DATA_DIR) / "endf" / name;
    // GTEST_SKIP returns from the whole test, so one absent tape also leaves out the names after
    // it.
    if (!std::filesystem::exists(p)) GTEST_SKIP() << "shared data absent: " << p;
    SCOPED_TRACE(name);
    const std::string bytes = slurp(p);
    std::vector<std::string> expected;
    std::size_t at = 0;
    // Splits "A\nB" as follows: the first turn takes A and sets at to 2; the second finds no LF,
    // takes lf = 3, keeps B and sets at to 4, which ends the loop. After a final LF at equals the
    // size, so no empty line is added.
    while (at < bytes.size()) {
      std::size_t lf = bytes.find('\n', at);
      if (lf == std::string::npos) lf = bytes.size();
      std::string l = bytes.substr(at, lf - at);
      // Only the one CR directly before the line end goes; the 80-column cut comes after that.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      expected.push_back(cols80(l));
      at = lf + 1;
    }
    Machine m;
    io::Units units(m.sys);
    units.open_tape(20, p.string());
    auto& t = units.tape(20);
    // The counts must agree before the loop, which asks the tape for as many lines as were
    // expected. ASSERT also stops at the first differing line instead of reporting the rest of a
    // long tape.
    ASSERT_EQ(t.lines(), static_cast<std::int64_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(std::string(t.line(static_cast<std::int64_t>(i + 1))), expected[i])
          << "line " << i + 1;
    }
  }
}

}  // namespace
