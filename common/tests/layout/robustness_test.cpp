// Layouts no program of the package writes, but that must not break the
// engine: any text is a layout, and every write and read ends with bounded
// memory. Each case here once broke it under the fuzzer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/layout/layout.h"
#include "common/layout/program.h"

namespace {

using layout::format;
using layout::format1;

TEST(LayoutRobustness, ExponentFieldsWiderThanAnyNumberNeeds) {
  // Ew.dEe writes e exponent digits, however many; as gfortran prints them.
  EXPECT_EQ(format1("(E34.3E25)", 1.5), "  0.150E+0000000000000000000000001");
  EXPECT_EQ(format1("(1P,E30.2E22)", -2.5e-7), " -2.50E-0000000000000000000007");
  EXPECT_EQ(format1("(E6.1E25)", 1.5), "******");
}

TEST(LayoutRobustness, GroupsNestedDeeperThanTheStackCouldRecurse) {
  const std::size_t depth = 200000;
  const std::string fmt = std::string(depth, '(') + "I3" + std::string(depth, ')');
  EXPECT_EQ(format1(fmt, 7), "  7");
  std::int32_t v = 0;
  EXPECT_TRUE(layout::read("  5", fmt, layout::Blanks::Null, v));
  EXPECT_EQ(v, 5);
  // Left open by the text: closed at its end.
  EXPECT_EQ(format1(std::string(depth, '(') + "2I2", 1, 2), " 1 2");
}

// Counts what a write produces without keeping it.
struct CountingSink : layout::Sink {
  void record(std::string_view text, bool) override {
    ++records;
    if (text.size() > longest) longest = text.size();
    if (text.find_first_not_of('x') != std::string_view::npos) other = true;
  }
  std::size_t records = 0;
  std::size_t longest = 0;
  bool other = false;
};

TEST(LayoutRobustness, NestedRepeatsOfAMillionEnd) {
  const auto limit = static_cast<std::size_t>(layout::detail::step_limit(0));
  // 10^18 texts, empty texts or record ends: the write stops at its step
  // limit, with no record longer than that.
  CountingSink texts;
  layout::write(texts, "(1048576(1048576(1048576'x')))");
  EXPECT_EQ(texts.records, 1u);
  EXPECT_GT(texts.longest, 100000u);
  EXPECT_LE(texts.longest, limit);
  EXPECT_FALSE(texts.other);
  CountingSink empties;
  layout::write(empties, "(1048576(1048576(1048576(''))))");
  EXPECT_EQ(empties.records, 1u);
  EXPECT_EQ(empties.longest, 0u);
  CountingSink records;
  layout::write(records, "(1048576(1048576(1048576/)))");
  EXPECT_GT(records.records, 100000u);
  EXPECT_LE(records.records, limit);

  // The skips come before the item: it is never reached.
  const auto skipped = format("(1048576(1048576(1048576X)),I3)", 5);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].find('5'), std::string::npos);

  // A read that cannot reach its field fails, the target keeps its value.
  std::int32_t v = -1;
  EXPECT_FALSE(layout::read("  5", "(1048576(1048576(1048576X)),I3)", layout::Blanks::Null, v));
  EXPECT_EQ(v, -1);
  // Large but sensible counts are carried out in full, and so is a write of
  // many items (a fine-group matrix in one write).
  std::vector<int> many(409600);
  for (std::size_t k = 0; k < many.size(); ++k) many[k] = static_cast<int>(k % 1000);
  const auto rows = format("(T3,1X,8I4,'|')", many);
  ASSERT_EQ(rows.size(), 51200u);
  EXPECT_EQ(rows.back(), "    592 593 594 595 596 597 598 599|");
  EXPECT_EQ(format1("(1000(100X),I1)", 4), std::string(100000, ' ') + "4");
  EXPECT_TRUE(
      layout::read(std::string(100000, ' ') + "9", "(1000(100X),I1)", layout::Blanks::Null, v));
  EXPECT_EQ(v, 9);
}

// A sink that writes through a layout of its own, new each time, while the
// outer write still holds its program.
class NewLayoutSink : public layout::Sink {
 public:
  void record(std::string_view text, bool) override {
    got.push_back(std::string(text));
    layout::write(inner, "(I6,'" + std::to_string(serial++) + "')", 1);
  }
  std::vector<std::string> got;
  layout::StringSink inner;
  int serial = 0;
};

TEST(LayoutRobustness, CacheOfLayoutsMadeAtRunTimeStaysBounded) {
  using layout::detail::ProgramUse;
  for (std::size_t k = 0; k < ProgramUse::kCacheMax + 500; ++k) {
    EXPECT_EQ(format1("(I1,'" + std::to_string(k) + "')", 3), "3" + std::to_string(k));
    ASSERT_LE(ProgramUse::cached(), ProgramUse::kCacheMax);
  }
  // With the cache full, the writes a sink makes inside a write must not
  // take the outer write's program away from it.
  NewLayoutSink sink;
  std::vector<int> items(3 * ProgramUse::kCacheMax);
  for (std::size_t k = 0; k < items.size(); ++k) items[k] = static_cast<int>(k % 10);
  layout::write(sink, "(3I2,'|')", items);
  ASSERT_EQ(sink.got.size(), ProgramUse::kCacheMax);
  for (const auto& r : sink.got) EXPECT_EQ(r.substr(6), "|");
  EXPECT_EQ(sink.got[1], " 3 4 5|");
  // They were all kept; the next write of its own empties the cache.
  EXPECT_GT(ProgramUse::cached(), ProgramUse::kCacheMax);
  EXPECT_EQ(format1("(I1,'again')", 2), "2again");
  EXPECT_LE(ProgramUse::cached(), ProgramUse::kCacheMax);
}

}  // namespace
