// Sequential record files: the framing byte for byte, positioning, damage.
#include <cstdint>
#include <string>
#include <vector>

#include "io_test_support.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::slurp;
using io_test::spit;

using Bytes = std::vector<std::uint8_t>;

// Byte i is seed * 31 + i, wrapped to 8 bits, so records with different seeds start differently:
// seed 1 at 31, seed 2 at 62. The long patterns run through 4Bh, 80h, 81h and 82h as well, so
// framing values also occur inside the data and must not be taken for framing.
Bytes pattern(std::size_t n, int seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<std::uint8_t>(seed * 31 + static_cast<int>(i));
  return b;
}
std::string str(const Bytes& b) { return {b.begin(), b.end()}; }

TEST(Seq, FramingByteForByte) {
  const Bytes b128 = pattern(128, 1), b129 = pattern(129, 2), b256 = pattern(256, 3);
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    std::string expected;
  };
  // Each block has its length byte before and after the data. A 128-byte block is framed by 81h
  // when more of the record follows and by 80h when it ends the record. So 129 bytes make 81h, 128
  // bytes, 81h, then 01h, one byte, 01h, while exactly 128 bytes need just one block. Cases with
  // zero bytes give the string length, as the literal would otherwise end early.
  const Case cases[] = {
      {"nothing written", {}, "\x4B\x82"},
      {"three bytes", {{1, 2, 3}}, "\x4B\x03\x01\x02\x03\x03\x82"},
      {"empty record", {{}}, std::string("\x4B\x00\x00\x82", 4)},
      {"two records", {{9}, {}}, std::string("\x4B\x01\x09\x01\x00\x00\x82", 7)},
      {"exactly one block", {b128}, "\x4B\x80" + str(b128) + "\x80\x82"},
      {"one byte more",
       {b129},
       "\x4B\x81" + str(Bytes(b129.begin(), b129.begin() + 128)) + "\x81\x01" + str({b129[128]}) +
           "\x01\x82"},
      {"two full blocks",
       {b256},
       "\x4B\x81" + str(Bytes(b256.begin(), b256.begin() + 128)) + "\x81\x80" +
           str(Bytes(b256.begin() + 128, b256.end())) + "\x80\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    io::Units units(m.sys);
    units.open_seq(9, "KELO.SC1", io::Status::New);
    EXPECT_EQ(slurp(m.file("KELO.SC1")), "\x4B\x82");  // valid from the start
    for (const Bytes& r : c.records) units.seq(9).write(r);
    // On disk after a flush, before any close.
    units.seq(9).flush();
    EXPECT_EQ(slurp(m.file("KELO.SC1")), c.expected);
    units.close(9);
    // The flush has already put the end mark on disk, so closing must neither add a second one nor
    // change anything else.
    EXPECT_EQ(slurp(m.file("KELO.SC1")), c.expected);
  }
}

// Starts each test with eight records written and the unit standing after the last one, with no
// rewind and no end read yet. The backspace counts in the tests depend on that position.
class SeqRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    units.open_seq(9, "KELO.SC4", io::Status::Scratch);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      records.push_back(pattern(sizes[i], static_cast<int>(i)));
      units.seq(9).write(records.back());
    }
  }
  // A failed read is reported here, but the test goes on with whatever b holds.
  Bytes next() {
    Bytes b;
    EXPECT_TRUE(units.seq(9).read(b));
    return b;
  }
  // Chosen around the 128-byte block: just below, exactly at and just above one and two blocks,
  // besides the empty record and a long one of eight blocks.
  const std::vector<std::size_t> sizes{0, 1, 127, 128, 129, 256, 257, 1000};
  std::vector<Bytes> records;
  // Must stay declared before units: members are built in this order and destroyed in reverse, and
  // units uses m.sys.
  Machine m;
  io::Units units{m.sys};
};

