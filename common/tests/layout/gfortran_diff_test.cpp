// The writer against a real Fortran runtime: every case of the table is
// written by the engine and by a small Fortran program that gfortran builds
// at test time, and the two outputs must agree byte for byte. The values go
// to Fortran as bit patterns (TRANSFER of an integer), so that both sides
// format exactly the same binary number.

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout/layout.h"

namespace {

// One output item with its kind. The field that counts depends on k: i for both integer kinds and
// for logicals, r for Real8, f for Real4 and s for Text; the others stay at zero or empty.
struct Value {
  // Int4 and Int8 reach the engine the same way and differ only in the literal that Fortran is
  // given.
  enum class K { Int4, Int8, Real8, Real4, Text, Logical } k;
  std::int64_t i = 0;
  double r = 0.0;
  float f = 0.0f;
  std::string s;
};

// The parameter has 64 bits, but the value must fit in 32: fortran_value writes it as a default
// integer without a kind suffix.
Value I(std::int64_t v) { return {Value::K::Int4, v, 0.0, 0.0f, {}}; }
Value I8(std::int64_t v) { return {Value::K::Int8, v, 0.0, 0.0f, {}}; }
Value D(double v) { return {Value::K::Real8, 0, v, 0.0f, {}}; }
// Keeps the float as a float. Stored in r it would reach Fortran as a double, and the test of
// single-precision items would be lost.
Value R(float v) { return {Value::K::Real4, 0, 0.0, v, {}}; }
Value S(std::string v) { return {Value::K::Text, 0, 0.0, 0.0f, std::move(v)}; }
// Stores the logical in i as 1 or 0; both output paths turn it back by comparing with zero.
Value L(bool v) { return {Value::K::Logical, v ? 1 : 0, 0.0, 0.0f, {}}; }

// One write statement: a layout and the items given to it. The list may be shorter or longer than
// the layout, or empty, so that early ends and reversion are covered.
struct Case {
  std::string layout;  // as the engine takes it
  std::vector<Value> values;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The position of a case in this table is its identity: program() writes marker c0 before the
// first, and the table test looks up the same number. Both call this function, so it must give the
// same list each time. New cases may go anywhere, since the numbers are worked out anew in each
// run.
std::vector<Case> cases() {
  std::vector<Case> c = {
      // Iw, Iw.m, overflow, the extremes.
      {"(I5,I5,I5,I5)", {I(0), I(-12), I(12345), I(-1234)}},
      {"(I5,'|',I5,'|',I2)", {I(123456), I(-12345), I(-5)}},
      {"(I5.3,I5.3,I5.3,I4.0,'|',I1,'|',I1)", {I(7), I(-7), I(0), I(0), I(0), I(-1)}},
      {"(I6.4,I3.3,I3.3)", {I(-12), I(-12), I(999)}},
      {"(I11,I20,I20)",
       {I(std::numeric_limits<std::int32_t>::min()), I8(std::numeric_limits<std::int64_t>::min()),
        I8(std::numeric_limits<std::int64_t>::max())}},
      {"(I0,'|',I0,'|',I0)", {I(-42), I(0), I(123456789)}},
      {"(3I4)", {I(1), I(2), I(3)}},
      {"(3I4)", {I(1), I(2)}},
      // Fw.d: leading zero, signs, negative zero, ties, rounding up.
      {"(F5.3,'|',F4.3,'|',F6.3,'|',F5.3)", {D(0.5), D(0.5), D(-0.5), D(-0.5)}},
      {"(F5.2,'|',F5.2,'|',F5.2,'|',F5.2)", {D(-0.0), D(0.0), D(-0.001), D(0.004)}},
      {"(F4.2,'|',F3.0,'|',F4.0,'|',F6.1,'|',F6.2,'|',F4.2)",
       {D(0.125), D(2.5), D(3.5), D(0.25), D(2.675), D(0.375)}},
      {"(F5.1,'|',F7.2,'|',F6.2,'|',F8.2)", {D(99.96), D(-99.999), D(-99.999), D(12345.678)}},
      {"(F1.0,'|',F2.0,'|',F2.1,'|',F3.1,'|',F2.0,'|',F3.0)",
       {D(0.0), D(-0.0), D(0.0), D(-0.0), D(0.4), D(-0.4)}},
      {"(F10.3,'|',F10.3,'|',F12.3,'|',F12.3)", {D(1e38), R(1e38f), R(1e-38f), D(-1e-38)}},
      {"(F10.4,'|',F25.17,'|',F40.2)", {R(0.1f), R(0.1f), D(1e30)}},
      {"(F0.3,'|',F0.3,'|',F0.0,'|',F0.1,'|',F0.2)",
       {D(0.5), D(-0.5), D(2.5), D(-0.0), D(123.456)}},
      {"(F8.0,F8.0,F8.0)", {D(0.5), D(1.5), D(-2.5)}},
      {"(F30.20,'|',F12.10)", {D(1e-10), D(1.0 / 3.0)}},
      // Ew.d, Ew.dEe: exponent forms, round up across a power of ten, width.
      {"(E10.3,'|',E10.3,'|',E10.3,'|',E12.3,'|',E12.3)",
       {D(9.9996), D(0.0), D(-0.0), D(1e100), D(1e-100)}},
      {"(E12.3,'|',E12.3,'|',E12.3,'|',E12.3)",
       {D(-1e-100), D(1e-99), D(9.9996e99), D(9.9996e-100)}},
      {"(E9.3,'|',E8.3,'|',E7.3,'|',E8.3,'|',E9.3)", {D(1.0), D(1.0), D(1.0), D(-1.0), D(-1.0)}},
      {"(E11.4,'|',E11.4,'|',E11.4,'|',E11.4)", {R(1e38f), R(1e-38f), D(1e38), D(1e-38)}},
      {"(E12.3,'|',E12.3,'|',E15.8,'|',E12.3)",
       {D(1e300), D(4.9406564584124654e-324), D(1.7976931348623157e308),
        D(2.2250738585072014e-308)}},
      {"(E10.2,'|',E10.2,'|',E10.2,'|',E10.1)", {D(0.125), D(0.375), D(2.5), D(0.25)}},
      {"(E12.3E3,'|',E10.3E1,'|',E10.3E1,'|',E12.3E4,'|',E12.4E4)",
       {D(1e100), D(1e5), D(1e10), D(1e-5), D(1e300)}},
      {"(E9.2,'|',E8.2,'|',E10.2,'|',E10.3E2,'|',E10.3E2)",
       {D(9.96), D(-9.96), D(-9.96e-100), D(1e99), D(1e100)}},
      {"(E16.7,E16.7,E16.7)", {D(3.14159265358979), D(-2.718281828), D(6.02214076e23)}},
      // Dw.d.
      {"(D12.4,'|',1P,D12.4,'|',0P,D12.4,'|',D10.3,'|',D15.6)",
       {D(1e5), D(1e-300), D(1e-300), D(-0.0), D(3.14159265358979)}},
      // Gw.d: fixed form with blanks, or the exponent form; non-real items.
      {"(G12.4,'|',G12.4,'|',G12.4,'|',G12.4,'|',G12.4)",
       {D(12.5), D(0.0), D(1e5), D(0.01), D(-0.0)}},
      {"(G12.4,'|',G12.4,'|',G12.4,'|',G12.4,'|',G12.4)",
       {D(9999.5), D(9999.4), D(0.09999), D(0.1), D(0.099995)}},
      {"(G12.4,'|',G12.4,'|',G12.4,'|',G12.4,'|',G12.4)",
       {D(0.0999949), D(1234.5), D(-1234.5), D(999.95), D(99.995)}},
      {"(G12.4E3,'|',G10.3,'|',G10.3,'|',G5.2,'|',G8.3,'|',G4.2,'|',G6.1)",
       {D(1e5), D(0.1), I(42), S("abc"), L(true), S("abcdef"), I(123)}},
      {"(1P,G12.4,'|',G12.4,'|',G12.4,'|',-1P,G12.4,'|',G12.4)",
       {D(12.5), D(1e5), D(0.001234), D(0.5), D(1e-3)}},
      {"(G15.7,G15.7,G15.7,G10.2,G10.1)", {D(1.0), D(123456.7), D(1234567.8), D(0.999), D(5.0)}},
      // kP with E (digits before the point) and with F (times 10**k).
      {"(-2P,E12.4,'|',-1P,E12.4,'|',0P,E12.4,'|',1P,E12.4,'|',2P,E12.4,'|',3P,E12.4)",
       {D(1.23456789), D(1.23456789), D(1.23456789), D(1.23456789), D(1.23456789), D(1.23456789)}},
      {"(-2P,E12.4,'|',-1P,E12.4,'|',0P,E12.4,'|',1P,E12.4,'|',2P,E12.4,'|',3P,E12.4)",
       {D(-9.87654e-4), D(-9.87654e-4), D(-9.87654e-4), D(-9.87654e-4), D(-9.87654e-4),
        D(-9.87654e-4)}},
      {"(-2P,E12.4,'|',-1P,E12.4,'|',0P,E12.4,'|',1P,E12.4,'|',2P,E12.4,'|',3P,E12.4)",
       {D(0.0), D(-0.0), D(0.0), D(0.0), D(0.0), D(-0.0)}},
      {"(-2P,E12.4,'|',-1P,E12.4,'|',0P,E12.4,'|',1P,E12.4,'|',2P,E12.4,'|',3P,E12.4)",
       {D(9.99995), D(9.99996), D(9.99996), D(9.99996), D(9.99995), D(99999.5)}},
      {"(1P,E11.4,E11.4,E11.4,E11.4,E11.4)",
       {D(1234.5), D(-1e-100), D(9.99995e99), D(1e38), R(1e-38f)}},
      {"(1P,E10.3,E9.3,E8.3)", {D(-1.0), D(-1.0), D(-1.0)}},
      {"(-2P,F10.3,'|',-1P,F10.3,'|',0P,F10.3,'|',1P,F10.3,'|',2P,F10.3,'|',3P,F10.3)",
       {D(1.23456789), D(1.23456789), D(1.23456789), D(1.23456789), D(1.23456789), D(1.23456789)}},
      {"(-2P,F10.3,'|',-1P,F10.3,'|',0P,F10.3,'|',1P,F10.3,'|',2P,F10.3,'|',3P,F10.3)",
       {D(-4.56e-4), D(-4.56e-4), D(-4.56e-4), D(-4.56e-4), D(-4.56e-4), D(-4.56e-4)}},
      {"(-2P,F6.1,F6.1,F6.1,F6.1,F6.1,F6.0,F6.0)",
       {D(5), D(15), D(25), D(35), D(55), D(55), D(49)}},
      {"(-1P,F6.0,F6.0,F6.0,F6.0,F6.1,-3P,F6.1,F6.1,F6.1,F6.1)",
       {D(5), D(15), D(4), D(6), D(25.000001), D(50), D(49), D(51), D(150)}},
      {"(2P,F7.2,'|',2P,F7.2,'|',3P,F12.4,'|',1P,F6.1,'|',2P,F5.1)",
       {D(0.125), D(0.1234), D(1.23456789), D(99.99), D(-0.5)}},
      {"(-2P,F8.3,F8.3,'|',-1P,F4.0,F4.0)", {D(99.9), D(-0.0), D(95.0), D(-95.0)}},
      // Infinity and NaN.
      {"(F10.2,'|',F3.1,'|',E10.2,'|',F8.2,'|',F4.1,'|',F9.2,'|',F3.1,'|',F2.1)",
       {D(kInf), D(kInf), D(-kInf), D(-kInf), D(-kInf), D(kNaN), D(kNaN), D(kNaN)}},
      {"(F8.2,'|',E9.2,'|',G12.4,'|',F7.1,'|',E3.1)",
       {D(kInf), D(-kInf), D(kInf), D(kInf), D(-kInf)}},
      // Texts and logicals.
      {"(A3,'|',A6,'|',A,'|',A,'|',A1,'|',2A3)",
       {S("abcdef"), S("abc"), S("xy"), S(""), S("q"), S("a"), S("bcde")}},
      {"(L1,L4,L2)", {L(false), L(true), L(true)}},
      // Positions: trailing X and T write nothing, T and TL go back and overwrite.
      {"(A,5X)", {S("ab")}},
      {"(A,T10)", {S("ab")}},
      {"(A,T10,A,T3,A)", {S("abcdef"), S("x"), S("YZ")}},
      {"(A,TR5,A,TL3,A)", {S("abcdef"), S("x"), S("YZ")}},
      {"(A,T3,A)", {S("abcdef"), S("X")}},
      {"(A,TL10,A)", {S("abcdef"), S("X")}},
      {"(T5,A,T1,A)", {S("abc"), S("X")}},
      {"(A,3X,'!',T20,'x',T2,'y')", {S("ab")}},
      {"(I5,TL3,I2,2X,I3,T1,'#')", {I(12345), I(99), I(7)}},
      // Literals: quotes doubled, Hollerith, repeated texts.
      {"(1X,A,\" ab\"\"c\",'d''e',2H'h,3(\"-\"))", {S("v")}},
      {"(127(\"=\"))", {}},
      {"(\"abc\",2(2(\"ab\"),\"|\"),1X)", {}},
      {"(5HHello,I3,4H, ok)", {I(4)}},
      // Records: groups, reversion, ':', '/', no items.
      {"(3(\"=\"),\" \",2(I2,\":\"),I3)", {I(1), I(2), I(3)}},
      {"(I3,2(I2,\"x\"),\"/\")", {I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9)}},
      {"(I3,:,\"tail\")", {I(1)}},
      {"(I3,\"tail\")", {I(1)}},
      {"(\" head\",I3)", {}},
      {"(I3,\" head\")", {}},
      {"(I3/)", {I(1)}},
      {"(/)", {}},
      {"(2X)", {}},
      {"(I3,2/,I3)", {I(1), I(2)}},
      {"(2(I2,\",\"),A)", {I(1), I(2), S("x"), I(3)}},
      {"(I2,(I3,(I4)),I1)", {I(1), I(2), I(3), I(4), I(5), I(6), I(7)}},
      {"(I2,2(I3,I4))", {I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8)}},
      {"((I2),I3)", {I(1), I(2), I(3), I(4), I(5)}},
      {"(I2,3(I3))", {I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9)}},
      {"(1P,E10.3/(E10.3))", {D(1), D(2), D(3)}},
      {"(2P,F6.2,(F6.2))", {D(1), D(2), D(3)}},
      {"(3A2)", {S("ab"), S("cd")}},
      {"(I3,:,' a',:,' b')", {I(1)}},
      {"(2(I3,:,','))", {I(1), I(2), I(3)}},
      {"(' x=',I2,:/' y=',I2)", {I(1), I(2), I(3)}},
      {"(A,$)", {S("prompt")}},
      {"(' ENTER A VALUE: ',$)", {}},
      {"(1pe11.4,e11.4,1P,2e11.4)", {D(1), D(2), D(3), D(4)}},
      {"(12F10.3)",
       {D(1), D(2), D(3), D(4), D(5), D(6), D(7), D(8), D(9), D(10), D(11), D(12), D(13), D(-14)}},
      {"(1P,12E10.3)",
       {D(1e-5), D(2e5), D(3), D(4), D(5), D(6), D(7), D(8), D(9), D(10), D(11), D(12), D(0.13)}},
      {"(/I3,3X,A8,1P,E13.4,\" ??? 21 ??? MEANINGLESS ACTIVITY!\")",
       {I(7), S("AU197"), D(1.234e-5)}},
      {"(I4,1P,2E10.3,0P,F8.4)", {I(12), D(-1.5e-12), D(2.5e12), D(0.5)}},
      {"(1X,I2,2X,A,T30,F6.2,'%')", {I(3), S("NA-23 (N,G) NA-24"), D(12.345)}},
      {"(2(2(2(I2))))", {I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9), I(10)}},
      {"(I2,2(1X,2(I2,'.')),'|')",
       {I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9), I(10), I(11)}},
      {"((((((((((((((((((((I2))))))))))))))))))))", {I(1), I(2), I(3)}},
      {"(1X,2(F5.1,:,'+'),'=')", {D(1.0)}},
      {"(I3,' x',/,:)", {I(1)}},
      {"(A,T1,A,TR2,A)", {S("hello"), S("J"), S("x")}},
      {"(TL5,A,T10,A,TL20,A)", {S("ab"), S("cd"), S("E")}},
      {"(3H a ,I2,1H')", {I(5)}},
      {"(1P,E10.0,E8.0,E8.0,2P,E10.1,E10.1)", {D(1.5), D(5.0), D(9.5), D(12.34), D(-0.0)}},
      {"(F3.1,F3.1,F4.1,F3.2,F4.2)", {D(0.05), D(0.04), D(-0.05), D(0.999), D(-0.995)}},
      // Without outer parentheses.
      {"I3,F6.2", {I(5), D(2.5)}},
      {"1P,3E11.4", {D(1), D(-2), D(3), D(4)}},
      {"1X,A", {S("text")}},
  };
  return c;
}

