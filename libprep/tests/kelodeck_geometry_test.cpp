// Element tables and the detector and cover geometry conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "kelodeck_support.h"
#include "libprep/geometry.h"

namespace {

using kelodeck_test::Job;

// A row of the element tables as the data sheet of the package lists it.
struct Row {
  int z;
  float rho;
  float aw;
  int a0;
  int n;
  std::vector<float> ab;  // from A0 on; empty for n <= 1
};

TEST(KelodeckElements, CitedRowsExactly) {
  const Row rows[] = {
      {1, 8.989E-5f, 1.0079f, 1, 2, {99.985f, 0.015f}},
      {3, 0.534f, 6.941f, 6, 2, {7.5f, 92.5f}},
      {5, 2.33f, 10.81f, 10, 2, {20.0f, 80.0f}},
      {13, 2.698f, 26.9815f, 27, 1, {}},
      {26, 7.87f, 55.847f, 54, 5, {5.8f, 0.0f, 91.7f, 2.14f, 0.31f}},
      {27, 8.9f, 58.9332f, 59, 1, {}},
      {28, 8.91f, 58.7f, 58, 7, {67.76f, 0.0f, 26.42f, 1.16f, 3.71f, 0.0f, 0.95f}},
      {29, 8.96f, 63.546f, 63, 3, {69.1f, 0.0f, 30.9f}},
      {48,
       8.642f,
       112.4f,
       106,
       11,
       {1.2f, 0.0f, 0.9f, 0.0f, 12.4f, 12.8f, 24.0f, 12.3f, 28.8f, 0.0f, 7.6f}},
      {49, 7.3f, 114.82f, 113, 3, {4.3f, 0.0f, 95.7f}},
      {79, 19.3f, 196.967f, 197, 1, {}},
      {92, 19.1f, 238.029f, 234, 5, {0.0055f, 0.72f, 0.0f, 0.0f, 99.28f}},
      {43, -1.0f, 0.0f, 0, 0, {}},
  };
  for (const Row& r : rows) {
    const auto z = static_cast<std::size_t>(r.z - 1);
    SCOPED_TRACE(r.z);
    EXPECT_EQ(kelo::RHOTAB[z], r.rho);
    EXPECT_EQ(kelo::AWTAB[z], r.aw);
    EXPECT_EQ(kelo::ISOTAB[z][0], r.n);
    if (r.n > 0) {
      EXPECT_EQ(kelo::ISOTAB[z][2], r.a0);
    }
    for (std::size_t k = 0; k < r.ab.size(); ++k) {
      // Through the table's own index, and through ABUNDANCE by mass number.
      EXPECT_EQ(kelo::ABUNTAB[static_cast<std::size_t>(kelo::ISOTAB[z][1]) - 1 + k], r.ab[k]);
      float awt = 0.0f, ab = -1.0f;
      kelo::ABUNDANCE(r.z, r.a0 + static_cast<int>(k), awt, ab);
      EXPECT_EQ(ab, r.ab[k]) << "A = " << r.a0 + static_cast<int>(k);
      EXPECT_EQ(awt, r.aw);
    }
  }
}

TEST(KelodeckElements, TableLayout) {
  // The nine elements without a stable isotope.
  const int unstable[] = {43, 61, 84, 85, 86, 87, 88, 89, 91};
  for (int z = 1; z <= 92; ++z) {
    const auto k = static_cast<std::size_t>(z - 1);
    const bool none = std::find(std::begin(unstable), std::end(unstable), z) != std::end(unstable);
    SCOPED_TRACE(z);
    EXPECT_EQ(kelo::RHOTAB[k] == -1.0f, none);
    EXPECT_EQ(kelo::AWTAB[k] == 0.0f, none);
    EXPECT_EQ(kelo::ISOTAB[k][0] == 0, none);
    if (!none) {
      EXPECT_GT(kelo::RHOTAB[k], 0.0f);
      // A0 and the atomic weight agree within a few mass units.
      const int n = kelo::ISOTAB[k][0];
      EXPECT_GE(kelo::AWTAB[k], static_cast<float>(kelo::ISOTAB[k][2]) - 0.5f);
      EXPECT_LE(kelo::AWTAB[k], static_cast<float>(kelo::ISOTAB[k][2] + n - 1) + 0.5f);
    }
  }
  // The entries of the elements with n >= 2 follow one another from 1 to 354
  // without a gap, the first and last abundance of each are not 0 and each
  // element's abundances add up to 100 %.
  int next = 1;
  for (int z = 1; z <= 92; ++z) {
    const auto& iso = kelo::ISOTAB[static_cast<std::size_t>(z - 1)];
    if (iso[0] < 2) continue;
    SCOPED_TRACE(z);
    EXPECT_EQ(iso[1], next);
    const auto first = static_cast<std::size_t>(iso[1] - 1);
    const auto last = first + static_cast<std::size_t>(iso[0]) - 1;
    EXPECT_GT(kelo::ABUNTAB[first], 0.0f);
    EXPECT_GT(kelo::ABUNTAB[last], 0.0f);
    double sum = 0.0;
    for (std::size_t k = first; k <= last; ++k) sum += kelo::ABUNTAB[k];
    EXPECT_NEAR(sum, 100.0, 0.15);
    next += iso[0];
  }
  EXPECT_EQ(next - 1, kelo::kAbunEntries);
}

TEST(KelodeckElements, DensityAndAbundanceLookups) {
  EXPECT_EQ(kelo::DENSITY(79), 19.3f);
  EXPECT_EQ(kelo::DENSITY(0), -1.0f);
  EXPECT_EQ(kelo::DENSITY(93), -1.0f);
  EXPECT_EQ(kelo::DENSITY(88), -1.0f);
  struct Case {
    int z, a;
    float awt, ab;
  };
  const Case cases[] = {
      {79, 197, 196.967f, 100.0f},  // single isotope
      {79, 198, 196.967f, 0.0f},    // single isotope, other A
      {92, 235, 238.029f, 0.72f},   // inside the range
      {92, 236, 238.029f, 0.0f},    // a gap inside the range
      {92, 233, 238.029f, 0.0f},    // below A0
      {92, 239, 238.029f, 0.0f},    // above A0 + n - 1
      {26, 0, 55.847f, 0.0f},       // a natural element: A = 0
      {43, 99, 0.0f, 0.0f},         // no isotopes at all
      {0, 1, 0.0f, 0.0f},           // outside the table
      {93, 237, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    float awt = -1.0f, ab = -1.0f;
    kelo::ABUNDANCE(c.z, c.a, awt, ab);
    EXPECT_EQ(awt, c.awt) << c.z << " " << c.a;
    EXPECT_EQ(ab, c.ab) << c.z << " " << c.a;
  }
}

TEST(KelodeckGeometry, PairFormulas) {
  struct Case {
    const char* what;
    float s, d, f, aw;
    double size, thk;
  };
  const Case cases[] = {
      // Gold foil 0.0025 cm: 19.3 x 1.0 / 196.967 x 0.0025 x 0.6023 = 1.47542E-4.
      {"Au cm", 0.0025f, 19.3f, 1.0f, 196.967f, 1.475424e-4, 0.0025},
      // The same as 1.0E20 atoms/cm2: N = 19.3 / 196.967 x 6.023E23 = 5.90169E22
      // per cm3, thickness 1.0E20 / N = 1.69443E-3 cm, size 1.0E20 x 1.0E-24.
      {"Au areal", 1.0e20f, 19.3f, 1.0f, 196.967f, 1.0e-4, 1.694429e-3},
      // Cadmium cover 0.1 cm with AWR 111.44: 8.642 / 111.44 x 0.1 x 0.6023.
      {"Cd cm", 0.1f, 8.642f, 1.0f, 111.44f, 4.670744e-3, 0.1},
      // Uranium-235 at 0.72 %: 19.1 x 0.0072 / 238.029 x 0.001 x 0.6023.
      {"U235 cm", 0.001f, 19.1f, 0.0072f, 238.029f, 3.479757e-7, 0.001},
      // No atoms of the isotope: size 0 in the cm form ...
      {"AB 0 cm", 0.01f, 19.1f, 0.0f, 238.029f, 0.0, 0.01},
      // ... and in the areal form the size from S, the thickness 0.
      {"AB 0 areal", 1.0e20f, 7.87f, 0.0f, 55.847f, 1.0e-4, 0.0},
      // 999.999 is still a thickness; 1000 an areal density.
      {"limit cm", 999.999f, 19.3f, 1.0f, 196.967f, 19.3 / 196.967 * 999.999 * 0.6023, 999.999},
      {"limit areal", 1000.0f, 19.3f, 1.0f, 196.967f, 1.0e-21,
       1000.0 / (19.3 / 196.967 * 6.023e23)},
  };
  for (const Case& c : cases) {
    const kelo::GeomPair p = kelo::geom_pair(c.s, c.d, c.f, c.aw);
    EXPECT_NEAR(p.size, c.size, std::fabs(c.size) * 2e-6) << c.what;
    EXPECT_NEAR(p.thk, c.thk, std::fabs(c.thk) * 2e-6) << c.what;
  }
}

struct Conv {
  float sized = -9, thkd = -9, sizec = -9, thkc = -9;
  std::int32_t ifail = -9;
  int level = 0;
};

Conv convert(Job& j, int mat, int mt, float det, const char* cov, float covthc) {
  Conv c;
  c.level = kelo::CONVGEOM(j.units, j.log, mat, mt, {det, 0.0f}, kelo::Cov2::of(cov),
                           {covthc, 0.0f}, c.sized, c.thkd, c.sizec, c.thkc, c.ifail)
                .value();
  return c;
}

TEST(KelodeckGeometry, ConvertsDetectorAndCover) {
  Job j("conv");
  // Gold foil 0.0025 cm under 0.1 cm of cadmium (AWR of its head 111.44).
  Conv c = convert(j, 7925, 102, 0.0025f, "CD", 0.1f);
  EXPECT_EQ(c.ifail, kelo::kGeomOk);
  EXPECT_EQ(c.level, 0);
  EXPECT_NEAR(c.sized, 1.475424e-4, 1.475424e-4 * 2e-6);
  EXPECT_FLOAT_EQ(c.thkd, 0.0025f);
  EXPECT_NEAR(c.sizec, 4.670744e-3, 4.670744e-3 * 2e-6);
  EXPECT_FLOAT_EQ(c.thkc, 0.1f);

  // "@" stores the negative; the sign is dropped. Areal cover 1.0E21:
  // N = 8.642 / 111.44 x 6.023E23 = 4.67074E22, thickness 2.14099E-2 cm.
  c = convert(j, 7925, 102, -1.0e20f, "CD", 1.0e21f);
  EXPECT_NEAR(c.sized, 1.0e-4, 1e-10);
  EXPECT_NEAR(c.thkd, 1.694429e-3, 1.694429e-3 * 2e-6);
  EXPECT_NEAR(c.sizec, 1.0e-3, 1e-9);
  EXPECT_NEAR(c.thkc, 2.140987e-2, 2.140987e-2 * 2e-6);

  // U235F takes uranium-235's 0.72 %; U236 has none (size 0 in the cm form).
  c = convert(j, 9228, 18, 0.001f, "  ", 0.0f);
  EXPECT_NEAR(c.sized, 3.479757e-7, 3.479757e-7 * 2e-6);
  c = convert(j, 9231, 102, 0.01f, "  ", 0.0f);
  EXPECT_EQ(c.sized, 0.0f);
  EXPECT_FLOAT_EQ(c.thkd, 0.01f);
  // A natural element (ZA 26000, A = 0) likewise; in the areal form the size
  // comes from the areal density and the thickness is 0.
  c = convert(j, 2600, 102, 0.01f, "  ", 0.0f);
  EXPECT_EQ(c.sized, 0.0f);
  c = convert(j, 2600, 102, 2.0e20f, "  ", 0.0f);
  EXPECT_NEAR(c.sized, 2.0e-4, 1e-10);
  EXPECT_EQ(c.thkd, 0.0f);
  EXPECT_EQ(c.ifail, kelo::kGeomOk);

  // Nothing given: four zeros, no message.
  c = convert(j, 0, 0, 0.0f, "  ", 0.0f);
  EXPECT_EQ(c.sized, 0.0f);
  EXPECT_EQ(c.thkd, 0.0f);
  EXPECT_EQ(c.sizec, 0.0f);
  EXPECT_EQ(c.thkc, 0.0f);
  EXPECT_TRUE(j.messages().empty());
}

TEST(KelodeckGeometry, FailuresTakeTheRequestOut) {
  struct Case {
    const char* what;
    int mat, mt;
    float det;
    const char* cov;
    float covthc;
    int ifail, level, counted14, counted15;
    std::vector<std::string> lines;  // the listing, from its first record
  };
  const std::string pb = " \f";
  const Case cases[] = {
      {"detector MF=3 lacking",
       7925,
       16,
       0.01f,
       "CD",
       0.1f,
       31,
       0,
       0,
       0,
       {pb, "", " ??? 31 ??? THE FILE MF=3 IS LACKING, MAT = 7925 MT = 16"}},
      {"unresolved name",
       0,
       102,
       0.01f,
       "  ",
       0.0f,
       31,
       0,
       0,
       0,
       {pb, "", " ??? 31 ??? THE FILE MF=3 IS LACKING, MAT =    0 MT =102"}},
      {"unstable detector",
       4325,
       102,
       0.01f,
       "CD",
       0.1f,
       14,
       14,
       1,
       0,
       {pb, "", " ??? 14 ??? THE DETECTOR: Z= 43 MAT = 4325 MT =102",
        " IS NOT STABLE. COMPLETE GEOMETRY DESCRIPTION NEEDED.", " (REQUEST IGNORED.)"}},
      {"unstable cover",
       7925,
       102,
       0.01f,
       "RA",
       0.1f,
       15,
       15,
       0,
       1,
       {pb, "", " ??? 15 ??? THE COVER MATERIAL: RA MAT = 8800",
        " IS NOT STABLE. COMPLETE GEOMETRY DESCRIPTION NEEDED.", " (REQUEST IGNORED.)"}},
      {"cover MF=3 lacking",
       7925,
       102,
       0.01f,
       "RN",
       0.1f,
       31,
       0,
       0,
       0,
       {pb, "",
        " ??? 31 ??? FOR THE COVER MATERIAL: RN THE FILE MF=3 IS LACKING, MAT = 8600 MT =  1"}},
      {"cover symbol unknown",
       7925,
       102,
       0.0f,
       "XY",
       0.1f,
       31,
       0,
       0,
       0,
       {pb, "",
        " ??? 31 ??? FOR THE COVER MATERIAL: XY THE FILE MF=3 IS LACKING, MAT = -100 MT =  1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job j("fail");
    const Conv c = convert(j, k.mat, k.mt, k.det, k.cov, k.covthc);
    EXPECT_EQ(c.ifail, k.ifail);
    EXPECT_EQ(c.level, k.level);
    EXPECT_EQ(j.log.count(14), k.counted14);
    EXPECT_EQ(j.log.count(15), k.counted15);
    EXPECT_EQ(j.log.count(31), 0);
    // Nothing converted passes on: the given pairs come back.
    EXPECT_EQ(c.sized, k.det);
    EXPECT_EQ(c.thkd, 0.0f);
    EXPECT_EQ(c.sizec, k.covthc);
    EXPECT_EQ(c.thkc, 0.0f);
    EXPECT_EQ(j.listing(), k.lines);
  }
}

}  // namespace
