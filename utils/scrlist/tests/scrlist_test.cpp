/*
 * Tests the listing program at two levels. The golden cases run the whole job in a working
 * directory whose scratch files are built from text. The record tests check the encoders' bytes
 * through small readers that do not use the decoders, so an error mirrored in encode and decode
 * still shows, and then check how the decoders treat short and long records.
 */
#include "utils/scrlist/scrlist.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/scratch_records.h"
#include "testsupport/golden.h"
#include "utils/scrlist/tests/scratch_text.h"

namespace {

namespace fs = std::filesystem;
namespace scratch = common::scratch;

// ---------------------------------------------------------------------------
// Whole runs: tests/golden/scrlist/<case>/ with the scratch files built from
// their text form in scratch/.

class ScrlistGolden : public ::testing::TestWithParam<fs::path> {};

// The program finds its scratch files by fixed names in the working directory, so the hook has to
// place them there. A case that leaves one out exercises the path where that file is skipped.
TEST_P(ScrlistGolden, MatchesExpectedFiles) {
  golden::Options opt;
  opt.prepare = [](const fs::path& case_dir, const fs::path& workdir) {
    scrlist_test::build_scratch_files(case_dir / "scratch", workdir);
  };
  const golden::Outcome out = golden::run_case(GetParam(), scrlist::run, opt);
  EXPECT_TRUE(out.ok) << out.report;
}

// The cases are the directories found when the tests are registered, so a new directory becomes a
// test without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ScrlistGolden,
                         ::testing::ValuesIn(golden::case_dirs(fs::path(GOLDEN_DIR) / "scrlist")),
                         [](const auto& info) { return golden::case_name(info.param); });

// ---------------------------------------------------------------------------
// The byte images of the scratch records, field by field at the offsets KELO
// writes them.

