// The fine-group levels of a request on a small hand-made master library,
// the cache search, the step response and the response limits.
#include <gtest/gtest.h>

#include <cmath>

#include "common/layout/layout.h"
#include "common/scratch_records.h"
#include "kelogrid_support.h"
#include "libprep/positions.h"

namespace {

using kelogrid_test::Job;
using kelogrid_test::Tape;

using kelo::from1;
std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// ---------------------------------------------------------------------------
// READXS3

struct KelogridReadXs3 : ::testing::Test {
  Job t{"readxs3"};
  Tape tape;
  int ra = 0;

  void SetUp() override {
    // Energies that disagree with the grid on purpose: they are never used.
    ra = tape.add_mf3(7925, 102, 79197.0, 195.27, {1, 1, 1, 1, 1}, {1.5, 2.5, 3.5, 4.5, 5.5});
  }
  void run(int mode, int idx, int& iz, int& ia, int& jf, int& ier) {
    t.sd.XSF.fill(9.0f);
    iz = ia = jf = -7;
    ier = kelo::READXS3(t.job, mode, idx, iz, ia, jf).value();
  }
};

TEST_F(KelogridReadXs3, ShortSectionFillsTheLastPoints) {
  t.use_tape(tape);
  t.request(1, "AU197G", 7925, 102, {0, 0}, "", {0, 0}, ra, -1);
  int iz, ia, jf, ier;
  run(2, 1, iz, ia, jf, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(iz, 79);
  EXPECT_EQ(ia, 197);
  EXPECT_EQ(jf, 637);
  const float expect[] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
  for (int j = 637; j <= 641; ++j) EXPECT_EQ(t.sd.XSF[from1(j)], expect[j - 637]) << j;
  for (int j = 1; j < 637; ++j) ASSERT_EQ(t.sd.XSF[from1(j)], 0.0f) << j;
  EXPECT_EQ(t.log.count(31), 0);
}

TEST_F(KelogridReadXs3, FullSectionAndCoverSection) {
  std::vector<double> v(641);
  for (int i = 0; i < 641; ++i) v[static_cast<std::size_t>(i)] = 1.0 + i;
  // The cover's head is not read: a head that would not read as a number
  // does not matter.
  const int rc = tape.add_sand(7900, 1, 79000.0, t.sd, v);
  tape.lines[static_cast<std::size_t>(rc - 1)].replace(0, 11, "  not a ZA ");
  t.use_tape(tape);
  t.request(1, "AU197G", 7925, 102, {0, 0}, "AU", {0.1f, 0.5f}, ra, rc);
  int iz, ia, jf, ier;
  run(1, 1, iz, ia, jf, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(iz, 79);
  EXPECT_EQ(ia, 0);
  EXPECT_EQ(jf, 1);
  EXPECT_EQ(t.sd.XSF[0], 1.0f);
  EXPECT_EQ(t.sd.XSF[300], 301.0f);
  EXPECT_EQ(t.sd.XSF[640], 641.0f);
}

TEST_F(KelogridReadXs3, LackingSectionMessage) {
  t.use_tape(tape);
  t.request(3, "AU197G", 7925, 102, {0.01f, 0.1f}, "CD", {0, 0}, -1, -1);
  int iz, ia, jf, ier;
  run(2, 3, iz, ia, jf, ier);
  EXPECT_EQ(ier, 31);
  EXPECT_EQ(t.log.count(31), 1);
  const std::vector<std::string> expect = {
      " \f",
      "",
      " USER'S REQUEST LIST ITEM NO.:  3",
      " NAME: AU197G  ",
      " GEOMETRY:  1.000E-02  1.000E-01",
      " COVER NAME: CD",
      " GEOMETRY:  0.000E+00  0.000E+00",
      " ANISOTROPY:100.00",
      "",
      " ??? 31 ??? FILE MF=3 IS LACKING, MAT = 7925 MT =102",
  };
  EXPECT_EQ(t.listing(), expect);
}

// Sections the reader must refuse with code 31 and a message naming them,
// without writing outside XSF or ending the run.
TEST_F(KelogridReadXs3, RefusedSections) {
  struct Case {
    const char* what;
    int np;             // points announced
    int damage_record;  // data record (from 1) made unreadable, 0 none
    int keep_records;   // data records kept on the tape, -1 all
    const char* message;
  };
  const Case cases[] = {
      {"more points than the grid", 642, 0, -1,
       " ??? 31 ??? FILE MF=3 HAS MORE POINTS THAN THE SAND II GRID, MAT = 2631 MT =103 NP =   "
       "642"},
      {"a value that is no number", 9, 2, -1,
       " ??? 31 ??? FILE MF=3 CANNOT BE READ, MAT = 2631 MT =103 RECORD       6"},
      {"the tape ends inside the section", 9, 0, 1,
       " ??? 31 ??? FILE MF=3 CANNOT BE READ, MAT = 2631 MT =103 RECORD       6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job j("refused");
    Tape tp;
    const int r = tp.add_mf3(2631, 103, 26056.0, 55.45, std::vector<double>(c.np, 1.0),
                             std::vector<double>(c.np, 0.25));
    ASSERT_EQ(r, 2);
    if (c.damage_record > 0)
      tp.lines[static_cast<std::size_t>(r + 2 + c.damage_record - 1)].replace(11, 11, "  0.2x5+0 ");
    if (c.keep_records >= 0) tp.lines.resize(static_cast<std::size_t>(r + 2 + c.keep_records));
    j.use_tape(tp);
    j.request(1, "FE56P", 2631, 103, {0, 0}, "", {0, 0}, r, -1);
    int iz = 0, ia = 0, jf = 0;
    EXPECT_EQ(kelo::READXS3(j.job, 2, 1, iz, ia, jf).value(), 31);
    EXPECT_EQ(j.log.count(31), 1);
    const auto lst = j.listing();
    ASSERT_FALSE(lst.empty());
    EXPECT_EQ(lst.back(), c.message);
  }
}

// ---------------------------------------------------------------------------
// STEPRESP

TEST(KelogridStepResp, PseudoDetectors) {
  Job t("step");
  struct Case {
    const char* name;
    int jfirst;
    int lo;       // the group cut by the step
    float part;   // its value
    float below;  // value of the groups below it
    float above;  // value of the groups above it
  };
  const Case cases[] = {
      // 0.5 .. 0.525 MeV is group 436; 0.51 MeV cuts it at 40 %.
      {"<0.51", 1, 436, 0.4f, 1.0f, 0.0f},
      {">0.51", 436, 436, 0.6f, 0.0f, 1.0f},
      // 1 MeV is the boundary EB(451).
      {">1.0", 451, 451, 1.0f, 0.0f, 1.0f},
      {"<1.0", 1, 451, 0.0f, 1.0f, 0.0f},
      // Within 0.1 % of a boundary is the boundary.
      {"<1.0005", 1, 451, 0.0f, 1.0f, 0.0f},
      {">0.9995", 451, 451, 1.0f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.request(1, c.name, -1, -1, {0, 0}, "", {0, 0}, -1, -1);
    int jf = 0;
    ASSERT_TRUE(kelo::STEPRESP(t.job, 1, jf));
    EXPECT_EQ(jf, c.jfirst);
    EXPECT_NEAR(t.sd.XSF[from1(c.lo)], c.part, 2e-6f);
    EXPECT_EQ(t.sd.XSF[from1(1)], c.below);
    EXPECT_EQ(t.sd.XSF[from1(c.lo - 1)], c.below);
    EXPECT_EQ(t.sd.XSF[from1(c.lo + 1)], c.above);
    EXPECT_EQ(t.sd.XSF[from1(640)], c.above);
  }
}

// ---------------------------------------------------------------------------
// FINDDONE

TEST(KelogridFindDone, PairTestsAndOrder) {
  Job t("find");
  auto& sc1 = t.units.seq(kelo::kUnitSc1);
  // Entries: a cover level 0 and level 1, a detector level 0, level 1 and
  // level 2, each with a first group that tells them apart.
  auto put = [&](kelo::SC1HEAD h, int jf) {
    h.JFIRST = jf;
    sc1.write(common::scratch::encode(h));
    std::array<float, 640> v{};
    kelo::write_sc1fine(sc1, v, jf);
    kelo::write_sc1group(sc1, 1, t.ug.SIGU, 0);
  };
  kelo::SC1HEAD c0;
  c0.COVNAM = kelo::Cov2::of("AL");
  put(c0, 11);
  kelo::SC1HEAD c1 = c0;
  c1.COVTHC = {1.0f, 0.1f};
  c1.ANISOT = 100.0f;
  put(c1, 12);
  kelo::SC1HEAD d0;
  d0.NAME = kelo::Name8::of("AU197G");
  d0.MAT = 7925;
  d0.MT = 102;
  put(d0, 21);
  kelo::SC1HEAD d1 = d0;
  d1.DETSIZ = {1.0f, 0.1f};
  d1.ANISOT = 100.0f;
  put(d1, 22);
  kelo::SC1HEAD d2 = d1;
  d2.COVNAM = kelo::Cov2::of("AL");
  d2.COVTHC = {1.0f, 0.1f};
  put(d2, 23);

  struct Case {
    const char* what;
    int mode, level;
    std::array<float, 2> det, cov;
    const char* covnam;
    const char* name;
    bool lgeom;
    int expect;
  };
  const Case cases[] = {
      {"cover level 0", 1, 0, {0, 0}, {5, 5}, "AL", "", true, 11},
      {"cover level 1 exact", 1, 1, {0, 0}, {1.0f, 0.1f}, "AL", "", true, 12},
      {"cover 1.0009 matches 1.000", 1, 1, {0, 0}, {1.0009f, 0.1f}, "AL", "", true, 12},
      {"cover 1.002 does not match", 1, 1, {0, 0}, {1.002f, 0.1f}, "AL", "", true, 0},
      {"thickness 0.1009 matches 0.1000", 1, 1, {0, 0}, {1.0f, 0.1009f}, "AL", "", true, 12},
      {"thickness 0.102 does not", 1, 1, {0, 0}, {1.0f, 0.102f}, "AL", "", true, 0},
      {"value 1 of 0 compares value 2 only", 1, 1, {0, 0}, {0.0f, 0.1f}, "AL", "", true, 12},
      {"other cover", 1, 0, {0, 0}, {0, 0}, "AU", "", true, 0},
      {"detector level 0 by MAT/MT", 2, 0, {3, 3}, {0, 0}, "", "XX", true, 21},
      {"detector level 0 by name", 3, 0, {0, 0}, {0, 0}, "", "AU197G", true, 21},
      {"detector level 1", 2, 1, {1.0f, 0.1f}, {0, 0}, "", "", true, 22},
      {"no geometry finds level 0 at level 1", 2, 1, {0, 0}, {0, 0}, "", "", true, 21},
      {"no cover finds level 1 at level 2", 2, 2, {1.0f, 0.1f}, {0, 0}, "", "", true, 22},
      {"level 2", 3, 2, {1.0009f, 0.1f}, {1.0f, 0.1f}, "AL", "AU197G", true, 23},
      {"level 2, other cover thickness", 2, 2, {1.0f, 0.1f}, {1.0f, 0.2f}, "AL", "", true, 0},
      {"LGEOM false forces level 0", 2, 2, {1.0f, 0.1f}, {1.0f, 0.1f}, "AL", "", false, 21},
      {"other reaction", 2, 0, {0, 0}, {0, 0}, "", "", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelo::Sc1Key k;
    k.name = kelo::Name8::of(c.name).str();
    k.MAT = 7925;
    k.MT = c.expect == -1 ? 103 : 102;
    k.detsiz = c.det;
    k.covnam = kelo::Cov2::of(c.covnam).str();
    k.covthc = c.cov;
    const int jf = kelo::FINDDONE(sc1, c.mode, k, c.level, c.lgeom);
    EXPECT_EQ(jf, std::max(c.expect, 0));
    if (jf > 0) {
      // The file stands at the entry's fine-group record.
      std::array<float, 640> v{};
      kelo::read_sc1fine(sc1, v, jf);
    }
  }
  // After a search that found nothing, a write appends a new entry.
  kelo::Sc1Key none;
  none.covnam = kelo::Cov2::of("ZZ").str();
  EXPECT_EQ(kelo::FINDDONE(sc1, 1, none, 0, true), 0);
  kelo::SC1HEAD z;
  z.COVNAM = kelo::Cov2::of("ZZ");
  put(z, 31);
  EXPECT_EQ(t.sc1_records(), 18);
  EXPECT_EQ(kelo::FINDDONE(sc1, 1, none, 0, true), 31);
}

// A cache that is not made of whole entries is a failure of the run, not a
// wrong answer.
TEST(KelogridFindDone, DamagedCacheEndsTheRun) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint8_t>> records;
  };
  kelo::SC1HEAD other;
  other.COVNAM = kelo::Cov2::of("ZZ");
  const auto head = common::scratch::encode(other);
  const Case cases[] = {
      {"a short head", {std::vector<std::uint8_t>(5, 0)}},
      {"an entry without its third record", {head, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job t("damaged");
    auto& sc1 = t.units.seq(kelo::kUnitSc1);
    for (const auto& r : c.records) sc1.write(r);
    kelo::Sc1Key k;
    k.covnam = kelo::Cov2::of("AL").str();
    EXPECT_THROW(kelo::FINDDONE(sc1, 1, k, 0, true), io::IoFailure);
  }
  // A fine-group record of the wrong length.
  Job t("damaged");
  auto& sc1 = t.units.seq(kelo::kUnitSc1);
  std::array<float, 640> v{};
  kelo::write_sc1fine(sc1, v, 600);
  sc1.rewind();
  EXPECT_THROW(kelo::read_sc1fine(sc1, v, 601), io::IoFailure);
}

TEST(KelogridFindDone, HeadRecordBytes) {
  kelo::SC1HEAD h;
  h.NAME = kelo::Name8::of("AU197G");
  h.MAT = 7925;
  h.MT = 102;
  h.DETSIZ = {1.0f, -2.0f};
  h.COVNAM = kelo::Cov2::of("CD");
  h.COVTHC = {0.5f, 0.25f};
  h.ANISOT = 100.0f;
  h.JFIRST = 634;
  const auto b = common::scratch::encode(h);
  const std::vector<std::uint8_t> expect = {'A',  'U',  '1',  '9',  '7', 'G', ' ', ' ',  // NAME
                                            0xF5, 0x1E, 0,    0,                         // 7925
                                            102,  0,    0,    0,                         // 102
                                            0,    0,    0x80, 0x3F,                      // 1.0
                                            0,    0,    0,    0xC0,                      // -2.0
                                            'C',  'D',                                   // COVNAM
                                            0,    0,    0,    0x3F,                      // 0.5
                                            0,    0,    0x80, 0x3E,                      // 0.25
                                            0,    0,    0xC8, 0x42,                      // 100.0
                                            0x7A, 0x02, 0,    0};                        // 634
  EXPECT_EQ(b, expect);
  kelo::SC1HEAD back;
  ASSERT_TRUE(common::scratch::decode_exact(b, back));
  EXPECT_EQ(back.NAME, h.NAME);
  EXPECT_EQ(back.COVTHC, h.COVTHC);
  EXPECT_EQ(back.JFIRST, 634);
  EXPECT_FALSE(common::scratch::decode_exact(std::span(b).first(41), back));
}

// ---------------------------------------------------------------------------
// DETXS

// Al cover (MAT 1300, MT 1) on all 641 points and Au-197 (n,g) on the last 8,
// the first two of them 0 (a threshold).
struct KelogridLevels : ::testing::Test {
  Job t{"levels"};
  Tape tape;
  int r_al = 0, r_au = 0;
  std::vector<double> sig_al, sig_au{0, 0, 4, 2, 2, 2, 2, 2};

  void SetUp() override {
    sig_al.assign(641, 2.0);
    // sigma x s above 88.7 at s = 0.1 in the first two groups and in group 4.
    sig_al[0] = sig_al[1] = sig_al[3] = 1000.0;
    sig_al[2] = 1.0;
    r_al = tape.add_sand(1300, 1, 13000.0, t.sd, sig_al);
    r_au = tape.add_sand(7925, 102, 79197.0, t.sd, sig_au);
    t.use_tape(tape);
    t.sd.WSP.fill(1.0f);
    t.ug.NG = 1;
    t.ug.EGRP[0] = 1.9e7f;  // fine groups 631 .. 640
    t.ug.EGRP[1] = 2.0e7f;
    kelo::GRPFLUX(t.sd, t.ug);
    t.request(1, "AU197G", 7925, 102, {0.01f, 0.1f}, "AL", {0.1f, 0.5f}, r_au, r_al);
  }
  int detxs(int pass, int req) { return kelo::DETXS(t.job, pass, req).value(); }
  // Self-shielded value of a cross section at size s, formed independently.
  static double shielded(double sig, double s) {
    const double x = sig * s;
    return x == 0.0 ? sig : sig * (-std::expm1(-x)) / x;
  }
};

TEST_F(KelogridLevels, CoverTransmission) {
  ASSERT_EQ(detxs(1, 1), 0);
  EXPECT_EQ(t.sc1_records(), 6);
  int jf = 0;
  auto v0 = t.entry(1, 1, 0, jf);
  // Level 0 is found by the level-0 search, even with the geometry asked.
  EXPECT_EQ(jf, 1);
  EXPECT_EQ(v0[2], 1.0f);
  auto v1 = t.entry(1, 1, 1, jf);
  // Groups 1 and 2 become 0 and the first group moves over them; group 4 is
  // 0 too, but behind a non-zero group it stays stored.
  EXPECT_EQ(jf, 3);
  EXPECT_NEAR(v1[from1(3)], std::exp(-0.1), 1e-7);
  EXPECT_EQ(v1[from1(4)], 0.0f);
  EXPECT_NEAR(v1[from1(5)], std::exp(-0.2), 1e-7);
  EXPECT_NEAR(v1[from1(640)], std::exp(-0.2), 1e-7);
  const auto lst = t.listing();
  const auto has = [&](const std::string& s) {
    return std::find(lst.begin(), lst.end(), s) != lst.end();
  };
  EXPECT_TRUE(has(" " + rep('=', 57) + " LIBRARY DATA " + rep('=', 56)));
  EXPECT_TRUE(has(" " + rep('=', 55) + " CALCULATED DATA " + rep('=', 55)));
  EXPECT_TRUE(has(" CROSS SECTIONS IN THE SAND II STRUCTURE: AL"));
  EXPECT_TRUE(has(" COVER ATTENUATION FACTORS IN THE SAND II STRUCTURE: AL 1.000E-01 5.000E-01"));
  EXPECT_TRUE(has(" THRESHOLD ENERGY: 1.100E-04 eV"));
  EXPECT_TRUE(has(" MAT:" + rep(' ', 55) + "1300"));
  EXPECT_TRUE(has(" A:" + rep(' ', 60) + "0    0  "));
  // A second pass-1 call for the same cover makes nothing.
  ASSERT_EQ(detxs(1, 1), 0);
  EXPECT_EQ(t.sc1_records(), 6);
}

TEST_F(KelogridLevels, DetectorLevelsAndSharing) {
  ASSERT_EQ(detxs(1, 1), 0);
  ASSERT_EQ(detxs(2, 1), 0);
  EXPECT_EQ(t.sc1_records(), 15);
  int jf = 0;
  auto v0 = t.entry(2, 1, 0, jf);
  EXPECT_EQ(jf, 634);
  EXPECT_EQ(v0[from1(634)], 0.0f);
  EXPECT_EQ(v0[from1(636)], 4.0f);
  auto v1 = t.entry(2, 1, 1, jf);
  EXPECT_EQ(jf, 636);  // moved over the two zero groups
  for (int j = 636; j <= 640; ++j)
    EXPECT_NEAR(v1[from1(j)], shielded(sig_au[static_cast<std::size_t>(j - 634)], 0.01),
                1e-6 * v1[from1(j)])
        << j;
  auto v2 = t.entry(2, 1, 2, jf);
  EXPECT_EQ(jf, 636);
  for (int j = 636; j <= 640; ++j)
    EXPECT_NEAR(v2[from1(j)], v1[from1(j)] * std::exp(-0.2), 1e-6 * v2[from1(j)]) << j;

  // The group record of the level-2 entry: fine groups 631 .. 640 with a flat
  // spectrum, so the mean of the ten values (five of them 0).
  auto& sc1 = t.units.seq(kelo::kUnitSc1);
  ASSERT_EQ(kelo::FINDDONE(sc1, t.rl, 2, 1, 2, true), 636);
  std::array<float, 640> skip{};
  kelo::read_sc1fine(sc1, skip, 636);
  std::int32_t ithr = 0;
  std::array<float, 100> sigu{};
  kelo::read_sc1group(sc1, ithr, sigu, 1);
  double mean = 0.0;
  for (int j = 636; j <= 640; ++j) mean += v2[from1(j)];
  EXPECT_EQ(ithr, 1);
  EXPECT_NEAR(sigu[0], mean / 10.0, 1e-6 * mean);

  // Another foil thickness shares the level-0 entry: levels 1 and 2 only.
  t.request(2, "AU197G", 7925, 102, {0.02f, 0.2f}, "AL", {0.1f, 0.5f}, r_au, r_al);
  ASSERT_EQ(detxs(2, 2), 0);
  EXPECT_EQ(t.sc1_records(), 21);
  auto w1 = t.entry(2, 2, 1, jf);
  EXPECT_NEAR(w1[from1(636)], shielded(4.0, 0.02), 1e-6);

  // Without geometry and cover everything is found: nothing is made.
  t.request(3, "AU197G", 7925, 102, {0, 0}, "", {0, 0}, r_au, -1);
  ASSERT_EQ(detxs(2, 3), 0);
  EXPECT_EQ(t.sc1_records(), 21);
  auto u2 = t.entry(2, 3, 2, jf);
  EXPECT_EQ(jf, 634);
  EXPECT_EQ(u2[from1(636)], 4.0f);
}

TEST_F(KelogridLevels, PrintOutOfTheLibraryData) {
  t.request(3, "AU197G", 7925, 102, {0, 0}, "", {0, 0}, r_au, -1);
  ASSERT_EQ(detxs(2, 3), 0);
  const std::vector<std::string> expect = {
      " \f",
      "",
      " " + rep('=', 57) + " LIBRARY DATA " + rep('=', 56),
      " MAT:" + rep(' ', 55) + "7925",
      " Z:" + rep(' ', 59) + "79    AU",
      " A:" + rep(' ', 58) + "197    197",
      " MT:" + rep(' ', 57) + "102    (N,G) ",
      " " + rep('-', 127),
      " CROSS SECTIONS IN THE SAND II STRUCTURE: AU197G  ",
      " " + rep('=', 127),
      " THRESHOLD ENERGY: 1.930E+07 eV",
      "  634:   0.000E+00 0.000E+00 4.000E+00 2.000E+00 2.000E+00 2.000E+00 2.000E+00",
  };
  EXPECT_EQ(t.listing(), expect);
  EXPECT_EQ(t.sc1_records(), 3);
}

TEST(KelogridPrint, CovarianceHeading) {
  layout::StringSink out;
  kelo::PRCOVHDR(out, 2631, 103, 26, 56);
  const std::vector<std::string> expect = {
      " \f",
      "",
      " " + rep('=', 38) + " PROCESSING OF THE COVARIANCE FILE OF THE LIBRARY " + rep('=', 39),
      " MAT:" + rep(' ', 55) + "2631",
      " Z:" + rep(' ', 59) + "26    FE",
      " A:" + rep(' ', 59) + "56    56 ",
      " MT:" + rep(' ', 57) + "103    (N,P) ",
      " " + rep('=', 127),
  };
  EXPECT_EQ(out.records, expect);
  // An element number outside the table shows "??"; a level without values
  // (first group 641) prints its heading and threshold but no value record.
  out.records.clear();
  kelo::SANDDATA sd;
  kelo::SANDGRID(sd);
  std::array<float, 641> v{};
  kelo::PRSAND(out, sd, v, 641, 640, 12000, 16, 120, 300, 1, kelo::Name8::of("X"), {-2.0f, 0.5f},
               kelo::Cov2::of(""), {0, 0});
  ASSERT_EQ(out.records.size(), 11u);
  EXPECT_EQ(out.records[4], " Z:" + rep(' ', 58) + "120    ??");
  EXPECT_EQ(out.records[8],
            " SELF-SHIELDED XSEC-S IN THE SAND II STRUCTURE:   X         = 2.000E+00 5.000E-01");
  EXPECT_EQ(out.records[10], " THRESHOLD ENERGY: 2.000E+07 eV");
}

TEST_F(KelogridLevels, MissingCoverTransmission) {
  // Pass 1 never ran for the AU cover: level 2 cannot be made.
  t.request(4, "AU197G", 7925, 102, {0.01f, 0.1f}, "AU", {0.1f, 0.5f}, r_au, -1);
  EXPECT_EQ(detxs(2, 4), 31);
  EXPECT_EQ(t.log.count(31), 0);  // this code is not counted
  EXPECT_EQ(t.sc1_records(), 6);  // levels 0 and 1 were made
  const auto lst = t.listing();
  // T20 goes on at column 20 of the record.
  const std::vector<std::string> expect = {
      " \f",
      " USER'S REQUEST LIST ITEM No =  4",
      "",
      " NAME:" + rep(' ', 13) + "AU197G  ",
      " DETSIZ:" + rep(' ', 11) + "  1.000E-02  1.000E-01",
      " COVNAM:" + rep(' ', 11) + "AU",
      " COVTHC:" + rep(' ', 11) + "  1.000E-01  5.000E-01",
      " ANISOT:" + rep(' ', 11) + "  1.000E+02",
      "",
      " THE SELF-SHIELDED CROSS SECTION CANNOT BE FOUND",
      "",
      " ??? 31 ???   PROCESSING SKIPPED",
  };
  ASSERT_GE(lst.size(), expect.size());
  EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<long>(expect.size()), lst.end()),
            expect);
}

TEST_F(KelogridLevels, ZeroThicknessCoverTransmitsFully) {
  t.request(5, "AU197G", 7925, 102, {0.01f, 0.1f}, "AL", {0.0f, 0.0f}, r_au, r_al);
  ASSERT_EQ(detxs(1, 5), 0);
  // The level-1 search of the cover finds its level-0 entry.
  EXPECT_EQ(t.sc1_records(), 3);
  ASSERT_EQ(detxs(2, 5), 0);
  EXPECT_EQ(t.sc1_records(), 12);
  int jf1 = 0, jf2 = 0;
  auto v1 = t.entry(2, 5, 1, jf1);
  auto v2 = t.entry(2, 5, 2, jf2);
  EXPECT_EQ(jf2, jf1);
  EXPECT_EQ(v2, v1);  // not multiplied by the cover's cross sections
}

TEST_F(KelogridLevels, PseudoDetectorAndLackingSection) {
  t.request(6, "<0.51", -1, -1, {0, 0}, "", {0, 0}, -1, -1);
  ASSERT_EQ(detxs(3, 6), 0);
  EXPECT_EQ(t.sc1_records(), 3);     // level 0 only; levels 1, 2 find it
  EXPECT_TRUE(t.listing().empty());  // pseudo-detectors are not printed
  int jf = 0;
  auto v = t.entry(3, 6, 2, jf);
  EXPECT_EQ(jf, 1);
  EXPECT_EQ(v[from1(435)], 1.0f);
  EXPECT_NEAR(v[from1(436)], 0.4f, 2e-6f);
  EXPECT_EQ(v[from1(437)], 0.0f);

  t.request(7, "FE56P", 2631, 103, {0, 0}, "", {0, 0}, -1, -1);
  EXPECT_EQ(detxs(2, 7), 31);
  EXPECT_EQ(t.log.count(31), 1);
  EXPECT_EQ(t.sc1_records(), 3);
}

// ---------------------------------------------------------------------------
// RESPLIM

struct KelogridLimits : ::testing::Test {
  Job t{"limits"};
  // A level-2 entry of request 1 with first group jf and values v(jf..640).
  void entry(int jf, const std::array<float, 640>& v) {
    t.request(1, "AU197G", 7925, 102, {0, 0}, "", {0, 0}, -1, -1);
    auto& sc1 = t.units.seq(kelo::kUnitSc1);
    kelo::SC1HEAD h;
    h.NAME = kelo::Name8::of("AU197G");
    h.MAT = 7925;
    h.MT = 102;
    h.JFIRST = jf;
    sc1.write(common::scratch::encode(h));
    kelo::write_sc1fine(sc1, v, jf);
    kelo::write_sc1group(sc1, 1, t.ug.SIGU, 0);
  }
  std::array<int, 5> limits(float elo, float ehi, int& j0) {
    std::array<std::int32_t, 5> ires{-1, -1, -1, -1, -1};
    kelo::RESPLIM(t.job, elo, ehi, 2, 1, j0, ires);
    return ires;
  }
};

TEST_F(KelogridLimits, RunningSumCrossesEachLevel) {
  struct Case {
    const char* what;
    std::vector<float> r;  // responses of groups 501, 502, ...
    std::array<int, 5> expect;
  };
  const Case cases[] = {
      // Running sums before each group 0, 3, 4, 44, 54, 94, 98 (total 100).
      {"levels inside groups", {3, 1, 40, 10, 40, 4, 2}, {501, 503, 504, 506, 507}},
      // The sum before group 503 is the 50 % level itself: a sum equal to a
      // level has not passed it yet.
      {"sum equal to a level", {25, 25, 50}, {501, 501, 503, 503, 503}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<float, 640> v{};
    t.sd.WSP.fill(1.0f);
    for (std::size_t i = 0; i < c.r.size(); ++i) v[from1(501) + i] = c.r[i];
    v[from1(400)] = 77.0f;  // below the first group of the entry: never read
    entry(420, v);
    int j0 = 0;
    const auto ires = limits(t.sd.EB[0], t.sd.EB[640], j0);
    EXPECT_EQ(j0, 420);
    EXPECT_EQ(ires, c.expect);
    EXPECT_EQ(t.sd.SIGF[from1(503)], c.r[2]);
    EXPECT_EQ(t.sd.SIGF[from1(400)], 0.0f);
    // The next case's entry must be the first one found.
    t.units.seq(kelo::kUnitSc1).rewind();
    t.units.seq(kelo::kUnitSc1).endfile();
  }
}

TEST_F(KelogridLimits, RangeCutsTheEndGroups) {
  std::array<float, 640> v{};
  for (int j = 1; j <= 640; ++j) v[from1(j)] = 2.0f;
  t.sd.WSP.fill(0.5f);
  entry(1, v);
  int j0 = 0;
  // 1.125 MeV lies a quarter into group 452 (1.1 .. 1.2 MeV); 1.42 MeV a
  // fifth into group 455.
  limits(1.125e6f, 1.42e6f, j0);
  EXPECT_EQ(t.sd.SIGF[from1(451)], 0.0f);
  EXPECT_FLOAT_EQ(t.sd.SIGF[from1(452)], 0.75f);
  EXPECT_FLOAT_EQ(t.sd.SIGF[from1(453)], 1.0f);
  EXPECT_NEAR(t.sd.SIGF[from1(455)], 0.2f, 1e-6f);
  EXPECT_EQ(t.sd.SIGF[from1(456)], 0.0f);
  // Both ends inside one group: the whole group.
  limits(1.13e6f, 1.17e6f, j0);
  EXPECT_EQ(t.sd.SIGF[from1(452)], 1.0f);
  EXPECT_EQ(t.sd.SIGF[from1(453)], 0.0f);
}

TEST_F(KelogridLimits, OneGroupZeroResponseAndNoEntry) {
  std::array<float, 640> v{};
  v[from1(600)] = 5.0f;
  t.sd.WSP.fill(1.0f);
  entry(590, v);
  int j0 = 0;
  EXPECT_EQ(limits(t.sd.EB[0], t.sd.EB[640], j0), (std::array<int, 5>{600, 600, 600, 600, 600}));
  // Nothing inside the range: every limit is the range's first group.
  EXPECT_EQ(limits(1.0e6f, 1.5e7f, j0), (std::array<int, 5>{451, 451, 451, 451, 451}));
  for (float s : t.sd.SIGF) ASSERT_EQ(s, 0.0f);

  // A request without a level-2 entry: no response at all.
  t.request(2, "CU63G", 2925, 102, {0, 0}, "", {0, 0}, -1, -1);
  std::array<std::int32_t, 5> ires{};
  t.sd.SIGF.fill(3.0f);
  kelo::RESPLIM(t.job, 1.0e6f, 1.5e7f, 2, 2, j0, ires);
  EXPECT_EQ(j0, 641);
  EXPECT_EQ(ires, (std::array<int, 5>{451, 451, 451, 451, 451}));
  for (float s : t.sd.SIGF) ASSERT_EQ(s, 0.0f);

  layout::StringSink out;
  kelo::PRLIMIT(t.sd, out, ires);
  ASSERT_EQ(out.records.size(), 8u);
  EXPECT_EQ(out.records[0], "");
  EXPECT_EQ(out.records[3],
            " THE  1 % RESPONSE LIMIT LIES BETWEEN THE ENERGIES 1.000E+06 AND 1.100E+06 eV");
  EXPECT_EQ(out.records[7],
            " THE 99 % RESPONSE LIMIT LIES BETWEEN THE ENERGIES 1.000E+06 AND 1.100E+06 eV");
}

}  // namespace
