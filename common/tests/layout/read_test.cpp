// Reading fixed fields and records through a layout.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "common/layout/layout.h"

namespace {

using layout::Blanks;

struct RealCase {
  const char* field;
  int d;
  Blanks blanks;
  bool ok;
  double value;
};

TEST(LayoutRead, RealFields) {
  const RealCase cases[] = {
      // Blanks ignored, or read as zeros (trailing blanks then add digits).
      {"  1.5     ", 0, Blanks::Null, true, 1.5},
      {"  1.5     ", 0, Blanks::Zero, true, 1.5},
      {"  123  ", 2, Blanks::Null, true, 1.23},
      {"  123  ", 2, Blanks::Zero, true, 123.0},
      {"1 2", 2, Blanks::Null, true, 0.12},
      {"1 2", 2, Blanks::Zero, true, 1.02},
      {"", 3, Blanks::Null, true, 0.0},
      {"       ", 3, Blanks::Zero, true, 0.0},
      // A number without a point takes its last d digits as decimals, also
      // in front of an exponent; a point overrides d.
      {"12345", 2, Blanks::Null, true, 123.45},
      {"12345E2", 2, Blanks::Null, true, 12345.0},
      {"1.5", 3, Blanks::Null, true, 1.5},
      {"-7", 1, Blanks::Null, true, -0.7},
      // Exponents: a letter of either case, E D or Q, or a sign alone.
      {" 1.234567+3", 0, Blanks::Zero, true, 1234.567},
      {"-2.345678-2", 0, Blanks::Zero, true, -0.02345678},
      {" 9.87654+12", 0, Blanks::Zero, true, 9.87654e12},
      {"1.5+3", 0, Blanks::Null, true, 1500.0},
      {"1.5E3", 0, Blanks::Null, true, 1500.0},
      {"1.5e-3", 0, Blanks::Null, true, 0.0015},
      {"1.5D3", 0, Blanks::Null, true, 1500.0},
      {"1.5d+3", 0, Blanks::Null, true, 1500.0},
      {"1.5q3", 0, Blanks::Null, true, 1500.0},
      {"1.5E 3", 0, Blanks::Null, true, 1500.0},
      {"-1.5 e 2", 0, Blanks::Null, true, -150.0},
      // With blanks as zeros, blanks after the exponent are its digits, and
      // a blank before the sign is a mantissa digit.
      {"1.5+3  ", 0, Blanks::Zero, true, 1.5e300},
      {"1.5+3  ", 0, Blanks::Null, true, 1500.0},
      {"1.5 +3", 0, Blanks::Zero, true, 1500.0},
      {"1+  ", 2, Blanks::Zero, true, 0.01},
      // A sign or a point alone is a zero.
      {"  .  ", 0, Blanks::Null, true, 0.0},
      {" +   ", 0, Blanks::Null, true, 0.0},
      // Not numbers.
      {"1.2X", 0, Blanks::Null, false, 0.0},
      {"abc", 0, Blanks::Null, false, 0.0},
      {"1.5E", 0, Blanks::Null, false, 0.0},
      {"1.5e+", 0, Blanks::Null, false, 0.0},
      {"1+", 0, Blanks::Null, false, 0.0},
      {"E5", 0, Blanks::Null, false, 0.0},
      {"+-1", 0, Blanks::Null, false, 0.0},
      {"1,5", 0, Blanks::Null, false, 0.0},
      {"1..5", 0, Blanks::Null, false, 0.0},
      {"1.5e3.", 0, Blanks::Null, false, 0.0},
      {"1.5E3X", 0, Blanks::Null, false, 0.0},
      {"1.5E +3", 0, Blanks::Zero, false, 0.0},
      // Beyond the range of a double: too large is no number, too small a zero.
      {"1.0E400", 0, Blanks::Null, false, 0.0},
      {"1.0E-400", 0, Blanks::Null, true, 0.0},
      {"4.9406564584124654E-324", 0, Blanks::Null, true, 4.9406564584124654e-324},
      // More digits than an integer holds still round once, to nearest.
      {"0.1000000000000000055511151231257827", 0, Blanks::Null, true, 0.1},
      {"1234567890123456789012345", 0, Blanks::Null, true, 1.2345678901234568e24},
      {"00000000000000000000000012.5", 0, Blanks::Null, true, 12.5},
      {"1.00000000000000011102230246251565404236316680908203125", 0, Blanks::Null, true, 1.0},
      {"1.00000000000000011102230246251565404236316680908203126", 0, Blanks::Null, true,
       1.0000000000000002220446049250313},
  };
  for (const auto& c : cases) {
    double v = -99.0;
    bool ok = layout::read_real_field(c.field, c.d, c.blanks, v);
    EXPECT_EQ(ok, c.ok) << "[" << c.field << "] d=" << c.d;
    if (ok && c.ok) {
      EXPECT_EQ(v, c.value) << "[" << c.field << "] d=" << c.d;
    }
  }
  double v = 1.0;
  ASSERT_TRUE(layout::read_real_field("  -  ", 0, Blanks::Null, v));
  EXPECT_TRUE(v == 0.0 && std::signbit(v));
}

// The nearest double and the nearest float, whatever the digits: checked
// against the C library's conversions on fields of up to 25 digits.
TEST(LayoutRead, RoundsToTheNearestValueOfTheTarget) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> ndig(1, 25);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> expo(-330, 310);
  std::uniform_int_distribution<int> small_expo(-30, 30);
  int checked = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string mant;
    int nd = ndig(rng);
    for (int k = 0; k < nd; ++k) mant.push_back(static_cast<char>('0' + digit(rng)));
    mant.insert(mant.begin() + (n % (nd + 1)), '.');
    int e = n % 2 == 0 ? small_expo(rng) : expo(rng);
    std::string letter = n % 3 == 0 ? "" : "E";  // sign-led or with the letter
    std::string field = mant + letter + (e < 0 ? "-" : "+") + std::to_string(e < 0 ? -e : e);
    std::string c_text = mant + "E" + std::to_string(e);
    double want = std::strtod(c_text.c_str(), nullptr);
    if (!std::isfinite(want)) continue;
    double got = 0.0;
    ASSERT_TRUE(layout::read_real_field(field, 0, Blanks::Null, got)) << field;
    EXPECT_EQ(got, want) << field;
    float wantf = std::strtof(c_text.c_str(), nullptr);
    if (std::isfinite(wantf)) {
      float gotf = 0.0f;
      ASSERT_TRUE(layout::read(field, "(E40.0)", Blanks::Null, gotf)) << field;
      EXPECT_EQ(gotf, wantf) << field;
    }
    ++checked;
  }
  EXPECT_GT(checked, 15000);
}

