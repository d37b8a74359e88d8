// The user's library format: record length, head records, the byte layout
// of the block headers, the append rule and the readers' opening protocol.
#include "common/xsl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;
namespace xsl = common::xsl;

using testsupport::slurp;

// Holds one io::Units per test over a fresh directory, so a library written through unit 4 can be
// read back as raw bytes.
class XslFileTest : public ::testing::Test {
 protected:
  // The order matters: units_ is built on *sys_, and sys_ is given the two streams and dir_, so
  // those must exist first.
  void SetUp() override {
    dir_ = testsupport::fresh_dir("xsltest");
    sys_ = std::make_unique<io::System>(
        keys_, screen_, [] { return io::DateTime{}; }, dir_);
    units_ = std::make_unique<io::Units>(*sys_);
  }
  // The units go before the directory does, so no unit still holds a file there when remove_all
  // deletes it.
  void TearDown() override {
    units_.reset();
    fs::remove_all(dir_);
  }
  // Unit 4 is closed first so that the bytes on disk are complete. A test must therefore finish
  // with its XslFile on unit 4 before calling this.
  std::string bytes(const std::string& name) {
    units_->close(4, true);
    return slurp(dir_ / name);
  }

  // Members are destroyed in reverse order of declaration, so units_ goes before sys_, and sys_
  // before the streams it was given. Keep this order when adding members.
  fs::path dir_;
  std::istringstream keys_;
  std::ostringstream screen_;
  std::unique_ptr<io::System> sys_;
  std::unique_ptr<io::Units> units_;
};

// A record must hold the NG + 1 singles of ELIB, 4 * (NG + 1) bytes, but is never shorter than 54
// bytes.
TEST(XslFormat, RecordLengthRule) {
  struct Case {
    int ng, lrecl;
  };
  // The floor gives way between 12 and 13 groups: 4 * 13 = 52 is raised to 54, while 4 * 14 = 56
  // stands. At 19 groups the length is exactly 80, the full width of a text record.
  const Case cases[] = {{1, 54},   {12, 54},  {13, 56},  {19, 80},
                        {25, 104}, {30, 124}, {60, 244}, {100, 404}};
  for (const Case& c : cases) EXPECT_EQ(xsl::LRECL(c.ng), c.lrecl) << "NG = " << c.ng;
}

// The fields are packed without padding, 8 + 8 + 2 + 8 + 4 + 4 + 4 + 4 + 4 = 46 bytes. The
// two-byte COVNAM leaves every later field off a four-byte boundary, so a plain copy of an aligned
// struct would not give this layout.
TEST(XslFormat, BlockHeaderBytesAtTheirOffsets) {
  xsl::BlockHead h;
  h.name = "AU197G  ";
  h.detsiz = {1.0f, 2.0f};
  h.covnam = "CD";
  h.covthc = {-2.0f, 0.5f};
  h.anisot = 100.0f;
  h.mat = 7925;
  h.mt = 102;
  h.ithr = 3;
  h.icov = 1;
  const auto b = xsl::encode(h);
  // Little-endian IEEE single: 1.0 = 3F800000, 2.0 = 40000000, -2.0 = C0000000,
  // 0.5 = 3F000000, 100.0 = 42C80000; 7925 = 00001EF5.
  const std::vector<std::uint8_t> want = {'A',  'U',  '1',  '9',  '7', 'G', ' ', ' ',  // NAME 0-7
                                          0x00, 0x00, 0x80, 0x3F,   // DETSIZ 1 at 8
                                          0x00, 0x00, 0x00, 0x40,   // DETSIZ 2 at 12
                                          'C',  'D',                // COVNAM at 16
                                          0x00, 0x00, 0x00, 0xC0,   // COVTHC 1 at 18
                                          0x00, 0x00, 0x00, 0x3F,   // COVTHC 2 at 22
                                          0x00, 0x00, 0xC8, 0x42,   // ANISOT at 26
                                          0xF5, 0x1E, 0x00, 0x00,   // MAT at 30
                                          0x66, 0x00, 0x00, 0x00,   // MT at 34
                                          0x03, 0x00, 0x00, 0x00,   // ITHR at 38
                                          0x01, 0x00, 0x00, 0x00};  // ICOV at 42
  ASSERT_EQ(b.size(), 46u);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), want);
  // The round trip alone would miss an error made alike in encode and decode, which is why the
  // bytes are compared first.
  const xsl::BlockHead back = xsl::decode_blkhead(b);
  EXPECT_EQ(back.name, h.name);
  EXPECT_EQ(back.covnam, "CD");
  EXPECT_EQ(back.covthc[0], -2.0f);
  EXPECT_EQ(back.mat, 7925);
  EXPECT_EQ(back.ithr, 3);
}