// Makes a Fortran character literal by doubling the apostrophes inside it. The layout (I5,'|',I5)
// becomes '(I5,''|'',I5)'. It serves both for layouts and for text items.
std::string fortran_string(std::string_view s) {
  std::string out = "'";
  for (char ch : s) {
    out.push_back(ch);
    if (ch == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

// Gives the Fortran expression for a value. Reals go through their bits: 0.5 has the 64-bit
// pattern 4602678819172646912 and becomes transfer(4602678819172646912_8,0d0), so no decimal
// conversion on the Fortran side can change the number.
std::string fortran_value(const Value& v) {
  switch (v.k) {
    case Value::K::Int4:
      // Fortran reads -2147483648 as a minus sign applied to 2147483648, which does not fit in a
      // default integer. The smallest value is therefore computed from huge(0).
      if (v.i == std::numeric_limits<std::int32_t>::min()) return "(-huge(0)-1)";
      return std::to_string(v.i);
    case Value::K::Int8:
      // The same detour for 64 bits; the suffix _8 picks the 8-byte integer kind.
      if (v.i == std::numeric_limits<std::int64_t>::min()) return "(-huge(0_8)-1_8)";
      return std::to_string(v.i) + "_8";
    case Value::K::Real8: {
      auto bits = std::bit_cast<std::int64_t>(v.r);
      // The smallest integer is the pattern with only the sign bit set, which is the double -0.0.
      // The table holds several negative zeros, so this branch is in regular use.
      if (bits == std::numeric_limits<std::int64_t>::min()) return "transfer(-huge(0_8)-1_8,0d0)";
      return "transfer(" + std::to_string(bits) + "_8,0d0)";
    }
    case Value::K::Real4: {
      // A float is sent as a 32-bit pattern with a default real as the mold: 0.5f becomes
      // transfer(1056964608,0.0).
      auto bits = std::bit_cast<std::int32_t>(v.f);
      if (bits == std::numeric_limits<std::int32_t>::min()) return "transfer(-huge(0)-1,0.0)";
      return "transfer(" + std::to_string(bits) + ",0.0)";
    }
    case Value::K::Text:
      return fortran_string(v.s);
    case Value::K::Logical:
      return v.i != 0 ? ".true." : ".false.";
  }
  return "";
}

// Looks at the first and last character only and does not match the pairs. A layout such as
// (I3),(I2) would count as wrapped, so a table entry of that shape has to bring its own outer
// pair.
bool has_outer_parens(std::string_view s) {
  return !s.empty() && s.front() == '(' && s.back() == ')';
}

// Runs one case through the engine and joins the records into the text that Fortran would have
// sent to its output, ready for a plain string comparison.
std::string engine_output(const Case& c) {
  layout::ItemList list;
  for (const Value& v : c.values) {
    switch (v.k) {
      case Value::K::Int4:
      case Value::K::Int8:
        // Both integer kinds are added as 64-bit values.
        list.add(v.i);
        break;
      case Value::K::Real8:
        list.add(v.r);
        break;
      case Value::K::Real4:
        list.add(v.f);
        break;
      case Value::K::Text:
        // The view points into the string held by the case, so the case must outlive the list;
        // here the reference c lasts for the whole function.
        list.add(std::string_view(v.s));
        break;
      case Value::K::Logical:
        // The comparison yields a bool, so the item is added as a logical and not as the integer
        // held in i.
        list.add(v.i != 0);
        break;
    }
  }
  layout::StringSink sink;
  layout::write_items(sink, c.layout, list.view());
  std::string out;
  // The records and their open flags run in parallel. A record left open, as by a layout ending in
  // $, gets no newline, so the next output would go on in the same line.
  for (std::size_t i = 0; i < sink.records.size(); ++i) {
    out += sink.records[i];
    if (!sink.open_flags[i]) out += '\n';
  }
  return out;
}

// Makes a result readable in a failure message: a newline is shown as a backslash and n, and the
// brackets make leading and trailing blanks visible.
std::string shown(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\n') {
      out += "\\n";
    } else {
      out.push_back(ch);
    }
  }
  return "[" + out + "]";
}

// Many values through a few layouts each: random magnitudes, decimal
// values next to a rounding tie, exact binary ties, the edges of the G
// ranges and random bit patterns. The Fortran side loops over an array of
// the same bit patterns.
std::vector<double> sweep_doubles() {
  // The seed is fixed because the list is built twice, once for the Fortran source and once for
  // the comparison. Both must hold the same values in the same order, so nothing here may depend
  // on the time or on earlier calls.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> expo(-14, 14);
  std::uniform_int_distribution<int> digits(1, 7);
  std::vector<double> v;
  for (int n = 0; n < 400; ++n) {
    double m = mant(rng);
    if (n % 2 == 1) {
      // A short decimal: its binary value lies just beside the tie.
      double scale = std::pow(10.0, digits(rng));
      // With two digits drawn, 2.34567 becomes 2.35. That decimal has no exact binary form, so
      // rounding it to one place must follow the side of the tie on which the stored number really
      // lies.
      m = std::round(m * scale) / scale;
    }
    double x = m * std::pow(10.0, expo(rng));
    // Starting with the first, every third value is negative, which also tests the room taken by
    // the sign.
    if (n % 3 == 0) x = -x;
    v.push_back(x);
  }
  // These fractions have few binary digits, so many are exact ties: 1/16 is 0.0625, halfway
  // between two results of three decimals, and -0.5 is halfway between whole numbers.
  for (int odd = 1; odd < 80; odd += 2) {
    v.push_back(odd / 16.0);
    v.push_back(odd / 256.0 * 1000.0);
    v.push_back(-odd * 0.5);
  }
  for (int d : {1, 3, 4, 5, 7}) {
    for (int s = -1; s <= d; ++s) {
      // A point where rounding to d digits reaches the next power of ten. For d = 4 and s = 4 it
      // is 10000 * (1 - 0.00005) = 9999.5, where G changes from the fixed to the exponent form.
      double b = std::pow(10.0, s) * (1.0 - 0.5 / std::pow(10.0, d));
      v.push_back(b);
      // The neighbours on both sides of the edge are added as well, since one step in the last bit
      // can decide which form is chosen.
      v.push_back(std::nextafter(b, 0.0));
      v.push_back(std::nextafter(b, 1e300));
    }
  }
  // Without arguments the distribution covers the full range of 64-bit patterns, so exponents of
  // every size can turn up.
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int n = 0; n < 150; ++n) {
    double x = std::bit_cast<double>(bits(rng));
    // Patterns that are infinite or no number are dropped, so fewer than 150 may be added. Users
    // of the list must take its size from the vector; program() does so for the array bound.
    if (std::isfinite(x)) v.push_back(x);
  }
  // The limits of the type: both zeros, the smallest subnormal and the largest finite double.
  v.push_back(0.0);
  v.push_back(-0.0);
  v.push_back(5e-324);
  v.push_back(1.7976931348623157e308);
  return v;
}

