// The request list on the real master library DOSIM640.DAT: names resolved
// by ZA through the MT=451 heads, positions from the section index, the
// geometry from the real heads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kelodeck_support.h"
#include "libprep/request_list.h"

namespace {

using kelo::Name8;
using kelodeck_test::Job;

TEST(KelodeckMaster, RequestsOnTheRealLibrary) {
  const std::filesystem::path tape =
      std::filesystem::path(SHARED_DATA_DIR) / "master" / "DOSIM640.DAT";
  if (!std::filesystem::exists(tape)) GTEST_SKIP() << "no master library at " << tape;
  Job j("master", tape);
  j.deck(
      "TITLE\n 4 5\n"
      "AU197G 1.0E5 =0.0025 AU 0.1\n"
      "cu63g 2.0 =0.01\n"
      "AL27A 1.0 =1.0E20\n"
      "9228.018 3.0\n"
      "AU197G 4.0 CD 0.1\n"
      "ENLIM\n",
      true);
  std::array<Name8, kelo::kRnameStore> rname{};
  std::array<float, kelo::kActStore> ameas{};
  const common::ErrorLevel ier =
      kelo::READDET(j.job, kelo::kUnitNull, kelo::kUnitDeck, 5, ameas, rname);
  EXPECT_EQ(ier.value(), 0);
  const auto& v = j.rl.val;
  ASSERT_EQ(v.NREQ, 5);

  auto find = [&](int mat, int mf, int mt) { return kelo::FINDSECT(j.units, mat, mf, mt); };
  // Gold: MF=3 and no MF=33 for MT 102; the AU cover is natural gold, MAT 7900.
  EXPECT_EQ(v.MAT[1], 7925);
  EXPECT_EQ(v.MT[1], 102);
  EXPECT_GT(find(7925, 3, 102), 0);
  EXPECT_EQ(v.IPOS[1], (std::array<int, 3>{find(7925, 3, 102), -1, find(7900, 3, 1)}));
  // Au 0.0025 cm: 1.475424E-4 atom/barn; cover AU 0.1 cm with the head's
  // AWR 195.274: 19.3 / 195.274 x 0.1 x 0.6023 = 5.952861E-3.
  EXPECT_NEAR(v.DETSIZ[1][0], 1.475424e-4, 1.475424e-4 * 2e-6);
  EXPECT_NEAR(v.COVTHC[1][0], 5.952861e-3, 5.952861e-3 * 2e-5);
  EXPECT_FLOAT_EQ(v.COVTHC[1][1], 0.1f);

  // Cu-63 (69.1 %): 8.96 x 0.691 / 63.546 x 0.01 x 0.6023 = 5.868278E-4.
  EXPECT_EQ(v.MAT[2], 2925);
  EXPECT_EQ(v.IPOS[2][0], find(2925, 3, 102));
  EXPECT_EQ(v.IPOS[2][1], find(2925, 33, 102));
  EXPECT_GT(v.IPOS[2][1], 0);
  EXPECT_NEAR(v.DETSIZ[2][0], 5.868278e-4, 5.868278e-4 * 2e-6);

  // Al-27 (n,alpha), 1.0E20 atoms/cm2: thickness 1.660394E-3 cm.
  EXPECT_EQ(v.MAT[3], 1325);
  EXPECT_EQ(v.MT[3], 107);
  EXPECT_NEAR(v.DETSIZ[3][1], 1.660394e-3, 1.660394e-3 * 2e-6);

  // A MAT.MT number: U-235 fission with both sections.
  EXPECT_EQ(j.rl.nam.NAME[4], Name8::of("9228.018"));
  EXPECT_EQ(v.IPOS[4][0], find(9228, 3, 18));
  EXPECT_EQ(v.IPOS[4][1], find(9228, 33, 18));

  // No natural cadmium on this tape: the cover cannot be converted, the
  // request is taken out of the work.
  EXPECT_EQ(v.IPOS[5][2], -1);
  EXPECT_EQ(v.IGNCOD[5], 31);
  EXPECT_TRUE(kelodeck_test::contains(
      j.messages(),
      " ??? 31 ??? FOR THE COVER MATERIAL: CD THE FILE MF=3 IS LACKING, MAT = 4800 MT =  1"));

  EXPECT_EQ(rname[1], Name8::of("CU63G"));
  EXPECT_EQ(ameas[3], 3.0f);
  EXPECT_EQ(rname[4], Name8::of("AU197G"));
}

}  // namespace
