/*
 * Checks the text and clock routines every program links, with tables of inputs and the exact
 * results expected. The cases sit at the edges: empty texts, control characters, counts of zero or
 * less, column 80, and numbers too wide for their field. NORMLINE and NEXTTOKEN change their
 * arguments, so those tests work on local copies, and one test walks a whole line token by token
 * as a caller would.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"

namespace {

using common::ITOCH3;
using common::LENTRIM;
using common::NEXTTOKEN;
using common::NORMLINE;

TEST(Lentrim, LastNonBlankColumn) {
  struct Case {
    std::string text;
    int expected;
  };
  const Case cases[] = {
      {"", 0},
      {"        ", 0},
      {"AB  ", 2},
      {"ABCD", 4},
      {"  X", 3},
      {" X  Y ", 5},
      {"AB\t", 3},                   // a tab is not a blank
      {std::string("A \0 ", 4), 3},  // nor is a NUL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LENTRIM(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(Normline, CommasApostrophesAndLowerCase) {
  struct Case {
    std::string line;
    int n;
    std::string expected;
  };
  // n counts characters from the start of the line, so with n = 3 the text "ab,cd,ef" changes up
  // to its first comma and the second comma stays.
  const Case cases[] = {
      {"au197g,=0.1,'cd'", 80, "AU197G =0.1  CD "},
      {"0123456789-.*<>=%@+", 80, "0123456789-.*<>=%@+"},
      // The neighbours of a..z in the code table stay as they are.
      {"`az{", 80, "`AZ{"},
      {"AU197G", 80, "AU197G"},
      {"ab,cd", 0, "ab,cd"},
      {"ab,cd", -3, "ab,cd"},
      {"ab,cd,ef", 3, "AB cd,ef"},
      {"ab'", 8, "AB "},  // n beyond the text treats the whole text
      {"\tx\t", 3, "\tX\t"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    NORMLINE(line, c.n);
    EXPECT_EQ(line, c.expected) << '"' << c.line << "\" n=" << c.n;
  }
}

TEST(Nexttoken, SearchBoundedByColumn80) {
  // Exactly 80 blanks, so that whatever is appended starts in column 81, outside the search.
  const std::string blank80(80, ' ');
  const std::string two = common::pad("  AU197G  1.0E5", 80);
  const std::string at80 = common::pad("X", 74) + "1.0E+5";    // token in columns 75..80
  const std::string past80 = blank80 + "ZZZ";                  // text after column 80 only
  const std::string across80 = common::pad("", 78) + "CDXYZ";  // columns 79.. and beyond
  struct Case {
    std::string line;
    // Start column, then the column and length expected. In the line held by two, the tokens stand
    // in columns 3 to 8 and 11 to 15; a start at 4 therefore returns column 4 with the 5
    // characters that remain.
    int icol_in;
    int icol_out;
    int len;
  };
  const Case cases[] = {
      {blank80, 1, 1, 0},   {blank80, 40, 40, 0},
      {two, 1, 3, 6},       {two, 9, 11, 5},
      {two, 16, 16, 0},     {two, 4, 4, 5},  // the search may start inside a token
      {at80, 2, 75, 6},     {at80, 81, 81, 0},
      {at80, 95, 95, 0},    {past80, 1, 1, 0},
      {across80, 1, 79, 2}, {"AB", 1, 1, 2},  // a short line counts as blank-padded
      {"AB", 3, 3, 0},      {common::pad("\tX Y", 80), 1, 1, 2},  // a tab is part of a token
  };
  for (const auto& c : cases) {
    int icol = c.icol_in;
    // Starts at an impossible length, so a search that finds nothing must be seen to set 0 itself.
    int len = -1;
    NEXTTOKEN(c.line, icol, len);
    EXPECT_EQ(icol, c.icol_out) << '"' << c.line << "\" from " << c.icol_in;
    EXPECT_EQ(len, c.len) << '"' << c.line << "\" from " << c.icol_in;
  }
}

TEST(Nexttoken, WalkingALine) {
  const std::string line = common::pad("AU197G 1.23E5 =0.01 CD 0.1", 80);
  std::vector<std::string> tokens;
  int icol = 1;
  int len = 0;
  while (true) {
    NEXTTOKEN(line, icol, len);
    if (len == 0) break;
    // icol counts from 1 and substr from 0, hence the 1 taken off.
    tokens.push_back(
        line.substr(static_cast<std::size_t>(icol - 1), static_cast<std::size_t>(len)));
    // Moves past the token just taken; otherwise the next search would find it again. AU197G in
    // column 1 leaves icol at 7, a blank, and the next token is found at 8.
    icol += len;
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"AU197G", "1.23E5", "=0.01", "CD", "0.1"}));
}

TEST(Itoch3, LeftAlignedInThreeColumns) {
  struct Case {
    int n;
    std::string expected;
  };
  // 1000 needs four digits and fills the three-column field with asterisks. A negative number
  // counts as below 10 and gets a single column, too narrow for its sign: one asterisk and two
  // blanks.
  const Case cases[] = {
      {0, "0  "},   {7, "7  "},   {9, "9  "},   {10, "10 "},   {42, "42 "}, {99, "99 "},
      {100, "100"}, {197, "197"}, {999, "999"}, {1000, "***"}, {-1, "*  "}, {-50, "*  "},
  };
  for (const auto& c : cases) EXPECT_EQ(ITOCH3(c.n), c.expected) << c.n;
}

TEST(Pad, BlankPadOrCut) {
  EXPECT_EQ(common::pad("CD", 12), "CD          ");
  EXPECT_EQ(common::pad("ABCDEFGHIJ", 8), "ABCDEFGH");
  EXPECT_EQ(common::pad("", 3), "   ");
  EXPECT_EQ(common::pad("ABC", 0), "");
}

TEST(Clock, DateAndTimeOfTheSystemClock) {
  shared_test::Machine m(io::DateTime{1995, 12, 31, 23, 59, 59});
  // The start values differ from every expected one, so a field left unset shows in the
  // comparison.
  int y = 0, mo = 0, d = 0, h = -1, mi = -1, s = -1;
  common::GETDATE(m.sys(), y, mo, d);
  common::GETTIME(m.sys(), h, mi, s);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{1995, 12, 31, 23, 59, 59}));
}

}  // namespace
