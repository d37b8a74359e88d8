// The master-library directory: the build over the tape, the copy into
// KELO.SC2 and FINDSECT, on a hand-made tape and on the real master library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "common/layout/layout.h"
#include "libprep/dialog.h"
#include "libprep/directory.h"
#include "libprep/tests/kelodialog_fixture.h"

namespace {

using kelodialog_test::endf_line;
using kelodialog_test::Job;
using kelodialog_test::join_lines;

// Opens the tape, builds the directory into unit 2 and copies it to KELO.SC2.
struct Built {
  explicit Built(const std::string& tape_text) {
    job.put("LIB.DAT", tape_text);
    job.units.open_tape(kelo::kUnitMaster, "LIB.DAT");
    job.units.open_text(kelo::kUnitDir, "LIB.DIR", io::Status::New);
    job.units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::New);
    lines = kelo::BUILDDIR(job.units.tape(kelo::kUnitMaster), job.units.text(kelo::kUnitDir));
    copied = kelo::COPYDIR(job.units.text(kelo::kUnitDir), job.units.seq(kelo::kUnitSc2));
  }
  Job job;
  std::int32_t lines = 0;
  std::int32_t copied = 0;
};

TEST(KeloDirectory, BuildFromSmallTape) {
  Built b(join_lines(kelodialog_test::small_tape()));
  EXPECT_EQ(b.lines, 6);
  EXPECT_EQ(b.copied, 6);
  b.job.units.close(kelo::kUnitDir);
  EXPECT_EQ(b.job.read("LIB.DIR"), kelodialog_test::small_tape_dir());
}

TEST(KeloDirectory, Sc2RecordsAreFramedLittleEndian) {
  // Two sections: records 2 and 4.
  std::vector<std::string> t = {endf_line(" TAPE", 1, 0, 0, 0), endf_line("", 125, 1, 451, 1),
                                endf_line("", 125, 1, 0, 99999), endf_line("", 125, 3, 102, 1),
                                endf_line("", -1, 0, 0, 0)};
  Built b(join_lines(t));
  b.job.units.close(kelo::kUnitSc2);
  const std::string expect =
      std::string("\x4B") +
      // record 1: 2, 125, 1, 451 (01C3h)
      "\x10" + std::string("\x02\0\0\0\x7D\0\0\0\x01\0\0\0\xC3\x01\0\0", 16) + "\x10" +
      // record 2: 4, 125, 3, 102
      "\x10" + std::string("\x04\0\0\0\x7D\0\0\0\x03\0\0\0\x66\0\0\0", 16) + "\x10" + "\x82";
  EXPECT_EQ(b.job.read("KELO.SC2"), expect);
}

