// Whole KELO jobs on a small master library, checked by the files they leave:
// the scratch files at the end of a run, and a request whose name did not
// resolve standing behind a cover that pass 1 has made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/kelo.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"

namespace {

namespace fs = std::filesystem;
using namespace kelomain_test;

struct KeloRun {
  fs::path dir = fresh_dir("kelo-paths");
  int rc = -1;
  std::string screen;

  ~KeloRun() {
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
  }
  void put(const std::string& name, const std::string& bytes) const { spit(dir / name, bytes); }
  int run(const std::string& answers) {
    std::istringstream keyboard(answers);
    std::ostringstream out;
    io::System sys(keyboard, out, golden::fixed_clock, dir);
    rc = kelo::run(sys);
    screen = out.str();
    return rc;
  }
  std::string file(const std::string& name) const { return slurp(dir / name); }
  bool has(const std::string& name) const { return fs::exists(dir / name); }
};

const char* const kMaster =
    "MAT 1300 13000 26.7497\nMF3 1 641 2.0\n"
    "MAT 1325 13027 26.7497\nMF3 107 4 0.25\n";

// A deck without a WSP section (its spectrum comes from taskname.WSP).
std::string deck_without_wsp(const std::vector<std::string>& detectors, int nd) {
  std::string d = "REVIEW JOB\n" + std::to_string(nd) + " 1\n";
  for (const auto& r : detectors) d += r + "\n";
  return d + "ENLIM\n1.0E-10 20.0\nEND\n";
}

// The 640 values of a flat weighting spectrum, ten to a line.
std::string flat_values() {
  std::string s;
  for (int i = 0; i < 64; ++i) s += "1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\n";
  return s;
}

// taskname.WSP: a flat spectrum whose title carries a card number in
// columns 73 to 80, so that it is read from the 72-column copy KELO.SC3.
std::string numbered_spectrum() {
  return std::string("FLAT SPECTRUM WITH A CARD NUMBER").append(40, ' ') + "WSP00001\n" +
         flat_values();
}

// The scratch files go at the end of a run without debugging output, also
// KELO.SC3 when it was last used (and closed) for the copy of a spectrum
// file; with debugging output all four stay.
TEST(KeloScratchFiles, GoAtTheEndUnlessDebuggingOutputWasAsked) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debugging output" : "no debugging output");
    KeloRun job;
    job.put("MASTER.DAT", master_from_text(kMaster));
    job.put("JOB.DAT", deck_without_wsp({"AL27A 1.0E-10"}, 1));
    job.put("JOB.WSP", numbered_spectrum());
    EXPECT_EQ(job.run(std::string("MASTER\nJOB\nD\n") + (debug ? "Y" : "N") + "\n\n"), 3)
        << job.screen;
    // The spectrum was read from the copy: its title lost the card number.
    EXPECT_NE(job.file("JOB.PRN").find(" FLAT SPECTRUM WITH A CARD NUMBER" + std::string(48, ' ') +
                                       "\r\n"),
              std::string::npos);
    for (const char* f : {"KELO.SC1", "KELO.SC2", "KELO.SC3", "KELO.SC4"})
      EXPECT_EQ(job.has(f), debug) << f;
    if (debug) {
      const std::string copy = job.file("KELO.SC3");
      EXPECT_EQ(copy.substr(0, 74),
                "FLAT SPECTRUM WITH A CARD NUMBER" + std::string(40, ' ') + "\r\n");
    }
  }
}

