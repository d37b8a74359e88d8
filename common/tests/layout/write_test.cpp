// The writer's own behaviour beyond what a Fortran runtime can show: the
// open flag of '$', forms gfortran refuses (a count straight in front of a
// quoted text), items of the wrong kind for their code, the item lists and
// the layout cache. The formatting itself is checked against gfortran in
// gfortran_diff_test.cpp.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/layout/layout.h"

namespace {

using layout::format;
using layout::format1;

TEST(LayoutWrite, OpenFlagOnlyOnTheLastRecordOfADollarLayout) {
  layout::StringSink sink;
  layout::write(sink, "(A/A,$)", "first", "prompt? ");
  layout::write(sink, "(A)", "closed");
  ASSERT_EQ(sink.records.size(), 3u);
  EXPECT_EQ(sink.records[0], "first");
  EXPECT_EQ(sink.records[1], "prompt? ");
  EXPECT_EQ(sink.records[2], "closed");
  EXPECT_EQ(sink.open_flags, (std::vector<bool>{false, true, false}));
}

TEST(LayoutWrite, FormsBeyondTheFortranRuntime) {
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      // A count straight in front of a quoted text repeats it like 3("ab").
      {format1("(3'ab',2\"-\")"), "ababab--"},
      {format1("(I2,4'=')", 5), " 5===="},
      // Blanks and lower case mean nothing in a layout.
      {format1("( I3 , 2 X , F6.2 )", 7, 1.5), "  7    1.50"},
      {format1("(1p,e10.3,i3,f5.1,a2)", 1.0, 2, 3.0, "xy"), " 1.000E+00  2 30.0xy"},
      // Iw.m pads with zeros, I0 takes just the digits.
      {format1("(I6.5,I0)", -42, 1234567), "-000421234567"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // A count in front of '/' gives that many record ends.
  EXPECT_EQ(format("(I1,3/I1)", 1, 2), (std::vector<std::string>{"1", "", "", "2"}));
}

TEST(LayoutWrite, ItemsOfTheWrongKindAreStillWritten) {
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      // An integer through a real code is written as the real it stands for.
      {format1("(F6.2)", 3), "  3.00"},
      {format1("(E10.3)", -3), "-0.300E+01"},
      {format1("(1P,D11.3)", 250), "  2.500D+02"},
      // A real through I is its integer part.
      {format1("(I4,I4)", 2.7, -2.7), "   2  -2"},
      // A text through a numeric code is written as through A.
      {format1("(I5,F3.1)", "abc", "abcdef"), "  abcabc"},
      // A number through A is its plain decimal form.
      {format1("(A4,A,A2)", 42, true, 1.5), "  42T1."},
      {format1("(L2,L2)", 1, 0.0), " T F"},
      // A scale factor out of range for E leaves no digit: asterisks.
      {format1("(-3P,E10.3)", 1.0), "**********"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(LayoutWrite, ItemsNoLayoutCanTakeDoNotLoopForEver) {
  EXPECT_EQ(format("('x')", 1, 2), (std::vector<std::string>{"x"}));
  EXPECT_EQ(format("(I2,('-'))", 1, 2, 3), (std::vector<std::string>{" 1-", "-"}));
}

TEST(LayoutWrite, RangesOfItemsAreTakenElementByElement) {
  std::vector<int> many(40);
  for (int i = 0; i < 40; ++i) many[static_cast<std::size_t>(i)] = i + 1;
  auto r = format("(10I3)", many);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "  1  2  3  4  5  6  7  8  9 10");
  EXPECT_EQ(r[3], " 31 32 33 34 35 36 37 38 39 40");

  std::array<float, 3> a{0.5f, -1.25f, 2.0f};
  std::string name = "FE";
  EXPECT_EQ(format1("(A2,3F6.2,A1)", name, a, 'x'), "FE  0.50 -1.25  2.00x");
  const char* c = "cstr";
  EXPECT_EQ(format1("(A,1X,A)", c, std::string_view("view")), "cstr view");
}

TEST(LayoutWrite, CacheTellsLayoutsInTheSameBufferApart) {
  // A layout built at run time (from a deck) may reuse the buffer of an
  // earlier one of the same length: the text, not the address, decides.
  std::string buf = "(I3)";
  EXPECT_EQ(format1(buf, 1), "  1");
  buf[2] = '5';
  EXPECT_EQ(format1(buf, 1), "    1");
  // Enough other layouts to push the first ones out of the recent list.
  for (int w = 1; w <= 9; ++w) format1("(I" + std::to_string(w) + ")", 1);
  buf = "(I3)";
  EXPECT_EQ(format1(buf, 1), "  1");
}

// A sink that writes through a layout while it takes a record.
class EchoSink : public layout::Sink {
 public:
  void record(std::string_view text, bool) override {
    if (inner.records.size() < 4) layout::write(inner, "('>',A,'<')", text);
  }
  layout::StringSink inner;
};

TEST(LayoutWrite, ASinkMayWriteThroughALayoutItself) {
  EchoSink sink;
  layout::write(sink, "(I2/I2)", 1, 2);
  EXPECT_EQ(sink.inner.records, (std::vector<std::string>{"> 1<", "> 2<"}));
}

}  // namespace