TEST(KeloDirectory, EndsOfTape) {
  struct Case {
    const char* what;
    std::vector<std::string> tape;
    const char* dir;
  };
  const std::vector<Case> cases = {
      {"end of file without a tape end record",
       {endf_line(" TAPE", 1, 0, 0, 0), endf_line("", 125, 3, 1, 1), endf_line("", 125, 3, 1, 2)},
       "     2  125  3   1\r\n"},
      {"tape identification only", {endf_line(" TAPE", 1, 0, 0, 0)}, ""},
      {"empty file", {}, ""},
      {"sections without end records between them",
       {endf_line(" TAPE", 1, 0, 0, 0), endf_line("", 125, 3, 1, 1), endf_line("", 125, 3, 2, 1),
        endf_line("", 125, 3, 2, 2), endf_line("", 125, 3, 1, 1), endf_line("", -1, 0, 0, 0)},
       "     2  125  3   1\r\n     3  125  3   2\r\n     5  125  3   1\r\n"},
      {"a 75-column tape reads its missing columns as blanks",
       {"TAPE", endf_line("", 125, 3, 1, 1).substr(0, 75),
        endf_line("", 125, 3, 1, 2).substr(0, 75)},
       "     2  125  3   1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Built b(join_lines(c.tape));
    b.job.units.close(kelo::kUnitDir);
    EXPECT_EQ(b.job.read("LIB.DIR"), c.dir);
  }
}

TEST(KeloDirectory, CrLfTapeGivesTheSameDirectory) {
  std::string crlf;
  for (const auto& l : kelodialog_test::small_tape()) crlf += l + "\r\n";
  Built b(crlf);
  b.job.units.close(kelo::kUnitDir);
  EXPECT_EQ(b.job.read("LIB.DIR"), kelodialog_test::small_tape_dir());
}

TEST(KeloDirectory, UnreadableKeyColumnsEndTheRun) {
  std::string bad = endf_line("", 125, 3, 1, 1);
  bad[72] = 'Q';  // MT column
  Job job;
  job.put("LIB.DAT", join_lines({endf_line(" TAPE", 1, 0, 0, 0), bad}));
  job.units.open_tape(kelo::kUnitMaster, "LIB.DAT");
  job.units.open_text(kelo::kUnitDir, "LIB.DIR", io::Status::New);
  EXPECT_THROW(kelo::BUILDDIR(job.units.tape(kelo::kUnitMaster), job.units.text(kelo::kUnitDir)),
               io::IoFailure);
}

TEST(KeloDirectory, SectionKeyColumns) {
  struct Case {
    std::string cols;  // columns 67 to 75
    bool ok;
    kelo::SectKey key;
  };
  const std::vector<Case> cases = {
      {" 125 3102", true, {125, 3, 102}},
      {"0125 3102", true, {125, 3, 102}},
      {"         ", true, {0, 0, 0}},
      {"  -1 0  0", true, {-1, 0, 0}},
      {" 1 23312 ", true, {102, 33, 120}},  // blanks inside a field read as zeros
      {"9237 3  1", true, {9237, 3, 1}},
      {" 12A 3  1", false, {}},
      {" 125 3 1.", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    const std::string line = std::string(66, ' ') + c.cols + "    1";
    kelo::SectKey k;
    ASSERT_EQ(kelo::section_key(line, k), c.ok);
    if (c.ok) {
      EXPECT_EQ(k, c.key);
    }
  }
  // A line that stops before column 75 reads its missing columns as blanks.
  kelo::SectKey k;
  ASSERT_TRUE(kelo::section_key(std::string(66, ' ') + " 125 3", k));
  EXPECT_EQ(k, (kelo::SectKey{125, 3, 0}));
}

TEST(KeloDirectory, DirlineLayoutRoundTrip) {
  // The directory file as the user may have written it by hand: read back
  // with blanks as zeros.
  Job job;
  job.put("LIB.FCD", "     7  125  3 102\r\n    12 9237 33   1\n");
  job.units.open_text(kelo::kUnitDir, "LIB.FCD", io::Status::Old);
  job.units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::New);
  EXPECT_EQ(kelo::COPYDIR(job.units.text(kelo::kUnitDir), job.units.seq(kelo::kUnitSc2)), 2);
  kelo::SC2SECT s;
  auto& sc2 = job.units.seq(kelo::kUnitSc2);
  ASSERT_TRUE(kelo::read_sc2sect(sc2, s));
  EXPECT_EQ(s, (kelo::SC2SECT{7, 125, 3, 102}));
  ASSERT_TRUE(kelo::read_sc2sect(sc2, s));
  EXPECT_EQ(s, (kelo::SC2SECT{12, 9237, 33, 1}));
  EXPECT_FALSE(kelo::read_sc2sect(sc2, s));
}

TEST(KeloDirectory, FindSect) {
  Built b(join_lines(kelodialog_test::small_tape()));
  struct Case {
    int mat, mf, mt;
    int rec;   // FINDSECT's answer
    int next;  // IREC of the record KELO.SC2 stands before afterwards (0: at its end)
  };
  const std::vector<Case> cases = {
      {100, 1, 451, 2, 6},  // the first section
      {50, 3, 1, -1, 6},    // below the first MAT: one record read
      {100, 3, 2, 9, 13},
      {100, 3, 3, -1, 15},   // absent between two MTs: stops at the first larger one
      {100, 33, 1, 13, 15},  // two lines of one triple: the first
      {200, 3, 1, 20, 0},    // the last section
      {200, 3, 2, -1, 0},    // beyond the last
      {300, 3, 1, -1, 0},    // only after the tape end
  };
  auto& sc2 = b.job.units.seq(kelo::kUnitSc2);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mat << "," << c.mf << "," << c.mt);
    EXPECT_EQ(kelo::FINDSECT(b.job.units, c.mat, c.mf, c.mt), c.rec);
    kelo::SC2SECT s;
    if (c.next == 0) {
      EXPECT_FALSE(kelo::read_sc2sect(sc2, s));
    } else {
      ASSERT_TRUE(kelo::read_sc2sect(sc2, s));
      EXPECT_EQ(s.IREC, c.next);
    }
  }
}

// ---------------------------------------------------------------------------
// The real master library

std::filesystem::path master_dir() { return std::filesystem::path(SHARED_DATA_DIR) / "master"; }

