// Free-form reads: values over as many lines as needed, the rest of the
// last line dropped, the end of the input and values that are no numbers.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/layout/layout.h"

namespace {

using layout::FreeStatus;

// Feeds a fixed list of lines to the reader in order. Once the list is used up, next_line returns
// false on every further call and leaves the caller's string alone.
class Lines : public layout::LineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool next_line(std::string& line) override {
    if (next_ == lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  // The number of lines handed out so far, which shows how far a read went into the input.
  std::size_t taken() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// The first read takes 1, 2 and 3 from the first line, passes the empty one, and takes 45 and 5
// from the third, so three lines are gone.
TEST(LayoutFreeRead, ValuesSpanLinesAndTheRestOfTheLastLineIsDropped) {
  Lines src({"  1 2,3", "", "  4.5e1 , 5", "  7 8 9 99", "10"});
  std::int32_t a = 0, b = 0, c = 0;
  double d = 0;
  float e = 0;
  ASSERT_EQ(layout::read_free(src, a, b, c, d, e), FreeStatus::Ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 45.0);
  EXPECT_EQ(e, 5.0f);
  EXPECT_EQ(src.taken(), 3u);
  // The next read starts on the next line: 99 is never read.
  std::array<std::int32_t, 3> v{};
  ASSERT_EQ(layout::read_free(src, v), FreeStatus::Ok);
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{7, 8, 9}));
  std::int32_t last = 0;
  ASSERT_EQ(layout::read_free(src, last), FreeStatus::Ok);
  EXPECT_EQ(last, 10);
  EXPECT_EQ(layout::read_free(src, last), FreeStatus::End);
}

// Only blanks, commas and line ends separate: a tab stays inside its token.
TEST(LayoutFreeRead, TabIsNoSeparator) {
  // The whole text is one token and no number, so the read ends as Bad and not as End for want of
  // a second value.
  Lines src({"1.0\t2.0"});
  double a = 0, b = 0;
  EXPECT_EQ(layout::read_free(src, a, b), FreeStatus::Bad);
}

// An exponent may be written with E or D in either case, or with a sign alone: 1.5+3 is 1500.
TEST(LayoutFreeRead, RealForms) {
  struct Case {
    const char* token;
    double value;
  };
  const Case cases[] = {
      {"5", 5.0},
      {"-2.5", -2.5},
      {".5", 0.5},
      {"1.5+3", 1500.0},
      {"1.234-5", 1.234e-5},
      {"1e3", 1000.0},
      {"1E-3", 0.001},
      {"2d2", 200.0},
      {"2D+2", 200.0},
      {"+0.125", 0.125},
      {"6.02214076E23", 6.02214076e23},
  };
  for (const auto& c : cases) {
    Lines src({c.token});
    double v = -99.0;
    ASSERT_EQ(layout::read_free(src, v), FreeStatus::Ok) << c.token;
    // The comparison is exact, so the reader must arrive at the same double as the compiler does
    // for the literal.
    EXPECT_EQ(v, c.value) << c.token;
  }
}

// The bad token stands between two good ones. Integers refuse a point, an exponent and 3000000000,
// which is above the 32-bit limit of 2147483647.
TEST(LayoutFreeRead, ValuesThatAreNoNumbersOfTheirKind) {
  struct Case {
    const char* token;
    bool integer;
  };
  const Case cases[] = {
      {"2.5", true},        {"abc", true},   {"1e3", true},    {"+", true},
      {"3000000000", true}, {"12x", true},   {"abc", false},   {"+", false},
      {".", false},         {"1.5e", false}, {"1.2.3", false}, {"e5", false},
  };
  for (const auto& c : cases) {
    Lines src({std::string("1 ") + c.token + " 3"});
    std::int32_t first = 0, i = -99;
    double x = -99.0;
    // Just one of i and x is read in a case; both start at -99, so the checks below also show that
    // a bad token leaves its target unchanged.
    FreeStatus st = c.integer ? layout::read_free(src, first, i) : layout::read_free(src, first, x);
    EXPECT_EQ(st, FreeStatus::Bad) << c.token;
    EXPECT_EQ(first, 1) << "the values before the bad one are read";
    EXPECT_EQ(i, -99);
    EXPECT_EQ(x, -99.0);
  }
}

// Three values are wanted and two are there. The blank line adds none, so the third element keeps
// its -1 while the first two are already stored.
TEST(LayoutFreeRead, EndOfInputBeforeAllValues) {
  Lines src({"1 2", "   "});
  std::array<double, 3> v{-1, -1, -1};
  EXPECT_EQ(layout::read_free(src, v), FreeStatus::End);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(v[2], -1.0);
  Lines empty({});
  std::int32_t i = 0;
  EXPECT_EQ(layout::read_free(empty, i), FreeStatus::End);
}

// A doubled quote inside a quoted text stands for one, and blanks inside it are kept: 'A B''C'
// gives A B'C.
TEST(LayoutFreeRead, TextsAndAReadOfNothing) {
  Lines src({"'A B''C' plain,\"q\"", "skipped", "4"});
  std::string a, b, c;
  ASSERT_EQ(layout::read_free(src, a, b, c), FreeStatus::Ok);
  EXPECT_EQ(a, "A B'C");
  EXPECT_EQ(b, "plain");
  EXPECT_EQ(c, "q");
  // A read of no values passes over one line.
  EXPECT_EQ(layout::read_free(src), FreeStatus::Ok);
  // Had the empty read left its line in place, this read would meet the word "skipped" and end as
  // Bad.
  std::int32_t i = 0;
  ASSERT_EQ(layout::read_free(src, i), FreeStatus::Ok);
  EXPECT_EQ(i, 4);
}

// Unlike a tab, a carriage return at the end of a line is not part of the token before it.
TEST(LayoutFreeRead, LineEndsWithCarriageReturn) {
  Lines src({"1 2\r", "3\r"});
  std::array<std::int32_t, 3> v{};
  ASSERT_EQ(layout::read_free(src, v), FreeStatus::Ok);
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{1, 2, 3}));
}

}  // namespace
