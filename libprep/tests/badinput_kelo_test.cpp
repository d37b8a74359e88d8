// No data lost when the disk fails: KELO updates an existing library, adding
// several blocks, and the Nth write to the library fails (N = 1, 2, ... until
// a run goes through). After every failed run the library must reopen as a
// valid library (record 4 counting exactly the blocks that follow record 4),
// its old records untouched and every block it counts equal, byte for byte,
// to the same block of the complete run.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/io/io.h"
#include "common/xsl.h"
#include "libprep/kelo.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;
using namespace kelomain_test;

// The update job of the golden case: four requests on an old library of four
// blocks, two of them new.
const fs::path kCase = fs::path(GOLDEN_DIR) / "kelo" / "update_partial";

struct KeloRun {
  int rc = 0;
  bool fired = false;
  long seen = 0;
  std::string screen;
  std::string xsl;
};

KeloRun run_kelo(const fs::path& dir, long fail_at, const std::string& file) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(kCase / "in", dir, fs::copy_options::recursive);
  spit(dir / "MASTER.DAT", master_from_text(slurp(kCase / "master.txt")));
  testsupport::build_libraries(kCase / "lib", dir);
  std::istringstream keys(slurp(kCase / "keyboard.txt"));
  std::ostringstream screen;
  KeloRun r;
  {
    io::System sys(keys, screen, golden::fixed_clock, dir, false, io::PrinterMode::File);
    sys.inject_write_failure(fail_at, file);
    r.rc = kelo::run(sys);
    r.fired = sys.write_fault()->fired;
    r.seen = sys.write_fault()->seen;
  }
  r.screen = screen.str();
  r.xsl = slurp(dir / "JOB.XSL");
  return r;
}