TEST_F(SeqRoundTrip, FileSizeAndReadBack) {
  // 4Bh, then per record its bytes and two length bytes per block (at least
  // one block), then 82h.
  std::size_t expected = 2;
  // Adding 127 rounds the division up: 129 bytes need (129 + 127) / 128 = 2 blocks and so 133
  // bytes on disk. The empty record would come to 0 blocks, hence its own case.
  for (std::size_t n : sizes) expected += n + 2 * (n == 0 ? 1 : (n + 127) / 128);
  auto& s = units.seq(9);
  s.flush();
  EXPECT_EQ(std::filesystem::file_size(m.file("KELO.SC4")), expected);

  Bytes b;
  EXPECT_FALSE(s.read(b));  // after the last write: at the end
  s.rewind();
  for (const Bytes& r : records) EXPECT_EQ(next(), r);
  EXPECT_FALSE(s.read(b));
  EXPECT_FALSE(s.read(b));
}

TEST_F(SeqRoundTrip, BackspaceAcrossMultiBlockRecords) {
  auto& s = units.seq(9);
  // The index is tested before it is lowered, so the unsigned i runs from 7 down to 0 and stops.
  // In each turn the read moves back over the record just passed, and the second backspace returns
  // to its start, ready for the record before it.
  for (std::size_t i = records.size(); i-- > 0;) {
    s.backspace();
    EXPECT_EQ(next(), records[i]) << "record " << i;
    s.backspace();
  }
  s.backspace();  // at the first record: stays
  EXPECT_EQ(next(), records[0]);
  // Two steps back from the middle of the file.
  for (int i = 0; i < 4; ++i) next();  // now after record 4 (129 bytes)
  // The read above took record 0 and the loop records 1 to 4, so two steps back go over 4 and 3
  // and the next read gives record 3.
  s.backspace();
  s.backspace();
  EXPECT_EQ(next(), records[3]);
}

TEST_F(SeqRoundTrip, ReadToTheEndBackspaceAndAppend) {
  auto& s = units.seq(9);
  s.rewind();
  Bytes b;
  // The read that returns false passes the end, and that counts as a step of its own. The
  // backspace below undoes just this step; if it went over the last record too, the write would
  // replace the 1000-byte record instead of following it.
  while (s.read(b)) {
  }
  s.backspace();  // over the end only
  const Bytes extra = pattern(300, 9);
  s.write(extra);
  s.rewind();
  for (const Bytes& r : records) EXPECT_EQ(next(), r);
  EXPECT_EQ(next(), extra);
  EXPECT_FALSE(s.read(b));
}

TEST_F(SeqRoundTrip, ScratchFileGoesAtClose) {
  EXPECT_TRUE(std::filesystem::exists(m.file("KELO.SC4")));
  units.close(9, true);  // a scratch file goes even when kept
  EXPECT_FALSE(std::filesystem::exists(m.file("KELO.SC4")));
}

TEST(Seq, WriteInTheMiddleAndEndfileTruncate) {
  Machine m;
  // Three records: {1}, {2, 2} and {3}, in 3, 4 and 3 bytes between the start and end marks, 12
  // bytes in all.
  spit(m.file("S.SCR"), std::string("\x4B\x01\x01\x01\x02\x02\x02\x02\x01\x03\x01\x82", 12));
  io::Units units(m.sys);
  units.open_seq(9, "S.SCR", io::Status::Unknown);  // reused, at its first record
  auto& s = units.seq(9);
  Bytes b;
  ASSERT_TRUE(s.read(b));
  EXPECT_EQ(b, Bytes{1});
  // A write makes its record the last one: both {2, 2} and {3} go, not just the record written
  // over, and the end mark moves up to byte 9.
  s.write(Bytes{7, 7, 7});
  s.flush();
  EXPECT_EQ(slurp(m.file("S.SCR")), std::string("\x4B\x01\x01\x01\x03\x07\x07\x07\x03\x82", 10));
  s.rewind();
  ASSERT_TRUE(s.read(b));
  // Cuts off what follows the current position, here {7, 7, 7}. The file is compared without a
  // flush, so endfile() has to bring the disk up to date itself.
  s.endfile();
  EXPECT_EQ(slurp(m.file("S.SCR")), std::string("\x4B\x01\x01\x01\x82", 5));
  EXPECT_FALSE(s.read(b));
  s.rewind();
  // At the first record nothing is left but the two marks, and the unit can still be written
  // afterwards.
  s.endfile();
  EXPECT_EQ(slurp(m.file("S.SCR")), "\x4B\x82");
  s.write(Bytes{5});
  s.flush();
  EXPECT_EQ(slurp(m.file("S.SCR")), "\x4B\x01\x05\x01\x82");
}

