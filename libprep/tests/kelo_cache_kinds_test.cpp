// The scratch cache keeps covers and detectors apart: a cover's entries have
// a blank name and MAT = MT = 0, which a detector request whose name did not
// resolve (MAT 0, MT 0) shares; such a request must be reported as lacking
// its MF=3 data, not be given the cover's total cross section or its
// transmission.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/scratch_records.h"
#include "libprep/tests/kelogrid_support.h"

namespace {

using kelogrid_test::Job;
using kelogrid_test::Tape;

// One entry of the cache with a first group that names it.
void put(Job& t, kelo::SC1HEAD h, int jf) {
  auto& sc1 = t.units.seq(kelo::kUnitSc1);
  h.JFIRST = jf;
  sc1.write(common::scratch::encode(h));
  std::array<float, 640> v{};
  kelo::write_sc1fine(sc1, v, jf);
  kelo::write_sc1group(sc1, 1, t.ug.SIGU, 0);
}

TEST(KeloCacheKinds, SearchesSeeOnlyTheirOwnKindOfEntry) {
  Job t("kinds");
  // A detector's level 2 behind an AL cover first, then the cover's own
  // level 0 and level 1 (an order a cache does not have in a run, where the
  // covers come first, but the search must not depend on it).
  kelo::SC1HEAD d2;
  d2.NAME = kelo::Name8::of("AU197G");
  d2.MAT = 7925;
  d2.MT = 102;
  d2.COVNAM = kelo::Cov2::of("AL");
  d2.COVTHC = {1.0f, 0.1f};
  d2.ANISOT = 100.0f;
  put(t, d2, 23);
  kelo::SC1HEAD c0;
  c0.COVNAM = kelo::Cov2::of("AL");
  put(t, c0, 11);
  kelo::SC1HEAD c1 = c0;
  c1.COVTHC = {1.0f, 0.1f};
  c1.ANISOT = 100.0f;
  put(t, c1, 12);

  struct Case {
    const char* what;
    int mode, level;
    const char* name;
    int mat, mt;
    const char* covnam;
    std::array<float, 2> covthc;
    int expect;
  };
  const Case cases[] = {
      {"cover transmission: the cover's level 1, not the detector's level 2",
       1,
       1,
       "",
       0,
       0,
       "AL",
       {1.0f, 0.1f},
       12},
      {"cover level 0", 1, 0, "", 0, 0, "AL", {1.0f, 0.1f}, 11},
      {"unresolved name, no cover, level 0: no cover's cross section",
       2,
       0,
       "AU197X",
       0,
       0,
       "",
       {0, 0},
       0},
      {"unresolved name, no cover, level 1", 2, 1, "AU197X", 0, 0, "", {0, 0}, 0},
      {"unresolved name behind the cover, level 2: no transmission",
       2,
       2,
       "AU197X",
       0,
       0,
       "AL",
       {1.0f, 0.1f},
       0},
      {"the detector itself is still found", 2, 2, "AU197G", 7925, 102, "AL", {1.0f, 0.1f}, 23},
      {"and by name", 3, 2, "AU197G", 7925, 102, "AL", {1.0f, 0.1f}, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelo::Sc1Key k;
    k.name = kelo::Name8::of(c.name).str();
    k.MAT = c.mat;
    k.MT = c.mt;
    k.covnam = kelo::Cov2::of(c.covnam).str();
    k.covthc = c.covthc;
    EXPECT_EQ(kelo::FINDDONE(t.units.seq(kelo::kUnitSc1), c.mode, k, c.level, true), c.expect);
  }
}

// The whole path: pass 1 makes an aluminium cover, then pass 2 meets a name
// that did not resolve (MAT 0, MT 0), once without a cover and once behind
// the aluminium cover. Both lack their MF=3 data: code 31, counted, no entry.
TEST(KeloCacheKinds, AnUnresolvedNameIsLackingItsDataEvenWhenACoverIsCached) {
  Job t("unresolved");
  Tape tape;
  const int r_al = tape.add_sand(1300, 1, 13000.0, t.sd, {2.0, 2.0, 2.0, 2.0});
  t.use_tape(tape);
  t.ug.NG = 1;
  t.ug.EGRP = {};
  t.ug.EGRP[0] = 1.0e-4f;
  t.ug.EGRP[1] = 2.0e7f;
  t.sd.WSP.fill(1.0f);
  kelo::GRPFLUX(t.sd, t.ug);
  // Request 1 only carries the cover; requests 2 and 3 are the unresolved
  // name, bare and covered.
  t.request(1, "AL27A", 1325, 107, {0, 0}, "AL", {0.1f, 0.5f}, -1, r_al);
  t.request(2, "AU197X", 0, 0, {0, 0}, "", {0, 0}, -1, -1);
  t.request(3, "AU197X", 0, 0, {0, 0}, "AL", {0.1f, 0.5f}, -1, r_al);

  ASSERT_EQ(kelo::DETXS(t.job, 1, 1).value(), 0);
  const int made = t.sc1_records();
  ASSERT_EQ(made, 6);  // the cover's levels 0 and 1

  for (int idx : {2, 3}) {
    SCOPED_TRACE("request " + std::to_string(idx));
    // The scheduling's cache test finds nothing for it ...
    EXPECT_EQ(kelo::FINDDONE(t.units.seq(kelo::kUnitSc1), t.rl, 2, idx, 2, true), 0);
    // ... and the cross section cannot be made.
    EXPECT_EQ(kelo::DETXS(t.job, 2, idx).value(), 31);
    EXPECT_EQ(t.sc1_records(), made);
  }
  EXPECT_EQ(t.log.count(31), 2);
  const auto lst = t.listing();
  EXPECT_EQ(std::count(lst.begin(), lst.end(),
                       std::string(" ??? 31 ??? FILE MF=3 IS LACKING, MAT =    0 MT =  0")),
            2);
}

}  // namespace
