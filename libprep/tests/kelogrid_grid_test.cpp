// The SAND II grid, the per-MeV conversion, the group fluxes, the collapse
// and the energy search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/layout/layout.h"
#include "kelogrid_support.h"

namespace {

using kelo::SANDDATA;
using kelo::USERGRP;

float eb(const SANDDATA& sd, int j) { return sd.EB[static_cast<std::size_t>(j - 1)]; }

TEST(KelogridSandGrid, BoundariesByHand) {
  SANDDATA sd;
  kelo::SANDGRID(sd);
  struct Case {
    int j;
    float expected;
  };
  // Decade 1 starts at 1.0E-4 eV; decade 5 (EB(181..225)) holds the
  // mantissas themselves (the factor is 1); 9.6 x 1.0E5 rounds to
  // 960000.0625 in 32-bit; above 1 MeV the steps are whole 0.1 MeV.
  const Case cases[] = {
      {1, 1.0e-4f},  {2, 1.05f * 1.0e-4f}, {45, 9.6f * 1.0e-4f}, {46, 1.0e-3f},
      {181, 1.0f},   {182, 1.05f},         {186, 1.275f},        {225, 9.6f},
      {226, 10.0f},  {450, 960000.0625f},  {451, 1.0e6f},        {452, 1.1e6f},
      {541, 1.0e7f}, {636, 1.95e7f},       {640, 1.99e7f},       {641, 2.0e7f},
  };
  for (const auto& c : cases) EXPECT_EQ(eb(sd, c.j), c.expected) << "EB(" << c.j << ")";
  EXPECT_EQ(sd.EB.size(), 641u);
  for (int j = 1; j < 641; ++j) EXPECT_LT(eb(sd, j), eb(sd, j + 1)) << "at " << j;
  // Every decade starts at an exact-looking power of ten within one unit of
  // the last place.
  for (int d = 0; d < 10; ++d) {
    const double p = std::pow(10.0, d - 4);
    EXPECT_NEAR(eb(sd, 45 * d + 1), p, p * 1.2e-7) << "decade " << d + 1;
  }
}

TEST(KelogridSandGrid, PerMevConversion) {
  SANDDATA sd;
  kelo::SANDGRID(sd);
  sd.WSP.fill(2.0f);
  kelo::WSPGROUP(sd);
  // Group 452 is 1.1 to 1.2 MeV: 0.1 MeV wide, so 2 per MeV gives 0.2.
  EXPECT_FLOAT_EQ(sd.WSP[451], 0.2f);
  // Group 1 is 5.0E-6 eV wide: 2 x 5.0E-12 MeV (the width is the difference
  // of two 32-bit boundaries, good to about 1E-6).
  EXPECT_NEAR(sd.WSP[0], 1.0e-11, 1.0e-16);
  // The sum of all group fluxes is 2 x (20 MeV - 1.0E-10 MeV).
  double sum = 0.0;
  for (float w : sd.WSP) sum += w;
  EXPECT_NEAR(sum, 40.0, 40.0 * 1e-5);
}

TEST(KelogridGridHunt, Table) {
  SANDDATA sd;
  kelo::SANDGRID(sd);
  struct Case {
    float x;
    int j;
    int flag;
  };
  const Case cases[] = {
      {1.0e-4f, 1, 0},   {5.0e-5f, 1, -1}, {1.995e7f, 640, 1}, {2.0e7f, 640, 1},
      {1.95e7f, 636, 0}, {1.0e6f, 451, 0}, {1.99e7f, 640, 1},  {1.989e7f, 639, 0},
      {1.0f, 181, 0},    {1.06e-4f, 2, 0}, {3.0e7f, 640, 1},   {0.0f, 1, -1},
  };
  // Each case from a fresh saved index and again after a search elsewhere.
  for (const auto& c : cases) {
    for (float before : {-1.0f, 1.0e-4f, 1.0e3f, 1.99e7f}) {
      kelo::GridHuntState st;
      std::int32_t j = 0, flag = 0;
      if (before >= 0.0f) kelo::GRIDHUNT(sd, st, before, j, flag);
      kelo::GRIDHUNT(sd, st, c.x, j, flag);
      EXPECT_EQ(j, c.j) << "x=" << c.x << " after " << before;
      EXPECT_EQ(flag, c.flag) << "x=" << c.x << " after " << before;
    }
  }
}

// The hunt keeps its index from call to call; whatever the order of the
// searches, each result must be that of a plain search of the boundaries.
TEST(KelogridGridHunt, AgreesWithPlainSearchInAnyOrder) {
  SANDDATA sd;
  kelo::SANDGRID(sd);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> lg(-4.6, 7.5);
  std::uniform_int_distribution<int> pick(1, 641);
  kelo::GridHuntState st;
  for (int n = 0; n < 20000; ++n) {
    // Mix random energies, exact boundaries and near neighbours of the last.
    float x;
    switch (n % 3) {
      case 0:
        x = static_cast<float>(std::pow(10.0, lg(rng)));
        break;
      case 1:
        x = eb(sd, pick(rng));
        break;
      default:
        x = std::nextafter(eb(sd, pick(rng)), 0.0f);
        break;
    }
    std::int32_t j = 0, flag = 9;
    kelo::GRIDHUNT(sd, st, x, j, flag);
    if (x < eb(sd, 1)) {
      EXPECT_EQ(flag, -1);
      EXPECT_EQ(j, 1);
    } else if (x >= eb(sd, 640)) {
      EXPECT_EQ(flag, 1);
      EXPECT_EQ(j, 640);
    } else {
      const auto it = std::upper_bound(sd.EB.begin(), sd.EB.begin() + 640, x);
      const int expect = static_cast<int>(it - sd.EB.begin());
      ASSERT_EQ(flag, 0) << x;
      ASSERT_EQ(j, expect) << x;
      ASSERT_LE(eb(sd, j), x);
      ASSERT_LT(x, eb(sd, j + 1));
    }
  }
}

// Three fine groups 451..453 (1.0 to 1.3 MeV), two user groups with a
// boundary in the middle of fine group 452.
struct KelogridSmallCollapse : ::testing::Test {
  kelogrid_test::Job t{"small"};
  SANDDATA& sd = t.sd;
  USERGRP& ug = t.ug;
  io::SeqUnit& sc1 = t.units.seq(kelo::kUnitSc1);
  void SetUp() override {
    sd.WSP.fill(0.0f);
    sd.WSP[450] = 1.0f;  // group 451
    sd.WSP[451] = 1.0f;  // 452
    sd.WSP[452] = 1.0f;  // 453
    ug.NG = 2;
    ug.EGRP[0] = 1.0e6f;
    ug.EGRP[1] = 1.15e6f;
    ug.EGRP[2] = 1.3e6f;
    kelo::GRPFLUX(sd, ug);
  }
};

TEST_F(KelogridSmallCollapse, FluxesAndCrossSectionsByHand) {
  // Group 1 holds all of 451 and half of 452; group 2 the other half and 453.
  EXPECT_DOUBLE_EQ(ug.PHIU[0], 1.5);
  EXPECT_DOUBLE_EQ(ug.PHIU[1], 1.5);
  EXPECT_FLOAT_EQ(kelo::OVERLAP(sd, ug, 452, 1), 0.5f);
  EXPECT_FLOAT_EQ(kelo::OVERLAP(sd, ug, 452, 2), 0.5f);
  // Cross sections 2, 4, 8 barn: responses 2 + 2 = 4 and 2 + 8 = 10.
  sd.SIGF.fill(0.0f);
  sd.SIGF[450] = 2.0f;
  sd.SIGF[451] = 4.0f;
  sd.SIGF[452] = 8.0f;
  layout::StringSink out;
  std::int32_t ithr = -1;
  kelo::COLLAPSE(sd, ug, sc1, out, true, 400, ithr, 1);
  EXPECT_DOUBLE_EQ(ug.RSUM[0], 4.0);
  EXPECT_DOUBLE_EQ(ug.RSUM[1], 10.0);
  EXPECT_FLOAT_EQ(ug.SIGU[0], static_cast<float>(4.0 / 1.5));
  EXPECT_FLOAT_EQ(ug.SIGU[1], static_cast<float>(10.0 / 1.5));
  EXPECT_EQ(ithr, 1);
  const std::vector<std::string> expect = {
      "",
      " CROSS SECTIONS IN THE USER'S ENERGY GRID",
      "",
      " GROUP  E-LOW   XSECTION",
      "  NO.   (eV)     (barn)",
      "",
      "",
      "   1 1.000E+06 2.667E+00",
      "   2 1.150E+06 6.667E+00",
  };
  EXPECT_EQ(out.records, expect);
}

TEST_F(KelogridSmallCollapse, ScanStartsAtTheFirstGroupWithData) {
  // Values below JTHR are not looked at, whatever SIGF holds there.
  sd.SIGF.fill(0.0f);
  sd.SIGF[450] = 100.0f;
  sd.SIGF[451] = 4.0f;
  layout::StringSink out;
  std::int32_t ithr = 0;
  kelo::COLLAPSE(sd, ug, sc1, out, false, 452, ithr, 1);
  EXPECT_DOUBLE_EQ(ug.RSUM[0], 2.0);
  EXPECT_DOUBLE_EQ(ug.RSUM[1], 2.0);
  EXPECT_TRUE(out.records.empty());
}

TEST(KelogridCollapse, GroupsOutsideTheGridAndThresholds) {
  kelogrid_test::Job t("thr");
  SANDDATA& sd = t.sd;
  USERGRP& ug = t.ug;
  io::SeqUnit& sc1 = t.units.seq(kelo::kUnitSc1);
  sd.WSP.fill(1.0f);
  // Ten user groups: group 1 wholly below 1.0E-4 eV, then decades of the
  // SAND II boundaries, the last one up to 20 MeV.
  const float e[] = {1.0e-5f, 5.0e-5f, 1.0e-3f, 1.0e-1f, 10.0f, 1.0e3f,
                     1.0e5f,  1.0e6f,  2.0e6f,  1.0e7f,  2.0e7f};
  ug.NG = 10;
  for (int k = 0; k <= 10; ++k) ug.EGRP[static_cast<std::size_t>(k)] = e[k];
  kelo::GRPFLUX(sd, ug);
  EXPECT_EQ(ug.PHIU[0], 0.0);
  // Group 2 (5.0E-5 .. 1.0E-3 eV) holds the 45 fine groups of decade 1.
  EXPECT_DOUBLE_EQ(ug.PHIU[1], 45.0);
  // Groups 8, 9, 10: 1 MeV .. 2 MeV is 10 fine groups, 2 .. 10 MeV 80,
  // 10 .. 20 MeV 100.
  EXPECT_DOUBLE_EQ(ug.PHIU[7], 10.0);
  EXPECT_DOUBLE_EQ(ug.PHIU[8], 80.0);
  EXPECT_DOUBLE_EQ(ug.PHIU[9], 100.0);

  // A threshold reaction: 1 barn from 1.1 MeV on (fine group 452).
  sd.SIGF.fill(0.0f);
  for (int j = 452; j <= 640; ++j) sd.SIGF[static_cast<std::size_t>(j - 1)] = 1.0f;
  layout::StringSink out;
  std::int32_t ithr = 0;
  kelo::COLLAPSE(sd, ug, sc1, out, true, 452, ithr, 1);
  EXPECT_EQ(ithr, 8);
  EXPECT_EQ(ug.SIGU[0], 0.0f);  // no flux: 0, not a division by zero
  EXPECT_FLOAT_EQ(ug.SIGU[7], 0.9f);
  EXPECT_FLOAT_EQ(ug.SIGU[8], 1.0f);
  ASSERT_EQ(out.records.size(), 10u);
  EXPECT_EQ(out.records[7], "   8 1.000E+06 9.000E-01");
  EXPECT_EQ(out.records[9], "  10 1.000E+07 1.000E+00");

  // No response at all: ITHR = NG + 1 and the threshold line with EGRP(11).
  sd.SIGF.fill(0.0f);
  out.records.clear();
  kelo::COLLAPSE(sd, ug, sc1, out, true, 1, ithr, 1);
  EXPECT_EQ(ithr, 11);
  const std::vector<std::string> expect = {
      "",
      " THE THRESHOLD OF THIS REACTION IS HIGHER THAN THE HIGHEST ENERGY IN THE USER'S GRID "
      "(2.000E+07 eV)"};
  EXPECT_EQ(out.records, expect);
}

TEST(KelogridCollapse, WholeGridFromTenEv) {
  SANDDATA sd;
  kelo::SANDGRID(sd);
  sd.WSP.fill(1.0f);
  USERGRP ug;
  ug.NG = 1;
  ug.EGRP[0] = 1.0e-5f * 1.0e6f;  // 1.0E-5 MeV
  ug.EGRP[1] = 20.0f * 1.0e6f;
  kelo::GRPFLUX(sd, ug);
  // 10 eV is EB(226): groups 226 .. 640.
  EXPECT_DOUBLE_EQ(ug.PHIU[0], 415.0);
}

// With INMEM = 0 the values come from the record just written to the cache
// and are weighted with the spectrum.
TEST(KelogridCollapse, ReadsTheLastCacheRecord) {
  kelogrid_test::Job t("collapse");
  t.sd.WSP.fill(0.5f);
  t.ug.NG = 1;
  t.ug.EGRP[0] = 1.0e6f;
  t.ug.EGRP[1] = 1.3e6f;
  kelo::GRPFLUX(t.sd, t.ug);
  EXPECT_DOUBLE_EQ(t.ug.PHIU[0], 1.5);
  std::array<float, 641> v{};
  v[450] = 3.0f;
  v[451] = 6.0f;
  v[452] = 9.0f;
  auto& sc1 = t.units.seq(kelo::kUnitSc1);
  kelo::write_sc1fine(sc1, v, 451);
  std::int32_t ithr = 0;
  layout::StringSink out;
  kelo::COLLAPSE(t.sd, t.ug, sc1, out, false, 451, ithr, 0);
  EXPECT_FLOAT_EQ(t.sd.SIGF[451], 3.0f);
  EXPECT_DOUBLE_EQ(t.ug.RSUM[0], 9.0);
  EXPECT_FLOAT_EQ(t.ug.SIGU[0], 6.0f);
}

}  // namespace