// MAT -> (MF=3 MTs, MF=33 MTs), as the library's README lists its materials.
const std::map<int, std::pair<std::set<int>, std::set<int>>>& dosim_materials() {
  static const std::map<int, std::pair<std::set<int>, std::set<int>>> m = {
      {525, {{107, 800, 801}, {107, 800, 801}}},
      {1125, {{102}, {102}}},
      {1300, {{1}, {}}},
      {1325, {{103, 107}, {}}},
      {2125, {{102}, {}}},
      {2525, {{102}, {}}},
      {2631, {{103}, {103}}},
      {2925, {{16, 102, 107}, {16, 102, 107}}},
      {4125, {{4, 16}, {4, 16}}},
      {7900, {{1}, {}}},
      {7925, {{1, 16, 102}, {1}}},
      {9228, {{18, 102}, {18, 102}}},
      {9237, {{16, 18, 102}, {16, 18, 102}}},
      {9346, {{18}, {18}}},
  };
  return m;
}

// Runs the dialog on the master library with empty directory files, typing
// the library's path in the missing-file dialogue, so that the directory is
// built in the working directory.
void run_on_master(Job& job, const std::string& tape_file) {
  job.put("TASK.DAT", kelodialog_test::deck(12));
  job.keyboard.str("DOSIM640\n" + (master_dir() / tape_file).string() + "\nTASK\nS\n\n");
  kelo::DialogResults res;
  std::int32_t ng = 0;
  ASSERT_EQ(job.dlg.JOBDIALOG(res, ng).value(), 0) << job.screen.str();
  EXPECT_FALSE(res.LDIR);
}

TEST(KeloDirectoryMaster, BuildAndLookUpDosim640) {
  if (!std::filesystem::exists(master_dir() / "DOSIM640.DAT")) {
    GTEST_SKIP() << "no shared data at " << master_dir() << ": real-library test skipped";
  }
  Job job;
  run_on_master(job, "DOSIM640.DAT");
  // Every material has MF=1 MT=451 and MF=2 MT=151 besides the listed MTs.
  int expect_lines = 0;
  for (const auto& [mat, mts] : dosim_materials()) {
    expect_lines += 2 + static_cast<int>(mts.first.size() + mts.second.size());
  }
  EXPECT_EQ(expect_lines, 70);
  job.units.close(kelo::kUnitDir);
  const std::string dir = job.read("DOSIM640.DIR");
  EXPECT_EQ(static_cast<int>(std::count(dir.begin(), dir.end(), '\n')), expect_lines);
  EXPECT_EQ(dir.substr(0, 20), "     2  525  1 451\r\n");

  // Every listed section is found at a record holding its triple, whose
  // record before holds another one.
  std::ifstream in(master_dir() / "DOSIM640.DAT");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto key_of = [&](int rec) {
    const std::string& l = lines.at(static_cast<std::size_t>(rec - 1));
    return std::make_tuple(std::atoi(l.substr(66, 4).c_str()), std::atoi(l.substr(70, 2).c_str()),
                           std::atoi(l.substr(72, 3).c_str()));
  };
  for (const auto& [mat, mts] : dosim_materials()) {
    for (int mf : {1, 2, 3, 33}) {
      std::set<int> want = mf == 1   ? std::set<int>{451}
                           : mf == 2 ? std::set<int>{151}
                           : mf == 3 ? mts.first
                                     : mts.second;
      for (int mt : want) {
        SCOPED_TRACE(::testing::Message() << mat << "," << mf << "," << mt);
        const int rec = kelo::FINDSECT(job.units, mat, mf, mt);
        ASSERT_GT(rec, 1);
        EXPECT_EQ(key_of(rec), std::make_tuple(mat, mf, mt));
        EXPECT_NE(key_of(rec - 1), std::make_tuple(mat, mf, mt));
      }
    }
  }
  // Absent sections: the cadmium cover, covariances the sources lack.
  EXPECT_EQ(kelo::FINDSECT(job.units, 4800, 3, 1), -1);
  EXPECT_EQ(kelo::FINDSECT(job.units, 1325, 33, 103), -1);
  EXPECT_EQ(kelo::FINDSECT(job.units, 7925, 33, 102), -1);
  EXPECT_EQ(kelo::FINDSECT(job.units, 9346, 3, 102), -1);
  EXPECT_EQ(kelo::FINDSECT(job.units, 100, 3, 1), -1);
}

TEST(KeloDirectoryMaster, CrLfMasterGivesTheSameDirectory) {
  if (!std::filesystem::exists(master_dir() / "DOSIM640-CRLF.DAT")) {
    GTEST_SKIP() << "no shared data at " << master_dir() << ": real-library test skipped";
  }
  Job lf;
  run_on_master(lf, "DOSIM640.DAT");
  Job crlf;
  run_on_master(crlf, "DOSIM640-CRLF.DAT");
  lf.units.close(kelo::kUnitDir);
  crlf.units.close(kelo::kUnitDir);
  EXPECT_EQ(lf.read("DOSIM640.DIR"), crlf.read("DOSIM640.DIR"));
  EXPECT_FALSE(lf.read("DOSIM640.DIR").empty());
}

}  // namespace
