// Calculated activities and the scaling of the input spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adjust/steps.h"
#include "adjust/tests/num_fixture.h"

namespace fluxad {
namespace {

using fluxnum_test::at;
using fluxnum_test::fld;
using fluxnum_test::JobUnits;

// Negative arguments separate this from cutting toward zero: -2.3 gives -3, not -2, and even
// -1.0E-9 gives -1, while a whole number such as -2.0 stays as it is. The scale factor for ratios
// below 1 depends on this.
TEST(Dfloor, WholeNumberNotAbove) {
  const double cases[][2] = {{2.7, 2.0}, {-2.3, -3.0}, {-2.0, -2.0},  {-0.5, -1.0},
                             {0.0, 0.0}, {5.0, 5.0},   {0.9999, 0.0}, {-1.0E-9, -1.0}};
  for (const auto& c : cases) EXPECT_EQ(DFLOOR(c[0]), c[1]) << c[0];
}

// Each partial activity is flux times cross section, 3.0 x 2.0 = 6 and 0.25 x 0.5 = 0.125, and
// ACALC is their sum over the groups, 6.125. The inputs are exact in binary, so the results are
// compared for equality.
TEST(Calcact, FoldsCrossSectionsWithTheSpectrum) {
  JobUnits job;
  // Three reactions, two groups; the third reaction has no cross section.
  job.write_floats(10, {2.0f, 0.5f});
  // Unit 10 holds one record per reaction, in reaction order, with one value per group.
  job.write_floats(10, {0.0f, 4.0f});
  job.write_floats(10, {0.0f, 0.0f});
  GVec phi{};
  phi[0] = 3.0;
  phi[1] = 0.25;
  DGMat partact{};
  // The fill value shows up any element that is not written; the zeros expected for reaction 3
  // have to be stored.
  partact.fill(-1.0);
  DVec acalc{};
  std::array<float, MAXG> xsbuf{};
  CALCACT(job.units(), 3, 2, phi, partact, acalc, xsbuf);
  EXPECT_EQ(at(partact, 3, 1, 1), 6.0);
  EXPECT_EQ(at(partact, 3, 1, 2), 0.125);
  EXPECT_EQ(at(partact, 3, 2, 1), 0.0);
  EXPECT_EQ(at(partact, 3, 2, 2), 1.0);
  EXPECT_EQ(at(partact, 3, 3, 1), 0.0);
  EXPECT_EQ(at(partact, 3, 3, 2), 0.0);
  EXPECT_EQ(acalc[0], 6.125);
  EXPECT_EQ(acalc[1], 1.0);
  EXPECT_EQ(acalc[2], 0.0);
  // rewound for every call: the same result again
  CALCACT(job.units(), 3, 2, phi, partact, acalc, xsbuf);
  // The sum must also start from zero again, otherwise this would be 12.25.
  EXPECT_EQ(acalc[0], 6.125);
}

// One reaction with ACALC = 1 per unit of the mean ratio AMEAS / ACALC.
struct ScaleCase {
  double ameas;
  double fscale;
  const char* printed;
};

// The exponent is the whole number not above log10(ratio) + 0.5, so the change comes at sqrt(10) =
// 3.162: 3.0 gives 0.977, hence 1, and 3.2 gives 1.005, hence 10. For 0.3 the sum is -0.023, which
// goes down to -1 and gives 0.1.
TEST(Scalespec, PowerOfTenNearestTheMeanRatio) {
  const ScaleCase cases[] = {
      {2.0E5, 1.0E5, "1.0E+05"}, {1.0, 1.0, "1.0E+00"},  {0.3, 0.1, "1.0E-01"},
      {3.0, 1.0, "1.0E+00"},     {3.2, 10.0, "1.0E+01"}, {0.0299, 0.01, "1.0E-02"},
  };
  for (const auto& c : cases) {
    JobUnits job;
    DetIds detid{};
    detid[0] = "AU197G";
    DVec ameas{}, acalc{};
    ameas[0] = c.ameas;
    acalc[0] = 1.0;
    DDMat a0m{};
    a0m.a[0] = 0.0004;
    GVec phi{};
    phi[0] = 0.25;
    phi[1] = 0.75;
    DGMat partact{};
    at(partact, 1, 1, 1) = 0.25;
    at(partact, 1, 1, 2) = 0.75;
    // No case expects -1, so a factor that is never set fails the test.
    double fscale = -1;
    EXPECT_EQ(
        SCALESPEC(job.units(), job.log(), 1, 2, detid, ameas, a0m, phi, partact, acalc, fscale)
            .value(),
        0);
    EXPECT_DOUBLE_EQ(fscale, c.fscale) << c.ameas;
    EXPECT_DOUBLE_EQ(acalc[0], c.fscale);
    EXPECT_DOUBLE_EQ(phi[1], 0.75 * c.fscale);
    EXPECT_DOUBLE_EQ(at(partact, 1, 1, 2), 0.75 * c.fscale);
    EXPECT_DOUBLE_EQ(a0m.a[0], 0.0004 * c.ameas * c.ameas);  // absolute now
    const auto rep = job.report();
    // Two blanks, the scaling line, the table heading, another blank and one row per reaction make
    // six lines. The assertion stops the test before rep[1] is read from a shorter report.
    ASSERT_EQ(rep.size(), 6u);
    EXPECT_EQ(rep[1],
              " THE INPUT SPECTRUM HAS BEEN SCALED BY MULTIPLICATION WITH" + fld(c.printed, 11));
  }
}

// FLUX and partial activities stay zero here, because the mean ratio comes from AMEAS and ACALC
// alone.
TEST(Scalespec, RatioTableAndAbsoluteCovariance) {
  JobUnits job;
  DetIds detid{};
  detid[0] = "AU197G   = 1.000E-02 0.000E+00 CD 1.000E-01 0.000E+00   0.00";
  detid[1] = "NI58P";
  DVec ameas{}, acalc{};
  ameas[0] = 1000.0;
  ameas[1] = 4000.0;
  acalc[0] = 2.0;   // ratio 500
  acalc[1] = 10.0;  // ratio 400; mean 450: log 2.65 + 0.5 -> 1.0E+03
  DDMat a0m{};
  at(a0m, 2, 1, 1) = 0.0004;  // 2 %
  at(a0m, 2, 2, 2) = 0.0009;  // 3 %
  at(a0m, 2, 1, 2) = 0.0003;  // correlation 0.5 in the upper triangle
  at(a0m, 2, 2, 1) = 0.9;     // the lower triangle is overwritten by the mirror
  GVec phi{};
  DGMat partact{};
  double fscale = 0;
  EXPECT_EQ(SCALESPEC(job.units(), job.log(), 2, 1, detid, ameas, a0m, phi, partact, acalc, fscale)
                .value(),
            0);
  EXPECT_EQ(fscale, 1000.0);
  EXPECT_DOUBLE_EQ(at(a0m, 2, 1, 1), 400.0);
  EXPECT_DOUBLE_EQ(at(a0m, 2, 2, 2), 0.0009 * 4000.0 * 4000.0);
  // Each element is multiplied by both measured activities, which gives 1200. The correlation
  // survives: 1200 / (20 x 120) = 0.5.
  EXPECT_DOUBLE_EQ(at(a0m, 2, 1, 2), 0.0003 * 4000.0 * 1000.0);
  EXPECT_EQ(at(a0m, 2, 2, 1), at(a0m, 2, 1, 2));
  // CALC/EXP uses the scaled activities, 2 x 1000 / 1000 = 2.000 and 10 x 1000 / 4000 = 2.500. The
  // short identification is padded to 60 columns.
  const std::vector<std::string> expected = {
      "",
      " THE INPUT SPECTRUM HAS BEEN SCALED BY MULTIPLICATION WITH    1.0E+03",
      "",
      "  NO.    CALC/EXP    DETECTOR IDENTIFICATION",
      "",
      "    1" + fld("2.000", 12) + "     " + detid[0],
      "    2" + fld("2.500", 12) + "     NI58P" + std::string(55, ' '),
  };
  EXPECT_EQ(job.report(), expected);
}

// One zero activity is enough to stop the job, although reaction 1 has a usable ratio. The check
// must come before any scaling, since the inputs have to keep their values.
TEST(Scalespec, ReactionWithoutCalculatedActivityStopsTheJob) {
  JobUnits job;
  DetIds detid{};
  detid[0] = "AU197G";
  detid[1] = "IN115N";
  DVec ameas{}, acalc{};
  ameas[0] = 1.0;
  ameas[1] = 2.0;
  acalc[0] = 1.0;
  acalc[1] = 0.0;  // the spectrum cannot excite the reaction
  DDMat a0m{};
  a0m.a[0] = 0.0004;
  GVec phi{};
  phi[0] = 1.0;
  DGMat partact{};
  // The value 7.0 is one that no power of ten can produce, so it proves the factor was left alone.
  double fscale = 7.0;
  EXPECT_EQ(SCALESPEC(job.units(), job.log(), 2, 1, detid, ameas, a0m, phi, partact, acalc, fscale)
                .value(),
            39);
  EXPECT_EQ(job.log().count(39), 1);
  // nothing scaled or converted
  EXPECT_EQ(fscale, 7.0);
  EXPECT_EQ(a0m.a[0], 0.0004);
  EXPECT_EQ(acalc[0], 1.0);
  EXPECT_EQ(phi[0], 1.0);
  // Only the offending reaction is listed, ahead of the error line.
  const std::vector<std::string> expected = {
      "",
      "  2   IN115N" + std::string(54, ' ') + "   0.0000E+00",
      " ??? 39 ??? MEANINGLESS CALCULATED ACTIVITY!",
  };
  EXPECT_EQ(job.report(), expected);

  // No reaction at all: no mean ratio either.
  JobUnits none;
  // A separate JobUnits gives this call an empty report, so the messages of the first call do not
  // mix in.
  EXPECT_EQ(
      SCALESPEC(none.units(), none.log(), 0, 1, detid, ameas, a0m, phi, partact, acalc, fscale)
          .value(),
      39);
  EXPECT_EQ(none.report(), (std::vector<std::string>{
                               "",
                               " ??? 39 ??? THE MEAN RATIO OF MEASURED TO CALCULATED ACTIVITIES IS "
                               "MEANINGLESS!"}));
}

}  // namespace
}  // namespace fluxad