TEST(Seq, StatusesAndClose) {
  Machine m;
  io::Units units(m.sys);
  EXPECT_EQ(failure_of([&] { units.open_seq(9, "NONE.SCR", io::Status::Old); }),
            "I/O FAILURE ON UNIT 9, FILE NONE.SCR: OPEN FAILED: THE FILE DOES NOT EXIST");
  units.open_seq(9, "09.SCR", io::Status::Unknown);  // missing: made
  EXPECT_EQ(slurp(m.file("09.SCR")), "\x4B\x82");
  units.seq(9).write(Bytes{1});
  // Opened again without a close: the record written before must have reached the file, and the
  // unit stands at the first record again.
  units.open_seq(9, "09.SCR", io::Status::Unknown);  // reopened: the record is there
  Bytes b;
  ASSERT_TRUE(units.seq(9).read(b));
  EXPECT_EQ(b, Bytes{1});
  units.open_seq(9, "09.SCR", io::Status::New);  // replaced
  EXPECT_EQ(slurp(m.file("09.SCR")), "\x4B\x82");
  // Not kept, so the file is deleted although it was not opened as a scratch file.
  units.close(9, false);
  EXPECT_FALSE(std::filesystem::exists(m.file("09.SCR")));
}

TEST(Seq, DamagedFiles) {
  const std::string full(128, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    int good;             // records read before the end or the failure
    std::string failure;  // "" when the file just ends
  };
  // Byte numbers count from 0 at the start mark. A wrong trailer is reported at the block's
  // leading length byte, so byte 1 and not 4. In the case with the end mark, the block's 81h is
  // byte 1, its data bytes 2 to 129, its trailer byte 130, and the 82h follows at 131. A file that
  // stops between records, even an empty one, simply ends.
  const Case cases[] = {
      {"ends inside a block", "\x4B\x05\x01\x02", 0,
       "READ OF RECORD 1: THE FILE ENDS INSIDE THE RECORD"},
      {"trailer differs", "\x4B\x02\x01\x02\x03\x82", 0,
       "READ OF RECORD 1: BAD RECORD FRAMING AT BYTE 1"},
      {"no such length", "\x4B\x01\x01\x01\x90\x00", 1,
       "READ OF RECORD 2: BAD RECORD FRAMING AT BYTE 4"},
      {"ends after a full block", "\x4B\x81" + full + "\x81", 0,
       "READ OF RECORD 1: THE FILE ENDS INSIDE THE RECORD"},
      {"end mark after a full block", "\x4B\x81" + full + "\x81\x82", 0,
       "READ OF RECORD 1: BAD RECORD FRAMING AT BYTE 131"},
      {"not a record file", "\x4C\x82", 0, "READ OF RECORD 1: NOT A FILE OF SEQUENTIAL RECORDS"},
      {"no end mark", "\x4B\x01\x07\x01", 1, ""},
      {"empty file", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    spit(m.file("KELO.SC2"), c.bytes);
    io::Units units(m.sys);
    // Opening does not fail on any of these files, not even on a wrong start mark; damage shows at
    // the read that meets it.
    units.open_seq(10, "KELO.SC2", io::Status::Old);
    Bytes b;
    // The intact records before the damage must still be readable, so the failure names record
    // good + 1.
    for (int i = 0; i < c.good; ++i) ASSERT_TRUE(units.seq(10).read(b));
    if (c.failure.empty()) {
      EXPECT_FALSE(units.seq(10).read(b));
    } else {
      EXPECT_EQ(failure_of([&] { units.seq(10).read(b); }),
                "I/O FAILURE ON UNIT 10, FILE KELO.SC2: " + c.failure);
    }
  }
}

}  // namespace