std::int32_t int_at(const std::string& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Walks the blocks the way the readers do; returns the record after the last
// block counted, or 0 with why when the library does not hold together.
int walk(const std::string& xsl, int ng, std::string& why) {
  const int lrecl = common::xsl::LRECL(ng);
  const auto records = static_cast<int>(xsl.size() / static_cast<std::size_t>(lrecl));
  if (records < 4) {
    why = "fewer than four records";
    return 0;
  }
  const std::int32_t nblk = int_at(xsl, 3u * static_cast<std::size_t>(lrecl));
  const std::int32_t nxtrec = int_at(xsl, 3u * static_cast<std::size_t>(lrecl) + 4);
  int rec = common::xsl::kFirstBlock;
  for (int b = 0; b < nblk; ++b) {
    if (rec + 1 > records) {
      why = "block " + std::to_string(b + 1) + " of " + std::to_string(nblk) +
            " beyond the end of the file";
      return 0;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(xsl.data()) +
                    static_cast<std::size_t>(rec - 1) * static_cast<std::size_t>(lrecl);
    const common::xsl::BlockHead h =
        common::xsl::decode_blkhead(std::span<const std::uint8_t>(p, common::xsl::kBlkHeadBytes));
    if (h.icov < 0 || h.icov > 2 || h.ithr < 1 || h.ithr > ng + 1) {
      why = "block " + std::to_string(b + 1) + " has a damaged header";
      return 0;
    }
    rec = common::xsl::next_block(rec, h, ng);
    if (rec - 1 > records) {
      why = "block " + std::to_string(b + 1) + " ends beyond the end of the file";
      return 0;
    }
  }
  if (rec != nxtrec) {
    why = "NXTREC " + std::to_string(nxtrec) + " but the blocks end before record " +
          std::to_string(rec);
    return 0;
  }
  return rec;
}

// Fails each write counted on `file` (empty: every file-backed unit, the
// listing and the scratch files included) in turn.
void sweep(const std::string& file) {
  const fs::path base = fresh_dir("badinput");
  const std::string old_lib = [&] {
    const fs::path p = base / "old.xsl";
    testsupport::build_xsl_file(kCase / "lib" / "JOB.XSL.txt", p);
    return slurp(p);
  }();
  const KeloRun full = run_kelo(base / "full", LONG_MAX, file);
  // The run's own outcome (a request of the job is refused: return code 3).
  const int full_rc = std::atoi(slurp(kCase / "expected" / "rc").c_str());
  ASSERT_EQ(full.rc, full_rc) << full.screen;
  ASSERT_FALSE(full.fired);
  const int ng = 4;
  const auto lrecl = static_cast<std::size_t>(common::xsl::LRECL(ng));
  std::string why;
  const int old_end = walk(old_lib, ng, why);
  ASSERT_GT(old_end, 0) << why;
  const int full_end = walk(full.xsl, ng, why);
  ASSERT_GT(full_end, old_end) << "the update added no block: " << why;
  // Several blocks means several write points after the old library's end.
  ASSERT_GE(full.seen, 4);

  for (long n = 1; n <= full.seen + 1; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    const KeloRun r = run_kelo(base / ("fail" + std::to_string(n)), n, file);
    if (!r.fired) {
      // No write left to fail: the run must be the complete one.
      EXPECT_EQ(n, full.seen + 1);
      EXPECT_EQ(r.rc, full_rc);
      EXPECT_EQ(r.xsl, full.xsl);
      break;
    }
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.screen.find("I/O FAILURE ON UNIT"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(": WRITE"), std::string::npos) << r.screen;
    if (!file.empty()) {
      EXPECT_NE(r.screen.find("FILE JOB.XSL: WRITE OF RECORD"), std::string::npos) << r.screen;
    }
    // Reopens through the readers' protocol.
    {
      std::istringstream no_keys;
      std::ostringstream no_screen;
      io::System sys(no_keys, no_screen, golden::fixed_clock, base / ("fail" + std::to_string(n)));
      io::Units units(sys);
      common::xsl::XslFile f = common::xsl::XslFile::open_reader(units, 4, "JOB.XSL");
      EXPECT_EQ(f.ng(), ng);
      const common::xsl::Head4 h4 = f.read_head4();
      EXPECT_GE(h4.nblk, int_at(old_lib, 3 * lrecl));
    }
    const int end = walk(r.xsl, ng, why);
    ASSERT_GT(end, 0) << why;
    // The old records 1 to 3 and every old block are as they were.
    ASSERT_GE(r.xsl.size(), static_cast<std::size_t>(old_end - 1) * lrecl);
    EXPECT_EQ(r.xsl.substr(0, 3 * lrecl), old_lib.substr(0, 3 * lrecl));
    EXPECT_EQ(r.xsl.substr(4 * lrecl, static_cast<std::size_t>(old_end - 5) * lrecl),
              old_lib.substr(4 * lrecl, static_cast<std::size_t>(old_end - 5) * lrecl));
    // Every block counted is the complete run's block.
    EXPECT_EQ(r.xsl.substr(4 * lrecl, static_cast<std::size_t>(end - 5) * lrecl),
              full.xsl.substr(4 * lrecl, static_cast<std::size_t>(end - 5) * lrecl));
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(base);
}

TEST(KeloWriteFailure, EachLibraryWriteFailingLeavesAValidLibraryWithItsBlocksIntact) {
  sweep("JOB.XSL");
}

TEST(KeloWriteFailure, EachFileWriteFailingLeavesAValidLibraryWithItsBlocksIntact) { sweep(""); }

}  // namespace

namespace {

// A master library that is not what it should be. The request AL27P of a
// new library:
// - an empty file, or a text that is no ENDF-6 library: the directory holds
//   no section, so the name finds no MT=451 head, keeps MAT 0 and is
//   reported lacking its cross sections (31, message with MAT 0): return
//   code 3, and the new library holds its head and no block;
// - a library that ends inside the MF=3 section of the request: the
//   evaluation meets the end of the file at the first line that is not
//   there, a record that cannot be read: the section is refused as
//   unreadable with code 31 (the message names that record), return code 3,
//   and the library holds no block.
const fs::path kNewCase = fs::path(GOLDEN_DIR) / "kelo" / "new_library_name";

struct MasterCase {
  const char* name;
  std::string (*make)();
  int rc;
  std::string listing;  // a line the listing must hold
  const char* screen;   // text the console must hold
};

std::string good_master() { return master_from_text(slurp(kNewCase / "master.txt")); }

std::string not_endf() {
  std::string s;
  for (int i = 0; i < 40; ++i) {
    s += "THE QUICK BROWN FOX " + std::to_string(i * 37) + " -3 X=4 LOREM IPSUM 1.5 MAT MF3\n";
  }
  return s;
}

// The lines up to the middle of the MF=3 MT=103 section of MAT 1325.
std::string cut_in_section() {
  const std::string m = good_master();
  std::size_t at = 0, kept = 0;
  while (at < m.size()) {
    const std::size_t nl = m.find('\n', at);
    const std::string line = m.substr(at, nl - at);
    at = nl == std::string::npos ? m.size() : nl + 1;
    if (line.size() >= 75 && line.substr(66, 9) == "1325 3103" && ++kept == 3) {
      return m.substr(0, at);
    }
  }
  ADD_FAILURE() << "the section of MAT 1325 MT 103 is not in the master library";
  return m;
}

TEST(KeloBadMaster, EndsWithCode31AndAnEmptyLibrary) {
  const MasterCase cases[] = {
      {"empty", [] { return std::string(); }, 3,
       " ??? 31 ??? FILE MF=3 IS LACKING, MAT =    0 MT =103", "Return code 3"},
      {"not_endf", not_endf, 3, " ??? 31 ??? FILE MF=3 IS LACKING, MAT =    0 MT =103",
       "Return code 3"},
      {"cut_in_section", cut_in_section, 3,
       " ??? 31 ??? FILE MF=3 CANNOT BE READ, MAT = 1325 MT =103 RECORD" +
           [] {
             const std::string m = cut_in_section();
             char buf[32];
             std::snprintf(buf, sizeof buf, "%8ld",
                           static_cast<long>(std::count(m.begin(), m.end(), '\n')) + 1);
             return std::string(buf);
           }(),
       "Return code 3"},
  };
  for (const MasterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fresh_dir(std::string("master_") + c.name);
    fs::copy(kNewCase / "in", dir, fs::copy_options::recursive);
    spit(dir / "MASTER.DAT", c.make());
    std::istringstream keys("MASTER\nJOB\nD\nN\n\n");
    std::ostringstream screen;
    int rc = 0;
    {
      io::System sys(keys, screen, golden::fixed_clock, dir, false, io::PrinterMode::File);
      rc = kelo::run(sys);
    }
    EXPECT_EQ(rc, c.rc) << screen.str();
    EXPECT_NE(screen.str().find(c.screen), std::string::npos) << screen.str();
    {
      const std::string prn = slurp(dir / "JOB.PRN");
      EXPECT_NE(prn.find(c.listing + "\r\n"), std::string::npos) << c.listing << "\n" << prn;
      EXPECT_NE(prn.find(" ??? 31 ???     1   LACKING FILE MF=3 (REQUEST IGNORED)\r\n"),
                std::string::npos);
      // The new library: its head, NBLK 0 and NXTREC 5.
      const std::string xsl = slurp(dir / "JOB.XSL");
      const auto lrecl = static_cast<std::size_t>(common::xsl::LRECL(4));
      ASSERT_GE(xsl.size(), 4 * lrecl - lrecl + 8);
      EXPECT_EQ(int_at(xsl, 3 * lrecl), 0);
      EXPECT_EQ(int_at(xsl, 3 * lrecl + 4), 5);
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }
}

}  // namespace