// The referred header has COVFLAG where the block header has ITHR and ICOV, and no ANISOT, so MAT
// moves up to 26 and the total is 8 + 8 + 2 + 8 + 4 + 4 + 4 = 38 bytes.
TEST(XslFormat, ReferredHeaderBytesAtTheirOffsets) {
  xsl::RefHead r;
  // Five characters and an empty COVNAM: encode must pad with blanks to 8 and 2 bytes, not with
  // zeros.
  r.name = "NI58P";
  r.detsiz = {0.0f, 1.0f};
  r.covnam = "";
  r.covthc = {0.0f, 0.0f};
  r.mat = -1;
  r.mt = 103;
  r.covflag = 1.0f;
  const auto b = xsl::encode(r);
  // An assertion, not an expectation: the slices below reach up to byte 38 and need the full
  // length.
  ASSERT_EQ(b.size(), 38u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "NI58P   ");
  EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 18), "  ");
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 12, b.begin() + 16),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 26, b.begin() + 30),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 30, b.begin() + 34),
            (std::vector<std::uint8_t>{0x67, 0x00, 0x00, 0x00}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 34, b.begin() + 38),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(xsl::decode_refhead(b).mt, 103);
}

// With 54-byte records the 80-column title is cut to its first 54 characters, and the line end of
// record 1 moves up to bytes 52 and 53. The four head records start at 0, 54, 108 and 162.
TEST_F(XslFileTest, HeadRecordsOfTwelveGroups) {
  xsl::XslFile lib = xsl::XslFile::open_writer(*units_, 4, "T12.XSL", 12);
  std::vector<float> e(13);
  for (int i = 0; i < 13; ++i) e[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  const std::string title = "A TITLE OF EIGHTY COLUMNS" + std::string(55, '.');
  lib.write_new_library(title, e);
  const std::string b = bytes("T12.XSL");
  ASSERT_EQ(b.size(), 4u * 54u);
  EXPECT_EQ(b.substr(0, 54), " 12" + std::string(49, ' ') + "\r\n");
  EXPECT_EQ(b.substr(54, 54), title.substr(0, 54));
  // ELIB: 13 values = 52 bytes, then 2 zero bytes; 1.0 first.
  EXPECT_EQ(b.substr(108, 4), std::string("\x00\x00\x80\x3F", 4));
  EXPECT_EQ(b.substr(160, 2), std::string(2, '\0'));
  // Record 4 of an empty library: 0 and 5, zero-filled.
  EXPECT_EQ(b.substr(162, 8), std::string("\x00\x00\x00\x00\x05\x00\x00\x00", 8));
  EXPECT_EQ(b.substr(170), std::string(46, '\0'));
}

// Text stops at 80 bytes even when the record is longer: here 4 * 26 = 104, so records 1 and 2
// each end in 24 zero bytes. The blanks fill only the text part.
TEST_F(XslFileTest, HeadRecordsLongerThanEightyBytes) {
  xsl::XslFile lib = xsl::XslFile::open_writer(*units_, 4, "T25.XSL", 25);
  std::vector<float> e(26, 1.0f);
  lib.write_new_library("SHORT TITLE", e);
  const std::string b = bytes("T25.XSL");
  ASSERT_EQ(b.size(), 4u * 104u);
  EXPECT_EQ(b.substr(0, 80), " 25" + std::string(75, ' ') + "\r\n");
  EXPECT_EQ(b.substr(80, 24), std::string(24, '\0'));
  EXPECT_EQ(b.substr(104, 80), "SHORT TITLE" + std::string(69, ' '));
  EXPECT_EQ(b.substr(184, 24), std::string(24, '\0'));
}

// Text width and record length coincide at 80, so the line end is the last two bytes, offsets 78
// and 79, with no zero fill after it. Only record 1 is written, hence a file of one record.
TEST_F(XslFileTest, NineteenGroupsEndRecordOneWithCrLfAtSeventyNine) {
  xsl::XslFile lib = xsl::XslFile::open_writer(*units_, 4, "T19.XSL", 19);
  lib.write_ngtext();
  const std::string b = bytes("T19.XSL");
  ASSERT_EQ(b.size(), 80u);
  EXPECT_EQ(b.substr(78), "\r\n");
}

// A block takes its header record, then one record of cross sections or a referred header, then
// one record per covariance row. With NG = 10 and ITHR = 3 there are 10 - 3 + 1 = 8 values and 8
// rows.
TEST_F(XslFileTest, AppendedBlocksFollowTheNextBlockRule) {
  const int ng = 10;
  xsl::XslFile lib = xsl::XslFile::open_writer(*units_, 4, "A.XSL", ng);
  std::vector<float> e(11, 1.0f);
  lib.write_new_library("T", e);

  xsl::BlockHead k0;
  k0.name = "FE54P   ";
  k0.ithr = 3;
  k0.icov = 0;
  std::vector<float> xs(8);
  for (int i = 0; i < 8; ++i) xs[static_cast<std::size_t>(i)] = static_cast<float>(i + 3);
  // ICOV 0 has no rows: header in 5, values in 6, next free record 7. The return value is the
  // record of the header.
  EXPECT_EQ(lib.append_block(k0, xs), 5);
  EXPECT_EQ(lib.read_head4().nblk, 1);
  EXPECT_EQ(lib.read_head4().nxtrec, 7);

  xsl::BlockHead k1 = k0;
  k1.name = "NI58P   ";
  k1.icov = 1;
  std::vector<float> rows(64);
  for (int i = 0; i < 64; ++i) rows[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i);
  // Header in 7, values in 8, rows in 9 to 16, so the next block starts at 17.
  EXPECT_EQ(lib.append_block(k1, xs, rows), 7);
  EXPECT_EQ(lib.read_head4().nxtrec, 7 + 2 + 8);

  xsl::BlockHead k2 = k1;
  k2.icov = 2;
  xsl::RefHead ref;
  ref.name = "FE54P   ";
  // With ICOV 2 a referred header takes the place of the values: header in 17, referred header in
  // 18, rows in 19 to 26.
  EXPECT_EQ(lib.append_block(k2, ref, rows), 17);
  const xsl::Head4 h4 = lib.read_head4();
  EXPECT_EQ(h4.nblk, 3);
  EXPECT_EQ(h4.nxtrec, 27);

  // Stepping from record 5 NBLK times meets the three headers.
  int rec = xsl::kFirstBlock;
  std::vector<std::string> names;
  for (int b = 0; b < h4.nblk; ++b) {
    const xsl::BlockHead h = lib.read_blkhead(rec);
    names.push_back(h.name);
    rec = xsl::next_block(rec, h, ng);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FE54P   ", "NI58P   ", "NI58P   "}));
  EXPECT_EQ(rec, 27);

  // The XSREC of the kind-0 block holds groups 3 .. 10; the row of group 4
  // of the kind-1 block is record 7 + 2 + 1.
  std::vector<float> x(ng, -1.0f);
  lib.read_values(6, 3, x);
  EXPECT_EQ(x[0], -1.0f);
  EXPECT_EQ(x[2], 3.0f);
  EXPECT_EQ(x[9], 10.0f);
  lib.read_values(10, 3, x);
  // Group 4 is the second row of eight, so its first value is rows[8] = 0.08, and it lands at x[2]
  // because the row starts at group 3.
  EXPECT_FLOAT_EQ(x[2], 0.08f);
  EXPECT_EQ(lib.read_refhead(18).name, "FE54P   ");
  // NXTREC is one past the last record written, so 27 goes with 26 records.
  EXPECT_EQ(units_->direct(4).records(), 26);
}

// ITHR = NG + 1 leaves 4 - 5 + 1 = 0 values and 0 rows, yet record 6 is still written, filled with
// zeros. Without it NXTREC = 7 would point past a gap and the file would end at record 5.
TEST_F(XslFileTest, BlockAboveTheGridHasAnEmptyCrossSectionRecord) {
  const int ng = 4;
  xsl::XslFile lib = xsl::XslFile::open_writer(*units_, 4, "E.XSL", ng);
  lib.write_new_library("T", std::vector<float>(5, 1.0f));
  xsl::BlockHead h;
  h.ithr = ng + 1;
  h.icov = 1;
  EXPECT_EQ(lib.append_block(h, std::span<const float>(), std::span<const float>()), 5);
  EXPECT_EQ(lib.read_head4().nxtrec, 7);
  const std::string b = bytes("E.XSL");
  EXPECT_EQ(b.size(), 6u * 54u);
  EXPECT_EQ(b.substr(5 * 54), std::string(54, '\0'));
}

// The reader is not told NG: it must find it in the file before the record length can be known.
// One case sits on the 54-byte floor, the other above it at 4 * 31 = 124.
TEST_F(XslFileTest, ReadersOpeningProtocol) {
  struct Case {
    const char* lib;
    int ng, lrecl;
  };
  const Case cases[] = {
      {"NG 12\nELIB 1 2 3 4 5 6 7 8 9 10 11 12 13\n", 12, 54},
      {"NG 30\nELIB 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 "
       "30 31\n",
       30, 124},
  };
  for (const Case& c : cases) {
    testsupport::build_xsl(c.lib, dir_ / "R.XSL");
    xsl::XslFile lib = xsl::XslFile::open_reader(*units_, 4, "R.XSL");
    EXPECT_EQ(lib.ng(), c.ng);
    EXPECT_EQ(units_->direct(4).lrecl(), c.lrecl);
    std::vector<float> e(static_cast<std::size_t>(c.ng + 1));
    lib.read_elib(e);
    // ELIB counts up from 1, so the last of the NG + 1 values equals NG + 1 only if the whole
    // record was read with the right length.
    EXPECT_EQ(e.back(), static_cast<float>(c.ng + 1));
    units_->close(4, true);
  }
}

TEST_F(XslFileTest, ReadersOpeningFailsOnADamagedHead) {
  const char* cases[] = {
      "NG 5\nELIB 1 2 3 4 5 6\nNGTEXT abc\n",  // no number in bytes 1 to 3
      "NG 5\nELIB 1 2 3 4 5 6\nTRUNCATE 2\n",  // shorter than three bytes
  };
  // The unit is closed after a failed opening too, so that the next case can use unit 4 again.
  for (const char* c : cases) {
    testsupport::build_xsl(c, dir_ / "D.XSL");
    EXPECT_THROW(xsl::XslFile::open_reader(*units_, 4, "D.XSL"), io::IoFailure) << c;
    units_->close(4, true);
  }
  // A file that does not exist is reported by the same exception type as a damaged one.
  EXPECT_THROW(xsl::XslFile::open_reader(*units_, 4, "MISSING.XSL"), io::IoFailure);
}

}  // namespace