std::vector<float> sweep_floats() {
  // As with the doubles, a fixed seed makes the two calls return the same list.
  std::mt19937 rng(1995);
  std::uniform_real_distribution<float> mant(1.0f, 10.0f);
  std::uniform_int_distribution<int> expo(-10, 10);
  std::vector<float> v;
  for (int n = 0; n < 300; ++n) {
    // The exponents stay between -10 and 10, so the product is far from overflow; the limits of
    // the type are added by hand below.
    float x = mant(rng) * std::pow(10.0f, static_cast<float>(expo(rng)));
    v.push_back(n % 4 == 0 ? -x : x);
  }
  // Odd multiples of 1/32 are exact in binary and give ties, such as 0.03125 at four decimals.
  for (int odd = 1; odd < 40; odd += 2) v.push_back(static_cast<float>(odd) / 32.0f);
  v.push_back(1e38f);
  v.push_back(1e-38f);
  // The largest finite float, followed below by the smallest subnormal one.
  v.push_back(3.4028235e38f);
  v.push_back(1.4e-45f);
  return v;
}

// A layout here must turn one value into exactly one line, because compare_sweep pairs lines with
// values by order. The position in the list gives the marker, d0 for the first.
const std::vector<std::string> kDoubleSweepLayouts = {
    "(F12.4)",    "(F9.2)",  "(F14.6)",    "(2P,F12.3)", "(-1P,F12.5)", "(-2P,F10.1)", "(1P,F12.2)",
    "(3P,F14.1)", "(E12.5)", "(1P,E11.4)", "(2P,E12.4)", "(-1P,E13.5)", "(3P,E13.3)",  "(E10.3E3)",
    "(1P,E9.2)",  "(D15.7)", "(1P,D13.6)", "(G12.5)",    "(G10.3)",     "(G15.7)",     "(1P,G12.4)",
    "(G11.4E3)",  "(G8.1)",  "(E25.17)",   "(F30.15)",   "(1P,E24.16)",
};
// The layouts for the floats, under the same one-line rule and with the markers f0, f1 and so on.
const std::vector<std::string> kFloatSweepLayouts = {"(1P,E13.6)", "(F12.4)", "(E12.5)", "(F8.1)",
                                                     "(1P,E11.4)"};