// A name whose reaction letter is unknown (AU197X) resolves to MAT 0 and
// MT 0, the numbers a cover's cache entries carry. Behind a cover made in
// pass 1 it still lacks its MF=3 data: code 31 counted, no library entry,
// and no lacking-MF=33 message for it.
TEST(KeloUnresolvedName, BehindACachedCoverIsReportedLackingAndGetsNoEntry) {
  KeloRun job;
  job.put("MASTER.DAT", master_from_text(kMaster));
  job.put("JOB.DAT",
          "UNRESOLVED NAME BEHIND A COVER\n1 1\nAL27A AL 0.1 1.0E-10\nAU197X AL 0.1 1.0E-9\n"
          "AU197X 1.0E-9\nENLIM\n1.0E-10 20.0\nWSP\nFLAT\n" +
              flat_values() + "END\n");
  EXPECT_EQ(job.run("MASTER\nJOB\nD\nN\n\n"), 3) << job.screen;
  const std::string prn = job.file("JOB.PRN");
  // Both AU197X requests: the identification block and the coded line.
  for (const char* ident : {" USER'S REQUEST LIST ITEM NO.:  2\r\n NAME: AU197X  \r\n",
                            " USER'S REQUEST LIST ITEM NO.:  3\r\n NAME: AU197X  \r\n"})
    EXPECT_NE(prn.find(ident), std::string::npos) << ident;
  std::size_t n31 = 0;
  for (std::size_t p = prn.find(" ??? 31 ??? FILE MF=3 IS LACKING, MAT =    0 MT =  0\r\n");
       p != std::string::npos;
       p = prn.find(" ??? 31 ??? FILE MF=3 IS LACKING, MAT =    0 MT =  0\r\n", p + 1))
    ++n31;
  EXPECT_EQ(n31, 2u);
  EXPECT_NE(prn.find(" ??? 31 ???     2   LACKING FILE MF=3 (REQUEST IGNORED)\r\n"),
            std::string::npos);
  EXPECT_EQ(prn.find("MF=33 IS LACKING, MAT =    0"), std::string::npos);
  // The library holds AL27A's block alone.
  const std::string lib = job.file("JOB.XSL");
  EXPECT_EQ(i32(lib, 3 * 54), 1);
  EXPECT_EQ(check_blocks("    1   AL27A    1325 107  = 0.000E+00 0.000E+00  AL  6.075E-03 "
                         "1.000E-01  100.00    1      0\n",
                         prn),
            "");
}

// Two requests of one reaction under two names (a MAT.MT number first, so it
// keeps its number) with foils equal within the cache's 0.1 %: pass 2 finds
// the second one's values as the first one's (by MAT and MT), and its plain
// entry must carry them, not an empty cross section.
TEST(KeloSharedLevels, ANearTwinOfAnotherNameGetsTheSharedCrossSection) {
  KeloRun job;
  job.put("MASTER.DAT", master_from_text(kMaster));
  job.put("JOB.DAT",
          "ONE REACTION UNDER TWO NAMES\n2 2\n1325.107 =0.1 1.0\nAL027A =0.10005 2.0\n"
          "ENLIM\n1.0E-10 1.0 20.0\nWSP\nFLAT\n" +
              flat_values() + "END\n");
  EXPECT_EQ(job.run("MASTER\nJOB\nD\nN\n\n"), 3) << job.screen;
  const std::string lib = job.file("JOB.XSL");
  ASSERT_EQ(i32(lib, 3 * 54), 2);
  // Block 1 at record 5, block 2 at record 7; both with the threshold group 2
  // and the same value (the second request's levels are the first's).
  const std::size_t r5 = 4 * 54, r7 = 6 * 54;
  EXPECT_EQ(lib.substr(r5, 8), "1325.107");
  EXPECT_EQ(lib.substr(r7, 8), "AL027A  ");
  EXPECT_EQ(i32(lib, r5 + 38), 2);
  EXPECT_EQ(i32(lib, r7 + 38), 2);
  const float xs1 = f32(lib, r5 + 54), xs2 = f32(lib, r7 + 54);
  EXPECT_GT(xs1, 0.0f);
  EXPECT_EQ(xs2, xs1);
  EXPECT_EQ(job.file("JOB.PRN").find("THE THRESHOLD OF THIS REACTION IS HIGHER"),
            std::string::npos);
}

}  // namespace