std::int32_t i32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  // Shifts make the result independent of the host's byte order and of alignment: F5 1E 00 00
  // gives 0x1EF5 = 7925. There is no bounds check, so callers assert the record's size first.
  for (std::size_t k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
  return static_cast<std::int32_t>(v);
}
// Takes over the stored bits unchanged, which is why the tests can compare floats exactly.
float f32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(i32_at(b, at)));
}
std::string text_at(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// The fields lie back to back: 8 + 4 + 4 + 8 + 2 + 8 + 4 + 4 = 42 bytes. The two-byte COVNAM at 24
// puts the later fields at offsets that are not multiples of four, so a padded struct image would
// fail here.
TEST(ScratchRecords, Sc1HeadOffsets) {
  scratch::SC1HEAD h;
  h.NAME = "AU197G";  // shorter: blank-padded
  h.MAT = 7925;
  h.MT = 102;
  h.DETSIZ = {1.0e-3f, 0.01f};
  h.COVNAM = "CD";
  h.COVTHC = {0.0253f, -0.1f};
  h.ANISOT = 100.0f;
  h.JFIRST = 636;
  const auto b = scratch::encode(h);
  ASSERT_EQ(b.size(), 42u);
  EXPECT_EQ(text_at(b, 0, 8), "AU197G  ");
  EXPECT_EQ(i32_at(b, 8), 7925);
  EXPECT_EQ(i32_at(b, 12), 102);
  EXPECT_EQ(f32_at(b, 16), 1.0e-3f);
  EXPECT_EQ(f32_at(b, 20), 0.01f);
  EXPECT_EQ(text_at(b, 24, 2), "CD");
  EXPECT_EQ(f32_at(b, 26), 0.0253f);
  EXPECT_EQ(f32_at(b, 30), -0.1f);
  EXPECT_EQ(f32_at(b, 34), 100.0f);
  EXPECT_EQ(i32_at(b, 38), 636);
  // Little-endian whatever the host: the low byte of MAT first.
  EXPECT_EQ(b[8], 7925 & 0xFF);

  scratch::SC1HEAD back;
  ASSERT_TRUE(scratch::decode(b, back));
  // Decoding keeps the padding blanks, so the name comes back longer than it was set.
  EXPECT_EQ(back.NAME, "AU197G  ");
  EXPECT_EQ(back.JFIRST, 636);
  EXPECT_EQ(back.COVTHC[1], -0.1f);
}

TEST(ScratchRecords, Sc4ReqAndSc2SectOffsets) {
  scratch::SC4REQ r;
  r.IREQ = 3;
  r.NAME = "FE56P";
  r.DETSIZ = {2.0e-4f, 0.05f};
  r.COVNAM = "B";
  r.COVTHC = {0.5f, 0.25f};
  r.ANISOT = 99.5f;
  const auto b = scratch::encode(r);
  // 4 + 8 + 8 + 2 + 8 + 4 bytes, again without padding after COVNAM.
  ASSERT_EQ(b.size(), 34u);
  EXPECT_EQ(i32_at(b, 0), 3);
  EXPECT_EQ(text_at(b, 4, 8), "FE56P   ");
  EXPECT_EQ(f32_at(b, 12), 2.0e-4f);
  EXPECT_EQ(f32_at(b, 16), 0.05f);
  EXPECT_EQ(text_at(b, 20, 2), "B ");
  EXPECT_EQ(f32_at(b, 22), 0.5f);
  EXPECT_EQ(f32_at(b, 26), 0.25f);
  EXPECT_EQ(f32_at(b, 30), 99.5f);

  const auto s = scratch::encode(scratch::SC2SECT{120, 7925, 33, 102});
  ASSERT_EQ(s.size(), 16u);
  EXPECT_EQ(i32_at(s, 0), 120);
  EXPECT_EQ(i32_at(s, 4), 7925);
  EXPECT_EQ(i32_at(s, 8), 33);
  EXPECT_EQ(i32_at(s, 12), 102);
}

// A record shorter than its fields cannot be read; a longer one gives its
// leading bytes, as an unformatted read of the fields takes them.
TEST(ScratchRecords, ShortRecordsFailLongerOnesGiveTheirLead) {
  struct Case {
    std::size_t bytes;
    bool ok;
  };
  // The section record takes 16 bytes, so 15 and 16 test both sides of the limit.
  const Case cases[] = {{0, false}, {15, false}, {16, true}, {40, true}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rec(c.bytes, 0);
    // Copying the 16-byte image into a shorter record would overrun it; those stay zero, and their
    // length alone must make decode fail.
    if (c.bytes >= 16) {
      const auto img = scratch::encode(scratch::SC2SECT{1, 2, 3, 4});
      std::memcpy(rec.data(), img.data(), img.size());
    }
    scratch::SC2SECT s;
    EXPECT_EQ(scratch::decode(rec, s), c.ok) << c.bytes << " bytes";
    if (c.ok) {
      // MT is the last field, so its value shows that decoding reached the end of the section.
      EXPECT_EQ(s.MT, 4);
    }
  }

  // SC1GROUP of three groups read with two and with four.
  const float three[] = {1.0f, 2.0f, 3.0f};
  const auto g = scratch::encode_sc1group(2, three);
  // The leading integer and three reals: 4 + 3 x 4. Two values need only 12 of these bytes, four
  // would need 20.
  ASSERT_EQ(g.size(), 16u);
  std::int32_t ithr = 0;
  float two[2] = {};
  ASSERT_TRUE(scratch::decode_sc1group(g, ithr, two));
  EXPECT_EQ(ithr, 2);
  EXPECT_EQ(two[1], 2.0f);
  float four[4] = {};
  // In a run this is a typed group count larger than the stored one, which ends the KELO.SC1
  // listing.
  EXPECT_FALSE(scratch::decode_sc1group(g, ithr, four));
  // Even with no values wanted, three bytes cannot hold the leading integer.
  EXPECT_FALSE(scratch::decode_sc1group(std::vector<std::uint8_t>(3, 0), ithr, std::span<float>()));

  float grid[3] = {};
  EXPECT_TRUE(scratch::decode_reals(scratch::encode_reals(three), grid));
  EXPECT_EQ(grid[2], 3.0f);
  float more[4] = {};
  // Plain reals have no leading integer: three fill 12 bytes, and four would need 16.
  EXPECT_FALSE(scratch::decode_reals(scratch::encode_reals(three), more));
}

}  // namespace