// The shell's own lookup ends with 0 when the command is found. Its output is thrown away to keep
// the test log quiet.
bool gfortran_present() { return std::system("command -v gfortran >/dev/null 2>&1") == 0; }

// Builds and runs the Fortran program once for all the tests below and
// keeps its output cut at the markers.
class LayoutAgainstGfortran : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite. The result is left in the
  // static members: skip_ without a compiler, failure_ when a step went wrong, otherwise the
  // output in chunks_. SetUp then turns the first two into a skip or a failure of each test.
  static void SetUpTestSuite() {
    if (!gfortran_present()) {
      skip_ = true;
      return;
    }
    namespace fs = std::filesystem;
    // The process number keeps test processes that run at the same time out of each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("layout_gfortran_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
      // The stream lives in its own block so that it is closed, and the source fully written,
      // before the compiler is started.
      std::ofstream f(dir / "cases.f90");
      f << program();
    }
    std::string cmd =
        "cd '" + dir.string() +
        "' && gfortran -ffree-line-length-none -o cases cases.f90 > build.log 2>&1 && "
        "./cases > out.txt 2> err.txt";
    // The steps are joined by &&, so a failed compilation and a failed run both end here with a
    // code other than 0. The line-length option is needed because each array of values is written
    // as one very long source line.
    int rc = std::system(cmd.c_str());
    if (rc != 0) {
      std::ifstream f(dir / "build.log");
      std::ostringstream s;
      s << f.rdbuf();
      // This text also serves as the flag: SetUp takes a failure_ that is not empty as a failed
      // build or run. The fixed words in front keep it from being empty even if the log is.
      failure_ = "building or running the Fortran program failed:\n" + s.str();
    } else {
      // Opened as binary so that the bytes are compared as Fortran wrote them.
      std::ifstream f(dir / "out.txt", std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      cut(s.str());
    }
    // What the tests need is in memory by now, so the directory is removed after success and
    // failure alike.
    fs::remove_all(dir);
  }

  // Runs before each test. A skip or a fatal failure here keeps the test body from running, so the
  // tests can count on the Fortran output having been read.
  void SetUp() override {
    if (skip_) GTEST_SKIP() << "gfortran is not on the PATH: the differential test cannot run";
    ASSERT_TRUE(failure_.empty()) << failure_;
  }

  // Writes the Fortran source: the two arrays of bit patterns, then for each case and each sweep a
  // marker line followed by its output, and an end marker.
  static std::string program() {
    // One program for all the cases, so that it is built once. Each case is
    // preceded by a marker line; a case whose last record stays open runs
    // into the marker, which is what the engine's open flag says too.
    std::ostringstream src;
    src << "program layout_cases\n  implicit none\n  integer :: i\n";
    auto dv = sweep_doubles();
    auto fv = sweep_floats();
    src << "  integer(8), parameter :: db(" << dv.size() << ") = [";
    for (std::size_t k = 0; k < dv.size(); ++k) {
      auto b = std::bit_cast<std::int64_t>(dv[k]);
      // The comma goes before each element but the first, so the list does not end in one.
      src << (k ? "," : "");
      // This is the pattern of -0.0, which sweep_doubles adds near its end; its plain decimal form
      // would be out of range as a Fortran literal.
      if (b == std::numeric_limits<std::int64_t>::min()) {
        src << "(-huge(0_8)-1_8)";
      } else {
        src << b << "_8";
      }
    }
    src << "]\n  integer(4), parameter :: fb(" << fv.size() << ") = [";
    for (std::size_t k = 0; k < fv.size(); ++k) {
      auto b = std::bit_cast<std::int32_t>(fv[k]);
      src << (k ? "," : "");
      if (b == std::numeric_limits<std::int32_t>::min()) {
        src << "(-huge(0)-1)";
      } else {
        src << b;
      }
    }
    src << "]\n";
    const auto table = cases();
    for (std::size_t n = 0; n < table.size(); ++n) {
      const Case& c = table[n];
      // Fortran needs the outer parentheses in a format, while the engine is given the layout as
      // it stands in the table. I3,F6.2 is compared with what Fortran makes of (I3,F6.2).
      std::string fmt = has_outer_parens(c.layout) ? c.layout : "(" + c.layout + ")";
      src << "  write(*,'(A)') '@@c" << n << "@@'\n";
      src << "  write(*," << fortran_string(fmt) << ")";
      // The first item follows a blank and the others a comma. A case without items gets no list
      // at all, which leaves a valid write statement.
      for (std::size_t k = 0; k < c.values.size(); ++k)
        src << (k == 0 ? " " : ", ") << fortran_value(c.values[k]);
      src << "\n";
    }
    for (std::size_t n = 0; n < kDoubleSweepLayouts.size(); ++n) {
      // A sweep has one marker for the whole loop; its chunk then holds one line for each element
      // of the array, in array order.
      src << "  write(*,'(A)') '@@d" << n << "@@'\n";
      src << "  do i = 1, size(db)\n    write(*," << fortran_string(kDoubleSweepLayouts[n])
          << ") transfer(db(i),0d0)\n  end do\n";
    }
    for (std::size_t n = 0; n < kFloatSweepLayouts.size(); ++n) {
      src << "  write(*,'(A)') '@@f" << n << "@@'\n";
      src << "  do i = 1, size(fb)\n    write(*," << fortran_string(kFloatSweepLayouts[n])
          << ") transfer(fb(i),0.0)\n  end do\n";
    }
    // Closes the last sweep: cut() stores a chunk only when it meets the marker after it.
    src << "  write(*,'(A)') '@@end@@'\n";
    src << "end program layout_cases\n";
    return src.str();
  }

  // Splits the output at the markers. From "@@c0@@", a newline, "  5", a newline and "@@c1@@" it
  // takes the tag c0, moves to position 7 behind the marker line, and on finding the next marker
  // stores "  5" with its newline under c0.
  static void cut(const std::string& out) {
    std::size_t pos = 0;
    std::string current;
    for (;;) {
      // The search takes the next pair of @ signs for a marker, so no layout or text in the table
      // may print two of them in a row.
      std::size_t m = out.find("@@", pos);
      // If the output stops early, the chunk begun last is not stored. The tests then find it
      // missing and do not compare against half of it.
      if (m == std::string::npos) break;
      std::size_t m2 = out.find("@@\n", m + 2);
      if (m2 == std::string::npos) break;
      // The tag is empty until the first marker has been read, so text in front of that marker is
      // dropped. The newline before a marker belongs to the chunk; when a record stayed open there
      // is none.
      if (!current.empty()) chunks_[current] = out.substr(pos, m - pos);
      current = out.substr(m + 2, m2 - m - 2);
      if (current == "end") break;
      // Steps over the two signs and the newline that end the marker line.
      pos = m2 + 3;
    }
  }

 public:
  // Gives null for a tag that was not in the output. The pointer stays valid during the tests, as
  // the map is filled only in the suite's setup. It is public because compare_sweep is a free
  // function.
  static const std::string* chunk(const std::string& tag) {
    auto it = chunks_.find(tag);
    return it == chunks_.end() ? nullptr : &it->second;
  }

 protected:
  // GoogleTest makes a new fixture object for each test, so results that the tests share have to
  // be static.
  static inline bool skip_ = false;
  static inline std::string failure_;
  static inline std::map<std::string, std::string> chunks_;
};

