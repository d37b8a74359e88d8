// Line reads keep a bounded start of each line and refuse a line without
// end: a deck or a card file that is /dev/zero, or a big file of NUL bytes
// without a line end, must end with the failure line in bounded memory,
// never by exhausting the memory.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "io_test_support.h"
#include "testsupport/bounded_memory.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::spit;
using testsupport::with_bounded_memory;

constexpr std::size_t kKept = io::TextUnit::kLineKept;
const std::string kTooLong =
    "A LINE LONGER THAN " + std::to_string(io::TextUnit::kLineLimit) + " BYTES";

struct LongLineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // as read, up to the end of the file
};

TEST(BoundedRead, LongLinesKeepTheirStart) {
  const std::string a(kKept, 'A');
  const LongLineCase cases[] = {
      {"a line of exactly the kept length, CR LF removed", a + "\r\nNEXT\r\n", {a, "NEXT"}},
      {"one byte more: the byte is dropped, the CR LF too", a + "B\r\nNEXT\n", {a, "NEXT"}},
      {"a CR as the first byte dropped", a + "\r\n", {a}},
      {"a long line: its start kept, the rest read past",
       a + std::string(300000, 'B') + "\nNEXT",
       {a, "NEXT"}},
      {"a long last line without line end", std::string(200000, 'C'), {std::string(kKept, 'C')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    spit(m.file("LONG.DAT"), c.bytes);
    io::Units units(m.sys);
    units.open_text(8, "LONG.DAT", io::Status::Old);
    std::vector<std::string> got;
    std::string line;
    while (units.text(8).next_line(line)) got.push_back(line);
    EXPECT_EQ(got, c.lines);
    // Backspacing over a cut line finds its start again.
    units.text(8).backspace();
    units.text(8).backspace();
    ASSERT_TRUE(units.text(8).next_line(line));
    EXPECT_EQ(line, c.lines.back());
  }
}

// NUL bytes without a line end: a big file, and /dev/zero itself.
TEST(BoundedRead, EndlessLinesFailInBoundedMemory) {
  std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> sources = {
      {"3 MB of NUL bytes",
       [](const std::filesystem::path& p) { spit(p, std::string(3u << 20, '\0')); }}};
  if (std::filesystem::exists("/dev/zero")) {
    sources.emplace_back("/dev/zero", [](const std::filesystem::path& p) {
      std::filesystem::create_symlink("/dev/zero", p);
    });
  }
  for (const auto& [what, make] : sources) {
    SCOPED_TRACE(what);
    Machine m;
    make(m.file("ZERO.DAT"));
    const int rc = with_bounded_memory([&] {
      io::Units units(m.sys);
      units.open_text(8, "ZERO.DAT", io::Status::Old);
      std::string line;
      const std::string f = failure_of([&] { units.text(8).next_line(line); });
      return f == "I/O FAILURE ON UNIT 8, FILE ZERO.DAT: READ FAILED: " + kTooLong ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "1: another outcome, 92: the memory ran out, 100+: a signal";
  }
}

// Ten million empty lines (a deck the scanner would pass over line by line):
// read to the end and backspaced over in bounded memory, however many lines
// the file holds.
TEST(BoundedRead, ManyLinesInBoundedMemory) {
  Machine m;
  spit(m.file("EMPTY.DAT"), std::string(10'000'000, '\n') + "LAST\r\n");
  const int rc = with_bounded_memory([&] {
    io::Units units(m.sys);
    units.open_text(8, "EMPTY.DAT", io::Status::Old);
    io::TextUnit& t = units.text(8);
    std::string line, last;
    long n = 0;
    while (t.next_line(line)) {
      ++n;
      last = line;
    }
    if (n != 10'000'001 || last != "LAST") return 1;
    t.backspace();  // over the end
    t.backspace();  // over LAST
    t.backspace();  // over the last empty line
    if (!t.next_line(line) || !line.empty() || !t.next_line(line) || line != "LAST") return 2;
    return 0;
  });
  EXPECT_EQ(rc, 0) << "1, 2: another outcome, 92: the memory ran out, 100+: a signal";
}

TEST(BoundedRead, Keyboard) {
  // An overlong answer keeps its start; the next answer is read as typed.
  {
    Machine m(std::string(kKept + 5000, 'N') + "\r\nY\r\n");
    io::Units units(m.sys);
    units.connect_keyboard(5);
    std::string line;
    ASSERT_TRUE(units.text(5).next_line(line));
    EXPECT_EQ(line, std::string(kKept, 'N'));
    ASSERT_TRUE(units.text(5).next_line(line));
    EXPECT_EQ(line, "Y");
    EXPECT_EQ(failure_of([&] { units.text(5).next_line(line); }),
              "I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT");
  }
  // Standard input that is an endless stream of NUL bytes.
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero on this machine";
  const int rc = with_bounded_memory([] {
    std::ifstream zero("/dev/zero", std::ios::binary);
    std::ostringstream screen;
    io::System sys(
        zero, screen, [] { return io::DateTime{}; }, std::filesystem::temp_directory_path());
    io::Units units(sys);
    units.connect_keyboard(5);
    std::string line;
    const std::string f = failure_of([&] { units.text(5).next_line(line); });
    return f == "I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: " + kTooLong ? 0 : 1;
  });
  EXPECT_EQ(rc, 0) << "1: another outcome, 92: the memory ran out, 100+: a signal";
}

}  // namespace