struct IntCase {
  const char* field;
  Blanks blanks;
  bool ok;
  std::int32_t value;
};

TEST(LayoutRead, IntegerFields) {
  const IntCase cases[] = {
      {"   42", Blanks::Null, true, 42},
      {"  -42", Blanks::Null, true, -42},
      {"+7", Blanks::Null, true, 7},
      {"1 2", Blanks::Null, true, 12},
      {"1 2", Blanks::Zero, true, 102},
      {"12  ", Blanks::Zero, true, 1200},
      {"12  ", Blanks::Null, true, 12},
      {"", Blanks::Null, true, 0},
      {"     ", Blanks::Zero, true, 0},
      {"2147483647", Blanks::Null, true, 2147483647},
      {"-2147483648", Blanks::Null, true, -2147483647 - 1},
      {"2147483648", Blanks::Null, false, 0},
      {"-2147483649", Blanks::Null, false, 0},
      {"99999999999999999999", Blanks::Null, false, 0},
      {"1.5", Blanks::Null, false, 0},
      {"1E3", Blanks::Null, false, 0},
      {"abc", Blanks::Null, false, 0},
      {"- 1", Blanks::Null, true, -1},
  };
  for (const auto& c : cases) {
    std::int32_t v = -99;
    bool ok = layout::read_int_field(c.field, c.blanks, v);
    EXPECT_EQ(ok, c.ok) << "[" << c.field << "]";
    if (ok && c.ok) {
      EXPECT_EQ(v, c.value) << "[" << c.field << "]";
    }
    if (!ok) {
      EXPECT_EQ(v, -99) << "a failed read leaves the target alone";
    }
  }
}