// Goes through the table by the numbers that program() used for the markers and compares whole
// outputs, newlines included.
TEST_F(LayoutAgainstGfortran, TableOfCasesByteForByte) {
  const auto table = cases();
  // LAYOUT_DIFF_SHOW=1 lists every case as Fortran wrote it.
  const bool show = std::getenv("LAYOUT_DIFF_SHOW") != nullptr;
  for (std::size_t n = 0; n < table.size(); ++n) {
    const Case& c = table[n];
    const std::string* theirs = chunk("c" + std::to_string(n));
    // A missing chunk ends the test at once, since the pointer is used below.
    ASSERT_NE(theirs, nullptr) << "the Fortran output lacks case " << c.layout;
    std::string mine = engine_output(c);
    if (show) std::printf("%-40s %s\n", c.layout.c_str(), shown(*theirs).c_str());
    // An EXPECT lets the loop go on, so one run reports all the cases that differ.
    EXPECT_EQ(mine, *theirs) << "layout " << c.layout << "\n engine:   " << shown(mine)
                             << "\n gfortran: " << shown(*theirs);
  }
}

// Checks one layout against its chunk, value by value. The list must be the one the Fortran arrays
// were made from, as line and value are matched by position alone.
template <class T>
void compare_sweep(const std::string& tag, const std::string& fmt, const std::vector<T>& values) {
  const std::string* theirs = LayoutAgainstGfortran::chunk(tag);
  ASSERT_NE(theirs, nullptr) << "the Fortran output lacks the sweep of " << fmt;
  std::istringstream lines(*theirs);
  int failures = 0;
  for (T x : values) {
    std::string line;
    // Leaves this function only; the caller goes on with the next layout.
    ASSERT_TRUE(std::getline(lines, line)) << fmt << ": the Fortran output ends early";
    std::string mine = layout::format1(fmt, x);
    // The count goes up on each difference, but only the first ten are reported in detail, so that
    // one wrong rule does not flood the log. The order of the two conditions matters: equal
    // results must not be counted.
    if (mine != line && ++failures <= 10) {
      char buf[64];
      // Seventeen significant digits identify a double uniquely, and a float is widened without
      // loss, so the value can be tried again from the message.
      std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(x));
      ADD_FAILURE() << fmt << " of " << buf << ": engine [" << mine << "] gfortran [" << line
                    << "]";
    }
  }
  // Gives the full number of differences, including those beyond the ten shown.
  EXPECT_EQ(failures, 0) << fmt << ": values that differ";
}

TEST_F(LayoutAgainstGfortran, SweepOfValuesByteForByte) {
  // Builds the values anew instead of reading them from the Fortran side, which works because the
  // generators repeat themselves exactly.
  const auto dv = sweep_doubles();
  for (std::size_t n = 0; n < kDoubleSweepLayouts.size(); ++n) {
    compare_sweep("d" + std::to_string(n), kDoubleSweepLayouts[n], dv);
  }
  const auto fv = sweep_floats();
  for (std::size_t n = 0; n < kFloatSweepLayouts.size(); ++n) {
    compare_sweep("f" + std::to_string(n), kFloatSweepLayouts[n], fv);
  }
}

}  // namespace
