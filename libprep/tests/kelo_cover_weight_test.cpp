// A cover whose MF=3 head gives no atomic weight: a thickness cannot be
// turned into atoms per barn, and the request must not go on with an
// infinite cover size (its transmission would not be a number).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelodeck_support.h"
#include "libprep/geometry.h"

namespace {

using kelodeck_test::Job;
using kelodeck_test::Master;

TEST(KeloCoverWeight, AThicknessNeedsTheCoversAtomicWeight) {
  Master m;
  m.material(1300, 13000.0, 0.0, {1});  // natural aluminium, AWR 0 in its heads
  m.material(7925, 79197.0, 195.27, {102});
  struct Case {
    const char* what;
    float covthc;
    std::int32_t ifail;
    float sizec, thkc;
  };
  const Case cases[] = {
      // Refused as a lacking section: the given pair comes back.
      {"thickness 0.1 cm", 0.1f, kelo::kGeomLacking, 0.1f, 0.0f},
      // An areal density needs no atomic weight for the size.
      {"areal density 1.0E21", 1.0e21f, kelo::kGeomOk, 1.0e-3f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job j("awr", m);
    float sized = -9, thkd = -9, sizec = -9, thkc = -9;
    std::int32_t ifail = -9;
    const auto level = kelo::CONVGEOM(j.units, j.log, 7925, 102, {0.0f, 0.0f}, kelo::Cov2::of("AL"),
                                      {c.covthc, 0.0f}, sized, thkd, sizec, thkc, ifail);
    EXPECT_EQ(level.value(), 0);
    EXPECT_EQ(ifail, c.ifail);
    EXPECT_TRUE(std::isfinite(sizec));
    EXPECT_NEAR(sizec, c.sizec, 1e-6f * c.sizec);
    EXPECT_EQ(thkc, c.thkc);
    EXPECT_EQ(j.log.count(31), 0);
    const std::vector<std::string> refused = {
        " \f", "",
        " ??? 31 ??? FOR THE COVER MATERIAL: AL THE FILE MF=3 IS LACKING, MAT = 1300 MT =  1"};
    EXPECT_EQ(j.listing(), c.ifail == kelo::kGeomOk ? std::vector<std::string>{} : refused);
  }
}

}  // namespace
