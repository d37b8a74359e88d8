// The pass scheduling (PASSPLAN) and the library search and listing
// (ENTRYFIND, LIBLIST) on a request list, a scratch cache and a library made
// by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/scratch_records.h"
#include "common/xsl.h"
#include "libprep/entries.h"
#include "libprep/kelo.h"
#include "libprep/kelodims.h"
#include "libprep/sc1_cache.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"

namespace {

namespace fs = std::filesystem;
using namespace kelomain_test;

constexpr int kNg = 4;

struct Req {
  const char* name;
  int mat, mt;
  std::array<float, 2> det;
  const char* cov;
  std::array<float, 2> covthc;
  int ipos2 = -1;
  int igncod = 0;
  float anisot = 100.0f;
};

class PlanFixture : public ::testing::Test {
 protected:
  fs::path dir = fresh_dir("plan");
  std::istringstream keyboard;
  std::ostringstream screen;
  io::System sys{keyboard, screen, golden::fixed_clock, dir};
  io::Units units{sys};
  kelo::RequestList rl;

  PlanFixture() {
    units.open_seq(kelo::kUnitSc1, "KELO.SC1", io::Status::New);
    auto xsl = common::xsl::XslFile::open_writer(units, kelo::kUnitXsl, "JOB.XSL", kNg);
    const std::array<float, kNg + 1> e = {1e-10f, 1e-6f, 1.0f, 19.8f, 20.0f};
    xsl.write_new_library("PLAN TESTS", e);
    units.open_text(kelo::kUnitList, "JOB.PRN", io::Status::New);
  }
  ~PlanFixture() override {
    for (int u : {kelo::kUnitSc1, kelo::kUnitXsl, kelo::kUnitList}) units.close(u);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void set(const std::vector<Req>& reqs) {
    rl = kelo::RequestList{};
    rl.val.NREQ = static_cast<int>(reqs.size());
    for (std::size_t k = 1; k <= reqs.size(); ++k) {
      const Req& r = reqs[k - 1];
      rl.nam.NAME[k] = kelo::Name8::of(r.name);
      rl.nam.COVNAM[k] = kelo::Cov2::of(r.cov);
      rl.val.MAT[k] = r.mat;
      rl.val.MT[k] = r.mt;
      rl.val.DETSIZ[k] = r.det;
      rl.val.COVTHC[k] = r.covthc;
      rl.val.ANISOT[k] = r.anisot;
      rl.val.IPOS[k] = {100, r.ipos2, -1};
      rl.val.IGNCOD[k] = r.igncod;
    }
  }
  common::xsl::XslFile xsl() { return common::xsl::XslFile(units.direct(kelo::kUnitXsl), kNg); }
  // A library block with request k's identification.
  int add_block(int k, int ithr = 1, int icov = 0) {
    const std::vector<float> xs(static_cast<std::size_t>(kNg - ithr + 1), 1.0f);
    const std::vector<float> rows(icov ? xs.size() * xs.size() : 0, 0.01f);
    return xsl().append_block(
        kelo::request_blkhead(rl, k, rl.val.MAT[static_cast<std::size_t>(k)],
                              rl.val.MT[static_cast<std::size_t>(k)], ithr, icov),
        xs, rows);
  }
  // A cache entry as the fine-group step makes it for request k at a level.
  void add_entry(int k, int level, bool cover) {
    kelo::SC1HEAD h;
    const auto i = static_cast<std::size_t>(k);
    if (cover) {
      h.COVNAM = rl.nam.COVNAM[i];
      if (level > 0) h.COVTHC = rl.val.COVTHC[i];
      h.ANISOT = level > 0 ? rl.val.ANISOT[i] : 0.0f;
    } else {
      h.NAME = rl.nam.NAME[i];
      h.MAT = rl.val.MAT[i];
      h.MT = rl.val.MT[i];
      if (level > 0) h.DETSIZ = rl.val.DETSIZ[i];
      if (level > 1) {
        h.COVNAM = rl.nam.COVNAM[i];
        h.COVTHC = rl.val.COVTHC[i];
      }
      h.ANISOT = level > 0 ? rl.val.ANISOT[i] : 0.0f;
    }
    h.JFIRST = 1;
    io::SeqUnit& sc1 = units.seq(kelo::kUnitSc1);
    std::vector<std::uint8_t> b;
    sc1.rewind();
    while (sc1.read(b)) {
    }
    sc1.write(common::scratch::encode(h));
    const std::vector<float> v(640, 1.0f);
    kelo::write_sc1fine(sc1, v, 1);
    const std::vector<float> g(kNg, 1.0f);
    kelo::write_sc1group(sc1, 1, g, kNg);
    sc1.endfile();
  }
  std::pair<bool, bool> plan(int pass, int k) {
    bool xs = false, cov = false;
    kelo::PASSPLAN(units, rl, kNg, pass, k, xs, cov);
    return {xs, cov};
  }
};

// The request list of most cases.
const std::vector<Req> kList = {
    /* 1 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "CD", {0.005f, 0.1f}},
    /* 2 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "CD", {0.005f, 0.1f}},  // twin of 1
    /* 3 */ {"IN115N", 4925, 51, {0, 0}, "CD", {0.005f, 0.1f}},             // the cover of 1
    /* 4 */ {"AU197G", 7925, 102, {0, 0}, "", {0, 0}},
    /* 5 */ {"AU197G", 7925, 102, {0, 0}, "AL", {0, 0}},  // a cover of thickness 0
    /* 6 */ {"<0.5", -1, -1, {0, 0}, "", {0, 0}},
    /* 7 */ {"<0.5", -1, -1, {0, 0}, "", {0, 0}},           // twin of 6
    /* 8 */ {"B10-HE", 525, 207, {0, 0}, "", {0, 0}, 300},  // MT above 200, with MF=33
    /* 9 */ {"FE56P", 2631, 103, {0, 0}, "", {0, 0}, 200},  // with MF=33
    /* 10 */ {"XX55G", 0, 102, {0, 0}, "", {0, 0}},         // an unresolved name
    /* 11 */ {"AU197G", 7925, 102, {2e-4f, 0.0034f}, "CD", {0.006f, 0.12f}, -1, 31},  // taken out
    /* 12 */ {"IN115N", 4925, 51, {0, 0}, "CD", {0.006f, 0.12f}},  // the cover of 11
    /* 13 */ {"B10-X", 525, -1, {0, 0}, "", {0, 0}},               // an unknown gas suffix
};

TEST_F(PlanFixture, EveryPassSchedulesItsRequestsOnce) {
  set(kList);
  struct Case {
    int pass, k;
    bool xs, cov;
  };
  const Case cases[] = {
      // Pass 1: each distinct cover of a non-zero thickness once.
      {1, 1, true, false},
      {1, 2, false, false},
      {1, 3, false, false},
      {1, 4, false, false},
      {1, 5, false, false},
      {1, 6, false, false},
      {1, 11, false, false},
      {1, 12, true, false},  // request 11 is out of the work: it makes no cover
      // Pass 2: MT 0 to 200, twins once; the request taken out is still named
      // (so that its lacking section is reported) but gets no entry.
      {2, 1, true, true},
      {2, 2, false, false},
      {2, 3, true, true},
      {2, 4, true, true},
      {2, 5, true, true},
      {2, 6, false, false},
      {2, 8, false, false},
      {2, 9, true, true},
      {2, 10, true, true},
      {2, 11, true, false},
      {2, 13, false, false},
      // Pass 3: the rest; of two twins the first.
      {3, 1, false, false},
      {3, 6, true, true},
      {3, 7, false, false},
      {3, 8, true, true},
      {3, 9, false, false},
      {3, 10, false, false},
      {3, 13, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan(c.pass, c.k), std::make_pair(c.xs, c.cov))
        << "pass " << c.pass << ", request " << c.k;
  }
}

TEST_F(PlanFixture, TheCacheAndTheLibraryTakeOutWhatIsDone) {
  set(kList);
  // Request 4's last level in the cache: its fine-group values are not made
  // again, but it still needs its entry.
  add_entry(4, 2, false);
  EXPECT_EQ(plan(2, 4), std::make_pair(false, true));
  // That entry does not serve request 5, whose cover symbol differs.
  EXPECT_EQ(plan(2, 5), std::make_pair(true, true));
  // The cover of request 1 made: pass 1 has nothing left for it.
  add_entry(1, 1, true);
  EXPECT_EQ(plan(1, 1), std::make_pair(false, false));
  // A block equal to request 9: no entry needed.
  add_block(9);
  EXPECT_EQ(plan(2, 9), std::make_pair(true, false));
}

TEST_F(PlanFixture, ACoverOfARequestFoundInTheLibraryIsMadeForTheNextOne) {
  set(kList);
  // Request 1 will be skipped whole (its block is there), so request 3 with
  // the same cover must have the cover made for it; request 2, the twin of
  // 1, finds the same block and is skipped too.
  add_block(1);
  EXPECT_EQ(plan(1, 1), std::make_pair(true, false));
  EXPECT_EQ(plan(1, 2), std::make_pair(true, false));
  EXPECT_EQ(plan(1, 3), std::make_pair(true, false));
  bool fresh = true;
  std::int32_t irec = 0;
  kelo::ENTRYFIND(units, rl, kNg, 2, fresh, irec);
  EXPECT_FALSE(fresh);
}

TEST_F(PlanFixture, EntryFindComparesKeysExactly) {
  const float thk = 0.1f;
  set({
      /* 1 */ {"<0.5", -1, -1, {0, 0}, "", {0, 0}},
      /* 2 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "CD", {0.005f, thk}},
      /* 3 */ {"OTHER", 2631, 103, {0, 0}, "", {0, 0}},
      // the requests searched
      /* 4 */ {"<0.5", -1, -1, {0, 0}, "", {0, 0}},
      /* 5 */ {"<0.5", -1, -1, {1e-30f, 0}, "", {0, 0}},
      /* 6 */ {"<0.50", -1, -1, {0, 0}, "", {0, 0}},
      /* 7 */ {"FE56P", 2631, 103, {0, 0}, "", {0, 0}},
      /* 8 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "CD", {0.005f, thk}},
      /* 9 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "CD", {0.005f, std::nextafter(thk, 1.0f)}},
      /* 10 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "Cd", {0.005f, thk}},
      /* 11 */ {"AU197G", 7925, 102, {1e-4f, 0.0017f}, "CD", {0.005f, thk}, -1, 0, 99.0f},
      /* 12 */ {"AU197G", 7925, 103, {1e-4f, 0.0017f}, "CD", {0.005f, thk}},
      /* 13 */ {"<0.5", 0, -1, {0, 0}, "", {0, 0}},
  });
  // Blocks: a pseudo-detector (5-6), a kind-1 block of request 2 with
  // ITHR 2 (7 .. 7+1+3 = 11), a kind-2 block of it (12 .. 16), then a block
  // of MAT 2631 MT 103 named OTHER (17).
  EXPECT_EQ(add_block(1), 5);
  EXPECT_EQ(add_block(2, 2, 1), 7);
  {
    common::xsl::RefHead ref;
    ref.name = "OTHER   ";
    const std::vector<float> rows(9, 0.001f);
    EXPECT_EQ(xsl().append_block(kelo::request_blkhead(rl, 2, 7925, 102, 2, 2), ref, rows), 12);
  }
  EXPECT_EQ(add_block(3), 17);
  struct Case {
    int k;
    bool fresh;
    int irec;
    const char* why;
  };
  const Case cases[] = {
      {4, false, 5, "a pseudo-detector by its name and geometry"},
      {5, true, 0, "a pseudo-detector of another geometry"},
      {6, true, 0, "<0.50 is another name"},
      {7, false, 17, "MAT and MT, whatever the name, after a kind-1 and a kind-2 block"},
      {8, false, 7, "the reaction's own block before its cross-covariance block"},
      {9, true, 0, "the last bit of the cover thickness"},
      {10, true, 0, "the cover symbol as it stands"},
      {11, true, 0, "the anisotropy"},
      {12, true, 0, "another MT"},
      {13, false, 5,
       "a pseudo-detector's block is matched by name, whatever the request's numbers"},
  };
  for (const Case& c : cases) {
    bool fresh = false;
    std::int32_t irec = -1;
    kelo::ENTRYFIND(units, rl, kNg, c.k, fresh, irec);
    EXPECT_EQ(fresh, c.fresh) << c.why;
    EXPECT_EQ(irec, c.irec) << c.why;
  }
}

TEST_F(PlanFixture, AnEmptyLibraryListsItsHeadAndAnEmptyTable) {
  kelo::LIBLIST(units, kNg);
  units.close(kelo::kUnitList);
  const std::string E = " " + std::string(127, '=');
  const std::vector<std::string> want = {
      " ",
      "",
      E,
      " THE CONTENTS OF THE USER'S CROSS SECTION LIBRARY IN  4 GROUPS",
      E,
      "",
      "",
      " DESCRIPTION: \"PLAN TESTS" + std::string(70, ' ') + "\"",
      "",
      "",
      " ENERGY GRID (UNIT = MeV):",
      "",
      "   1:   1.000E-10 1.000E-06 1.000E+00 1.980E+01 2.000E+01",
      "",
      "",
      " NUMBER OF CROSS SECTION DATA BLOCKS:      0",
      " NUMBER OF DATA RECORDS IN THE LIBRARY:    4",
      " RECORD LENGTH (BYTES):                   54",
      "",
      "",
      E,
      "  BLOCK --------------- DETECTOR --------------- -------- COVER --------- ANISO- FIRST "
      "COV. DATA",
      "   No   NAME      MAT  MT  ----- GEOMETRY ------ NAME ----- GEOMETRY ---- TROPY  GROUP "
      "AVAILABLE",
      E,
      "",
      "",
      E,
      ""};
  std::string all;
  for (const auto& l : want) all += l + "\r\n";
  EXPECT_EQ(golden::first_difference(all, slurp(dir / "JOB.PRN")), "");
}

TEST_F(PlanFixture, TheListingShowsANegativeSizeAsItsMagnitudeMarked) {
  set({{"AU197G", 7925, 102, {-1.5e-4f, 0.0025f}, "CD", {0.005f, 0.1f}}});
  add_block(1, kNg + 1);
  kelo::LIBLIST(units, kNg);
  units.close(kelo::kUnitList);
  // The first group NG + 1 of a block without values.
  EXPECT_EQ(check_blocks("    1   AU197G   7925 102  @ 1.500E-04 2.500E-03  CD  5.000E-03 "
                         "1.000E-01  100.00    5      0\n",
                         slurp(dir / "JOB.PRN")),
            "");
}

}  // namespace