TEST(LayoutRead, MasterLibraryLine) {
  const std::string line = std::string(" 1.234567+3") + "-2.345678-2" + " 0.000000+0" +
                           "           " + " 3.141593+0" + "-1.000000+1" + "2631" + " 3" + "102" +
                           "    5";
  ASSERT_EQ(line.size(), 80u);
  std::array<double, 6> v{};
  ASSERT_TRUE(layout::read(line, "(6E11.0)", Blanks::Zero, v));
  EXPECT_EQ(v[0], 1234.567);
  EXPECT_EQ(v[1], -0.02345678);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(v[3], 0.0);
  EXPECT_EQ(v[4], 3.141593);
  EXPECT_EQ(v[5], -10.0);
  std::int32_t mat = 0, mf = 0, mt = 0;
  ASSERT_TRUE(layout::read(line, "(66X,I4,I2,I3)", Blanks::Null, mat, mf, mt));
  EXPECT_EQ(mat, 2631);
  EXPECT_EQ(mf, 3);
  EXPECT_EQ(mt, 102);
  std::array<float, 2> f{};
  ASSERT_TRUE(layout::read(line, "(2E11.0)", Blanks::Zero, f));
  EXPECT_EQ(f[0], 1234.567f);
  EXPECT_EQ(f[1], -0.02345678f);
}

TEST(LayoutRead, ShortRecordsPositionsAndTexts) {
  // Columns past the end of the record are no part of a field: blanks that
  // are not there do not count as zeros.
  double a = -1, b = -1;
  ASSERT_TRUE(layout::read("   1.5+3", "(E11.0,F5.0)", Blanks::Zero, a, b));
  EXPECT_EQ(a, 1500.0);
  EXPECT_EQ(b, 0.0);

  std::int32_t i = 0;
  std::string name, rest, pad;
  double x = 0;
  ASSERT_TRUE(
      layout::read("  12 NA-23  4.5 tail", "(I4,1X,A5,F6.0,A)", Blanks::Null, i, name, x, rest));
  EXPECT_EQ(i, 12);
  EXPECT_EQ(name, "NA-23");
  EXPECT_EQ(x, 4.5);
  EXPECT_EQ(rest, "tail");
  ASSERT_TRUE(layout::read("ab", "(A5)", Blanks::Null, pad));
  EXPECT_EQ(pad, "ab   ");

  // T, TL and TR move in the record, also backwards.
  std::int32_t p = 0, q = 0, r = 0;
  ASSERT_TRUE(layout::read("123456789", "(T5,I2,TL4,I1,TR2,I1)", Blanks::Null, p, q, r));
  EXPECT_EQ(p, 56);
  EXPECT_EQ(q, 3);
  EXPECT_EQ(r, 6);

  // Groups and counts; BN and BZ in the layout override the default.
  std::array<std::int32_t, 4> g{};
  ASSERT_TRUE(layout::read(" 1 2 3 4", "(2(I2,I2))", Blanks::Null, g));
  EXPECT_EQ(g, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  std::int32_t z1 = 0, z2 = 0;
  ASSERT_TRUE(layout::read("1 1 ", "(I2,BZ,I2)", Blanks::Null, z1, z2));
  EXPECT_EQ(z1, 1);
  EXPECT_EQ(z2, 10);
}

TEST(LayoutRead, ScaleFactorDividesOnlyFieldsWithoutExponent) {
  double a = 0, b = 0, c = 0;
  ASSERT_TRUE(layout::read("12345  1.5  1.5E1", "(2P,F5.1,F5.0,F7.0)", Blanks::Null, a, b, c));
  EXPECT_EQ(a, 12.345);
  EXPECT_EQ(b, 0.015);
  EXPECT_EQ(c, 15.0);
}

TEST(LayoutRead, ABadFieldStopsTheRead) {
  double a = -1, b = -1, c = -1;
  EXPECT_FALSE(layout::read("  1.5  xyz  2.5", "(3F5.0)", Blanks::Null, a, b, c));
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -1.0);
  EXPECT_EQ(c, -1.0);
  std::int32_t i = -1;
  EXPECT_FALSE(layout::read("  2.5", "(I5)", Blanks::Null, i));
  EXPECT_EQ(i, -1);
}

TEST(LayoutRead, TargetsBeyondTheLayoutKeepTheirValues) {
  std::int32_t a = -1, b = -1, c = -1;
  EXPECT_TRUE(layout::read("  1  2  3", "(I3)", Blanks::Null, a, b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, -1);
  EXPECT_TRUE(layout::read("  1  2  3", "(I3/I3)", Blanks::Null, b, c));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, -1);
}

}  // namespace
